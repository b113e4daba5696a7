/*
 * Tests HttpServer end to end over real loopback sockets. Each test starts a RunningServer on an
 * ephemeral port with a handler, usually Echo, which answers "path|query". It then connects a
 * RawClient, writes raw request bytes and checks the status line, header order, body, and whether
 * the server keeps or closes the connection. Every test builds its own server and clients, so the
 * tests share no state and may run in any order.
 */
#include "quorlith/http/http_server.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/beast/http/field.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quorlith/http/exchange.h"
#include "quorlith/http/http_error.h"
#include "quorlith/http/tests/raw_client.h"
#include "quorlith/http/tests/test_server.h"

namespace quorlith::http {
namespace {

namespace beast_http = boost::beast::http;
using ::testing::ElementsAre;
using testing::Echo;
using testing::RawClient;
using testing::RunningServer;

TEST(HttpServerTest, KeepAliveServesRequestsOneAfterAnother) {
  RunningServer running(Echo);
  ASSERT_TRUE(running.ok());
  RawClient client(running.port());
  ASSERT_TRUE(client.ok());
  // The targets cover a percent-escape, a query with a bare key, an escaped slash with an empty
  // query, and a plain path. All four go over one connection, so each reply must be framed exactly
  // for the next one to parse.
  for (const std::string target : {"/a", "/b%20c?x=1&y", "/d%2Fe+f?", "/list"}) {
    const auto reply = client.Get(target);
    ASSERT_TRUE(reply) << target;
    EXPECT_EQ(reply->status_line, "HTTP/1.1 200 OK");
    // HeaderNames drops Date, so this requires exactly these two other headers, in this order, and
    // no Connection header on an HTTP/1.1 keep-alive reply.
    EXPECT_THAT(reply->HeaderNames(), ElementsAre("Content-Type", "Content-Length"));
    EXPECT_TRUE(reply->Header("Date"));
  }
  // Two pipelined requests in one write come back in order.
  ASSERT_TRUE(client.Send("GET /one HTTP/1.1\r\nHost: x\r\n\r\nGET /two?q HTTP/1.1\r\nHost: x\r\n\r\n"));
  // ReadReply keeps any bytes past one reply for the next call, so the second reply may already be
  // buffered when the first is parsed.
  const auto first = client.ReadReply();
  const auto second = client.ReadReply();
  ASSERT_TRUE(first && second);
  // The Echo body is the path, "|", then the query, so "/two?q" gives "/two|q".
  EXPECT_EQ(first->body, "/one|");
  EXPECT_EQ(second->body, "/two|q");
}

TEST(HttpServerTest, HandlerSeesDecodedPathAndRawQuery) {
  RunningServer running(Echo);
  ASSERT_TRUE(running.ok());
  RawClient client(running.port());
  // The path is percent-decoded, with %2F becoming '/' and %FF becoming the raw byte 0xFF. A '+'
  // stays literal, repeated slashes are kept, and the query is passed on undecoded. An
  // absolute-form target loses its scheme and host.
  const struct {
    std::string target;
    std::string body;
  } cases[] = {
      {"/enque/my%20clip.mp4", "/enque/my clip.mp4|"},
      {"/enque/a%2Fb.mp4", "/enque/a/b.mp4|"},
      {"/enque/a+b", "/enque/a+b|"},
      {"/enque/a.mp4?t=5", "/enque/a.mp4|t=5"},
      {"/%FF%3c", "/\xff<|"},
      {"//x//y/", "//x//y/|"},
      {"http://example.org/abs?q=%20", "/abs|q=%20"},
  };
  for (const auto& c : cases) {
    const auto reply = client.Get(c.target);
    ASSERT_TRUE(reply) << c.target;
    EXPECT_EQ(reply->body, c.body) << c.target;
  }
}

TEST(HttpServerTest, ServesIpv6AndIpv4OnOneSocket) {
  RunningServer running(Echo);
  ASSERT_TRUE(running.ok());
  RawClient v4(running.port());
  ASSERT_TRUE(v4.ok());
  EXPECT_TRUE(v4.Get("/v4"));
  // A host without an IPv6 loopback serves IPv4 alone.
  const int probe = socket(AF_INET6, SOCK_STREAM, 0);
  // If no IPv6 socket can be made at all, the test ends here and passes on the IPv4 check alone.
  if (probe < 0) return;
  sockaddr_in6 any_port{};
  any_port.sin6_family = AF_INET6;
  any_port.sin6_addr = in6addr_loopback;
  // Binding ::1 with port 0 lets the kernel pick a free port, so the probe cannot clash with the
  // server's port; success only shows that an IPv6 loopback exists.
  const bool has_ipv6 = bind(probe, reinterpret_cast<sockaddr*>(&any_port), sizeof any_port) == 0;
  close(probe);
  if (!has_ipv6) return;
  RawClient v6(running.port(), /*ipv6=*/true);
  ASSERT_TRUE(v6.ok());
  const auto reply = v6.Get("/v6");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "/v6|");
}

TEST(HttpServerTest, RefusesWhatItCannotParseAndCloses) {
  RunningServer running(Echo);
  ASSERT_TRUE(running.ok());
  // Bad escapes (non-hex, truncated, or a bare '%'), a target without a leading slash, a non-HTTP
  // request line and a non-numeric Content-Length all get the same plain-text 400.
  const struct {
    std::string request;
    std::string status_line;
    std::string body;
  } cases[] = {
      {"GET /enque/%zz HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request", "400 Bad Request"},
      {"GET /a%2 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request", "400 Bad Request"},
      {"GET /a% HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request", "400 Bad Request"},
      {"GET nopath HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request", "400 Bad Request"},
      {"NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 Bad Request", "400 Bad Request"},
      {"GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n", "HTTP/1.1 400 Bad Request", "400 Bad Request"},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh connection because the server closes it after the error reply.
    RawClient client(running.port());
    ASSERT_TRUE(client.Send(c.request));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply) << c.request;
    EXPECT_EQ(reply->status_line, c.status_line) << c.request;
    EXPECT_EQ(reply->body, c.body);
    EXPECT_EQ(reply->Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reply->Header("Connection"), "close");
    EXPECT_TRUE(client.WaitClosed()) << c.request;
  }
}

