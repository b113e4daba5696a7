#ifndef QUORLITH_HTTP_TESTS_TEST_SERVER_H_
#define QUORLITH_HTTP_TESTS_TEST_SERVER_H_

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include <boost/beast/http/field.hpp>

#include "quorlith/http/http_server.h"

namespace quorlith::http::testing {

// Answers with the decoded path and the raw query, so that tests can see what
// the handler got.
inline Response Echo(const Request& request) {
  Response response{boost::beast::http::status::ok, 11};
  response.set(boost::beast::http::field::content_type, "text/plain");
  response.body() = request.path + "|" + std::string(request.query);
  return response;
}

// A latch a handler can wait on, released by the test.
class Gate {
 public:
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Counts arrivals; lets a test wait until n handlers are inside.
class Arrivals {
 public:
  void Arrive() {
    std::lock_guard lock(mu_);
    ++count_;
    cv_.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
};

// A server on an ephemeral port, served on a thread of the fixture.
class RunningServer {
 public:
  explicit RunningServer(Handler handler, unsigned threads = 2)
      : server_(std::move(handler), threads) {
    listen_error_ = server_.Listen(0);
    if (!listen_error_) {
      serving_ = std::async(std::launch::async, [this] { return server_.Serve(); });
    }
  }
  ~RunningServer() {
    server_.Stop();
    if (serving_.valid()) serving_.wait();
  }
  HttpServer& server() { return server_; }
  uint16_t port() const { return server_.port(); }
  bool ok() const { return !listen_error_; }
  // What Serve returned, waiting for it within a bound.
  std::optional<boost::system::error_code> ServeResult() {
    if (serving_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      return std::nullopt;
    }
    return serving_.get();
  }

 private:
  HttpServer server_;
  boost::system::error_code listen_error_;
  std::future<boost::system::error_code> serving_;
};

}  // namespace quorlith::http::testing

#endif  // QUORLITH_HTTP_TESTS_TEST_SERVER_H_
