/*
 * Decodes and encodes UTF-8 beyond ASCII and classifies or lower-cases characters through
 * utf8proc, while the header's inline wrappers handle ASCII and call these for everything else.
 * decodeMultiByte checks the lead byte and the allowed range of each continuation byte, so any
 * malformed start yields U+FFFD with a one-byte step. That lets lowerUtf8 walk arbitrary bytes by
 * chaining decodeUtf8, toLowerSimple and appendUtf8.
 */
#include "rostrel/unicode_text.h"

#include <utf8proc.h>

namespace rostrel {
namespace {

// The defaults accept any continuation byte; the three- and four-byte branches narrow lo and hi
// for the second byte only.
bool isContinuation(unsigned char b, unsigned char lo = 0x80,
                    unsigned char hi = 0xBF) {
  return b >= lo && b <= hi;
}

}  // namespace

DecodedChar decodeMultiByte(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  const DecodedChar invalid{kReplacementChar, 1};
  if (b0 < 0x80) return {b0, 1};
  // Stray continuation bytes (0x80–0xBF) and C0/C1, which could only start overlong forms, all
  // land here.
  if (b0 < 0xC2) return invalid;
  if (b0 < 0xE0) {
    if (s.size() < 2 || !isContinuation(byte(1))) return invalid;
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    return {static_cast<char32_t>((b0 & 0x1F) << 6 | (byte(1) & 0x3F)), 2};
  }
  if (b0 < 0xF0) {
    // Second-byte ranges exclude overlong forms (E0) and surrogates (ED).
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    if (s.size() < 3 || !isContinuation(byte(1), lo, hi) ||
        !isContinuation(byte(2))) {
      return invalid;
    }
    return {static_cast<char32_t>((b0 & 0x0F) << 12 | (byte(1) & 0x3F) << 6 |
                                  (byte(2) & 0x3F)),
            3};
  }
  // Lead bytes F5 and above could only encode values past U+10FFFF, so they fall through to
  // invalid.
  if (b0 < 0xF5) {
    // Second-byte ranges exclude overlong forms (F0) and values past U+10FFFF.
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (s.size() < 4 || !isContinuation(byte(1), lo, hi) ||
        !isContinuation(byte(2)) || !isContinuation(byte(3))) {
      return invalid;
    }
    return {static_cast<char32_t>((b0 & 0x07) << 18 | (byte(1) & 0x3F) << 12 |
                                  (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F)),
            4};
  }
  return invalid;
}

// Callers pass c >= 0x80, since appendUtf8 writes ASCII itself; for example, 0xE9 becomes C3 A9.
void appendMultiByte(std::string& out, char32_t c) {
  if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isLetterOrNumberNonAscii(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

char32_t toLowerNonAscii(char32_t c) {
  return static_cast<char32_t>(
      utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

std::string lowerUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const DecodedChar d = decodeUtf8(s);
    // Each invalid byte was decoded as U+FFFD and is written back as its three-byte encoding, so
    // the output can be longer than the reserved size.
    appendUtf8(out, toLowerSimple(d.c));
    s.remove_prefix(d.length);
  }
  return out;
}

}  // namespace rostrel