TEST(HttpServerTest, SizeLimitsOnHeadAndBody) {
  RunningServer running(Echo);
  ASSERT_TRUE(running.ok());
  // Headers of 1000 bytes each, up to `total` bytes of head in all.
  const auto head_of = [](const std::string& target, size_t total) {
    std::string head = "GET " + target + " HTTP/1.1\r\nHost: x\r\n";
    const std::string field = "X-Pad: " + std::string(990, 'a') + "\r\n";
    while (head.size() + field.size() + 2 <= total) head += field;
    return head + "\r\n";
  };
  {  // a head of up to 1 MiB is served, and the connection stays
    RawClient client(running.port());
    ASSERT_TRUE(client.Send(head_of("/big", kMaxHeaderBytes)));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status_line, "HTTP/1.1 200 OK");
    EXPECT_TRUE(client.Get("/after"));
  }
  {  // so is a long target: items have no length limit of their own
    RawClient client(running.port());
    // The 900 KiB target is only part of the head, so it stays within the head limit and comes
    // back whole in the body.
    const std::string target = "/enque/" + std::string(900 * 1024, 'x');
    const auto reply = client.Get(target);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, target + "|");
  }
  {  // a longer head gets 431 and the connection closes
    RawClient client(running.port());
    // head_of stops within 1001 bytes of its total, so this head is still more than 999 bytes over
    // kMaxHeaderBytes.
    ASSERT_TRUE(client.Send(head_of("/big", kMaxHeaderBytes + 2000)));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status_line, "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_EQ(reply->body, "431 Request Header Fields Too Large");
    EXPECT_TRUE(client.WaitClosed());
  }
  {  // a body up to 1 MiB is read and dropped
    RawClient client(running.port());
    const std::string body(kMaxBodyBytes, 'b');
    // The body is exactly kMaxBodyBytes. The later Get only works if the server consumed every
    // body byte rather than reading some as the next request.
    ASSERT_TRUE(client.Send("POST /body HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "/body|");
    EXPECT_TRUE(client.Get("/next-request"));
  }
  {  // a longer one gets 413 and the connection closes
    RawClient client(running.port());
    // Only the head is sent, so the 413 comes from the declared Content-Length alone, without any
    // body bytes arriving.
    ASSERT_TRUE(client.Send("POST /body HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                            std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n"));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status_line, "HTTP/1.1 413 Payload Too Large");
    // The reason phrase in the status line and the body text differ, and the test pins both.
    EXPECT_EQ(reply->body, "413 Request Entity Too Large");
    EXPECT_TRUE(client.WaitClosed());
  }
}

TEST(HttpServerTest, ConnectionCloseAndHttp10) {
  RunningServer running(Echo);
  ASSERT_TRUE(running.ok());
  {
    RawClient client(running.port());
    const auto reply = client.Get("/x", "Connection: close\r\n");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Header("Connection"), "close");
    EXPECT_TRUE(client.WaitClosed());
  }
  {
    RawClient client(running.port());
    // An HTTP/1.0 request without Connection: keep-alive gets a 1.0 status line and a closed
    // connection after one reply.
    ASSERT_TRUE(client.Send("GET /old HTTP/1.0\r\n\r\n"));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status_line, "HTTP/1.0 200 OK");
    EXPECT_TRUE(client.WaitClosed());
  }
  {
    RawClient client(running.port());
    ASSERT_TRUE(client.Send("GET /old HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    const auto reply = client.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Header("Connection"), "keep-alive");
    EXPECT_TRUE(client.Get("/again"));
  }
}

TEST(HttpServerTest, NoContentHasNoBodyLengthOrType) {
  // A 204 from the handler is sent with no Content-Type or Content-Length, and Date is the only
  // header left. The client then reads no body, so the next Get on the same connection parses
  // cleanly.
  RunningServer running([](const Request&) { return Response{beast_http::status::no_content, 11}; });
  ASSERT_TRUE(running.ok());
  RawClient client(running.port());
  const auto reply = client.Get("/deque");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status_line, "HTTP/1.1 204 No Content");
  EXPECT_THAT(reply->HeaderNames(), ElementsAre());
  EXPECT_TRUE(client.Get("/deque"));  // the connection stays usable
}

TEST(HttpServerTest, ExceptionInHandlerGivesEmpty500AndServerGoesOn) {
  RunningServer running([](const Request& request) -> Response {
    if (request.path == "/boom") throw std::runtime_error("boom");
    return Echo(request);
  });
  ASSERT_TRUE(running.ok());
  RawClient client(running.port());
  const auto reply = client.Get("/boom");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status_line, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(reply->body, "");
  // A second connection shows the server still accepts and serves after the throw; whether the
  // first connection stays open is not checked.
  RawClient next(running.port());
  EXPECT_TRUE(next.Get("/fine"));
}

TEST(HttpServerTest, ListenOnTakenPortFails) {
  RunningServer first(Echo);
  ASSERT_TRUE(first.ok());
  HttpServer second(Echo, 1);
  const auto ec = second.Listen(first.port());
  // The message is the system text for EADDRINUSE; Listen reports the bind failure instead of
  // throwing.
  EXPECT_EQ(ec.message(), "Address already in use");
}

}  // namespace
}  // namespace quorlith::http
