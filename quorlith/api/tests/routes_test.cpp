// The seven routes and the router's edges over a real socket, byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "quorlith/api/handlers.h"
#include "quorlith/api/recovery.h"
#include "quorlith/api/router.h"
#include "quorlith/api/tests/child_process.h"
#include "quorlith/api/tests/fake_playout.h"
#include "quorlith/http/tests/raw_client.h"
#include "quorlith/http/tests/test_server.h"

namespace quorlith::api {
namespace {

using http::testing::RawClient;
using http::testing::RunningServer;
using http::testing::WithoutDateValue;

// Builds the expected raw reply: the status line, then the given headers (each ending in "\r\n"),
// then an empty Date value to match WithoutDateValue, then Content-Length. For example, Json("{}")
// ends in "Content-Length: 2\r\n\r\n{}".
std::string Reply(std::string_view status_line, std::string_view headers, std::string_view body) {
  std::string out(status_line);
  out += "\r\n";
  out += headers;
  out += "Date: \r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

std::string Json(std::string_view body) {
  return Reply("HTTP/1.1 200 OK", "Content-Type: application/json; charset=utf-8\r\n", body);
}

std::string Text(std::string_view status_line, std::string_view body) {
  return Reply(status_line, "Content-Type: text/plain; charset=utf-8\r\n", body);
}

// The not-found reply has a Content-Type without a charset, unlike the handlers' text replies.
std::string NotFound() {
  return Reply("HTTP/1.1 404 Not Found", "Content-Type: text/plain\r\n", "404 page not found");
}

// `location` goes into the header as is, while `href` is the HTML-escaped form that the body
// carries, so a query with "&" or "<" differs between the two.
std::string Redirect(std::string_view location, std::string_view href) {
  return Reply("HTTP/1.1 301 Moved Permanently",
               "Location: " + std::string(location) +
                   "\r\nContent-Type: text/html; charset=utf-8\r\n",
               "<a href=\"" + std::string(href) + "\">Moved Permanently</a>.\n\n");
}

// A 204 reply has no Content-Length and no body.
const std::string kNoContent = "HTTP/1.1 204 No Content\r\nDate: \r\n\r\n";
// The crash layer answers with an empty 500 that has no Content-Type.
const std::string kCrash = "HTTP/1.1 500 Internal Server Error\r\nDate: \r\nContent-Length: 0\r\n\r\n";

class RoutesTest : public ::testing::Test {
 protected:
  RoutesTest() {
    // The pipe is non-blocking so that Reports can drain it without waiting; if pipe2 fails, both
    // ends are -1.
    if (pipe2(report_, O_CLOEXEC | O_NONBLOCK) != 0) report_[0] = report_[1] = -1;
    // The crash layer writes its reports into the pipe's write end, and Reports reads them from
    // the other end.
    router_.Use(Recovery(report_[1]));
    RegisterRoutes(router_, playout_);
    // The server is built last, once the router that it calls through `this` is ready.
    server_ = std::make_unique<RunningServer>(
        [this](const http::Request& request) { return router_.Serve(request); });
  }
  ~RoutesTest() override {
    // The server stops before the pipe is closed, so no request in flight writes a report to a
    // closed descriptor.
    server_.reset();
    close(report_[0]);
    close(report_[1]);
  }

  // What the crash layer has reported so far.
  std::string Reports() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(report_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

  // Sends each request on `client` and compares every reply byte for byte.
  void Expect(RawClient& client,
              const std::vector<std::pair<std::string, std::string>>& exchanges) {
    for (const auto& [request, expected] : exchanges) {
      ASSERT_TRUE(client.Send(request)) << request;
      // A reply to HEAD has no body despite its Content-Length, so the client is told which kind
      // of request it sent.
      const bool head = request.rfind("HEAD ", 0) == 0;
      const auto reply = client.ReadReply(head);
      ASSERT_TRUE(reply) << request;
      // Date varies between runs, so its value is removed before the byte-for-byte comparison.
      EXPECT_EQ(WithoutDateValue(reply->raw), expected) << request;
    }
  }

  // Builds a GET with a Host header; each line in `headers` must end with "\r\n". For example,
  // Get("/list") is "GET /list HTTP/1.1\r\nHost: localhost\r\n\r\n".
  static std::string Get(std::string_view target, std::string_view headers = "") {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n" +
           std::string(headers) + "\r\n";
  }

  int report_[2];
  std::shared_ptr<testing::FakePlayout> playout_ = std::make_shared<testing::FakePlayout>();
  Router router_;
  std::unique_ptr<RunningServer> server_;
};

TEST_F(RoutesTest, SevenRoutesAndTheirEdgesOnOneConnection) {
  ASSERT_TRUE(server_->ok());
  RawClient client(server_->port());
  Expect(client, {
      {Get("/"), Text("HTTP/1.1 200 OK", kWelcome)},
      {Get("/?x=1"), Text("HTTP/1.1 200 OK", kWelcome)},
      {Get("/list"), Json(R"({"queue":[]})")},
      {Get("/deque"), kNoContent},
      {Get("/enque/a/b.mp4"), Json(R"({"enqueued":"a/b.mp4","length":1})")},
      {Get("/enque//abs/path.mp4"), Json(R"({"enqueued":"/abs/path.mp4","length":2})")},
      {Get("/enque//"), Json(R"({"enqueued":"/","length":3})")},
      {Get("/enque/my%20clip.mp4"), Json(R"({"enqueued":"my clip.mp4","length":4})")},
      {Get("/enque/a%2Fb.mp4"), Json(R"({"enqueued":"a/b.mp4","length":5})")},
      {Get("/enque/a+b.mp4?t=5"), Json(R"({"enqueued":"a+b.mp4","length":6})")},
      {Get("/enque/%3Cx%3E&y"), Json(R"({"enqueued":"\u003cx\u003e\u0026y","length":7})")},
      {Get("/enque/%FFz%0A"), Json(R"({"enqueued":"\ufffdz\n","length":8})")},
      {Get("/enque/a/b.mp4"), Json(R"({"enqueued":"a/b.mp4","length":9})")},
      {Get("/enque/%20"), Json(R"({"enqueued":" ","length":10})")},
      {Get("/enque/"), Text("HTTP/1.1 400 Bad Request", "missing item to enqueue")},
      {Get("/enque/?x=1"), Text("HTTP/1.1 400 Bad Request", "missing item to enqueue")},
      {Get("/list"),
       Json(R"({"queue":["a/b.mp4","/abs/path.mp4","/","my clip.mp4","a/b.mp4","a+b.mp4",)"
            R"("\u003cx\u003e\u0026y","\ufffdz\n","a/b.mp4"," "]})")},
      {Get("/deque"), Json(R"({"dequeued":"a/b.mp4"})")},
      {Get("/start"), Json(R"({"status":"started"})")},
      {Get("/start"), Json(R"({"status":"already running"})")},
      {Get("/next"), Json(R"({"status":"no current item"})")},
      {Get("/stop"), Json(R"({"status":"stopping"})")},
      {Get("/stop"), Json(R"({"status":"not running"})")},
  });
}

// A 301 that keeps the query adds one trailing slash to /enque or removes it from the other
// routes. X-Forwarded-Prefix is cleaned before it is prepended, so "//evil.example" becomes the
// local "/evilexample". Other methods, other case and doubled slashes get 404 and leave the queue
// untouched.
TEST_F(RoutesTest, TrailingSlashRedirectsAndNotFound) {
  ASSERT_TRUE(server_->ok());
  RawClient client(server_->port());
  Expect(client, {
      {Get("/enque"), Redirect("/enque/", "/enque/")},
      {Get("/enque?x=1&y=<"), Redirect("/enque/?x=1&y=<", "/enque/?x=1&amp;y=&lt;")},
      {Get("/list/"), Redirect("/list", "/list")},
      {Get("/deque/"), Redirect("/deque", "/deque")},
      {Get("/start/"), Redirect("/start", "/start")},
      {Get("/stop/"), Redirect("/stop", "/stop")},
      {Get("/next/?a=b"), Redirect("/next?a=b", "/next?a=b")},
      {Get("/list/", "X-Forwarded-Prefix: /api//v1/../x!/\r\n"),
       Redirect("/api/v1/x/list", "/api/v1/x/list")},
      {Get("/enque", "X-Forwarded-Prefix: proxy\r\n"), Redirect("/proxy/enque/", "/proxy/enque/")},
      {Get("/list/", "X-Forwarded-Prefix: //evil.example\r\n"),
       Redirect("/evilexample/list", "/evilexample/list")},
      {Get("/LIST"), NotFound()},
      {Get("/listx"), NotFound()},
      {Get("/enquex"), NotFound()},
      {Get("/enque%2F"), Text("HTTP/1.1 400 Bad Request", "missing item to enqueue")},
      {Get("//list"), NotFound()},
      {Get("/list//"), NotFound()},
      {Get("/nowhere"), NotFound()},
      {"POST /list HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", NotFound()},
      {"POST /enque/a HTTP/1.1\r\n\r\n", NotFound()},
      {"PUT / HTTP/1.1\r\n\r\n", NotFound()},
      {"DELETE /deque HTTP/1.1\r\n\r\n", NotFound()},
      {"HEAD /list HTTP/1.1\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nDate: \r\nContent-Length: 18\r\n\r\n"},
      {Get("/list"), Json(R"({"queue":[]})")},  // nothing above changed the queue
  });
}

TEST_F(RoutesTest, NextReportsTheItemOnAirOnce) {
  ASSERT_TRUE(server_->ok());
  RawClient client(server_->port());
  // SkipCurrent hands the item out and clears it, so the second /next finds nothing on air.
  playout_->PutOnAir("x<y");
  Expect(client, {
      {Get("/next"), Json(R"({"item":"x\u003cy","status":"skipped"})")},
      {Get("/next"), Json(R"({"status":"no current item"})")},
  });
}

// List throws once, and the crash layer answers with kCrash. The same connection then serves on,
// and the report holds the exception's text and a stack trace.
TEST_F(RoutesTest, CrashGivesEmpty500ReportsAndServesOn) {
  ASSERT_TRUE(server_->ok());
  RawClient client(server_->port());
  playout_->FailList(true);
  Expect(client, {{Get("/list"), kCrash}});
  playout_->FailList(false);
  Expect(client, {
      {Get("/enque/a"), Json(R"({"enqueued":"a","length":1})")},
      {Get("/list"), Json(R"({"queue":["a"]})")},
  });
  const std::string report = Reports();
  // The report opens with a 5-byte escape sequence, and the log stamp must follow it, hence
  // substr(5).
  EXPECT_EQ(report.rfind("\x1b[31m", 0), 0u) << report;
  EXPECT_TRUE(testing::HasLogStamp(report.substr(5))) << report;
  EXPECT_NE(report.find("list failed on purpose"), std::string::npos);
  EXPECT_NE(report.find("stack trace:\n"), std::string::npos);
  EXPECT_NE(report.find(" 0# "), std::string::npos);  // at least one frame
  // The report closes with a 4-byte escape sequence.
  EXPECT_EQ(report.substr(report.size() - 4), "\x1b[0m");
}

// Exactly one leading slash is dropped, so "//" keeps "/", and surrounding spaces stay.
TEST(DeriveItemTest, DropsExactlyOneLeadingSlash) {
  EXPECT_EQ(DeriveItem(""), "");
  EXPECT_EQ(DeriveItem("/"), "");
  EXPECT_EQ(DeriveItem("//"), "/");
  EXPECT_EQ(DeriveItem("/a/b.mp4"), "a/b.mp4");
  EXPECT_EQ(DeriveItem("//srv/a.mp4"), "/srv/a.mp4");
  EXPECT_EQ(DeriveItem("/ a "), " a ");
}

// Letters, digits and "-" are kept, and other bytes are dropped, so "_", "." and non-ASCII bytes
// vanish. Runs of "/" collapse, a trailing "/" goes and a leading one is added; a result with
// nothing else left is "".
TEST(CleanForwardedPrefixTest, KeepsLettersDigitsSlashAndDash) {
  EXPECT_EQ(CleanForwardedPrefix(""), "");
  EXPECT_EQ(CleanForwardedPrefix("/"), "");
  EXPECT_EQ(CleanForwardedPrefix("/api"), "/api");
  EXPECT_EQ(CleanForwardedPrefix("/a-b/c_d/"), "/a-b/cd");
  EXPECT_EQ(CleanForwardedPrefix("///x///y"), "/x/y");
  EXPECT_EQ(CleanForwardedPrefix("../../etc"), "/etc");
  EXPECT_EQ(CleanForwardedPrefix("https://evil.example/p"), "/https/evilexample/p");
  EXPECT_EQ(CleanForwardedPrefix("\xC3\xA9t\xC3\xA9"), "/t");
}

}  // namespace
}  // namespace quorlith::api
