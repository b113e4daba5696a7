/*
 * Tracks sessions by raw pointer and holds only weak references to them. Close turns away later
 * Adds and shuts down every session still alive, and WaitEmpty blocks until the sessions have
 * removed themselves.
 */
#include "quorlith/http/connection_registry.h"

#include <vector>

#include "quorlith/http/session.h"

namespace quorlith::http {

bool ConnectionRegistry::Add(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(mu_);
  if (closed_) return false;
  // A session already present under the same pointer keeps its entry, because emplace does not
  // replace it.
  sessions_.emplace(session.get(), session);
  return true;
}

void ConnectionRegistry::Remove(Session* session) {
  std::lock_guard lock(mu_);
  sessions_.erase(session);
  // Waiters are woken only on reaching empty, the one state that WaitEmpty's predicate accepts.
  if (sessions_.empty()) empty_.notify_all();
}

void ConnectionRegistry::Close() {
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    closing_.store(true, std::memory_order_release);
    live.reserve(sessions_.size());
    for (auto& [ptr, weak] : sessions_) {
      if (auto session = weak.lock()) live.push_back(std::move(session));
    }
  }
  // Outside the lock: a session released here removes itself.
  for (auto& session : live) session->Shutdown();
}

bool ConnectionRegistry::WaitEmpty(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  // Returns true at once if the registry is already empty, and false if the deadline passes with
  // sessions left.
  return empty_.wait_until(lock, deadline, [this] { return sessions_.empty(); });
}

size_t ConnectionRegistry::size() {
  std::lock_guard lock(mu_);
  return sessions_.size();
}

}  // namespace quorlith::http
