#include "quorlith/api/signal_waiter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quorlith::api {
namespace {

// The pipe's ends; set once before the handler is installed.
int g_read_fd = -1;
int g_write_fd = -1;

extern "C" void OnShutdownSignal(int signal_number) {
  const int saved_errno = errno;
  const char byte = static_cast<char>(signal_number);
  // Non-blocking: a full pipe just drops the byte, which nobody would read.
  [[maybe_unused]] const ssize_t n = write(g_write_fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

SignalWaiter::SignalWaiter() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  g_read_fd = fds[0];
  g_write_fd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnShutdownSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool SignalWaiter::ok() const { return g_read_fd >= 0; }

int SignalWaiter::Wait() {
  char byte = 0;
  for (;;) {
    const ssize_t n = read(g_read_fd, &byte, 1);
    if (n == 1) return static_cast<unsigned char>(byte);
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace quorlith::api
