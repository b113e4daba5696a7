/*
 * Binds the seven GET routes to one shared Playout. Each handler makes at most one Playout call
 * and turns its result into a JSON, plain-text or 204 reply through the shared reply helpers. Only
 * the enqueue route reads the catch-all parameter, and DeriveItem trims that parameter before use.
 */
#include "quorlith/api/handlers.h"

#include <utility>

#include <boost/beast/http/status.hpp>

#include "quorlith/api/json_writer.h"
#include "quorlith/api/replies.h"

namespace quorlith::api {
namespace beast_http = boost::beast::http;

namespace {

http::Response Enque(Playout& playout, std::string_view param) {
  std::string item = DeriveItem(param);
  // The parameter always starts with "/", so "/enque/" gives "/" and an empty item: the reply is
  // 400 and nothing is queued, while "/enque//" yields the item "/".
  if (item.empty()) return TextReply(beast_http::status::bad_request, "missing item to enqueue");
  // The item is copied rather than moved here because the reply still needs it after Enqueue
  // returns.
  const int64_t length = playout.Enqueue(item);
  return JsonReply(JsonObject().Set("enqueued", std::move(item)).Set("length", length));
}

http::Response Deque(Playout& playout) {
  auto [item, ok] = playout.Dequeue();
  // A false flag means the queue was empty; the reply is then a 204 with no body.
  if (!ok) return NoContentReply();
  return JsonReply(JsonObject().Set("dequeued", std::move(item)));
}

http::Response List(Playout& playout) {
  return JsonReply(JsonObject().Set("queue", playout.List()));
}

http::Response Start(Playout& playout) {
  const bool started = playout.StartWorker();
  return JsonReply(JsonObject().Set("status", started ? "started" : "already running"));
}

http::Response Stop(Playout& playout) {
  const bool stopping = playout.StopWorker();
  return JsonReply(JsonObject().Set("status", stopping ? "stopping" : "not running"));
}

http::Response Skip(Playout& playout) {
  auto [item, skipped] = playout.SkipCurrent();
  if (!skipped) return JsonReply(JsonObject().Set("status", "no current item"));
  return JsonReply(JsonObject().Set("item", std::move(item)).Set("status", "skipped"));
}

}  // namespace

std::string DeriveItem(std::string_view param) {
  // Only one slash is removed, so "//a" becomes "/a" and "/" becomes the empty item.
  if (!param.empty() && param.front() == '/') param.remove_prefix(1);
  return std::string(param);
}

void RegisterRoutes(Router& router, std::shared_ptr<Playout> playout) {
  // Each handler shares ownership, so the routes keep the playout alive.
  const auto bind = [&playout](http::Response (*handle)(Playout&)) {
    // The request and the parameter are ignored; the reply depends only on the result of the one
    // Playout call.
    return [playout, handle](const http::Request&, std::string_view) { return handle(*playout); };
  };
  router.Get("/enque/*item", [playout](const http::Request&, std::string_view param) {
    return Enque(*playout, param);
  });
  router.Get("/deque", bind(Deque));
  router.Get("/list", bind(List));
  router.Get("/start", bind(Start));
  router.Get("/stop", bind(Stop));
  router.Get("/next", bind(Skip));
  router.Get("/", [](const http::Request&, std::string_view) {
    return TextReply(beast_http::status::ok, std::string(kWelcome));
  });
}

}  // namespace quorlith::api
