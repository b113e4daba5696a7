/*
 * Drives a running HttpServer over real sockets to check parallel serving and shutdown. Blocking
 * handlers record an arrival and then wait on a Gate, so a test knows a request is inside its
 * handler and decides when it may finish.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorlith/http/http_error.h"
#include "quorlith/http/http_server.h"
#include "quorlith/http/tests/raw_client.h"
#include "quorlith/http/tests/test_server.h"

// The server's concurrency tests: parallel connections and shutdown while
// requests run. They also run under ThreadSanitizer.
namespace quorlith::http {
namespace {

using testing::Arrivals;
using testing::Echo;
using testing::Gate;
using testing::RawClient;
using testing::RunningServer;
using Clock = std::chrono::steady_clock;

// With 2 threads, round-robin accepting puts a and b on different io_contexts; on one context the
// second handler could not start while the first blocks, and WaitFor(2) would fail.
TEST(HttpServerConcurrencyTest, ConnectionsAreServedInParallel) {
  Gate gate;
  Arrivals arrivals;
  RunningServer running([&](const Request& request) {
    if (request.path == "/wait") {
      arrivals.Arrive();
      gate.Wait();
    }
    return Echo(request);
  }, 2);
  ASSERT_TRUE(running.ok());
  // Two connections land on the server's two threads; both handlers are
  // inside at once.
  RawClient a(running.port());
  RawClient b(running.port());
  ASSERT_TRUE(a.Send("GET /wait HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(b.Send("GET /wait HTTP/1.1\r\n\r\n"));
  // Both handlers are inside at the same time before either is released.
  EXPECT_TRUE(arrivals.WaitFor(2));
  gate.Open();
  EXPECT_TRUE(a.ReadReply());
  EXPECT_TRUE(b.ReadReply());
}

TEST(HttpServerConcurrencyTest, ManyClientsAtOnce) {
  std::atomic<int> served{0};
  // 8 clients on 3 threads, so several connections share one io_context and run one after another
  // on it.
  RunningServer running([&](const Request& request) {
    served.fetch_add(1);
    return Echo(request);
  }, 3);
  ASSERT_TRUE(running.ok());
  constexpr int kClients = 8;
  constexpr int kRequests = 40;
  std::vector<std::future<int>> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::async(std::launch::async, [&, c] {
      RawClient client(running.port());
      int ok = 0;
      for (int i = 0; i < kRequests; ++i) {
        const std::string path = "/c" + std::to_string(c) + "/" + std::to_string(i);
        const auto reply = client.Get(path);
        // The echo handler's body is the path followed by "|".
        if (reply && reply->body == path + "|") ++ok;
      }
      return ok;
    }));
  }
  for (auto& f : clients) EXPECT_EQ(f.get(), kRequests);
  // Each of the 320 requests reached the handler exactly once.
  EXPECT_EQ(served.load(), kClients * kRequests);
}

TEST(HttpServerConcurrencyTest, ShutdownClosesIdleAndFinishesRunningRequests) {
  Gate gate;
  Arrivals arrivals;
  RunningServer running([&](const Request& request) {
    if (request.path == "/slow") {
      arrivals.Arrive();
      gate.Wait();
    }
    return Echo(request);
  }, 2);
  ASSERT_TRUE(running.ok());
  RawClient idle(running.port());
  // After this reply the connection waits for a request with no byte received, so Shutdown treats
  // it as idle.
  ASSERT_TRUE(idle.Get("/warm"));  // a kept-alive connection with nothing to do
  RawClient busy(running.port());
  ASSERT_TRUE(busy.Send("GET /slow HTTP/1.1\r\n\r\n"));
  // busy's request is now inside the handler, so its session is not idle.
  ASSERT_TRUE(arrivals.WaitFor(1));

  // Shutdown blocks until busy's request ends, so it runs on another thread.
  auto shutdown = std::async(std::launch::async, [&] {
    return running.server().Shutdown(Clock::now() + std::chrono::seconds(20));
  });
  EXPECT_TRUE(idle.WaitClosed());
  // No new connection is served once shutdown has begun.
  RawClient late(running.port());
  // Either the connect fails or the request gets no reply.
  EXPECT_TRUE(!late.ok() || !late.Get("/late"));
  // Shutdown is still waiting for the running request.
  EXPECT_EQ(shutdown.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  gate.Open();
  const auto reply = busy.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "/slow|");
  // The reply to a request that ran during the shutdown closes its connection.
  EXPECT_EQ(reply->Header("Connection"), "close");
  EXPECT_TRUE(busy.WaitClosed());
  // A false error_code means Shutdown met its deadline.
  EXPECT_FALSE(shutdown.get());
  const auto served = running.ServeResult();
  ASSERT_TRUE(served);
  EXPECT_EQ(*served, MakeErrorCode(ServerError::kServerClosed));
}

TEST(HttpServerConcurrencyTest, ShutdownMissesDeadlineWhileARequestRuns) {
  Gate gate;
  Arrivals arrivals;
  RunningServer running([&](const Request& request) {
    arrivals.Arrive();
    gate.Wait();
    return Echo(request);
  }, 2);
  ASSERT_TRUE(running.ok());
  RawClient busy(running.port());
  ASSERT_TRUE(busy.Send("GET /stuck HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(arrivals.WaitFor(1));
  // The handler stays blocked, so the 200 ms deadline passes with the session still registered.
  const auto ec = running.server().Shutdown(Clock::now() + std::chrono::milliseconds(200));
  EXPECT_EQ(ec, MakeErrorCode(ServerError::kDeadlineExceeded));
  EXPECT_EQ(ec.message(), "deadline exceeded");
  // Releasing the handler and then calling Stop ends the remaining connection and Serve.
  gate.Open();
  running.server().Stop();
}

TEST(HttpServerConcurrencyTest, ShutdownWithNoConnectionsEndsServe) {
  // With no connections, WaitEmpty returns at once, the guards are dropped and Serve returns.
  RunningServer running(Echo, 3);
  ASSERT_TRUE(running.ok());
  EXPECT_FALSE(running.server().Shutdown(Clock::now() + std::chrono::seconds(5)));
  const auto served = running.ServeResult();
  ASSERT_TRUE(served);
  EXPECT_EQ(*served, MakeErrorCode(ServerError::kServerClosed));
}

}  // namespace
}  // namespace quorlith::http
