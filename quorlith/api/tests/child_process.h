#ifndef QUORLITH_API_TESTS_CHILD_PROCESS_H_
#define QUORLITH_API_TESTS_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers for the tests that run real programs: the server binary, curl,
// nginx, ffmpeg.
namespace quorlith::api::testing {

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is found on PATH unless it holds "/"
  std::vector<std::string> env;   // "KEY=VALUE" entries that override the test's environment
  std::string stdout_path;        // empty: /dev/null
  std::string stderr_path;        // empty: /dev/null
};

// A child process, killed (SIGKILL) and reaped on destruction if still running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The failure's text, or empty on success.
  std::string Start(const SpawnOptions& options);
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
  void Signal(int signal_number) const;
  // The exit status (128 + n for death by signal n), or nullopt when the
  // child is still running at the deadline.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

// Runs a program to its end (bounded); its status and standard output.
struct RunResult {
  int status = -1;
  std::string out;
};
RunResult Run(const SpawnOptions& options, std::chrono::milliseconds timeout);

// Polls `condition` until it holds or the timeout passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

std::string ReadFile(const std::string& path);
// The program's path on PATH, if it is there.
std::optional<std::string> FindOnPath(const std::string& name);
// True when something accepts TCP connections on 127.0.0.1:port.
bool CanConnect(int port);

// A fresh directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The log lines of the server's standard error: each line must begin with
// the logger's "YYYY/MM/DD HH:MM:SS " stamp, which is stripped; a line
// without it is kept as it stands, prefixed with "?? " so that a comparison
// shows it.
std::vector<std::string> LogMessages(const std::string& text);
// True when `text` begins with "YYYY/MM/DD HH:MM:SS ".
bool HasLogStamp(std::string_view text);

}  // namespace quorlith::api::testing

#endif  // QUORLITH_API_TESTS_CHILD_PROCESS_H_
