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

#if !defined(__x86_64__) && !defined(__aarch64__)
#error "KernelSigaction below matches the x86-64 and arm64 kernel layout only"
#endif

// The kernel's own struct sigaction, for rt_sigaction(2) called directly.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long mask;
};

// What the new process needs.
struct ExecRequest {
  const char* path;
  char* const* argv;
  char* const* envp;
  pid_t parent;
  int stdin_fd;
  int report_fd;  // gets errno when exec fails; closes on exec
};

std::string SystemText(const std::string& path, int err) {
  return "exec: \"" + path + "\": " + strerrordesc_np(err);
}

// Runs in the new process, which may share the server's memory (vfork) while
// the starting thread waits until it has called exec or exited. So it writes
// nothing of the server's, takes no lock, and calls the kernel directly:
// libc wrappers or sanitizer hooks could touch state the server shares. Not
// instrumented, for the same reason.
[[gnu::no_sanitize("address", "thread", "undefined")]] [[noreturn]] void ExecChild(
    const ExecRequest* request) {
  // Handlers installed by the server must not run here; exec would reset them
  // anyway, but a signal could arrive before it. SIGPIPE goes back to its
  // default even when the server ignores it.
  for (int sig = 1; sig <= 64; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    KernelSigaction current;
    if (syscall(SYS_rt_sigaction, sig, nullptr, &current, sizeof(unsigned long)) != 0) continue;
    if (current.handler == SIG_DFL) continue;
    if (current.handler == SIG_IGN && sig != SIGPIPE) continue;
    KernelSigaction reset;
    reset.handler = SIG_DFL;
    reset.flags = 0;
    reset.restorer = nullptr;
    reset.mask = 0;
    syscall(SYS_rt_sigaction, sig, &reset, nullptr, sizeof(unsigned long));
  }

  // Die with the server. If the server died before this took effect, no
  // signal will ever come: we were handed to another parent, so leave now.
  if (syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 ||
      syscall(SYS_getppid) != request->parent) {
    syscall(SYS_exit_group, 127);
  }

  long failed;
  if (request->stdin_fd == STDIN_FILENO) {
    failed = syscall(SYS_fcntl, STDIN_FILENO, F_SETFD, 0);
  } else {
    failed = syscall(SYS_dup3, request->stdin_fd, STDIN_FILENO, 0);
    failed = failed < 0 ? failed : 0;
  }
  if (failed == 0) {
    // Keep 0, 1 and 2 only; every other descriptor of the server closes on exec.
    syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    const unsigned long none = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
    syscall(SYS_execve, request->path, request->argv, request->envp);
  }
  // errno is the waiting thread's own, which stays still while it waits.
  const int err = errno;
  syscall(SYS_write, request->report_fd, &err, sizeof err);
  for (;;) syscall(SYS_exit_group, 127);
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

// pidfd calls go through syscall(2): glibc 2.36's <sys/pidfd.h> lacks C
// linkage for C++.
bool Killer::Kill() const {
  return pidfd_ && syscall(SYS_pidfd_send_signal, pidfd_->get(), SIGKILL, nullptr, 0u) == 0;
}

StartResult Child::Start(const Command& cmd) {
  if (!cmd.error.empty()) return {std::nullopt, cmd.error};
  if (cmd.argv.empty()) return {std::nullopt, "exec: no argument vector"};

  // Everything the new process touches is made before it exists.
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
  const ExecRequest request{cmd.path.c_str(), argv.data(), environ,
                            getpid(),         dev_null.get(), report_write.get()};

  sigset_t all, saved;
  sigfillset(&all);
  // No signal handler may run in the new process before it has reset them.
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  // vfork shares memory instead of copying it as fork would, which makes the
  // start cheap. (ThreadSanitizer turns it into fork; the child copes with
  // both.)
  const pid_t pid = vfork();
  if (pid == 0) ExecChild(&request);
  const int vfork_errno = errno;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (pid < 0) return {std::nullopt, SystemText(cmd.path, vfork_errno)};

  report_write.Reset();
  if (const int err = ReadExecResult(report_read.get()); err != 0) {
    Reap(pid);
    return {std::nullopt, SystemText(cmd.path, err)};
  }
  // The child is not reaped yet, so its id cannot have been reused.
  UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)));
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
