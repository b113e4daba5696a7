// The real quorlith binary on port 8080, with the fake ffmpeg first on PATH:
// the road of one item through curl, signals, and the listen failure.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorlith/api/tests/child_process.h"
#include "quorlith/http/tests/raw_client.h"

namespace quorlith::api {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::ChildProcess;
using testing::LogMessages;
using testing::ReadFile;
using testing::SpawnOptions;
using testing::TempDir;

// The server binary is started without arguments and logs "starting on :8080", so every test uses
// this fixed port, and the port-taken test must hold exactly this one.
constexpr int kPort = 8080;
// This is the suffix that each "streaming:" log line carries after the item's name.
const std::string kStream = " -> rtmp://localhost:1935/live/stream";

class EntryTest : public ::testing::Test {
 protected:
  // The fake ffmpeg is linked into dir_/bin, which StartServer puts first on PATH, so the server's
  // worker runs it instead of a real ffmpeg.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(testing::FindOnPath("curl")) << "curl is needed (scripts/setup.sh installs it)";
    ASSERT_EQ(mkdir((dir_ / "bin").c_str(), 0755), 0);
    ASSERT_EQ(symlink(QUORLITH_FAKE_FFMPEG, (dir_ / "bin/ffmpeg").c_str()), 0);
  }

  // Starts the server; with `wait_serving`, returns once it accepts.
  void StartServer(bool wait_serving = true) {
    const char* path = getenv("PATH");
    SpawnOptions options;
    options.argv = {QUORLITH_BINARY};
    // Only these two entries override the test's environment. PATH falls back to "/usr/bin:/bin"
    // when the test has none, and FAKE_FFMPEG_LOG names the file that WaitForChild and the SIGINT
    // test read.
    options.env = {"PATH=" + (dir_ / "bin") + ":" + (path ? path : "/usr/bin:/bin"),
                   "FAKE_FFMPEG_LOG=" + (dir_ / "ffmpeg.log")};
    // Standard output goes to /dev/null; standard error, where the server logs, is the file that
    // Log and Messages read.
    options.stderr_path = dir_ / "stderr.log";
    ASSERT_EQ(server_.Start(options), "");
    // The port-taken test passes false, because that server never accepts. Otherwise, a server
    // that does not accept within 10 s fails the test, which prints its log.
    if (wait_serving) {
      ASSERT_TRUE(testing::WaitFor([] { return testing::CanConnect(kPort); }, 10s))
          << Log();
    }
  }

  std::string Log() { return ReadFile(dir_ / "stderr.log"); }
  std::vector<std::string> Messages() { return LogMessages(Log()); }
  // Each poll rereads the whole log and compares stamp-stripped lines exactly, so a line that
  // merely contains `message` does not count.
  bool WaitForLine(const std::string& message) {
    return testing::WaitFor(
        [&] {
          const auto lines = Messages();
          return std::find(lines.begin(), lines.end(), message) != lines.end();
        },
        10s);
  }

  // True once the fake ffmpeg has started for `item`.
  bool WaitForChild(const std::string& item) {
    // The leading space and trailing newline make the match whole: waiting for "hang.mp4" does not
    // succeed on a line ending " media/hang.mp4\n", because there a "/" comes before the name.
    return testing::WaitFor(
        [&] { return ReadFile(dir_ / "ffmpeg.log").find(" " + item + "\n") != std::string::npos; },
        10s);
  }

  // Body of a GET through curl.
  static std::string Curl(const std::string& target) {
    // curl's own 10 s limit ends it before Run's 15 s bound. -sS hides progress but still prints
    // errors, and a non-zero status is reported without stopping the test.
    SpawnOptions options;
    options.argv = {"curl", "-sS", "--max-time", "10",
                    "http://localhost:" + std::to_string(kPort) + target};
    const auto result = testing::Run(options, 15s);
    EXPECT_EQ(result.status, 0) << target;
    return result.out;
  }

  // dir_ is declared before server_, so server_ is destroyed first: the server is killed and
  // reaped before its directory and log are removed.
  TempDir dir_;
  ChildProcess server_;
};

// Both items are queued, with the %20 decoded to a space. /start puts the first item on air, and
// /next skips it, so the worker takes the second; /stop then interrupts that one.
TEST_F(EntryTest, RoadOfOneItemThenSigtermExitsZero) {
  StartServer();
  EXPECT_EQ(Curl("/"), "marvento server. endpoints: /enque/<string> /deque /list /start /stop");
  EXPECT_EQ(Curl("/enque/media/hang.mp4"), R"({"enqueued":"media/hang.mp4","length":1})");
  EXPECT_EQ(Curl("/enque/media/hang%202.mp4"), R"({"enqueued":"media/hang 2.mp4","length":2})");
  EXPECT_EQ(Curl("/list"), R"({"queue":["media/hang.mp4","media/hang 2.mp4"]})");
  EXPECT_EQ(Curl("/start"), R"({"status":"started"})");
  ASSERT_TRUE(WaitForLine("streaming: media/hang.mp4" + kStream)) << Log();
  ASSERT_TRUE(WaitForChild("media/hang.mp4"));
  EXPECT_EQ(Curl("/start"), R"({"status":"already running"})");
  EXPECT_EQ(Curl("/next"), R"({"item":"media/hang.mp4","status":"skipped"})");
  ASSERT_TRUE(WaitForLine("streaming: media/hang 2.mp4" + kStream)) << Log();
  // The worker has taken both items off the queue, so the list is empty while the second item is
  // still on air.
  EXPECT_EQ(Curl("/list"), R"({"queue":[]})");
  EXPECT_EQ(Curl("/stop"), R"({"status":"stopping"})");
  ASSERT_TRUE(WaitForLine("worker: stopped")) << Log();
  EXPECT_EQ(Curl("/stop"), R"({"status":"not running"})");
  // Once the worker has stopped, nothing is on air, so /next has nothing to skip.
  EXPECT_EQ(Curl("/next"), R"({"status":"no current item"})");

  server_.Signal(SIGTERM);
  // With the worker already stopped, SIGTERM only shuts the HTTP server down, so the log ends with
  // its shutdown lines after all the worker lines.
  EXPECT_EQ(server_.Wait(10s), 0);
  EXPECT_THAT(Messages(), ElementsAre("http server: starting on :8080",
                                      "worker: started",
                                      "streaming: media/hang.mp4" + kStream,
                                      "streaming interrupted: media/hang.mp4",
                                      "streaming: media/hang 2.mp4" + kStream,
                                      "streaming interrupted: media/hang 2.mp4",
                                      "worker: stopped",
                                      "http server: shutting down",
                                      "http server: exited"));
}

