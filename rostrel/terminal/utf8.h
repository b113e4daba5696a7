// UTF-8 decoding and display widths for the terminal layer.
#pragma once

#include <string>
#include <string_view>

namespace tui {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Decoded {
  char32_t cp = kReplacementChar;
  int length = 1;  // bytes used; an invalid byte counts alone
};

// The code point at the start of s (which must not be empty).
Decoded DecodeUtf8(std::string_view s);

// Bytes the sequence started by this lead byte should have (1 for an invalid lead).
int Utf8SequenceLength(unsigned char lead);

std::u32string ToUtf32(std::string_view s);
void AppendUtf8(std::string& out, char32_t cp);
std::string ToUtf8(std::u32string_view s);

// Terminal columns the character takes: 0, 1 or 2.
int CharWidth(char32_t cp);
int StringWidth(std::u32string_view s);

}  // namespace tui
