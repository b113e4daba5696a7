/*
 * Builds the immutable nodes behind Error. New makes a node without a cause, Wrap formats a
 * message around its cause's message and keeps the cause as a link, and Is follows those links,
 * comparing node identity.
 */
#include "quorlith/error.h"

#include <utility>

namespace quorlith {

struct Error::Node {
  std::string message;
  Error cause;
};

Error Error::New(std::string message) {
  return Error(std::make_shared<const Node>(Node{std::move(message), Error()}));
}

Error Error::Wrap(std::string_view format, Error cause) {
  std::string message;
  // Only the first "%w" is replaced. For example, "open: %w (again)" wrapping "x" gives "open: x
  // (again)".
  const size_t at = format.find("%w");
  if (at == std::string_view::npos) {
    message.append(format).append(cause.Message());
  } else {
    message.append(format.substr(0, at))
        .append(cause.Message())
        .append(format.substr(at + 2));
  }
  return Error(std::make_shared<const Node>(Node{std::move(message), std::move(cause)}));
}

const std::string& Error::Message() const {
  static const std::string& kEmpty = *new std::string();  // outlives exit handlers
  return node_ ? node_->message : kEmpty;
}

Error Error::Unwrap() const { return node_ ? node_->cause : Error(); }

bool Is(const Error& err, const Error& target) {
  for (Error e = err; e; e = e.Unwrap()) {
    if (e == target) return true;
  }
  return false;
}

}  // namespace quorlith