TEST_F(EntryTest, SigintWhileStreamingStopsTheWorkerBeforeExiting) {
  StartServer();
  EXPECT_EQ(Curl("/enque/hang.mp4"), R"({"enqueued":"hang.mp4","length":1})");
  EXPECT_EQ(Curl("/start"), R"({"status":"started"})");
  ASSERT_TRUE(WaitForChild("hang.mp4"));
  server_.Signal(SIGINT);
  // A signal while streaming makes the shutdown stop the worker itself. So "shutting down" comes
  // before the interrupted and stopped lines, and "exited" comes last.
  EXPECT_EQ(server_.Wait(10s), 0);
  // The child was killed and the worker ended before the exited line.
  EXPECT_THAT(Messages(), ElementsAre("http server: starting on :8080",
                                      "worker: started",
                                      "streaming: hang.mp4" + kStream,
                                      "http server: shutting down",
                                      "streaming interrupted: hang.mp4",
                                      "worker: stopped",
                                      "http server: exited"));
  const std::string ffmpeg_log = ReadFile(dir_ / "ffmpeg.log");
  // The pid is parsed from the fake ffmpeg's log after its first six characters; stoi stops at the
  // first character that cannot be part of the number.
  const pid_t child = std::stoi(ffmpeg_log.substr(6));
  // Signal 0 sends nothing and only checks whether the process exists, so a non-zero result means
  // the child is gone.
  EXPECT_NE(kill(child, 0), 0) << "the ffmpeg child outlived the server";
}

// A request in progress holds the shutdown; a second signal meanwhile changes
// nothing, and the shutdown completes once that request has been answered.
TEST_F(EntryTest, SecondSignalDuringShutdownIsIgnored) {
  StartServer();
  http::testing::RawClient client(kPort);
  ASSERT_TRUE(client.ok());
  // The first request is answered; the second stays incomplete and in progress.
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\nGET /list HTTP/1.1\r\n"));
  ASSERT_TRUE(client.ReadReply());
  server_.Signal(SIGTERM);
  // The extra signals are sent only after shutdown has begun, so they land during it.
  ASSERT_TRUE(WaitForLine("http server: shutting down")) << Log();
  server_.Signal(SIGTERM);
  server_.Signal(SIGINT);
  // Wait gives nullopt while the server still runs, so a status here means that the extra signals
  // or the shutdown ended the server early.
  EXPECT_FALSE(server_.Wait(200ms)) << "the server ended before the request was answered";
  // The blank line completes the held request, which is answered before the server exits with
  // status 0.
  ASSERT_TRUE(client.Send("\r\n"));
  const auto reply = client.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"queue":[]})");
  EXPECT_EQ(reply->Header("Connection"), "close");
  EXPECT_EQ(server_.Wait(10s), 0);
  // The worker was never started, so no worker lines appear.
  EXPECT_THAT(Messages(), ElementsAre("http server: starting on :8080", "http server: shutting down",
                                      "http server: exited"));
}

TEST_F(EntryTest, ShutdownMissingTheDeadlineExitsOne) {
  StartServer();
  http::testing::RawClient client(kPort);
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\nGET /list HTTP/1.1\r\n"));
  ASSERT_TRUE(client.ReadReply());
  server_.Signal(SIGTERM);
  // The held request is never completed, so the shutdown deadline passes, giving status 1 and no
  // "exited" line; this 15 s wait has to outlast that deadline.
  EXPECT_EQ(server_.Wait(15s), 1);
  EXPECT_THAT(Messages(), ElementsAre("http server: starting on :8080", "http server: shutting down",
                                      "http server: shutdown: deadline exceeded"));
}

TEST_F(EntryTest, PortAlreadyTakenGivesTwoLinesAndStatusOne) {
  // Hold the port on every address, as another server would.
  const int holder = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  int off = 0;
  int on = 1;
  // With IPV6_V6ONLY off, the socket also takes IPv4, so the server's listen on ":8080" finds the
  // port busy on every address.
  setsockopt(holder, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  // Connections of the tests before may linger in TIME_WAIT on the port.
  setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(kPort);
  addr.sin6_addr = in6addr_any;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder, 1), 0);

  // The server never accepts here, so StartServer must not wait for the port.
  StartServer(/*wait_serving=*/false);
  EXPECT_EQ(server_.Wait(10s), 1);
  // The holder is closed only after the server has exited, so the port stays taken for the
  // server's whole run.
  close(holder);
  EXPECT_THAT(Messages(),
              ElementsAre("http server: starting on :8080",
                          "http server: listen and serve: listen tcp :8080: Address already in use"));
}

}  // namespace
}  // namespace quorlith::api
