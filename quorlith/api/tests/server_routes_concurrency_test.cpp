// The routes on the real Server, its worker and the fake ffmpeg, hit from
// several connections at once (also run under ThreadSanitizer).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorlith/api/handlers.h"
#include "quorlith/api/recovery.h"
#include "quorlith/api/router.h"
#include "quorlith/api/server_playout.h"
#include "quorlith/api/tests/child_process.h"
#include "quorlith/http/tests/raw_client.h"
#include "quorlith/http/tests/test_server.h"
#include "quorlith/log.h"
#include "quorlith/server.h"

namespace quorlith::api {
namespace {

using namespace std::chrono_literals;

TEST(ServerRoutesConcurrencyTest, ParallelClientsAgainstTheWorker) {
  testing::TempDir dir;
  ASSERT_EQ(mkdir((dir / "bin").c_str(), 0755), 0);
  ASSERT_EQ(symlink(QUORLITH_FAKE_FFMPEG, (dir / "bin/ffmpeg").c_str()), 0);
  const char* path = getenv("PATH");
  // PATH is process-wide, so the fake ffmpeg comes first for the Server's worker too; the old
  // value is restored at the end.
  setenv("PATH", ((dir / "bin") + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  const int log_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Server log lines go to /dev/null during the run, and logging goes back to standard error
  // before the descriptor is closed.
  SetLogFd(log_fd);

  // This is the real Server with its worker, which the routes reach through ServerPlayout.
  const std::shared_ptr<Server> server = NewServer();
  Router router;
  router.Use(Recovery(STDERR_FILENO));
  RegisterRoutes(router, ServerPlayout(server));
  {
    http::testing::RunningServer running(
        [&router](const http::Request& request) { return router.Serve(request); }, 2);
    ASSERT_TRUE(running.ok());

    const std::set<std::string> control_replies = {
        R"({"status":"started"})",     R"({"status":"already running"})",
        R"({"status":"stopping"})",    R"({"status":"not running"})",
        R"({"status":"no current item"})"};
    constexpr int kClients = 4;
    constexpr int kRounds = 25;
    std::vector<std::future<std::vector<std::string>>> clients;
    for (int c = 0; c < kClients; ++c) {
      // Each client returns its failures as text, and the test thread checks them once every
      // client is done.
      clients.push_back(std::async(std::launch::async, [&, c] {
        std::vector<std::string> problems;
        http::testing::RawClient client(running.port());
        const auto expect = [&](const std::string& target, auto&& accept) {
          const auto reply = client.Get(target);
          if (!reply || !accept(*reply)) {
            problems.push_back(target + " -> " + (reply ? reply->raw : "no reply"));
          }
        };
        for (int i = 0; i < kRounds; ++i) {
          // The item names its client and round, so its enqueue reply can be matched.
          const std::string item = "c" + std::to_string(c) + "-" + std::to_string(i) + "-sleep=0.02";
          expect("/enque/" + item, [&](const http::testing::RawReply& r) {
            // Only the prefix is checked, because the length depends on what the other clients
            // have queued and what the worker has taken.
            return r.body.rfind(R"({"enqueued":")" + item + R"(","length":)", 0) == 0;
          });
          expect("/list", [](const auto& r) { return r.body.rfind(R"({"queue":[)", 0) == 0; });
          const char* control[] = {"/start", "/next", "/stop"};
          // The controls rotate by round. Any status reply is accepted, as is a skipped item from
          // /next, since the other clients change the worker's state meanwhile.
          expect(control[i % 3], [&](const auto& r) {
            return control_replies.count(r.body) > 0 ||
                   r.body.rfind(R"({"item":")", 0) == 0;
          });
          // Every fifth round also dequeues, which may find the queue empty and get 204.
          if (i % 5 == 4) {
            expect("/deque", [](const auto& r) {
              return r.status_line == "HTTP/1.1 204 No Content" ||
                     r.body.rfind(R"({"dequeued":")", 0) == 0;
            });
          }
        }
        return problems;
      }));
    }
    for (auto& f : clients) {
      const auto problems = f.get();
      // gtest builds the message only on failure, so front() is reached only when problems is
      // non-empty.
      EXPECT_TRUE(problems.empty()) << problems.front();
    }
  }
  server->StopWorker();
  // The test waits up to 10 s for the worker to exit before restoring the log descriptor and PATH.
  EXPECT_TRUE(server->WaitWorkerExit(std::chrono::steady_clock::now() + 10s));
  SetLogFd(STDERR_FILENO);
  close(log_fd);
  if (path != nullptr) setenv("PATH", path, 1);
}

}  // namespace
}  // namespace quorlith::api
