#include "quorlith/http/session.h"

#include <chrono>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "quorlith/http/connection_registry.h"

namespace quorlith::http {
namespace asio = boost::asio;
namespace beast_http = boost::beast::http;
using boost::beast::error_code;

namespace {
// How long a closing connection keeps reading what the client still sends.
constexpr std::chrono::milliseconds kLinger{500};

const boost::system::error_category& ParserCategory() {
  static const auto& category =
      beast_http::make_error_code(beast_http::error::bad_target).category();
  return category;
}
}  // namespace

Session::Session(asio::ip::tcp::socket socket, const Handler& handler,
                 ConnectionRegistry& registry)
    : socket_(std::move(socket)), handler_(handler), registry_(registry) {}

Session::~Session() { registry_.Remove(this); }

void Session::Start() {
  if (!registry_.Add(shared_from_this())) {
    Close();
    return;
  }
  error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  WaitForRequest();
}

void Session::Shutdown() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    self->shutting_down_ = true;
    if (self->Idle()) self->Close();
  });
}

bool Session::Idle() const {
  // Waiting for a request of which no byte has come yet.
  return reading_ && buffer_.size() == 0 && parser_ && !parser_->got_some();
}

void Session::WaitForRequest() {
  // During a shutdown the connection ends here, unless bytes of the next
  // request are already here: that request is in progress and may finish.
  if (buffer_.size() == 0 && (shutting_down_ || registry_.closed())) {
    Close();
    return;
  }
  parser_.emplace();
  ConfigureParser(*parser_);
  reading_ = true;
  beast_http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](const error_code& ec, size_t) {
                           self->reading_ = false;
                           self->OnRead(ec);
                         });
}

void Session::OnRead(const error_code& ec) {
  if (!ec) {
    Response response = Respond(handler_, parser_->get());
    parser_.reset();
    Write(std::move(response));
    return;
  }
  // The parser's own errors get a reply; a connection that ended, or ended
  // inside a request, is just closed.
  const bool parse_error = &ec.category() == &ParserCategory() &&
                           ec != beast_http::error::end_of_stream &&
                           ec != beast_http::error::partial_message;
  if (!parse_error) {
    Close();
    return;
  }
  Write(ParseErrorResponse(ec));
}

void Session::Write(Response response) {
  response_ = std::move(response);
  // A shutdown that came while the request ran closes the connection after
  // this reply.
  if (shutting_down_ || registry_.closed()) response_.keep_alive(false);
  beast_http::async_write(
      socket_, response_,
      [self = shared_from_this()](const error_code& ec, size_t) { self->OnWrite(ec); });
}

void Session::OnWrite(const error_code& ec) {
  if (ec) {  // the client went away; what the request did stands
    Close();
    return;
  }
  if (!response_.keep_alive()) {
    CloseAfterReply();
    return;
  }
  response_ = {};
  WaitForRequest();
}

void Session::CloseAfterReply() {
  error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  linger_.emplace(socket_.get_executor(), kLinger);
  drain_.resize(4096);
  linger_->async_wait([self = shared_from_this()](const error_code&) { self->Close(); });
  Drain();
}

void Session::Drain() {
  socket_.async_read_some(asio::buffer(drain_.data(), drain_.size()),
                          [self = shared_from_this()](const error_code& ec, size_t) {
                            if (ec) {
                              self->Close();
                              return;
                            }
                            self->Drain();
                          });
}

void Session::Close() {
  error_code ignored;
  if (linger_) linger_->cancel();
  socket_.close(ignored);
}

}  // namespace quorlith::http
