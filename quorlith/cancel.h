#ifndef QUORLITH_CANCEL_H_
#define QUORLITH_CANCEL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "quorlith/error.h"

namespace quorlith {

namespace cancel_internal {
struct State;
struct Listener;
}  // namespace cancel_internal

class Token;

namespace cancel_internal {
// Entries in the token's callback list, stopped ones not yet dropped
// included. For tests; call only while nothing else uses the token.
size_t PendingCallbacks(const Token& token);
}  // namespace cancel_internal

// The one cancellation result. Every cancelled token yields this very value;
// compare with == (identity). An error that wraps it is not equal to it.
Error Canceled();

// Cancels one token and, through it, every token derived from it. Copyable;
// any copy may be called from any thread any number of times. Calls after the
// first do nothing. A call never blocks and takes no lock: it sets an atomic
// flag and runs the callbacks registered on the token (and its descendants)
// on the calling thread.
class CancelFunc {
 public:
  CancelFunc() = default;  // none
  explicit operator bool() const { return state_ != nullptr; }
  void operator()() const;

 private:
  friend std::pair<Token, CancelFunc> WithCancel(const Token& parent);
  explicit CancelFunc(std::shared_ptr<cancel_internal::State> state) : state_(std::move(state)) {}
  std::shared_ptr<cancel_internal::State> state_;
};

// A callback registered with Token::OnCancel. Stop (or destruction) disarms it.
// A callback whose token was cancelled concurrently may already be running on
// the cancelling thread, so it must own (or share) whatever it touches.
class CancelCallback {
 public:
  CancelCallback() = default;
  CancelCallback(CancelCallback&&) noexcept = default;
  CancelCallback& operator=(CancelCallback&& other) noexcept;
  ~CancelCallback() { Stop(); }

  // True when this call disarmed the callback before it ran.
  bool Stop();

 private:
  friend class Token;
  explicit CancelCallback(std::shared_ptr<cancel_internal::Listener> listener)
      : listener_(std::move(listener)) {}
  std::shared_ptr<cancel_internal::Listener> listener_;
};

// A cancellation token. The default token is never cancelled (a root);
// WithCancel derives cancellable ones. Cheap to copy; copies share state.
class Token {
 public:
  Token() = default;

  // Non-blocking. True once this token or any ancestor was cancelled.
  bool Cancelled() const;
  // None while not cancelled, Canceled() afterwards.
  Error Err() const;

  // Runs `fn` once when the token is cancelled: on the cancelling thread, or
  // at once on this thread when the token is cancelled already.
  [[nodiscard]] CancelCallback OnCancel(std::function<void()> fn) const;

 private:
  friend std::pair<Token, CancelFunc> WithCancel(const Token& parent);
  friend size_t cancel_internal::PendingCallbacks(const Token& token);
  explicit Token(std::shared_ptr<cancel_internal::State> state) : state_(std::move(state)) {}
  std::shared_ptr<cancel_internal::State> state_;  // null: never cancelled
};

// Derives a token from `parent`: cancelling the parent cancels it, cancelling
// it leaves the parent alone, and a token derived from a cancelled parent is
// cancelled from birth.
std::pair<Token, CancelFunc> WithCancel(const Token& parent);

}  // namespace quorlith

#endif  // QUORLITH_CANCEL_H_
