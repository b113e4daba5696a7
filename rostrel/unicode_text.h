#pragma once

// UTF-8 reading and the character classes shared by the scanner and the
// rankings: letters (category L), numbers (category N) and the simple
// lower-case mapping, all from utf8proc.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rostrel {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct DecodedChar {
  char32_t c;      // kReplacementChar for a byte that starts no valid sequence
  size_t length;   // bytes consumed, at least 1
};

// Reads the character at the start of s (s must not be empty). A byte that
// does not begin a well-formed sequence (overlong forms, surrogates and
// values past U+10FFFF included) reads as U+FFFD and consumes one byte.
DecodedChar decodeMultiByte(std::string_view s);
inline DecodedChar decodeUtf8(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return {b, 1};
  return decodeMultiByte(s);
}

// Appends the UTF-8 encoding of c.
void appendMultiByte(std::string& out, char32_t c);
inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  appendMultiByte(out, c);
}

// Unicode general category L or N.
bool isLetterOrNumberNonAscii(char32_t c);
inline bool isLetterOrNumber(char32_t c) {
  if (c >= 0x80) return isLetterOrNumberNonAscii(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Simple lower-case mapping of one character.
char32_t toLowerNonAscii(char32_t c);
inline char32_t toLowerSimple(char32_t c) {
  if (c >= 0x80) return toLowerNonAscii(c);
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Lower-cases s character by character; an invalid byte becomes U+FFFD.
std::string lowerUtf8(std::string_view s);

// Calls word(std::string_view) for each maximal run of letters and numbers of
// the lower-cased s, in order, repeats included.
template <typename F>
void forEachWord(std::string_view s, F&& word) {
  std::string current;
  while (!s.empty()) {
    const DecodedChar d = decodeUtf8(s);
    s.remove_prefix(d.length);
    const char32_t lower = toLowerSimple(d.c);
    if (isLetterOrNumber(lower)) {
      appendUtf8(current, lower);
      continue;
    }
    if (!current.empty()) word(std::string_view(current));
    current.clear();
  }
  if (!current.empty()) word(std::string_view(current));
}

}  // namespace rostrel
