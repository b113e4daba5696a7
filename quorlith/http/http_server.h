#ifndef QUORLITH_HTTP_HTTP_SERVER_H_
#define QUORLITH_HTTP_HTTP_SERVER_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "quorlith/http/connection_registry.h"
#include "quorlith/http/request.h"

namespace quorlith::http {

// A plain HTTP/1.x server: keep-alive, the requests of one connection served
// one after another, connections served in parallel, no time-outs.
//
// Each of its threads runs an io_context of its own; the listener sits on the
// first and hands every accepted connection to the next thread in turn.
//
//   HttpServer server(handler);
//   if (auto ec = server.Listen(8080)) ...;
//   std::thread t([&] { ec = server.Serve(); });   // server_closed after Shutdown
//   ... server.Shutdown(deadline) ...;
class HttpServer {
 public:
  // `threads` 0 means one per processor.
  explicit HttpServer(Handler handler, unsigned threads = 0);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the port on every local address: IPv6 and IPv4 on one dual-stack
  // socket, IPv4 alone where the host has no IPv6. Port 0 takes a free port.
  boost::system::error_code Listen(uint16_t port);
  // The bound port, after a successful Listen.
  uint16_t port() const { return port_; }

  // Serves on the calling thread and the server's other threads. Returns
  // ServerError::kServerClosed once a shutdown has ended serving, or the error
  // that made accepting impossible (the server then serves no longer).
  boost::system::error_code Serve();

  // Stops accepting, closes idle connections and waits until the requests in
  // progress have been answered and their connections closed. Returns
  // ServerError::kDeadlineExceeded when connections remain at the deadline;
  // they keep running until Stop or the destructor. Callable from any thread.
  boost::system::error_code Shutdown(std::chrono::steady_clock::time_point deadline);

  // Ends serving at once, dropping every connection. Callable from any thread.
  void Stop();

 private:
  void Accept();
  void OnAccept(const boost::system::error_code& ec,
                boost::asio::ip::tcp::socket socket);
  void Fail(const boost::system::error_code& ec);
  void BeginClose();

  const Handler handler_;
  // Declared before the io_contexts so that it outlives the sessions that the
  // io_contexts' destructors release.
  ConnectionRegistry registry_;

  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  using WorkGuard =
      boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  std::vector<WorkGuard> guards_;  // keep threads 1..n alive while they have no session
  std::optional<boost::asio::ip::tcp::acceptor> acceptor_;  // on contexts_[0]
  std::optional<boost::asio::steady_timer> retry_timer_;
  size_t next_context_ = 0;
  uint16_t port_ = 0;

  std::mutex mu_;  // guards the fields below
  bool closing_ = false;
  boost::system::error_code serve_error_;
  std::vector<std::thread> threads_;
};

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_HTTP_SERVER_H_
