/*
 * Decodes terminal input bytes into named key messages, a little at a time. Feed appends to a
 * buffer and Flush decodes it with final set; both run Decode, which calls DecodePaste or
 * DecodeOne over and over, and DecodeOne hands ESC-led bytes to DecodeEscape. Each step returns
 * the bytes it used, or 0 to leave the rest in the buffer for the next call. With final set,
 * partial sequences are resolved as plain keys instead of waiting. Between calls, in_paste_ and
 * paste_ carry a bracketed paste that spans several reads.
 */
#include "rostrel/terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <optional>

#include "rostrel/terminal/utf8.h"

namespace tui {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Names of the bytes 0x00 to 0x1F.
std::string ControlName(unsigned char b) {
  switch (b) {
    case 0x00: return "ctrl+@";
    case 0x09: return "tab";
    case 0x0D: return "enter";
    case 0x1B: return "esc";
    case 0x1C: return "ctrl+\\";
    case 0x1D: return "ctrl+]";
    case 0x1E: return "ctrl+^";
    case 0x1F: return "ctrl+_";
    // Other bytes map onto letters: 0x01 gives "ctrl+a", 0x08 gives "ctrl+h", and 0x0A, which has
    // no case of its own, gives "ctrl+j".
    default: return std::string("ctrl+") + static_cast<char>('a' + b - 1);
  }
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
std::string WithModifiers(std::string base, int param) {
  // A parameter of 1, or none, means no modifier. Meta folds into "alt+", and prefixes always come
  // in the order alt, ctrl, shift: parameter 6 gives mask 5, so "up" becomes "ctrl+shift+up".
  if (param < 2) return base;
  const int mask = param - 1;
  std::string prefix;
  if (mask & (2 | 8)) prefix += "alt+";
  if (mask & 4) prefix += "ctrl+";
  if (mask & 1) prefix += "shift+";
  prefix += base;
  return prefix;
}

std::optional<std::string> LetterKey(char final) {
  switch (final) {
    case 'A': return "up";
    case 'B': return "down";
    case 'C': return "right";
    case 'D': return "left";
    case 'E': return "begin";
    case 'F': return "end";
    case 'H': return "home";
    case 'P': return "f1";
    case 'Q': return "f2";
    case 'R': return "f3";
    case 'S': return "f4";
    default: return std::nullopt;
  }
}

std::optional<std::string> TildeKey(int code) {
  switch (code) {
    case 1: case 7: return "home";
    case 2: return "insert";
    case 3: return "delete";
    case 4: case 8: return "end";
    case 5: return "pgup";
    case 6: return "pgdown";
    case 11: return "f1";
    case 12: return "f2";
    case 13: return "f3";
    case 14: return "f4";
    case 15: return "f5";
    case 17: return "f6";
    case 18: return "f7";
    case 19: return "f8";
    case 20: return "f9";
    case 21: return "f10";
    case 23: return "f11";
    case 24: return "f12";
    default: return std::nullopt;
  }
}

// Splits on ';' into integers, and a field with no leading digits reads as 0. The loop runs once
// more past a trailing ';', so "" gives {0}, "1;" gives {1, 0} and "1;5" gives {1, 5}.
std::vector<int> Params(std::string_view params) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    int value = 0;
    std::from_chars(params.data() + start, params.data() + end, value);
    out.push_back(value);
    start = end + 1;
  }
  return out;
}

// The key of a complete CSI sequence, or nothing for sequences we do not know.
std::optional<std::string> CsiKey(std::string_view params, char final) {
  // Parameter bytes starting with '<' to '?' mark a private sequence, which is not a key.
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return std::nullopt;  // private
  // p always holds at least one value, so p[0] below is in range.
  const std::vector<int> p = Params(params);
  const int modifier = p.size() >= 2 ? p[1] : 1;
  // Shift+tab is reported whatever the parameters say.
  if (final == 'Z') return "shift+tab";
  if (final == '~') {
    std::optional<std::string> base = TildeKey(p[0]);
    if (!base) return std::nullopt;
    return WithModifiers(*base, modifier);
  }
  std::optional<std::string> base = LetterKey(final);
  if (!base) return std::nullopt;
  return WithModifiers(*base, modifier);
}

