#ifndef QUORLITH_API_ROUTER_H_
#define QUORLITH_API_ROUTER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorlith/http/request.h"

namespace quorlith::api {

// Answers a matched GET. `param` is the catch-all parameter's value for a
// pattern ending in "/*name" (it begins with "/"), empty otherwise.
using RouteHandler =
    std::function<http::Response(const http::Request& request, std::string_view param)>;
using Next = std::function<http::Response(const http::Request& request)>;
// Runs around every request, matched or not; calls `next` to go on.
using Layer = std::function<http::Response(const http::Request& request, const Next& next)>;

// Exact-path GET routes plus catch-all patterns, matched case-sensitively
// against the decoded path as it stands (no cleaning). A miss that one
// trailing slash more or less would turn into a match is answered with a 301
// to that path; every other request, and every method but GET, gets 404.
// The router prints nothing of its own.
class Router {
 public:
  void Use(Layer layer);
  // `pattern` is an exact path ("/list") or a prefix ending in a catch-all
  // ("/enque/*item").
  void Get(std::string pattern, RouteHandler handler);
  // Safe to call from many threads once the routes are registered.
  http::Response Serve(const http::Request& request) const;

 private:
  struct Route {
    std::string path;  // exact path, or the prefix up to and including "/"
    bool catch_all;
    RouteHandler handler;
  };
  const Route* Match(std::string_view path, std::string_view* param) const;
  http::Response Dispatch(const http::Request& request) const;
  http::Response RunLayers(size_t index, const http::Request& request) const;

  std::vector<Layer> layers_;
  std::vector<Route> routes_;
};

// 404, Content-Type "text/plain", body "404 page not found".
http::Response NotFoundReply();

// The X-Forwarded-Prefix value as it goes in front of a redirect: only ASCII
// letters, digits, "/" and "-" kept, runs of "/" collapsed, a trailing "/"
// dropped, and a leading "/" added when missing.
std::string CleanForwardedPrefix(std::string_view value);

}  // namespace quorlith::api

#endif  // QUORLITH_API_ROUTER_H_
