// The run loop: drives a model with keys from the terminal and draws its view.
#pragma once

#include <optional>
#include <string>

#include "rostrel/terminal/msg.h"

namespace tui {

// Driven from one thread only: Init, Update and View never run concurrently.
class Model {
 public:
  virtual ~Model() = default;
  virtual Cmd Init() = 0;
  virtual Cmd Update(const Msg& msg) = 0;  // changes the model in place
  virtual std::string View() const = 0;    // the whole screen text
};

struct ProgramOptions {
  // Keys come from here; -1: standard input when it is a terminal, else /dev/tty.
  int input_fd = -1;
  // Frames go here; -1: standard output.
  int output_fd = -1;
};

// Runs until the quit command or SIGTERM (returns std::nullopt) or an error or
// SIGINT (returns the error text, e.g. "program was killed: program was
// interrupted", "could not open a new TTY: ...", "error entering raw mode: ...").
// The final frame stays on screen and the terminal is restored on every way out.
std::optional<std::string> Run(Model& model, const ProgramOptions& options = {});

}  // namespace tui
