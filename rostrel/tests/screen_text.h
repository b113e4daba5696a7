// Helpers for asserting screen texts: escape sequences (colours, reverse
// video) removed, trailing blanks of each line dropped.
#ifndef ROSTREL_TESTS_SCREEN_TEXT_H_
#define ROSTREL_TESTS_SCREEN_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace rostrel {

// `view` without its CSI escape sequences.
inline std::string screenText(std::string_view view) {
  std::string out;
  for (size_t i = 0; i < view.size(); ++i) {
    if (view[i] == '\x1b' && i + 1 < view.size() && view[i + 1] == '[') {
      i += 2;
      while (i < view.size() && !(view[i] >= 0x40 && view[i] <= 0x7e)) ++i;
      continue;
    }
    out += view[i];
  }
  return out;
}

// The lines of `view` as the screen shows them, trailing blanks dropped. A
// view ending in a line feed ends in an empty line.
inline std::vector<std::string> screenLines(std::string_view view) {
  const std::string text = screenText(view);
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

// `s` padded with blanks to `width` bytes.
inline std::string pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace rostrel

#endif  // ROSTREL_TESTS_SCREEN_TEXT_H_
