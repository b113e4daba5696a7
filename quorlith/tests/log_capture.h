#ifndef QUORLITH_TESTS_LOG_CAPTURE_H_
#define QUORLITH_TESTS_LOG_CAPTURE_H_

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorlith::testing {

// Points the logger at a pipe for its lifetime and collects every line
// written, so tests can wait for a line instead of sleeping. Every query
// first takes in what the pipe holds, so a line logged before the query is
// always seen.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines so far, line feed removed.
  std::vector<std::string> Lines() const;
  // The lines so far with their timestamps removed.
  std::vector<std::string> Messages() const;

  // Waits until some message (timestamp removed) equals `message`; false when
  // the deadline passed first.
  bool WaitFor(std::string_view message, std::chrono::milliseconds timeout);
  // Waits until `done(Messages())` holds.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::milliseconds timeout);

  // How many messages equal `message`.
  int Count(std::string_view message) const;
  // Index of the first message equal to `message`, or -1.
  int IndexOf(std::string_view message) const;

 private:
  // Moves whatever the pipe holds into lines_; mu_ held.
  void DrainLocked() const;

  int read_fd_ = -1;
  int write_fd_ = -1;
  mutable std::mutex mu_;
  mutable std::string partial_;
  mutable std::vector<std::string> lines_;
};

// Drops the "YYYY/MM/DD HH:MM:SS " prefix of a log line.
std::string StripTimestamp(std::string_view line);

}  // namespace quorlith::testing

#endif  // QUORLITH_TESTS_LOG_CAPTURE_H_
