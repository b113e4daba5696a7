#ifndef QUORLITH_API_REPLIES_H_
#define QUORLITH_API_REPLIES_H_

#include <string>

#include <boost/beast/http/status.hpp>

#include "quorlith/api/json_writer.h"
#include "quorlith/http/request.h"

// The reply formats every route shares.
namespace quorlith::api {

// 200 with Content-Type "application/json; charset=utf-8".
http::Response JsonReply(const JsonObject& object);
// Content-Type "text/plain; charset=utf-8", the body exactly `text`.
http::Response TextReply(boost::beast::http::status status, std::string text);
// 204: no body, no Content-Type.
http::Response NoContentReply();

}  // namespace quorlith::api

#endif  // QUORLITH_API_REPLIES_H_
