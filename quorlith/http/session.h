#ifndef QUORLITH_HTTP_SESSION_H_
#define QUORLITH_HTTP_SESSION_H_

#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "quorlith/http/exchange.h"
#include "quorlith/http/request.h"

namespace quorlith::http {

class ConnectionRegistry;

// One client connection: reads its requests one after another, answers each
// through the handler, and keeps the connection while the client wants it.
// All its work runs on the one thread of its socket's io_context.
//
// The session counts as idle while it waits for the first byte of a request;
// a shutdown closes idle sessions at once and lets a busy one finish the
// request it is serving (from its first byte on), which then closes the
// connection.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(boost::asio::ip::tcp::socket socket, const Handler& handler,
          ConnectionRegistry& registry);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start();
  boost::asio::any_io_executor executor() { return socket_.get_executor(); }
  // Safe from any thread.
  void Shutdown();

 private:
  bool Idle() const;
  void WaitForRequest();
  void OnRead(const boost::beast::error_code& ec);
  void Write(Response response);
  void OnWrite(const boost::beast::error_code& ec);
  // Sends FIN and drains what the client still sends for a moment, so that a
  // reply sent before closing is not lost to a reset.
  void CloseAfterReply();
  void Drain();
  void Close();

  boost::asio::ip::tcp::socket socket_;
  const Handler& handler_;
  ConnectionRegistry& registry_;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  Response response_;
  bool reading_ = false;  // an async_read is pending
  bool shutting_down_ = false;
  std::optional<boost::asio::steady_timer> linger_;
  std::vector<char> drain_;  // only while closing
};

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_SESSION_H_
