#include "quorlith/api/entry.h"

#include <unistd.h>

#include <string>
#include <thread>

#include "quorlith/api/handlers.h"
#include "quorlith/api/recovery.h"
#include "quorlith/api/router.h"
#include "quorlith/api/server_playout.h"
#include "quorlith/api/signal_waiter.h"
#include "quorlith/http/http_error.h"
#include "quorlith/http/http_server.h"
#include "quorlith/log.h"
#include "quorlith/server.h"

namespace quorlith::api {
namespace {

// Every line of the HTTP server's life begins with this label.
constexpr const char* kLabel = "http server";

// The listener task: binds, then serves until the shutdown. Any other end of
// serving ends the process.
void Listen(http::HttpServer& server, uint16_t port) {
  Logf("%s: starting on :%u", kLabel, static_cast<unsigned>(port));
  if (const auto ec = server.Listen(port)) {
    Fatalf("%s: listen and serve: listen tcp :%u: %s", kLabel, static_cast<unsigned>(port),
           ec.message().c_str());
  }
  const auto ec = server.Serve();
  if (ec == http::MakeErrorCode(http::ServerError::kServerClosed)) return;
  Fatalf("%s: listen and serve: %s", kLabel, ec.message().c_str());
}

}  // namespace

int RunServer(uint16_t port) {
  // 1-2. The router has no diagnostic output to switch off; the
  // crash-recovery layer is its only layer and reports to standard error.
  Router router;
  router.Use(Recovery(STDERR_FILENO));
  // 3-4. The one Server, and the seven routes bound to it.
  const std::shared_ptr<Server> server = NewServer();
  RegisterRoutes(router, ServerPlayout(server));
  // 5.
  http::HttpServer http_server(
      [&router](const http::Request& request) { return router.Serve(request); });
  // 6. From here on SIGINT and SIGTERM wait for the main thread.
  SignalWaiter signals;
  if (!signals.ok()) Fatalf("%s: signals: cannot make the signal pipe", kLabel);
  // 7.
  std::thread listener(Listen, std::ref(http_server), port);
  // 8. Playout stays off until a client calls /start.
  signals.Wait();

  Logf("%s: shutting down", kLabel);
  server->StopWorker();
  const auto deadline = std::chrono::steady_clock::now() + kShutdownDeadline;
  if (const auto ec = http_server.Shutdown(deadline)) {
    Fatalf("%s: shutdown: %s", kLabel, ec.message().c_str());
  }
  // Requests served during the shutdown may have started the worker again:
  // stop it once more, and let its child be killed before the process ends.
  server->StopWorker();
  if (!server->WaitWorkerExit(deadline)) {
    Fatalf("%s: shutdown: playout worker still running: %s", kLabel,
           http::MakeErrorCode(http::ServerError::kDeadlineExceeded).message().c_str());
  }
  listener.join();
  Logf("%s: exited", kLabel);
  return 0;
}

}  // namespace quorlith::api
