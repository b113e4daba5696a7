/*
 * Hands messages from other threads to a poll loop: Push queues one under the mutex and bumps a
 * nonblocking eventfd so it polls readable, and TakeAll zeroes the counter and swaps out the whole
 * queue.
 */
#include "rostrel/terminal/inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tui {

Inbox::Inbox() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Inbox::~Inbox() {
  if (fd_ >= 0) close(fd_);
}

void Inbox::Push(Msg msg) {
  std::lock_guard<std::mutex> lock(mu_);
  msgs_.push_back(std::move(msg));
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
}

std::deque<Msg> Inbox::TakeAll() {
  std::lock_guard<std::mutex> lock(mu_);
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
  std::deque<Msg> out;
  out.swap(msgs_);
  return out;
}

}  // namespace tui
