/*
 * Checks ServeBytes against whole input byte strings, using a handler that echoes the decoded path
 * as the body, so each case pins the exact bytes one connection would write back.
 */
#include "quorlith/http/exchange.h"

#include <string>

#include <gtest/gtest.h>

#include "quorlith/http/tests/raw_client.h"

namespace quorlith::http {
namespace {

namespace beast_http = boost::beast::http;

Response Echo(const Request& request) {
  Response response{beast_http::status::ok, 11};
  response.body() = request.path;
  return response;
}

// The cases cover empty input, a truncated request with no reply, pipelined requests, Connection:
// close cutting off what follows, a bad escape and garbage both ending with a closing 400, and a
// body taken exactly by its Content-Length so that the next request follows.
TEST(ServeBytesTest, RepliesAsAConnectionWould) {
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {"", ""},
      {"GET /a HTTP/1.1\r\n", ""},  // the input ends inside a request
      {"GET /a HTTP/1.1\r\n\r\nGET /b%20c HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nDate: \r\nContent-Length: 2\r\n\r\n/a"
       "HTTP/1.1 200 OK\r\nDate: \r\nContent-Length: 4\r\n\r\n/b c"},
      {"GET /a HTTP/1.1\r\nConnection: close\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nDate: \r\nContent-Length: 2\r\nConnection: close\r\n\r\n/a"},
      {"GET /%zz HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nDate: \r\n"
       "Content-Length: 15\r\nConnection: close\r\n\r\n400 Bad Request"},
      {"\x01\x02garbage\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nDate: \r\n"
       "Content-Length: 15\r\nConnection: close\r\n\r\n400 Bad Request"},
      {"POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /q HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nDate: \r\nContent-Length: 2\r\n\r\n/p"
       "HTTP/1.1 200 OK\r\nDate: \r\nContent-Length: 2\r\n\r\n/q"},
  };
  for (const auto& c : cases) {
    // The expected replies carry an empty Date value because the real one changes every second;
    // the input is printed on failure.
    EXPECT_EQ(testing::WithoutDateValue(ServeBytes(c.input, Echo)), c.output) << c.input;
  }
}

}  // namespace
}  // namespace quorlith::http
