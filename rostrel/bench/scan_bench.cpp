// Scanning a tree of 200,000 files in 2,000 folders, side by side with GNU
// find listing the same tree's media files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rostrel/scanner.h"
#include "synthetic_library.h"

extern char** environ;

namespace rostrel {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFolders = 2000;
constexpr size_t kFilesPerFolder = 100;

// The tree, made once per run in a temporary folder and removed at exit:
// 20 top folders of 100 folders each, 100 files per folder, one file in
// five not a media file.
class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "rostrel-scan-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    const std::vector<std::string> names =
        bench::syntheticNames(kFolders * kFilesPerFolder, 7);
    size_t next = 0;
    for (size_t f = 0; f < kFolders; ++f) {
      const fs::path dir = root_ / ("Top " + std::to_string(f / 100)) /
                           ("Folder " + std::to_string(f % 100));
      fs::create_directories(dir);
      for (size_t i = 0; i < kFilesPerFolder; ++i, ++next) {
        std::string file = fs::path(names[next]).filename().string();
        file = std::to_string(i) + " " + file;
        if (i % 5 == 0) file += ".txt";
        std::ofstream(dir / file);
      }
    }
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

const Tree& tree() {
  static const Tree t;
  return t;
}

void BM_ScanMedia(benchmark::State& state) {
  const std::string root = tree().root().string();
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<std::string> paths = scanMedia(root);
    found = paths.size();
    benchmark::DoNotOptimize(paths.data());
  }
  state.counters["files"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanMedia)->Unit(benchmark::kMillisecond)->UseRealTime();

// find <root> ! -type d ( -iname '*.mp4' -o ... ), output to /dev/null.
void BM_GnuFind(benchmark::State& state) {
  std::vector<std::string> args = {"find", tree().root().string(), "!", "-type", "d", "("};
  bool first = true;
  for (const std::string& ext : mediaExtensions) {
    if (!first) args.push_back("-o");
    first = false;
    args.push_back("-iname");
    args.push_back("*" + ext);
  }
  args.push_back(")");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot run find");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("find failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_GnuFind)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace rostrel

BENCHMARK_MAIN();