bool IsCsiParam(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsCsiIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool IsCsiFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

std::vector<KeyMsg> KeyDecoder::Feed(std::string_view bytes) {
  buf_.append(bytes);
  std::vector<KeyMsg> out;
  Decode(false, out);
  return out;
}

std::vector<KeyMsg> KeyDecoder::Flush() {
  std::vector<KeyMsg> out;
  Decode(true, out);
  return out;
}

// Stops at the first step that needs more bytes and erases only the prefix it used, so an
// unfinished sequence stays at the front of buf_. The extra loop condition lets a flush close a
// paste even when the buffer is empty.
void KeyDecoder::Decode(bool final, std::vector<KeyMsg>& out) {
  size_t pos = 0;
  while (pos < buf_.size() || (final && in_paste_)) {
    const size_t used = in_paste_ ? DecodePaste(pos, final, out) : DecodeOne(pos, final, out);
    if (used == 0) break;
    pos += used;
  }
  buf_.erase(0, pos);
}

size_t KeyDecoder::DecodePaste(size_t pos, bool final, std::vector<KeyMsg>& out) {
  const std::string_view rest = std::string_view(buf_).substr(pos);
  const size_t end = rest.find(kPasteEnd);
  if (end == std::string_view::npos && !final) {
    // Keep a possible beginning of the end marker for the next read.
    size_t keep = 0;
    // Keeps the longest tail of rest that begins the end marker, at most five bytes: if a read
    // ends in "\x1b[20", those four bytes stay in buf_ so the marker is found whole next time.
    for (size_t k = std::min(rest.size(), kPasteEnd.size() - 1); k > 0; --k) {
      if (rest.substr(rest.size() - k) == kPasteEnd.substr(0, k)) {
        keep = k;
        break;
      }
    }
    paste_.append(rest.substr(0, rest.size() - keep));
    const size_t used = rest.size() - keep;
    // Nothing usable yet: report "need more" without losing the bytes taken.
    return used == 0 ? 0 : used;
  }
  // When flushing without an end marker, every byte so far becomes the paste; otherwise the body
  // stops at the marker, which is consumed along with it.
  const size_t body = end == std::string_view::npos ? rest.size() : end;
  paste_.append(rest.substr(0, body));
  std::string name;
  name.reserve(paste_.size() + 2);
  name.append("[").append(paste_).append("]");
  // The whole paste is one message with paste set, wrapped in brackets, e.g. "[abc]".
  out.push_back(KeyMsg{std::move(name), true});
  paste_.clear();
  in_paste_ = false;
  const size_t used = end == std::string_view::npos ? rest.size() : end + kPasteEnd.size();
  // An empty unfinished paste flushed with nothing left still ends the loop.
  return used == 0 ? 0 : used;
}

size_t KeyDecoder::DecodeOne(size_t pos, bool final, std::vector<KeyMsg>& out) {
  const std::string_view rest = std::string_view(buf_).substr(pos);
  // rest is never empty here, because Decode only calls this while pos lies inside buf_.
  const auto b = static_cast<unsigned char>(rest[0]);
  if (b == 0x1B) return DecodeEscape(pos, final, out);
  if (b < 0x20) {
    out.push_back(KeyMsg{ControlName(b)});
    return 1;
  }
  if (b == 0x7F) {
    out.push_back(KeyMsg{"backspace"});
    return 1;
  }
  const size_t want = static_cast<size_t>(Utf8SequenceLength(b));
  // If the lead byte announces a sequence longer than what is buffered, the step waits; when
  // flushing, the cut-short bytes are decoded as they stand.
  if (want > rest.size() && !final) return 0;
  const Decoded d = DecodeUtf8(rest.substr(0, std::min(want, rest.size())));
  std::string name;
  AppendUtf8(name, d.cp);
  out.push_back(KeyMsg{std::move(name)});
  // Consumes the length DecodeUtf8 reports, not want.
  return static_cast<size_t>(d.length);
}

size_t KeyDecoder::DecodeEscape(size_t pos, bool final, std::vector<KeyMsg>& out) {
  const std::string_view rest = std::string_view(buf_).substr(pos);
  if (rest.size() == 1) {
    if (!final) return 0;  // maybe the start of a sequence: wait for a pause
    out.push_back(KeyMsg{"esc"});
    return 1;
  }
  const char next = rest[1];
  if (next == '[') {
    // The paste start marker gives no message and only switches modes; Decode then routes the
    // following bytes to DecodePaste.
    if (rest.substr(0, kPasteStart.size()) == kPasteStart) {
      in_paste_ = true;
      paste_.clear();
      return kPasteStart.size();
    }
    // The Linux console's function keys: ESC [ [ A to ESC [ [ E.
    if (rest.size() >= 3 && rest[2] == '[') {
      if (rest.size() < 4) {
        if (!final) return 0;
        out.push_back(KeyMsg{"alt+["});
        return 2;
      }
      // ESC [ [ A to E give f1 to f5; any other fourth byte still uses up the four bytes but gives
      // no key.
      if (rest[3] >= 'A' && rest[3] <= 'E') {
        std::string name = "f";
        name += static_cast<char>('1' + (rest[3] - 'A'));
        out.push_back(KeyMsg{std::move(name)});
      }
      return 4;
    }
    // A CSI sequence is parameter bytes, then intermediate bytes, then one final byte. An
    // unfinished one waits. When flushing, or when the next byte is not a final byte, only ESC [
    // is taken, as "alt+[", and the rest is decoded afresh.
    size_t i = 2;
    while (i < rest.size() && IsCsiParam(static_cast<unsigned char>(rest[i]))) ++i;
    const size_t params_end = i;
    while (i < rest.size() && IsCsiIntermediate(static_cast<unsigned char>(rest[i]))) ++i;
    if (i == rest.size()) {
      if (!final) return 0;
      out.push_back(KeyMsg{"alt+["});
      return 2;
    }
    const auto f = static_cast<unsigned char>(rest[i]);
    if (!IsCsiFinal(f)) {  // not a sequence after all
      out.push_back(KeyMsg{"alt+["});
      return 2;
    }
    if (f == 'M' && params_end == 2) {  // an X10 mouse report: three more bytes
      // The report's three bytes are skipped without a message; flushing a shorter report drops
      // what there is.
      if (rest.size() < 6 && !final) return 0;
      return std::min<size_t>(6, rest.size());
    }
    // Unknown sequences are still consumed through the final byte, so they give nothing rather
    // than stray characters. "\x1b[1;5A" has params "1;5" and final 'A', which gives "ctrl+up".
    if (std::optional<std::string> key = CsiKey(rest.substr(2, params_end - 2), static_cast<char>(f))) {
      out.push_back(KeyMsg{std::move(*key)});
    }
    return i + 1;
  }
  if (next == 'O') {
    // SS3: ESC O, optional digits read as the modifier parameter, then a letter. "\x1bO5A" gives
    // "ctrl+up" and "\x1bOP" gives "f1"; with no digits the modifier stays 1, and unknown letters
    // are consumed silently.
    size_t i = 2;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    if (i == rest.size()) {
      if (!final) return 0;
      out.push_back(KeyMsg{"alt+O"});
      return 2;
    }
    int modifier = 1;
    std::from_chars(rest.data() + 2, rest.data() + i, modifier);
    if (std::optional<std::string> base = LetterKey(rest[i])) {
      out.push_back(KeyMsg{WithModifiers(*base, modifier)});
    }
    return i + 1;
  }
  if (next == 0x1B) {
    // ESC before a sequence is Alt with that key; two lone ESCs are two presses.
    if (rest.size() == 2 && !final) return 0;
    // Decodes the inner sequence and prefixes each key with "alt+", so ESC ESC [ A gives "alt+up".
    // A return of 0 passes the wait on, and one byte is added for the leading ESC.
    if (rest.size() > 2 && (rest[2] == '[' || rest[2] == 'O')) {
      std::vector<KeyMsg> inner;
      const size_t used = DecodeEscape(pos + 1, final, inner);
      if (used == 0) return 0;
      for (KeyMsg& key : inner) {
        if (!key.paste) key.name.insert(0, "alt+");
        out.push_back(std::move(key));
      }
      return used + 1;
    }
    // Otherwise only the first ESC is taken, as "esc"; the second is decoded on the next step.
    out.push_back(KeyMsg{"esc"});
    return 1;
  }
  // ESC before any other key is Alt with that key: ESC x gives "alt+x" and ESC followed by 0x01
  // gives "alt+ctrl+a". The one extra byte is added to what the inner decode used.
  std::vector<KeyMsg> inner;
  const size_t used = DecodeOne(pos + 1, final, inner);
  if (used == 0) return 0;
  for (KeyMsg& key : inner) {
    key.name.insert(0, "alt+");
    out.push_back(std::move(key));
  }
  return used + 1;
}

}  // namespace tui
