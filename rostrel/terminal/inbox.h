// Messages that command threads hand back to the run loop, with an eventfd
// the loop polls. Shared by pointer so that a command finishing after the run
// ended still has somewhere to put its message.
#pragma once

#include <deque>
#include <mutex>

#include "rostrel/terminal/msg.h"

namespace tui {

class Inbox {
 public:
  Inbox();
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;
  ~Inbox();

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Push(Msg msg);
  std::deque<Msg> TakeAll();

 private:
  std::mutex mu_;
  std::deque<Msg> msgs_;
  int fd_ = -1;
};

}  // namespace tui
