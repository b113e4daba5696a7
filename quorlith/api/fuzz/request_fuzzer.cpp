// Bytes in, reply out: feeds arbitrary input to the request parser as one
// connection would receive it, routes every parsed request through the
// crash-recovery layer and the seven routes, and serializes the replies.
// No sockets; the routes work on a bounded in-memory queue.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "quorlith/api/handlers.h"
#include "quorlith/api/playout.h"
#include "quorlith/api/recovery.h"
#include "quorlith/api/router.h"
#include "quorlith/http/exchange.h"

namespace {

using quorlith::api::Playout;

// A queue that forgets its oldest items beyond a bound, so that memory stays
// flat across millions of inputs; no worker runs.
class BoundedPlayout final : public Playout {
 public:
  int64_t Enqueue(std::string item) override {
    queue_.push_back(std::move(item));
    if (queue_.size() > kBound) queue_.pop_front();
    return static_cast<int64_t>(queue_.size());
  }
  std::pair<std::string, bool> Dequeue() override {
    if (queue_.empty()) return {"", false};
    std::string head = std::move(queue_.front());
    queue_.pop_front();
    return {std::move(head), true};
  }
  std::vector<std::string> List() override { return {queue_.begin(), queue_.end()}; }
  bool StartWorker() override { return !std::exchange(running_, true); }
  bool StopWorker() override {
    const bool was = running_;
    running_ = false;
    on_air_ = was && !queue_.empty();
    return was;
  }
  std::pair<std::string, bool> SkipCurrent() override {
    if (!on_air_ || queue_.empty()) return {"", false};
    on_air_ = false;
    return {queue_.back(), true};
  }

 private:
  static constexpr size_t kBound = 32;
  std::deque<std::string> queue_;
  bool running_ = false;
  bool on_air_ = false;
};

quorlith::api::Router MakeRouter() {
  quorlith::api::Router router;
  router.Use(quorlith::api::Recovery(STDERR_FILENO));
  quorlith::api::RegisterRoutes(router, std::make_shared<BoundedPlayout>());
  return router;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const quorlith::api::Router router = MakeRouter();
  static const quorlith::http::Handler handler = [](const quorlith::http::Request& request) {
    return router.Serve(request);
  };
  const std::string out = quorlith::http::ServeBytes(
      std::string_view(reinterpret_cast<const char*>(data), size), handler);
  // Every answer is a well-formed status line; no route may fail.
  if (!out.empty() && out.rfind("HTTP/1.", 0) != 0) __builtin_trap();
  if (out.find(" 500 Internal Server Error\r\n") != std::string::npos) __builtin_trap();
  return 0;
}
