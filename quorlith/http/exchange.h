#ifndef QUORLITH_HTTP_EXCHANGE_H_
#define QUORLITH_HTTP_EXCHANGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>

#include "quorlith/http/request.h"

// What one request/reply exchange does, apart from the socket: the parser's
// limits, the call of the handler, and the replies of the HTTP layer itself.
// The connection sessions and the socket-free ServeBytes share it.
namespace quorlith::http {

// Request line and headers together; a longer head gets 431.
inline constexpr uint32_t kMaxHeaderBytes = 1 << 20;
// A body is read and dropped up to this size; a longer one gets 413.
inline constexpr uint64_t kMaxBodyBytes = 1 << 20;

using RequestParser =
    boost::beast::http::request_parser<boost::beast::http::string_body>;

void ConfigureParser(RequestParser& parser);

// Runs `handler` on a parsed request and returns the finished reply: framing
// and Date set, keep-alive as the request asked. A target that cannot be
// decoded gets 400 with the connection closed; an exception that escapes the
// handler gets an empty 500 with the connection closed.
Response Respond(const Handler& handler, const RequestMessage& message);

// The reply to a request the parser refused (431, 413 or 400); it closes the
// connection.
Response ParseErrorResponse(const boost::beast::error_code& ec);

// Everything the server would write back for `input` arriving on one
// connection: the replies one after another, up to the one that closes the
// connection or the last complete request.
std::string ServeBytes(std::string_view input, const Handler& handler);

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_EXCHANGE_H_
