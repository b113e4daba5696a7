// Messages the run loop hands to a model, and commands a model hands back.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tui {

// A key press, told by its name: "q", " ", "enter", "ctrl+c", "alt+q", "up", ...
// A bracketed paste is one message named "[" + text + "]" with `paste` set.
struct KeyMsg {
  std::string name;
  bool paste = false;

  // The characters the key carries for a text field: the pasted text, the
  // typed character(s), or nothing for keys such as "enter" or "ctrl+a".
  std::optional<std::string> Text() const;
};

struct WindowSizeMsg {
  int width = 0;
  int height = 0;
};

// A tick of a text-input field's cursor timer; `tag` tells stale ticks apart.
struct BlinkMsg {
  int id = 0;
  int tag = 0;
};

// Produced by the blink command: starts the blinking of any focused field.
struct InitialBlinkMsg {};

// Produced by the quit command; the run loop ends on it (the model never sees it).
struct QuitMsg {};

using Msg = std::variant<KeyMsg, WindowSizeMsg, BlinkMsg, InitialBlinkMsg, QuitMsg>;

// An action for the run loop, run on the loop's own threads; its result (if
// any) comes back as a message. A default Cmd is "no command" (false).
class Cmd {
 public:
  enum class Kind { kNone, kCall, kTick, kBatch };
  using Call = std::function<std::optional<Msg>()>;

  Cmd() = default;
  explicit Cmd(Call call);  // an empty function gives no command

  explicit operator bool() const { return node_ != nullptr; }
  Kind kind() const;
  std::chrono::milliseconds delay() const;  // kTick: the wait before the message
  const std::vector<Cmd>& commands() const;  // kBatch: the commands it runs

  // The command's message, made on the calling thread without waiting out a
  // tick's delay: kCall runs the function, kTick makes its message, kBatch and
  // kNone give nothing. Handy in tests, and what the run loop uses.
  std::optional<Msg> Resolve() const;

 private:
  struct Node;
  friend Cmd Tick(std::chrono::milliseconds, std::function<Msg()>);
  friend Cmd Batch(std::vector<Cmd>);
  explicit Cmd(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Ends the run normally.
Cmd Quit();
// Sends make() after the given time.
Cmd Tick(std::chrono::milliseconds after, std::function<Msg()> make);
// Runs all non-empty commands concurrently. None left gives no command; one left gives it.
Cmd Batch(std::vector<Cmd> cmds);

// True when the message is the key with that name (and not a paste).
bool IsKey(const Msg& msg, std::string_view name);

}  // namespace tui
