// The playout worker end to end, with a stand-in for ffmpeg first on PATH:
//   BM_GapBetweenItems  time from one child's exit to the next child's start
//                       (both stamped by the children themselves), over a
//                       queue of items that end at once; goal: median <= 2 ms.
//   BM_SkipLatency      time from SkipCurrent to the killed child being reaped
//                       (the launcher's "streaming interrupted" line, which it
//                       writes right after the reap); goal: median <= 5 ms.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quorlith/log.h"
#include "quorlith/process/child.h"
#include "quorlith/process/command.h"
#include "quorlith/server.h"

namespace quorlith {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A temporary folder with the stand-in on PATH as "ffmpeg", its timing file
// and its ready FIFO; the log goes to a pipe read line by line.
class Bench {
 public:
  Bench() {
    std::string pattern = (fs::temp_directory_path() / "quorlith-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    fs::create_directory(dir_ / "bin");
    fs::create_symlink(QUORLITH_BENCH_CHILD, dir_ / "bin" / "ffmpeg");
    mkfifo((dir_ / "ready").c_str(), 0600);
    // Opened for reading and writing, so neither side ever blocks in open.
    ready_fd_ = open((dir_ / "ready").c_str(), O_RDWR | O_CLOEXEC);
    setenv("PATH", ((dir_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("BENCH_TIMES", (dir_ / "times").c_str(), 1);
    setenv("BENCH_READY", (dir_ / "ready").c_str(), 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      log_read_ = fds[0];
      log_write_ = fds[1];
      SetLogFd(log_write_);
    }
  }
  ~Bench() {
    SetLogFd(2);
    for (int fd : {ready_fd_, log_read_, log_write_, dev_null_}) {
      if (fd >= 0) close(fd);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Blocks until the log has a line whose message is `message`.
  bool WaitForLine(const std::string& message) {
    for (;;) {
      size_t nl;
      while ((nl = buffer_.find('\n')) != std::string::npos) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line.size() >= 20 && line.compare(20, std::string::npos, message) == 0) return true;
      }
      char buf[4096];
      const ssize_t n = read(log_read_, buf, sizeof buf);
      if (n <= 0) return false;
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  void LogToDevNull() {
    if (dev_null_ < 0) dev_null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    SetLogFd(dev_null_);
  }

  // Blocks until a hanging child says it runs.
  bool WaitChildReady() {
    char c;
    return read(ready_fd_, &c, 1) == 1;
  }

  // (start, exit) of every child that ended by itself, in order.
  std::vector<std::pair<long long, long long>> Times() const {
    std::vector<std::pair<long long, long long>> times;
    std::ifstream in(dir_ / "times");
    long long start, exit;
    while (in >> start >> exit) times.emplace_back(start, exit);
    return times;
  }

 private:
  fs::path dir_;
  int ready_fd_ = -1;
  int log_read_ = -1;
  int log_write_ = -1;
  int dev_null_ = -1;
  std::string buffer_;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_GapBetweenItems(benchmark::State& state) {
  constexpr int kItems = 300;
  std::vector<double> gaps_us;
  for (auto _ : state) {
    Bench bench;
    // Nothing reads the log while the items play: a reader woken for every
    // line would compete with the worker for the CPU.
    bench.LogToDevNull();
    auto server = NewServer();
    for (int i = 0; i < kItems; ++i) server->Enqueue("item-" + std::to_string(i) + ".mp4");
    server->Enqueue("hang-end.mp4");  // says when the last item is done
    server->StartWorker();
    if (!bench.WaitChildReady()) {
      state.SkipWithError("child did not start");
      return;
    }
    server->StopWorker();
    server->WaitWorkerExit(Clock::now() + std::chrono::seconds(10));
    const auto times = bench.Times();
    for (size_t i = 1; i < times.size(); ++i) {
      gaps_us.push_back(static_cast<double>(times[i].first - times[i - 1].second) / 1000.0);
    }
  }
  state.counters["gaps"] = static_cast<double>(gaps_us.size());
  state.counters["gap_min_us"] = Percentile(gaps_us, 0.0);
  state.counters["gap_p50_us"] = Percentile(gaps_us, 0.5);
  state.counters["gap_p90_us"] = Percentile(gaps_us, 0.9);
  state.counters["gap_max_us"] = Percentile(gaps_us, 1.0);
}
BENCHMARK(BM_GapBetweenItems)->Iterations(1)->Unit(benchmark::kMillisecond);

// For scale: one start and wait of the stand-in, without the worker.
void BM_ChildStartAndWait(benchmark::State& state) {
  Bench bench;
  const process::Command cmd = process::Prepare("ffmpeg", {"-re", "-i", "x.mp4"});
  for (auto _ : state) {
    process::StartResult started = process::Child::Start(cmd);
    if (!started.child) {
      state.SkipWithError(started.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(started.child->Wait());
  }
}
BENCHMARK(BM_ChildStartAndWait)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SkipLatency(benchmark::State& state) {
  Bench bench;
  auto server = NewServer();
  // One item always waits behind the one on air, so the worker never idles.
  int next = 0;
  auto enqueue_next = [&] { server->Enqueue("hang-" + std::to_string(next++) + ".mp4"); };
  enqueue_next();
  enqueue_next();
  server->StartWorker();
  std::vector<double> samples_us;
  int on_air = 0;
  for (auto _ : state) {
    if (!bench.WaitChildReady()) {
      state.SkipWithError("child did not start");
      break;
    }
    const std::string item = "hang-" + std::to_string(on_air++) + ".mp4";
    const auto t0 = Clock::now();
    const auto [skipped, ok] = server->SkipCurrent();
    bench.WaitForLine("streaming interrupted: " + item);
    const auto t1 = Clock::now();
    if (!ok || skipped != item) {
      state.SkipWithError("skipped the wrong item");
      break;
    }
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    samples_us.push_back(seconds * 1e6);
    enqueue_next();
  }
  server->StopWorker();
  server->WaitWorkerExit(Clock::now() + std::chrono::seconds(10));
  state.counters["skip_min_us"] = Percentile(samples_us, 0.0);
  state.counters["skip_p50_us"] = Percentile(samples_us, 0.5);
  state.counters["skip_p90_us"] = Percentile(samples_us, 0.9);
  state.counters["skip_max_us"] = Percentile(samples_us, 1.0);
}
BENCHMARK(BM_SkipLatency)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorlith
