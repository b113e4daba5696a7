// A stand-in for ffmpeg that costs next to nothing: it appends
// "START_NS EXIT_NS\n" (CLOCK_MONOTONIC) to $BENCH_TIMES and exits 0, or, when
// its input item (argv[3]) holds "hang", tells $BENCH_READY (a FIFO) that it
// runs and waits to be killed.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const long long start = NowNs();
  const char* item = argc > 3 ? argv[3] : "";
  if (std::strstr(item, "hang") != nullptr) {
    if (const char* ready = std::getenv("BENCH_READY")) {
      const int fd = open(ready, O_WRONLY);
      if (fd >= 0 && write(fd, "r", 1) != 1) return 2;
    }
    for (;;) pause();
  }
  if (const char* times = std::getenv("BENCH_TIMES")) {
    const int fd = open(times, O_WRONLY | O_APPEND | O_CREAT, 0600);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld %lld\n", start, NowNs());
    if (fd < 0 || write(fd, line, static_cast<size_t>(n)) != n) return 2;
  }
  return 0;
}
