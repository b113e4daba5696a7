// Turns SIGINT, SIGTERM and SIGWINCH into bytes on a pipe the run loop polls.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace tui {

class SignalPipe {
 public:
  // Installs the handlers; error() tells when that failed.
  SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();  // puts the previous handlers back

  const std::string& error() const { return error_; }
  int fd() const { return read_fd_; }
  // The signals received since the last call, in order.
  std::vector<int> Drain();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool installed_ = false;
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  struct sigaction old_winch_ {};
  std::string error_;
};

}  // namespace tui
