/*
 * Turns SIGINT, SIGTERM and SIGWINCH into one byte each on a non-blocking pipe that a poll loop
 * can wait on. The constructor publishes the write end through g_write_fd before installing the
 * handler. The destructor restores the old handlers and clears the global before closing the pipe,
 * so a late signal writes nowhere.
 */
#include "rostrel/terminal/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "rostrel/terminal/terminal.h"

namespace tui {
namespace {

// Only one run at a time installs the handlers; they need a global to write to.
std::atomic<int> g_write_fd{-1};

extern "C" void OnSignal(int sig) {
  // errno is saved and put back because write may change it under whatever code the signal
  // interrupted.
  const int saved = errno;
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = "could not create a signal pipe: " + ErrnoText(errno);
    return;
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd.store(write_fd_);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGWINCH, &action, &old_winch_);
  installed_ = true;
}

SignalPipe::~SignalPipe() {
  if (installed_) {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
  }
  g_write_fd.store(-1);
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

std::vector<int> SignalPipe::Drain() {
  std::vector<int> signals;
  unsigned char buf[64];
  while (true) {
    const ssize_t n = read(read_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // On the non-blocking pipe, EAGAIN ends the loop once it is empty; a zero read or any other
    // error ends it too.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) signals.push_back(buf[i]);
  }
  return signals;
}

}  // namespace tui
