// The terminal a run talks to: keys in (raw mode), frames out, its size.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

#include "rostrel/terminal/program.h"

namespace tui {

class Terminal {
 public:
  struct Opened {
    std::unique_ptr<Terminal> terminal;  // null on failure
    std::string error;
  };
  // Keys from the given fd, else standard input when it is a terminal, else
  // /dev/tty; a terminal input is put in raw mode.
  static Opened Open(const ProgramOptions& options);

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();  // restores the input's mode and closes what Open opened

  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }
  struct Size {
    int width = 0;  // 0 when unknown
    int height = 0;
  };
  Size QuerySize() const;
  // Writes everything (retrying short writes); output errors are dropped, as
  // there is nowhere left to report them.
  void Write(std::string_view bytes) const;

 private:
  Terminal() = default;
  int input_fd_ = -1;
  int output_fd_ = -1;
  bool owns_input_ = false;
  bool raw_ = false;
  termios saved_{};
};

// The system's message for an error number, starting in lower case.
std::string ErrnoText(int err);

}  // namespace tui
