/*
 * A blocking loopback HTTP client that tests use to see the server's exact bytes. The constructor
 * connects with 10-second send and receive timeouts. Send writes every byte, and ReadReply parses
 * one Content-Length-framed reply from pending_, calling Fill until enough bytes have arrived.
 * Bytes beyond that reply stay in pending_ for the next call, which is how pipelined replies are
 * read one at a time. WaitClosed tells an orderly close or reset apart from a timed-out read.
 */
#include "quorlith/http/tests/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorlith::http::testing {
namespace {
// This applies to each single recv or send, not to a whole reply; a stalled call fails with
// EAGAIN, so Fill and WaitClosed return false.
constexpr int kReadTimeoutSeconds = 10;
}  // namespace

std::string WithoutDateValue(std::string wire) {
  for (size_t at = wire.find("Date: "); at != std::string::npos;
       at = wire.find("Date: ", at + 1)) {
    // The erase starts after the 6 bytes of "Date: " and runs up to the line's CRLF, so "Date:
    // Mon\r\n" becomes "Date: \r\n". The search resumes one byte on, so every Date header is
    // blanked.
    wire.erase(at + 6, wire.find("\r\n", at) - at - 6);
  }
  return wire;
}

std::optional<std::string> RawReply::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Comparing sizes first makes strncasecmp match whole names only, never a prefix.
    if (key.size() == name.size() &&
        strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

std::vector<std::string> RawReply::HeaderNames() const {
  std::vector<std::string> names;
  for (const auto& [key, value] : headers) {
    // Date is left out because its value changes with every reply, while tests compare the name
    // list exactly.
    if (strcasecmp(key.c_str(), "Date") != 0) names.push_back(key);
  }
  return names;
}

RawClient::RawClient(uint16_t port, bool ipv6) {
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On failure fd_ stays -1, so ok() is false and later calls fail on the invalid descriptor.
  if (fd < 0) return;
  timeval tv{kReadTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int one = 1;
  // Disabling Nagle's algorithm sends each small request at once instead of holding it for more
  // data.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int rc;
  if (ipv6) {
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(port);
    addr.sin6_addr = in6addr_loopback;
    rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } else {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  // A failed connect closes the socket and leaves fd_ at -1.
  if (rc != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

RawClient::~RawClient() {
  if (fd_ >= 0) close(fd_);
}

RawClient::RawClient(RawClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

bool RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE failure instead of a SIGPIPE that
    // would end the test process; the loop resends after partial writes.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool RawClient::Fill() {
  char buf[65536];
  for (;;) {
    // Each call does one successful recv; a return of 0 means EOF, and a negative return other
    // than EINTR (including a timeout) means failure.
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    return true;
  }
}

std::optional<RawReply> RawClient::ReadReply(bool head_request) {
  size_t head_end;
  while ((head_end = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill()) return std::nullopt;
  }
  RawReply reply;
  const std::string head = pending_.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  reply.status_line = head.substr(0, line_end);
  // The last header line has no CRLF inside head, so find returns npos, substr takes the rest and
  // the loop ends. Lines without a colon are skipped, and only leading spaces are trimmed from
  // values.
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    reply.headers.emplace_back(line.substr(0, colon), value);
  }
  size_t body_length = 0;
  // Without a Content-Length (as for a 204), or for a reply to HEAD, the body length is 0; a
  // non-numeric value also parses as 0.
  if (const auto length = reply.Header("Content-Length"); length && !head_request) {
    body_length = std::strtoul(length->c_str(), nullptr, 10);
  }
  // For example, a head ending at offset 40 with Content-Length 5 makes total 49: 40 head bytes, 4
  // for the blank line and 5 of body.
  const size_t total = head_end + 4 + body_length;
  while (pending_.size() < total) {
    if (!Fill()) return std::nullopt;
  }
  reply.raw = pending_.substr(0, total);
  reply.body = pending_.substr(head_end + 4, body_length);
  // Only this reply's bytes are removed; any following reply stays buffered.
  pending_.erase(0, total);
  return reply;
}

bool RawClient::WaitClosed() {
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    // Zero bytes means the server closed in order; any data that still arrives is discarded and
    // the loop reads again.
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == ECONNRESET;  // EAGAIN: the read timed out, still open
    }
  }
}

std::optional<RawReply> RawClient::Get(std::string_view target,
                                       std::string_view extra_headers) {
  std::string request = "GET ";
  request.append(target);
  // extra_headers must already end each header with CRLF, because only the final blank line is
  // appended after it.
  request.append(" HTTP/1.1\r\nHost: localhost\r\n");
  request.append(extra_headers);
  request.append("\r\n");
  if (!Send(request)) return std::nullopt;
  return ReadReply();
}

}  // namespace quorlith::http::testing
