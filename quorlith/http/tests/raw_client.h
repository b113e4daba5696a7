#ifndef QUORLITH_HTTP_TESTS_RAW_CLIENT_H_
#define QUORLITH_HTTP_TESTS_RAW_CLIENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlith::http::testing {

// One reply as it came over the wire.
struct RawReply {
  std::string status_line;  // "HTTP/1.1 200 OK"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // head and body, byte for byte

  // The value of the first header of that name (case-insensitive).
  std::optional<std::string> Header(std::string_view name) const;
  // The header names in the order they came, without Date.
  std::vector<std::string> HeaderNames() const;
};

// `wire` with the value of every Date header blanked ("Date: \r\n"), so that
// replies compare byte for byte.
std::string WithoutDateValue(std::string wire);

// A blocking socket client on loopback that reads replies byte for byte.
// Every read gives up after a few seconds, so a test never hangs on it.
class RawClient {
 public:
  // Connects to 127.0.0.1 (or ::1) at `port`; check ok().
  explicit RawClient(uint16_t port, bool ipv6 = false);
  ~RawClient();
  RawClient(RawClient&& other) noexcept;
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // Reads one reply framed by Content-Length (or none, for 204 and replies
  // to HEAD); nullopt when the connection ends or stalls first.
  // `head`: the reply to a HEAD request, whose body is never sent.
  std::optional<RawReply> ReadReply(bool head = false);
  // True when the server closes the connection (EOF or reset) in time,
  // discarding anything else that arrives.
  bool WaitClosed();
  // Sends one GET and reads its reply.
  std::optional<RawReply> Get(std::string_view target,
                              std::string_view extra_headers = "");

 private:
  bool Fill();  // reads more bytes into pending_; false at EOF, error or stall
  int fd_ = -1;
  std::string pending_;
};

}  // namespace quorlith::http::testing

#endif  // QUORLITH_HTTP_TESTS_RAW_CLIENT_H_
