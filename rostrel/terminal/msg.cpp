/*
 * Gives key messages their text and builds commands. A Cmd is a handle to a shared Node that is
 * never changed once built, so copies share one call. kind, delay, commands and Resolve read the
 * node and fall back to "no command" when there is none. Tick and Batch build nodes through the
 * private constructor.
 */
#include "rostrel/terminal/msg.h"

#include "rostrel/terminal/key_names.h"

namespace tui {

std::optional<std::string> KeyMsg::Text() const {
  if (paste) {
    // Strips the brackets a paste is wrapped in: "[hi]" gives "hi".
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      return name.substr(1, name.size() - 2);
    }
    return name;
  }
  // Modified keys such as "alt+x" count as special, so they give no text.
  if (name.empty() || IsSpecialKeyName(name)) return std::nullopt;
  return name;
}

struct Cmd::Node {
  Kind kind = Kind::kNone;
  Call call;
  std::chrono::milliseconds delay{0};
  std::function<Msg()> make;
  std::vector<Cmd> commands;
};

Cmd::Cmd(Call call) {
  if (!call) return;
  auto node = std::make_shared<Node>();
  node->kind = Kind::kCall;
  node->call = std::move(call);
  node_ = std::move(node);
}

Cmd::Kind Cmd::kind() const { return node_ ? node_->kind : Kind::kNone; }

std::chrono::milliseconds Cmd::delay() const {
  return node_ ? node_->delay : std::chrono::milliseconds(0);
}

const std::vector<Cmd>& Cmd::commands() const {
  // A static empty list lets commands() return a reference for every kind.
  static const std::vector<Cmd> kNone;
  return node_ ? node_->commands : kNone;
}

std::optional<Msg> Cmd::Resolve() const {
  if (!node_) return std::nullopt;
  switch (node_->kind) {
    case Kind::kCall:
      return node_->call();
    case Kind::kTick:
      return node_->make();
    case Kind::kBatch:
    case Kind::kNone:
      break;
  }
  return std::nullopt;
}

Cmd Quit() {
  return Cmd([]() -> std::optional<Msg> { return QuitMsg{}; });
}

Cmd Tick(std::chrono::milliseconds after, std::function<Msg()> make) {
  // An empty function gives no command rather than a tick that could not make its message.
  if (!make) return Cmd();
  auto node = std::make_shared<Cmd::Node>();
  node->kind = Cmd::Kind::kTick;
  node->delay = after;
  node->make = std::move(make);
  return Cmd(std::shared_ptr<const Cmd::Node>(std::move(node)));
}

Cmd Batch(std::vector<Cmd> cmds) {
  std::vector<Cmd> kept;
  for (Cmd& cmd : cmds) {
    if (cmd) kept.push_back(std::move(cmd));
  }
  if (kept.empty()) return Cmd();
  // A single remaining command is returned as it is, not wrapped; nested batches are kept as they
  // are, not flattened.
  if (kept.size() == 1) return std::move(kept.front());
  auto node = std::make_shared<Cmd::Node>();
  node->kind = Cmd::Kind::kBatch;
  node->commands = std::move(kept);
  return Cmd(std::shared_ptr<const Cmd::Node>(std::move(node)));
}

bool IsKey(const Msg& msg, std::string_view name) {
  const auto* key = std::get_if<KeyMsg>(&msg);
  return key != nullptr && !key->paste && key->name == name;
}

}  // namespace tui
