/*
 * Runs a program under test in a new session, with a pseudo-terminal as its terminal (or pipes,
 * for no_tty), and feeds everything it writes into a VtScreen. The constructor forks and execs.
 * Send, Signal and Resize act on the child, while Pump, WaitFor and WaitExit poll its output
 * against deadlines and add it to output_ and screen_. Standard error goes to its own pipe, which
 * Stderr drains on demand. The destructor kills and reaps a child not yet waited for, then closes
 * every fd.
 */
#include "rostrel/terminal/tests/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tui::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Pump polls this fd as well, so a wait wakes when the child exits even if it writes nothing more;
// syscall returns -1 on failure.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there now; false once the other end is gone.
bool Drain(int fd, std::string& into) {
  char buf[8192];
  while (true) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // True only on EAGAIN, meaning the fd is empty but still open; end of file or any other error
    // gives false.
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

bool ScreenHas(const VtScreen& screen, const std::string& text) {
  for (const std::string& row : screen.Rows()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

PtySession::PtySession(const std::string& path, const std::vector<std::string>& args,
                       const SpawnOptions& options)
    : screen_(options.rows, options.cols) {
  // argv_store owns the strings and argv points into them, so argv_store must outlive the execv
  // call.
  std::vector<std::string> argv_store = {path};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_store) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return;
  int out_pipe[2] = {-1, -1};
  if (options.no_tty) {
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return;
  } else {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(options.rows);
    ws.ws_col = static_cast<unsigned short>(options.cols);
    // The pty is created at the requested size, so the program's first size query already sees it.
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The mode is read before the child runs, so tests can compare it with the mode left after the
    // child exits.
    tcgetattr(slave_, &initial_mode_);
  }
  const int dev_null = open("/dev/null", O_RDONLY | O_CLOEXEC);

  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    if (options.no_tty) {
      dup2(dev_null, 0);
      dup2(out_pipe[1], 1);
    } else {
      // TIOCSCTTY after setsid makes the pty the child's controlling terminal, so /dev/tty opens
      // it and a resize sends the child SIGWINCH.
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(options.stdin_null ? dev_null : slave_, 0);
      dup2(slave_, 1);
    }
    dup2(err_pipe[1], 2);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited across exec, so it is cleared here; otherwise a blocked SIGINT
    // or SIGTERM would keep the signal tests' signals from arriving.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the copied parent's atexit handlers and stdio
    // flushing.
    _exit(127);
  }
  close(dev_null);
  // The parent closes the child's write ends, so its own read ends report end of file once the
  // child is gone.
  close(err_pipe[1]);
  err_read_ = err_pipe[0];
  SetNonBlocking(err_read_);
  if (options.no_tty) {
    close(out_pipe[1]);
    out_read_ = out_pipe[0];
    SetNonBlocking(out_read_);
  } else {
    SetNonBlocking(master_);
  }
  if (pid < 0) return;
  pid_ = pid;
  pidfd_ = PidfdOpen(pid);
}

PtySession::~PtySession() {
  // A child still running is killed and reaped, so no process outlives the session.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  for (const int fd : {pidfd_, master_, slave_, err_read_, out_read_}) {
    if (fd >= 0) close(fd);
  }
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Signal(int sig) { kill(pid_, sig); }

void PtySession::Resize(int rows, int cols) {
  // Output written under the old size is fed to the screen first, so it is laid out at that size.
  Pump(0);
  screen_.Resize(rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void PtySession::Pump(int timeout_ms) {
  // Without a pty, output is read from the out pipe instead.
  const int out_fd = master_ >= 0 ? master_ : out_read_;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {pidfd_, POLLIN, 0}};
  // The result is not checked: the poll only waits up to timeout_ms for output or the child's
  // exit, and Drain then reads whatever is there.
  poll(fds, 2, timeout_ms);
  std::string fresh;
  Drain(out_fd, fresh);
  output_ += fresh;
  screen_.Feed(fresh);
}

bool PtySession::WaitFor(const std::function<bool(const VtScreen&)>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    Pump(0);
    if (pred(screen_)) return true;
    // The time left is rounded up, so a wait with under a millisecond remaining still polls once
    // instead of giving up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Wakes on output (or on the program's end, after which output stops).
    const int out_fd = master_ >= 0 ? master_ : out_read_;
    pollfd fd{out_fd, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

bool PtySession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitFor([&text](const VtScreen& s) { return ScreenHas(s, text); }, timeout);
}

std::optional<int> PtySession::WaitExit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    Pump(0);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      // A second Pump picks up output written just before the child exited.
      Pump(0);
      return status_;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    // Between checks it waits on output or the pidfd, which turns readable when the child exits.
    Pump(static_cast<int>(left));
  }
}

std::string PtySession::Stderr() {
  std::string err;
  // The pipe is non-blocking, so this returns only what has arrived so far and never waits.
  Drain(err_read_, err);
  return err;
}

termios PtySession::Mode() const {
  termios mode{};
  // The parent's own slave fd is used, so the mode can still be read after the child has exited.
  tcgetattr(slave_, &mode);
  return mode;
}

}  // namespace tui::testing
