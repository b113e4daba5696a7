/*
 * Cuts screen text to a column width while passing every escape sequence through whole.
 * AppendCutToWidth uses EscapeLength to step over sequences and measures other characters by their
 * decoded display width, with a fast path for printable ASCII.
 */
#include "rostrel/terminal/line_cut.h"

#include "rostrel/terminal/utf8.h"

namespace tui {

size_t EscapeLength(std::string_view s) {
  if (s.size() < 2) return s.size();
  const char kind = s[1];
  if (kind == '[') {
    size_t i = 2;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      ++i;
      // A CSI ends after its first byte from 0x40 to 0x7E; an unterminated one runs to the end of
      // s.
      if (b >= 0x40 && b <= 0x7E) break;
    }
    return i;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
    for (size_t i = 2; i < s.size(); ++i) {
      if (s[i] == '\a') return i + 1;
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
    }
    return s.size();
  }
  return 2;
}

namespace {

// Printable ASCII only: one column per byte. Branch-free so that it vectorizes.
bool IsPlainAscii(std::string_view s) {
  unsigned char outside = 0;
  // Subtracting 0x20 wraps the bytes below it to large values, so one unsigned compare rejects
  // anything outside 0x20 to 0x7E; an empty string counts as plain.
  for (const char c : s) outside |= static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20) >= 0x5F;
  return outside == 0;
}

}  // namespace

void AppendCutToWidth(std::string& out, std::string_view line, int width) {
  if (width < 0) width = 0;
  if (IsPlainAscii(line)) {
    out.append(line.substr(0, static_cast<size_t>(width)));
    return;
  }
  int used = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b') {
      const size_t n = EscapeLength(line.substr(i));
      out.append(line.substr(i, n));
      i += n;
      continue;
    }
    const Decoded d = DecodeUtf8(line.substr(i));
    const int w = CharWidth(d.cp);
    // With width 3 and two characters of width 2, the first brings used to 2 and the second, which
    // would need 4, is dropped.
    if (used + w <= width) {
      out.append(line.substr(i, static_cast<size_t>(d.length)));
      used += w;
    }
    i += static_cast<size_t>(d.length);
  }
}

std::string CutToWidth(std::string_view line, int width) {
  std::string out;
  out.reserve(line.size());
  AppendCutToWidth(out, line, width);
  return out;
}

}  // namespace tui
