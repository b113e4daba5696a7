#include "quorlith/process/child.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <linux/close_range.h>

extern char** environ;

namespace quorlith::process {
namespace {

// Through syscall(2): the declarations in glibc 2.36's <sys/pidfd.h> lack
// C linkage for C++.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }

int PidfdSendSignal(int pidfd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0u));
}

std::string SystemText(const std::string& path, int err) {
  return "fork/exec " + path + ": " + strerrordesc_np(err);
}

// Runs in the new process between fork and exec, so only async-signal-safe
// calls: nothing here allocates or takes a lock.
[[noreturn]] void BecomeChild(const char* path, char* const* argv, pid_t parent, int stdin_fd,
                              int report_fd) {
  // Handlers installed by the server must not run here; exec would reset them
  // anyway, but a signal could arrive before it.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN && sig != SIGPIPE) continue;
    if (action.sa_handler == SIG_DFL) continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
  }

  // Die with the server. If the server died before this took effect, no
  // signal will ever come: we were handed to another parent, so leave now.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);

  int err = 0;
  if (stdin_fd == STDIN_FILENO) {
    if (fcntl(stdin_fd, F_SETFD, 0) != 0) err = errno;
  } else if (dup2(stdin_fd, STDIN_FILENO) < 0) {
    err = errno;
  }
  if (err == 0) {
    // Keep 0, 1 and 2 only; every other descriptor of the server closes on exec.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, environ);
    err = errno;
  }
  while (write(report_fd, &err, sizeof err) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Reads the errno the child reports when exec fails; 0 when exec succeeded
// (the close-on-exec pipe then closes without data).
int ReadExecResult(int fd) {
  int err = 0;
  ssize_t n;
  do {
    n = read(fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool Killer::Kill() const {
  return pidfd_ && PidfdSendSignal(pidfd_->get(), SIGKILL) == 0;
}

StartResult Child::Start(const Command& cmd) {
  if (!cmd.error.empty()) return {std::nullopt, cmd.error};
  if (cmd.argv.empty()) return {std::nullopt, "exec: no argument vector"};

  // Everything the child touches is made before the fork.
  std::vector<char*> argv;
  argv.reserve(cmd.argv.size() + 1);
  for (const auto& arg : cmd.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  UniqueFd dev_null(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!dev_null.valid()) return {std::nullopt, SystemText(cmd.path, errno)};
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {std::nullopt, SystemText(cmd.path, errno)};
  UniqueFd report_read(pipe_fds[0]);
  UniqueFd report_write(pipe_fds[1]);

  const pid_t parent = getpid();
  // No signal handler may run in the child before it has reset them.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  const pid_t pid = fork();
  if (pid == 0) {
    BecomeChild(cmd.path.c_str(), argv.data(), parent, dev_null.get(), report_write.get());
  }
  const int fork_errno = errno;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (pid < 0) return {std::nullopt, SystemText(cmd.path, fork_errno)};

  report_write.Reset();
  if (const int err = ReadExecResult(report_read.get()); err != 0) {
    Reap(pid);
    return {std::nullopt, SystemText(cmd.path, err)};
  }

  // The child is not reaped yet, so its id cannot have been reused.
  UniqueFd pidfd(PidfdOpen(pid));
  if (!pidfd.valid()) {
    const int err = errno;
    kill(pid, SIGKILL);
    Reap(pid);
    return {std::nullopt, SystemText(cmd.path, err)};
  }
  return {Child(pid, std::make_shared<const UniqueFd>(std::move(pidfd))), {}};
}

ExitState Child::Wait() {
  ExitState state;
  if (reaped_ || !pidfd_) return state;
  siginfo_t info{};
  while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_->get()), &info,
                WEXITED) != 0) {
    if (errno != EINTR) {
      // Someone else reaped it (SIGCHLD ignored, for one); nothing to wait for.
      reaped_ = true;
      state.wait_error = errno;
      return state;
    }
  }
  reaped_ = true;
  if (info.si_code == CLD_EXITED) {
    state.code = info.si_status;
  } else {
    state.signaled = true;
    state.signal = info.si_status;
  }
  return state;
}

Child::~Child() {
  if (!pidfd_ || reaped_) return;
  killer().Kill();
  Wait();
}

}  // namespace quorlith::process
