#ifndef QUORLITH_ERROR_H_
#define QUORLITH_ERROR_H_

#include <memory>
#include <string>
#include <string_view>

namespace quorlith {

// An error as a value: either none (the default) or a message, possibly
// wrapping the error that caused it. Copies share identity: two Errors are
// equal (operator==) only when they stem from the same New or Wrap call, so a
// distinguished error can be recognised by identity and a wrapper does not
// count as the error it wraps.
class Error {
 public:
  Error() = default;  // none

  static Error New(std::string message);
  // Builds an error from `format`, whose one "%w" is replaced by the cause's
  // message; the new error keeps `cause` as its cause. A format without "%w"
  // gets the cause's message appended.
  static Error Wrap(std::string_view format, Error cause);

  explicit operator bool() const { return node_ != nullptr; }
  // The message; empty for none.
  const std::string& Message() const;
  // The wrapped cause, or none.
  Error Unwrap() const;

  // Identity, not message text.
  friend bool operator==(const Error& a, const Error& b) { return a.node_ == b.node_; }

 private:
  struct Node;
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// True when `err` is `target` or wraps it at any depth.
bool Is(const Error& err, const Error& target);

}  // namespace quorlith

#endif  // QUORLITH_ERROR_H_
