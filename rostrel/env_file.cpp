/*
 * Parses environment-file text with one forward cursor over the whole text, so a quoted value can
 * continue past line ends. Parse loops over entries and skips blank lines and comment lines. Any
 * malformed assignment fails the whole parse. A repeated key replaces the earlier value in place,
 * so the first-seen order is kept. loadEnvFile reads the file whole and parses it before calling
 * setenv at all, and it never overwrites a variable that is already set.
 */
#include "rostrel/env_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rostrel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Keys start with a letter or underscore, and digits and dots are allowed only after the first
// character, so a line starting with "1" gives an empty key and fails.
bool isKeyChar(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return !first && ((c >= '0' && c <= '9') || c == '.');
}

// A cursor over the whole text; quoted values may run over line ends.
class EnvParser {
 public:
  explicit EnvParser(std::string_view text) : text_(text) {}

  std::optional<EnvAssignments> Parse() {
    EnvAssignments out;
    while (true) {
      SkipBlanksAndNewlines();
      if (AtEnd()) return out;
      if (Peek() == '#') {
        SkipToLineEnd();
        continue;
      }
      auto entry = ParseAssignment();
      if (!entry) return std::nullopt;
      Assign(out, std::move(*entry));
    }
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  void SkipBlanks() {
    while (!AtEnd() && isBlank(Peek())) ++pos_;
  }
  void SkipBlanksAndNewlines() {
    while (!AtEnd() && (isBlank(Peek()) || Peek() == '\n')) ++pos_;
  }
  void SkipToLineEnd() {
    while (!AtEnd() && Peek() != '\n') ++pos_;
  }

  // A linear search keeps the position of a key's first occurrence but takes its last value.
  static void Assign(EnvAssignments& out, std::pair<std::string, std::string> entry) {
    for (auto& existing : out) {
      if (existing.first == entry.first) {
        existing.second = std::move(entry.second);
        return;
      }
    }
    out.push_back(std::move(entry));
  }

  std::string ParseKey() {
    const size_t start = pos_;
    while (!AtEnd() && isKeyChar(Peek(), pos_ == start)) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<std::pair<std::string, std::string>> ParseAssignment() {
    std::string key = ParseKey();
    // "export" is treated as a prefix only when a blank follows it, so "export=1" sets a key named
    // export.
    if (key == "export" && !AtEnd() && isBlank(Peek())) {
      SkipBlanks();
      key = ParseKey();
    }
    if (key.empty()) return std::nullopt;
    SkipBlanks();
    if (AtEnd() || Peek() != '=') return std::nullopt;
    ++pos_;
    SkipBlanks();
    auto value = ParseValue();
    if (!value) return std::nullopt;
    return std::make_pair(std::move(key), std::move(*value));
  }

  std::optional<std::string> ParseValue() {
    // A key with nothing after '=' (as in "A=") gets an empty value instead of failing.
    if (AtEnd() || Peek() == '\n') return std::string();
    std::optional<std::string> value;
    if (Peek() == '\'') {
      value = ParseSingleQuoted();
    } else if (Peek() == '"') {
      value = ParseDoubleQuoted();
    } else {
      return ParseBare();
    }
    // Bare values skip this check because ParseBare has already consumed the rest of the line.
    if (!value || !RestIsComment()) return std::nullopt;
    return value;
  }

  // After a closing quote only blanks and a comment may follow on the line.
  bool RestIsComment() {
    SkipBlanks();
    if (AtEnd() || Peek() == '\n') return true;
    if (Peek() != '#') return false;
    SkipToLineEnd();
    return true;
  }

  std::optional<std::string> ParseSingleQuoted() {
    const size_t start = ++pos_;
    // Single quotes have no escapes: the value is everything up to the next quote, newlines
    // included, and an unmatched quote fails.
    const size_t end = text_.find('\'', start);
    if (end == std::string_view::npos) return std::nullopt;
    pos_ = end + 1;
    return std::string(text_.substr(start, end - start));
  }

  std::optional<std::string> ParseDoubleQuoted() {
    ++pos_;
    std::string value;
    while (!AtEnd()) {
      const char c = text_[pos_++];
      if (c == '"') return value;
      // A backslash as the last byte of the text is kept literally, and the loop then ends with no
      // closing quote, so the parse fails.
      if (c != '\\' || AtEnd()) {
        value += c;
        continue;
      }
      const char e = text_[pos_++];
      switch (e) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case '\\': case '"': case '\'': case '$': value += e; break;
        // Unknown escapes keep the backslash, so "\x" stays two bytes.
        default:
          value += '\\';
          value += e;
      }
    }
    return std::nullopt;  // no closing quote
  }

  std::string ParseBare() {
    const size_t start = pos_;
    SkipToLineEnd();
    // raw runs to the end of the line, and pos_ stays on the newline for the next
    // SkipBlanksAndNewlines.
    std::string_view raw = text_.substr(start, pos_ - start);
    // A # starts a comment only after a blank, so "a#b" keeps its #.
    for (size_t i = 1; i < raw.size(); ++i) {
      if (raw[i] == '#' && isBlank(raw[i - 1])) {
        raw = raw.substr(0, i);
        break;
      }
    }
    while (!raw.empty() && isBlank(raw.back())) raw.remove_suffix(1);
    return std::string(raw);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<EnvAssignments> parseEnvText(std::string_view text) {
  // The environment cannot carry a NUL byte inside a value.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return EnvParser(text).Parse();
}

void loadEnvFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened is ignored.
  if (!file) return;
  std::ostringstream buffer;
  buffer << file.rdbuf();
  // bad() catches a read failure after a successful open, and such a file sets nothing.
  if (file.bad()) return;
  const auto assignments = parseEnvText(buffer.str());
  if (!assignments) return;
  for (const auto& [key, value] : *assignments) {
    ::setenv(key.c_str(), value.c_str(), /*overwrite=*/0);
  }
}

}  // namespace rostrel
