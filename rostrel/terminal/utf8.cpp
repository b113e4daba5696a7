/*
 * Converts between UTF-8 bytes and code points and measures how many terminal columns text takes,
 * using utf8proc to decode, encode and look up widths. ToUtf32 repeats DecodeUtf8, ToUtf8 repeats
 * AppendUtf8, and StringWidth sums CharWidth. Bad input never stops a conversion: an undecodable
 * byte becomes U+FFFD and consumes one byte, and a code point that can't be encoded is written as
 * U+FFFD.
 */
#include "rostrel/terminal/utf8.h"

#include <utf8proc.h>

namespace tui {

int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // Continuation bytes 0x80–0xBF and the leads 0xC0, 0xC1 and 0xF5–0xFF end up here.
  return 1;
}

Decoded DecodeUtf8(std::string_view s) {
  // ASCII skips utf8proc entirely; s.front() needs s to be non-empty.
  const auto lead = static_cast<unsigned char>(s.front());
  if (lead < 0x80) return {lead, 1};
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                              static_cast<utf8proc_ssize_t>(s.size()), &cp);
  // A failed decode reports length 1, so a caller stepping by length resumes at the next byte;
  // "\xff\xfe" gives two U+FFFD.
  if (n <= 0 || cp < 0) return {kReplacementChar, 1};
  return {static_cast<char32_t>(cp), static_cast<int>(n)};
}

std::u32string ToUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const Decoded d = DecodeUtf8(s);
    out.push_back(d.cp);
    s.remove_prefix(static_cast<size_t>(d.length));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  utf8proc_uint8_t buf[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
  if (n <= 0) {
    // U+FFFD always encodes, so this recursion stops after one level.
    AppendUtf8(out, kReplacementChar);
    return;
  }
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

std::string ToUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char32_t cp : s) AppendUtf8(out, cp);
  return out;
}

int CharWidth(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return 1;
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  return w < 0 ? 0 : w;
}

int StringWidth(std::u32string_view s) {
  int width = 0;
  for (const char32_t cp : s) width += CharWidth(cp);
  return width;
}

}  // namespace tui
