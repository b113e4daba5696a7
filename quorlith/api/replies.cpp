/*
 * Builds the three reply shapes the routes share, each as HTTP/1.1 (Beast version 11). The JSON
 * and text replies set a UTF-8 Content-Type; the 204 sets none and leaves the body empty.
 */
#include "quorlith/api/replies.h"

#include <utility>

#include <boost/beast/http/field.hpp>

namespace quorlith::api {
namespace beast_http = boost::beast::http;

http::Response JsonReply(const JsonObject& object) {
  http::Response response{beast_http::status::ok, 11};
  response.set(beast_http::field::content_type, "application/json; charset=utf-8");
  // The body is the object's compact JSON, with the keys in sorted order.
  response.body() = object.Write();
  return response;
}

http::Response TextReply(beast_http::status status, std::string text) {
  http::Response response{status, 11};
  response.set(beast_http::field::content_type, "text/plain; charset=utf-8");
  response.body() = std::move(text);
  return response;
}

http::Response NoContentReply() { return http::Response{beast_http::status::no_content, 11}; }

}  // namespace quorlith::api
