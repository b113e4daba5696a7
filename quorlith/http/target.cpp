/*
 * Parses request targets into a decoded path and a raw query, and escapes paths for use in URLs.
 * DecodeTarget accepts origin form and http/https absolute form, strips the authority, splits at
 * the first "?" and percent-decodes only the path; EscapePath goes the other way for each byte
 * outside a fixed set of path characters.
 */
#include "quorlith/http/target.h"

#include <cstddef>

namespace quorlith::http {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each "%XY" into one byte and copies all else, so "/a%20b" gives "/a b" and "/a%2" gives
// nullopt.
std::optional<std::string> PercentDecode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // Fewer than two characters after the "%"; the loop condition keeps i below in.size(), so the
    // subtraction cannot wrap.
    if (in.size() - i < 3) return std::nullopt;
    const int hi = HexValue(in[i + 1]);
    const int lo = HexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Skips the two digits; the loop's ++i steps past the last one.
    i += 2;
  }
  return out;
}

// Only s is lowered, so prefix must already be lower case, as the schemes StripAuthority passes
// are.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Drops "scheme://authority" from an absolute-form target, keeping what
// follows ("" when only the authority is there).
std::optional<std::string_view> StripAuthority(std::string_view target) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!StartsWithNoCase(target, scheme)) continue;
    const std::string_view rest = target.substr(scheme.size());
    const size_t end = rest.find_first_of("/?");
    return end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return std::nullopt;
}

bool IsPathChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '-': case '.': case '_': case '~': case '/': case ':': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*':
    case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Target> DecodeTarget(std::string_view target) {
  if (target.empty()) return std::nullopt;
  // A target not starting with "/" must be absolute form; "*" and "host:port" targets get nullopt.
  if (target.front() != '/') {
    const auto stripped = StripAuthority(target);
    if (!stripped) return std::nullopt;
    target = *stripped;
  }
  std::string_view raw_path = target;
  std::string_view query;
  // Only the first "?" splits, so "/p?a?b" has the query "a?b"; the query is never decoded.
  if (const size_t q = target.find('?'); q != std::string_view::npos) {
    raw_path = target.substr(0, q);
    query = target.substr(q + 1);
  }
  auto path = PercentDecode(raw_path);
  if (!path) return std::nullopt;
  if (path->empty()) path->push_back('/');  // "http://host" and "http://host?q"
  // query still points into the caller's target text, which must outlive the result.
  return Target{std::move(*path), query};
}

std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsPathChar(c)) {
      out.push_back(ch);
      continue;
    }
    out.push_back('%');
    // High nibble then low nibble, so a space (0x20) becomes "%20".
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

}  // namespace quorlith::http
