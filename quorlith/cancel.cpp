#include "quorlith/cancel.h"

#include <atomic>

namespace quorlith {
namespace cancel_internal {

// A callback that runs at most once: whoever moves it out of kArmed decides.
struct Listener {
  enum : int { kArmed, kFired, kStopped };

  explicit Listener(std::function<void()> f) : fn(std::move(f)) {}

  void Fire() {
    int expected = kArmed;
    if (phase.compare_exchange_strong(expected, kFired)) fn();
  }
  bool Stop() {
    int expected = kArmed;
    return phase.compare_exchange_strong(expected, kStopped);
  }
  bool Armed() const { return phase.load() == kArmed; }

  std::atomic<int> phase{kArmed};
  const std::function<void()> fn;
};

// One entry of a token's callback list. The list is a lock-free stack whose
// head is swapped whole: a registrant or the canceller takes the entire list,
// so no entry is ever unlinked while another thread walks it.
struct Link {
  std::shared_ptr<Listener> listener;
  Link* next = nullptr;
};

namespace {

// Head value of a cancelled token's list: nothing may be added any more.
Link closed_marker;
Link* const kClosed = &closed_marker;

void FireAndFree(Link* list) {
  while (list != nullptr) {
    Link* const next = list->next;
    list->listener->Fire();
    delete list;
    list = next;
  }
}

void Free(Link* list) {
  while (list != nullptr) {
    Link* const next = list->next;
    delete list;
    list = next;
  }
}

// Drops entries whose callback was stopped or has run.
Link* Prune(Link* list) {
  Link* kept = nullptr;
  while (list != nullptr) {
    Link* const next = list->next;
    if (list->listener->Armed()) {
      list->next = kept;
      kept = list;
    } else {
      delete list;
    }
    list = next;
  }
  return kept;
}

}  // namespace

struct State {
  ~State() {
    if (parent_listener) parent_listener->Stop();
    Link* const list = listeners.load();
    if (list != kClosed) Free(list);
  }

  void Cancel() {
    if (cancelled.exchange(true)) return;
    // The parent no longer needs to tell us; let its list drop the entry.
    if (parent_listener) parent_listener->Stop();
    FireAndFree(listeners.exchange(kClosed));
  }

  // Adds `listener`, or runs it at once when the token is cancelled.
  void Register(std::shared_ptr<Listener> listener) {
    Link* mine = new Link{std::move(listener), nullptr};
    for (;;) {
      Link* head = listeners.load();
      if (head == kClosed) {
        FireAndFree(mine);
        return;
      }
      if (!listeners.compare_exchange_weak(head, nullptr)) continue;
      // The taken list is ours alone now; prune it and put it back with our
      // entry on top. A cancel meanwhile found an empty list, so whatever we
      // hold is ours to run.
      Link* const rest = Prune(head);
      Link* tail = mine;
      while (tail->next != nullptr) tail = tail->next;
      tail->next = rest;
      Link* expected = nullptr;
      if (listeners.compare_exchange_strong(expected, mine)) return;
      if (expected == kClosed) {
        FireAndFree(mine);
        return;
      }
      // Someone else put entries back first; take theirs too and retry.
    }
  }

  bool Cancelled() const {
    for (const State* s = this; s != nullptr; s = s->parent.get()) {
      if (s->cancelled.load()) return true;
    }
    return false;
  }

  std::atomic<bool> cancelled{false};
  std::atomic<Link*> listeners{nullptr};
  // Both set before the state is shared, constant afterwards.
  std::shared_ptr<State> parent;
  std::shared_ptr<Listener> parent_listener;  // our entry in the parent's list
};

}  // namespace cancel_internal

using cancel_internal::Listener;
using cancel_internal::State;

Error Canceled() {
  // Never destroyed: a worker thread may still ask for it while the process
  // runs its exit handlers.
  static const Error& kCanceled = *new Error(Error::New("cancelled"));
  return kCanceled;
}

void CancelFunc::operator()() const {
  if (state_) state_->Cancel();
}

CancelCallback& CancelCallback::operator=(CancelCallback&& other) noexcept {
  if (this != &other) {
    Stop();
    listener_ = std::move(other.listener_);
  }
  return *this;
}

bool CancelCallback::Stop() {
  if (!listener_) return false;
  const bool stopped = listener_->Stop();
  listener_.reset();
  return stopped;
}

bool Token::Cancelled() const { return state_ && state_->Cancelled(); }

Error Token::Err() const { return Cancelled() ? Canceled() : Error(); }

CancelCallback Token::OnCancel(std::function<void()> fn) const {
  auto listener = std::make_shared<Listener>(std::move(fn));
  if (state_) state_->Register(listener);
  return CancelCallback(std::move(listener));
}

std::pair<Token, CancelFunc> WithCancel(const Token& parent) {
  auto state = std::make_shared<State>();
  state->parent = parent.state_;
  if (parent.state_) {
    // Weak, so that the parent's list does not keep the child alive.
    std::weak_ptr<State> weak = state;
    state->parent_listener = std::make_shared<Listener>([weak] {
      if (auto child = weak.lock()) child->Cancel();
    });
    parent.state_->Register(state->parent_listener);
  }
  return {Token(state), CancelFunc(state)};
}

namespace cancel_internal {

size_t PendingCallbacks(const Token& token) {
  if (!token.state_) return 0;
  size_t n = 0;
  for (const Link* l = token.state_->listeners.load(); l != nullptr && l != kClosed; l = l->next) ++n;
  return n;
}

}  // namespace cancel_internal
}  // namespace quorlith
