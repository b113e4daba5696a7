/*
 * Test helpers for running programs. ChildProcess spawns a program with a merged environment,
 * standard input from /dev/null and output sent to files or /dev/null. It waits with a timeout
 * through a pidfd or by polling, and kills and reaps any child still running when it is destroyed.
 * Run combines these with a TempDir to capture standard output. The remaining functions are small
 * utilities: condition polling, file reading, PATH lookup, loopback connection probes and
 * splitting log lines by their time stamp.
 */
#include "quorlith/api/tests/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace quorlith::api::testing {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // Entries are keyed by the text before the first "=", so an override such as "PATH=/x"
    // replaces the inherited PATH; the result comes out sorted by name.
    vars[entry.substr(0, entry.find('='))] = entry;
  }
  for (const auto& entry : overrides) vars[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> out;
  for (auto& [key, entry] : vars) out.push_back(entry);
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  // The pointers point into `strings`, which must stay alive and unresized while they are used;
  // the trailing null ends the argv or envp array.
  out.push_back(nullptr);
  return out;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal death maps to 128 plus its number; SIGKILL (9), for example, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  // A positive pid_ means a child that has not been reaped; it is killed and then waited for, so
  // no zombie is left behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

std::string ChildProcess::Start(const SpawnOptions& options) {
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = MergedEnvironment(options.env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const auto out = options.stdout_path.empty() ? std::string("/dev/null") : options.stdout_path;
  const auto err = options.stderr_path.empty() ? std::string("/dev/null") : options.stderr_path;
  // O_APPEND with O_CREAT means repeated runs into the same path add to the file rather than
  // truncating it.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The test runner may have blocked or ignored signals; the child starts clean.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> env_copy = env;
  auto argv_ptrs = Pointers(argv);
  auto env_ptrs = Pointers(env_copy);
  // PATH lookup with the child's PATH, not the test's.
  std::string program = argv[0];
  // Only a bare name is searched for, and an empty PATH entry means the current directory. If no
  // match is found, the bare name stays, and posix_spawn resolves it relative to the working
  // directory.
  if (program.find('/') == std::string::npos) {
    for (const auto& entry : env) {
      if (entry.rfind("PATH=", 0) != 0) continue;
      std::stringstream dirs(entry.substr(5));
      std::string dir;
      while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
          program = candidate;
          break;
        }
      }
    }
  }
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv_ptrs.data(),
                             env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns an error number rather than setting errno; pid_ is reset so that Wait,
  // Signal and the destructor leave it alone.
  if (rc != 0) {
    pid_ = -1;
    return "spawn " + program + ": " + std::strerror(rc);
  }
  // If pidfd_open fails, pidfd_ is -1 and Wait falls back to polling waitid.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return "";
}

void ChildProcess::Signal(int signal_number) const {
  if (pid_ > 0) kill(pid_, signal_number);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    // The pidfd becomes readable when the child exits. A timeout or poll error returns nullopt and
    // leaves the child running, to be killed by the destructor.
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  } else if (!WaitFor([this] { return waitid(P_PID, pid_, nullptr, WEXITED | WNOHANG | WNOWAIT) == 0; },
                      timeout)) {
    // WNOWAIT only tests for exit without reaping, so the waitpid below still collects the status.
    return std::nullopt;
  }
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  // pid_ is cleared once reaped, so the destructor cannot signal a reused pid.
  pid_ = -1;
  return DecodeStatus(status);
}

RunResult Run(const SpawnOptions& options, std::chrono::milliseconds timeout) {
  TempDir dir;
  SpawnOptions with_output = options;
  with_output.stdout_path = dir / "stdout";
  ChildProcess child;
  RunResult result;
  // A failed start or a timeout returns result untouched, and the ChildProcess destructor kills
  // any child left running.
  if (!child.Start(with_output).empty()) return result;
  const auto status = child.Wait(timeout);
  if (!status) return result;
  result.status = *status;
  // The file is read only after the child has exited, so all of its output is there.
  result.out = ReadFile(with_output.stdout_path);
  return result;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is checked before the deadline, so it is tried at least once even with a zero
    // timeout.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // poll interval
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A missing file reads as an empty string.
  out << in.rdbuf();
  return out.str();
}

std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    // The first executable match in PATH order wins; an empty PATH entry stands for ".".
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool CanConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // True only if something accepts TCP connections on that loopback port at this moment.
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorlith-test-XXXXXX").string();
  // mkdtemp fills in the X characters in place; on failure path_ stays empty and the destructor
  // removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool HasLogStamp(std::string_view text) {
  // "d" stands for any digit; the shape is the 19-character time stamp plus one blank, 20
  // characters in all.
  constexpr std::string_view kShape = "dddd/dd/dd dd:dd:dd ";
  if (text.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

std::vector<std::string> LogMessages(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    out.push_back(HasLogStamp(line) ? line.substr(20) : "?? " + line);
  }
  return out;
}

}  // namespace quorlith::api::testing
