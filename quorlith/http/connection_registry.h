#ifndef QUORLITH_HTTP_CONNECTION_REGISTRY_H_
#define QUORLITH_HTTP_CONNECTION_REGISTRY_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace quorlith::http {

class Session;

// The live sessions of one server, so that a shutdown can reach them all and
// wait until the last one has gone.
class ConnectionRegistry {
 public:
  // False once Close has been called: the caller drops the connection.
  bool Add(const std::shared_ptr<Session>& session);
  void Remove(Session* session);
  // From now on Add refuses; tells every live session to shut down.
  void Close();
  // True when no session is left before the deadline.
  bool WaitEmpty(std::chrono::steady_clock::time_point deadline);
  size_t size();
  // True from Close on; readable without the lock from any thread.
  bool closed() const { return closing_.load(std::memory_order_acquire); }

 private:
  std::mutex mu_;
  std::condition_variable empty_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  bool closed_ = false;
  std::atomic<bool> closing_{false};
};

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_CONNECTION_REGISTRY_H_
