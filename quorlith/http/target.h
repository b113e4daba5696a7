#ifndef QUORLITH_HTTP_TARGET_H_
#define QUORLITH_HTTP_TARGET_H_

#include <optional>
#include <string>
#include <string_view>

namespace quorlith::http {

struct Target {
  std::string path;        // percent-decoded
  std::string_view query;  // raw, points into the decoded target's text
};

// Splits a request target (origin form "/p?q" or absolute form
// "http://host/p?q") into its decoded path and raw query. Returns nullopt for
// a target the server refuses: another form, or a "%" not followed by two
// hexadecimal digits. "+" stays "+", and "%2F" becomes "/" like any escape.
std::optional<Target> DecodeTarget(std::string_view target);

// Percent-encodes the bytes of `path` that may not stand in a URL path as
// they are; "/" and the other path delimiters stay.
std::string EscapePath(std::string_view path);

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_TARGET_H_
