/*
 * Turns one parsed request into a finished HTTP reply and builds the replies for requests the
 * parser refuses. Sessions call Respond and ParseErrorResponse, while ServeBytes runs the same
 * parser setup over an in-memory byte string. Every reply passes through Finish, which sets
 * version, Date, Content-Length and keep-alive, so a handler only fills status, headers and body.
 */
#include "quorlith/http/exchange.h"

#include <ctime>
#include <exception>
#include <sstream>
#include <utility>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/write.hpp>

#include "quorlith/http/target.h"

namespace quorlith::http {
namespace beast_http = boost::beast::http;

namespace {

// The Date header's text, formatted at most once a second per thread.
std::string_view HttpDate() {
  // Each thread keeps its own cache, so no lock is needed; starting at -1 makes the first call on
  // each thread format the text.
  thread_local std::time_t cached_second = -1;
  thread_local char text[64];
  thread_local size_t length = 0;
  const std::time_t now = std::time(nullptr);
  // Within one second the earlier text is returned unchanged; only a new second reformats it.
  if (now != cached_second) {
    std::tm utc{};
    // gmtime_r writes into the local utc rather than a shared static result, which keeps the
    // per-thread cache free of races.
    gmtime_r(&now, &utc);
    length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    cached_second = now;
  }
  // The view points into thread-local storage and is overwritten on a later second, so callers
  // must copy it at once, as response.set in Finish does.
  return {text, length};
}

Response TextReply(beast_http::status status, std::string body) {
  // Version 11 means HTTP/1.1; Finish later replaces it with the request's version.
  Response response{status, 11};
  response.set(beast_http::field::content_type, "text/plain; charset=utf-8");
  response.body() = std::move(body);
  return response;
}

// Adds what every reply carries and decides whether the connection stays.
// A reply to HEAD keeps its Content-Length but sends no body.
void Finish(Response& response, unsigned version, bool keep_alive, bool head = false) {
  // The reply takes the request's version, for example 10 for HTTP/1.0, so the keep_alive call
  // below writes the Connection header in that version's terms.
  response.version(version);
  response.set(beast_http::field::date, HttpDate());
  if (response.result() == beast_http::status::no_content) {
    response.body().clear();  // 204 carries neither a body nor its length
  } else {
    // Content-Length is set before a HEAD body is cleared, so a HEAD request for a 2-byte body
    // gets Content-Length: 2 and no body.
    response.content_length(response.body().size());
  }
  if (head) response.body().clear();
  response.keep_alive(keep_alive);
}

}  // namespace

// Sessions and ServeBytes both call this on each new parser, so both paths refuse the same sizes.
void ConfigureParser(RequestParser& parser) {
  parser.header_limit(kMaxHeaderBytes);
  parser.body_limit(kMaxBodyBytes);
}

Response Respond(const Handler& handler, const RequestMessage& message) {
  auto target = DecodeTarget(message.target());
  if (!target) {
    Response response = TextReply(beast_http::status::bad_request, "400 Bad Request");
    Finish(response, message.version(), false);
    return response;
  }
  // Read before the handler runs so that the catch branch can turn it off.
  bool keep_alive = message.keep_alive();
  Response response;
  try {
    // query is a view into message's target text, which outlives this call; path is moved out of
    // the decoded target.
    response = handler(Request{message, std::move(target->path), target->query});
  } catch (...) {
    // The router's own recovery normally answers first; this keeps a
    // connection's thread alive whatever a handler does.
    response = Response{beast_http::status::internal_server_error, 11};
    keep_alive = false;
  }
  Finish(response, message.version(), keep_alive,
         message.method() == beast_http::verb::head);
  return response;
}

Response ParseErrorResponse(const boost::beast::error_code& ec) {
  Response response;
  if (ec == beast_http::error::header_limit) {
    response = TextReply(beast_http::status::request_header_fields_too_large,
                         "431 Request Header Fields Too Large");
  } else if (ec == beast_http::error::body_limit) {
    response = TextReply(beast_http::status::payload_too_large,
                         "413 Request Entity Too Large");
  } else {
    response = TextReply(beast_http::status::bad_request, "400 Bad Request");
  }
  // Always HTTP/1.1 and always closing: after a refused request the position of the next request
  // in the stream is unknown.
  Finish(response, 11, false);
  return response;
}

// Parses requests from the front of input one at a time, each with a fresh parser, and appends
// each serialized reply to out, stopping at a parse error, a closing reply or the end of the
// input.
std::string ServeBytes(std::string_view input, const Handler& handler) {
  std::string out;
  while (!input.empty()) {
    RequestParser parser;
    ConfigureParser(parser);
    // eager(true) lets one put parse the body together with the header instead of returning after
    // the header.
    parser.eager(true);
    boost::beast::error_code ec;
    while (!parser.is_done() && !input.empty()) {
      const size_t used =
          parser.put(boost::asio::buffer(input.data(), input.size()), ec);
      // put consumes only up to the end of one message, so with two pipelined GETs the second
      // stays in input for the next parser.
      input.remove_prefix(used);
      if (ec == beast_http::error::need_more) {
        // need_more with nothing consumed means the rest of input is an unfinished request; it
        // gets no reply, as with "GET /a HTTP/1.1\r\n" alone.
        if (used == 0) return out;  // the input ends inside a request
        ec = {};
        continue;
      }
      if (ec) break;
    }
    std::ostringstream wire;
    if (ec) {
      // The error reply closes the connection, so nothing after it is parsed.
      wire << ParseErrorResponse(ec);
      return out + wire.str();
    }
    // The input ran out after partial progress; the unfinished request gets no reply.
    if (!parser.is_done()) return out;
    const Response response = Respond(handler, parser.get());
    wire << response;
    out += wire.str();
    // A reply with Connection: close ends the exchange; later requests in input are ignored.
    if (!response.keep_alive()) return out;
  }
  return out;
}

}  // namespace quorlith::http
