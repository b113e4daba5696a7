#ifndef QUORLITH_HTTP_REQUEST_H_
#define QUORLITH_HTTP_REQUEST_H_

#include <functional>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorlith::http {

using RequestMessage =
    boost::beast::http::request<boost::beast::http::string_body>;
using Response =
    boost::beast::http::response<boost::beast::http::string_body>;

// One request as a handler sees it: the parsed message, and its target split
// into the percent-decoded path and the raw query.
struct Request {
  const RequestMessage& message;
  std::string path;        // decoded; never empty, begins with "/"
  std::string_view query;  // raw, without the "?"; empty when there is none
};

// Answers one request. The server adds framing, Date and keep-alive headers.
using Handler = std::function<Response(const Request&)>;

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_REQUEST_H_
