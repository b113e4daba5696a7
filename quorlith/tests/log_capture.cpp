/*
 * Points the logger at a nonblocking pipe for the object's lifetime and turns what arrives there
 * into a list of lines. Each query locks mu_ and drains every byte the pipe holds into partial_.
 * It then moves each completed line into lines_, and a trailing fragment waits in partial_ until
 * its line feed arrives. Messages strips the timestamp from a snapshot of those lines, and
 * WaitFor, Count and IndexOf all search that stripped snapshot. WaitUntil checks its predicate
 * again after each poll wakeup, so a test blocks only until new output arrives or its deadline
 * passes.
 */
#include "quorlith/tests/log_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "quorlith/log.h"

namespace quorlith::testing {

std::string StripTimestamp(std::string_view line) {
  constexpr size_t kPrefix = 20;  // "YYYY/MM/DD hh:mm:ss "
  // A line shorter than the 20-byte prefix comes back unchanged; a 25-byte line keeps only its
  // last 5 bytes.
  return std::string(line.size() >= kPrefix ? line.substr(kPrefix) : line);
}

LogCapture::LogCapture() {
  int fds[2];
  // On failure both descriptors stay -1 and the logger is not redirected.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  // Nonblocking, so DrainLocked's read loop stops at an empty pipe instead of waiting for the next
  // line.
  fcntl(read_fd_, F_SETFL, O_NONBLOCK);
  // Room enough that a logging thread never waits for the test to read.
  fcntl(write_fd_, F_SETPIPE_SZ, 1 << 20);
  SetLogFd(write_fd_);
}

LogCapture::~LogCapture() {
  SetLogFd(2);
  if (write_fd_ >= 0) close(write_fd_);
  if (read_fd_ >= 0) close(read_fd_);
}

void LogCapture::DrainLocked() const {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(read_fd_, buf, sizeof buf);
    // Interrupted reads are retried; end of file or an empty nonblocking pipe ends the drain.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    partial_.append(buf, static_cast<size_t>(n));
  }
  size_t nl;
  // Only complete lines move: with partial_ holding "a\nb", lines_ gains "a" and partial_ keeps
  // "b".
  while ((nl = partial_.find('\n')) != std::string::npos) {
    lines_.push_back(partial_.substr(0, nl));
    partial_.erase(0, nl + 1);
  }
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(mu_);
  DrainLocked();
  return lines_;
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> out;
  for (const auto& line : Lines()) out.push_back(StripTimestamp(line));
  return out;
}

bool LogCapture::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done(Messages())) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Block until the logger writes more (or the deadline).
    struct pollfd p = {read_fd_, POLLIN, 0};
    // The extra millisecond makes up for the truncation to whole milliseconds above, so the wait
    // does not end just short of the deadline; the loop checks again whether poll returned on data
    // or on timeout.
    poll(&p, 1, static_cast<int>(left.count()) + 1);
  }
}

bool LogCapture::WaitFor(std::string_view message, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&](const std::vector<std::string>& messages) {
        for (const auto& m : messages) {
          if (m == message) return true;
        }
        return false;
      },
      timeout);
}

int LogCapture::Count(std::string_view message) const {
  int n = 0;
  for (const auto& m : Messages()) n += m == message ? 1 : 0;
  return n;
}

int LogCapture::IndexOf(std::string_view message) const {
  const auto messages = Messages();
  for (size_t i = 0; i < messages.size(); ++i) {
    if (messages[i] == message) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace quorlith::testing
