// Runs a program in a pseudo-terminal (or with no terminal at all) and reads
// its screen through a terminal emulator.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rostrel/terminal/tests/vterm_screen.h"

namespace tui::testing {

struct SpawnOptions {
  int rows = 24;
  int cols = 80;
  bool stdin_null = false;  // standard input from /dev/null; the terminal stays the controlling one
  bool no_tty = false;      // a new session without a terminal; output to a pipe
};

class PtySession {
 public:
  PtySession(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options);
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();  // kills the program if it still runs

  bool started() const { return pid_ > 0; }
  void Send(std::string_view bytes);
  void Signal(int sig);
  void Resize(int rows, int cols);

  // Pumps the program's output into the screen until pred holds or the time is up.
  bool WaitFor(const std::function<bool(const VtScreen&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits for the program to end; its wait status, or nothing on timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  const VtScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }  // every byte the program wrote to the terminal
  std::string Stderr();                                  // after WaitExit: all it wrote there
  termios Mode() const;                                  // the terminal's current mode
  const termios& initial_mode() const { return initial_mode_; }  // before the program started

 private:
  void Pump(int timeout_ms);

  VtScreen screen_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int err_read_ = -1;
  int out_read_ = -1;  // no_tty: the program's standard output
  termios initial_mode_{};
  std::optional<int> status_;
  std::string output_;
};

// Whether the text appears anywhere on the screen.
bool ScreenHas(const VtScreen& screen, const std::string& text);

}  // namespace tui::testing
