#include "quorlith/log.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace quorlith {
namespace {

std::atomic<int> log_fd{2};

// "YYYY/MM/DD hh:mm:ss " in local time.
void AppendTimestamp(std::string& out) {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char buf[32];
  const size_t n = strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  out.append(buf, n);
}

std::string VFormat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

// One write for the whole line keeps concurrent lines apart. A short write
// (only for very long lines, or a full non-blocking descriptor) finishes with
// further writes rather than losing the rest.
void WriteLine(const std::string& line) {
  const int fd = log_fd.load(std::memory_order_relaxed);
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void Log(std::string_view message) {
  std::string line;
  line.reserve(20 + message.size() + 1);
  AppendTimestamp(line);
  line.append(message);
  if (message.empty() || message.back() != '\n') line.push_back('\n');
  WriteLine(line);
}

void Logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = VFormat(format, args);
  va_end(args);
  Log(message);
}

void Fatal(std::string_view message) {
  Log(message);
  // At once, as promised: no exit handlers or static destructors that other
  // threads might still be using.
  _exit(1);
}

void Fatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = VFormat(format, args);
  va_end(args);
  Fatal(message);
}

void SetLogFd(int fd) { log_fd.store(fd, std::memory_order_relaxed); }

}  // namespace quorlith
