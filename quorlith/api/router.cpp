/*
 * Routes requests. Serve passes each request through the layers in the order they were added,
 * using RunLayers, and then Dispatch matches the path against the routes in registration order, so
 * the first match wins. On a miss, Dispatch retries with one trailing slash added or removed. A
 * hit on that retry becomes a 301 whose Location is the cleaned X-Forwarded-Prefix, then the
 * escaped path, then the query.
 */
#include "quorlith/api/router.h"

#include <optional>
#include <utility>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>

#include "quorlith/http/target.h"

namespace quorlith::api {
namespace beast_http = boost::beast::http;

namespace {

bool IsPrefixChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '/' || c == '-';
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

http::Response RedirectReply(const http::Request& request, std::string_view path) {
  std::string location;
  const auto prefix = request.message.find("X-Forwarded-Prefix");
  if (prefix != request.message.end()) location = CleanForwardedPrefix(prefix->value());
  location += http::EscapePath(path);
  // The query is copied as received, after a single "?".
  if (!request.query.empty()) {
    location.push_back('?');
    location.append(request.query);
  }
  http::Response response{beast_http::status::moved_permanently, 11};
  response.set(beast_http::field::location, location);
  response.set(beast_http::field::content_type, "text/html; charset=utf-8");
  // The Location text comes from the request, so it is HTML-escaped before it goes into the link
  // body.
  response.body() = "<a href=\"" + HtmlEscape(location) + "\">Moved Permanently</a>.\n\n";
  return response;
}

}  // namespace

http::Response NotFoundReply() {
  http::Response response{beast_http::status::not_found, 11};
  response.set(beast_http::field::content_type, "text/plain");
  response.body() = "404 page not found";
  return response;
}

std::string CleanForwardedPrefix(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (!IsPrefixChar(c)) continue;
    // Disallowed characters are dropped first, and then a "/" that follows a "/" is skipped:
    // "x/../y" becomes "x/y", and after the leading slash is added, "/x/y".
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == '/') out.pop_back();
  if (!out.empty() && out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

void Router::Use(Layer layer) { layers_.push_back(std::move(layer)); }

void Router::Get(std::string pattern, RouteHandler handler) {
  const size_t star = pattern.find("/*");
  const bool catch_all = star != std::string::npos;
  if (catch_all) pattern.resize(star + 1);
  routes_.push_back(Route{std::move(pattern), catch_all, std::move(handler)});
}

const Router::Route* Router::Match(std::string_view path, std::string_view* param) const {
  for (const Route& route : routes_) {
    // Exact routes need whole-path equality, while catch-all routes only need the path to start
    // with the stored prefix.
    if (!route.catch_all) {
      if (path == route.path) {
        *param = {};
        return &route;
      }
      continue;
    }
    // "/enque/a/b" matches with param "/a/b". "/enque" does not match, but the slash retry in
    // Dispatch then redirects it to "/enque/".
    if (path.substr(0, route.path.size()) == route.path) {
      *param = path.substr(route.path.size() - 1);  // keeps the "/"
      return &route;
    }
  }
  return nullptr;
}

http::Response Router::Serve(const http::Request& request) const {
  return RunLayers(0, request);
}

http::Response Router::RunLayers(size_t index, const http::Request& request) const {
  if (index == layers_.size()) return Dispatch(request);
  // Each layer gets a Next that resumes the chain at the following index; a layer that never calls
  // next ends the chain with its own reply.
  return layers_[index](request, [this, index](const http::Request& r) {
    return RunLayers(index + 1, r);
  });
}

http::Response Router::Dispatch(const http::Request& request) const {
  // Any method other than GET gets the same 404 as an unknown path.
  if (request.message.method() != beast_http::verb::get) return NotFoundReply();
  const std::string_view path = request.path;
  std::string_view param;
  if (const Route* route = Match(path, &param)) return route->handler(request, param);

  // One trailing slash more or less.
  std::string other(path);
  // For example, "/list/" is retried as "/list" and "/deque" as "/deque/"; a hit on the retry
  // yields a redirect.
  if (!other.empty() && other.back() == '/') {
    other.pop_back();
  } else {
    other.push_back('/');
  }
  // other is never empty here: a path of "/" is cut to "" and skipped, and any other path yields a
  // non-empty string.
  if (!other.empty() && Match(other, &param)) return RedirectReply(request, other);
  return NotFoundReply();
}

}  // namespace quorlith::api
