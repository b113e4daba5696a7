/*
 * A single-line text field that keeps its text as UTF-32, so the position, the limit and the
 * scroll offset all count characters while widths are measured in columns. Update routes each
 * message: blink ticks tagged with the field's id and a counter toggle the cursor, and keys go
 * through HandleKey to the insert and delete helpers. After each change ClampOffset recomputes the
 * first character in view, and View draws from there with the cursor cell in reverse video.
 */
#include "rostrel/terminal/text_input.h"

#include <algorithm>
#include <atomic>

#include <utf8proc.h>

#include "rostrel/terminal/utf8.h"

namespace tui {
namespace {

constexpr std::chrono::milliseconds kBlinkInterval{530};
constexpr std::string_view kReverse = "\x1b[7m";
constexpr std::string_view kPlaceholderColour = "\x1b[38;5;240m";
constexpr std::string_view kReset = "\x1b[0m";

// Ids start at 1 and rise with each field; the atomic keeps them distinct even when fields are
// built on different threads.
int NextFieldId() {
  static std::atomic<int> last{0};
  return ++last;
}

// Drops U+FFFD and control characters; CR, LF and tab become a space.
std::u32string Clean(std::string_view text) {
  std::u32string out;
  for (const char32_t cp : ToUtf32(text)) {
    if (cp == '\r' || cp == '\n' || cp == '\t') {
      out.push_back(U' ');
      continue;
    }
    // Apart from U+FFFD, this drops the C0 range below 0x20, DEL and the C1 range 0x80 to 0x9F.
    if (cp == kReplacementChar || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
    out.push_back(cp);
  }
  return out;
}

// Beyond the ASCII space, any Unicode space, line or paragraph separator counts as a blank for the
// word motions.
bool IsSpace(char32_t cp) {
  if (cp == U' ') return true;
  const utf8proc_category_t cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

TextInput::TextInput() : id_(NextFieldId()) {}

void TextInput::SetPrompt(std::string prompt) { prompt_ = std::move(prompt); }
void TextInput::SetPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }

// A new limit does not cut text already stored; only later SetValue and Insert calls apply it.
void TextInput::SetCharLimit(int limit) { char_limit_ = limit; }

// A negative width counts as 0, meaning no width.
void TextInput::SetWidth(int width) {
  width_ = std::max(0, width);
  ClampOffset();
}

void TextInput::SetValue(std::string text) {
  std::u32string chars = Clean(text);
  if (char_limit_ > 0 && chars.size() > static_cast<size_t>(char_limit_)) chars.resize(char_limit_);
  // Read before value_ is replaced: an empty field with the point at 0 sends it to the new end.
  const bool was_empty_at_start = value_.empty() && pos_ == 0;
  value_ = std::move(chars);
  const int size = static_cast<int>(value_.size());
  if (was_empty_at_start || pos_ > size) pos_ = size;
  ClampOffset();
}

std::string TextInput::Value() const { return ToUtf8(value_); }

void TextInput::SetCursor(int pos) {
  pos_ = std::clamp(pos, 0, static_cast<int>(value_.size()));
  ClampOffset();
}

Cmd TextInput::Focus() {
  focused_ = true;
  cursor_shown_ = true;
  return StartBlink();
}

void TextInput::Blur() {
  focused_ = false;
  cursor_shown_ = false;
}

Cmd TextInput::StartBlink() {
  // A new tag makes every tick already on its way stale.
  const int tag = ++blink_tag_;
  const int id = id_;
  // The id and tag are captured by value, so the message carries the ones current when the blink
  // started.
  return Tick(kBlinkInterval, [id, tag]() -> Msg { return BlinkMsg{id, tag}; });
}

Cmd TextInput::Update(const Msg& msg) {
  // A blurred field returns no command, even for its own ticks, so its blink stops.
  if (!focused_) return Cmd();
  if (std::holds_alternative<InitialBlinkMsg>(msg)) return StartBlink();
  if (const auto* blink = std::get_if<BlinkMsg>(&msg)) {
    if (blink->id != id_ || blink->tag != blink_tag_) return Cmd();
    cursor_shown_ = !cursor_shown_;
    return StartBlink();
  }
  const auto* key = std::get_if<KeyMsg>(&msg);
  if (key == nullptr) return Cmd();
  const int old_pos = pos_;
  HandleKey(*key);
  ClampOffset();
  // Only a change of position relights the cursor and restarts the blink; ctrl+k or delete alter
  // the text but return no command.
  if (pos_ == old_pos) return Cmd();
  // The cursor stays lit while the insertion point moves, then blinks again.
  cursor_shown_ = true;
  return StartBlink();
}

void TextInput::HandleKey(const KeyMsg& key) {
  const int size = static_cast<int>(value_.size());
  const std::string& k = key.name;
  // Paste is checked first, so pasted text is inserted even if it matches a key name; the last
  // branch inserts the text of any key that has some.
  if (key.paste) {
    Insert(Clean(key.Text().value_or("")));
  } else if (k == "backspace" || k == "ctrl+h") {
    DeleteBefore(1);
  } else if (k == "delete" || k == "ctrl+d") {
    DeleteAfter(1);
  } else if (k == "ctrl+w" || k == "alt+backspace") {
    DeleteBefore(pos_ - WordStartBefore());
  } else if (k == "alt+d" || k == "alt+delete") {
    DeleteAfter(WordEndAfter() - pos_);
  } else if (k == "ctrl+k") {
    DeleteAfter(size - pos_);
  } else if (k == "ctrl+u") {
    DeleteBefore(pos_);
  } else if (k == "left" || k == "ctrl+b") {
    pos_ = std::max(0, pos_ - 1);
  } else if (k == "right" || k == "ctrl+f") {
    pos_ = std::min(size, pos_ + 1);
  } else if (k == "alt+left" || k == "alt+b") {
    pos_ = WordStartBefore();
  } else if (k == "alt+right" || k == "alt+f") {
    pos_ = WordEndAfter();
  } else if (k == "home" || k == "ctrl+a") {
    pos_ = 0;
  } else if (k == "end" || k == "ctrl+e") {
    pos_ = size;
  } else if (std::optional<std::string> text = key.Text()) {
    Insert(Clean(*text));
  }
}

void TextInput::Insert(const std::u32string& chars) {
  std::u32string_view add = chars;
  if (char_limit_ > 0) {
    // With limit 5 and "ad" stored, room is 3, so a paste of "xyzwv" adds only "xyz".
    const int room = std::max(0, char_limit_ - static_cast<int>(value_.size()));
    if (add.size() > static_cast<size_t>(room)) add = add.substr(0, room);
  }
  if (add.empty()) return;
  value_.insert(static_cast<size_t>(pos_), add);
  pos_ += static_cast<int>(add.size());
}

void TextInput::DeleteBefore(int count) {
  // The count is clamped to [0, pos_], so backspace at 0 removes nothing and ctrl+u, passing pos_,
  // removes everything before the point.
  count = std::clamp(count, 0, pos_);
  value_.erase(static_cast<size_t>(pos_ - count), static_cast<size_t>(count));
  pos_ -= count;
}

void TextInput::DeleteAfter(int count) {
  // The point does not move: the text after it shifts left.
  count = std::clamp(count, 0, static_cast<int>(value_.size()) - pos_);
  value_.erase(static_cast<size_t>(pos_), static_cast<size_t>(count));
}

// Readline's word motions: skip blanks, then the word itself.
int TextInput::WordStartBefore() const {
  int i = pos_;
  while (i > 0 && IsSpace(value_[i - 1])) --i;
  while (i > 0 && !IsSpace(value_[i - 1])) --i;
  return i;
}

int TextInput::WordEndAfter() const {
  const int size = static_cast<int>(value_.size());
  int i = pos_;
  while (i < size && IsSpace(value_[i])) ++i;
  while (i < size && !IsSpace(value_[i])) ++i;
  return i;
}

// Keeps the insertion point in view: the text window is `width_` columns,
// plus one cell for the cursor when it stands after the last character.
void TextInput::ClampOffset() {
  const int size = static_cast<int>(value_.size());
  if (width_ <= 0) {
    offset_ = 0;
    return;
  }
  // The offset never passes the point. needed covers columns from the offset through the character
  // under the point, or none when the point is at the end; leading characters are dropped until it
  // fits the width.
  offset_ = std::clamp(offset_, 0, pos_);
  int needed = StringWidth(std::u32string_view(value_).substr(offset_, pos_ - offset_));
  if (pos_ < size) needed += CharWidth(value_[pos_]);
  while (offset_ < pos_ && needed > width_) {
    needed -= CharWidth(value_[offset_]);
    ++offset_;
  }
  // After a deletion, pull earlier text back in while all of the tail fits.
  int tail = StringWidth(std::u32string_view(value_).substr(offset_));
  while (offset_ > 0 && tail + CharWidth(value_[offset_ - 1]) <= width_) {
    --offset_;
    tail += CharWidth(value_[offset_]);
  }
}

std::string TextInput::View() const {
  const auto cursor_cell = [this](std::string_view ch, std::string_view hidden_style) {
    std::string cell;
    if (cursor_shown_) {
      cell.append(kReverse).append(ch).append(kReset);
    } else if (!hidden_style.empty()) {
      cell.append(hidden_style).append(ch).append(kReset);
    } else {
      cell.append(ch);
    }
    return cell;
  };
  std::string out = prompt_;

  if (value_.empty() && !placeholder_.empty()) {
    std::u32string shown = ToUtf32(placeholder_);
    if (width_ > 0) {
      int used = 0;
      size_t n = 0;
      while (n < shown.size() && used + CharWidth(shown[n]) <= width_ + 1) used += CharWidth(shown[n++]);
      if (n == 0) n = 1;  // the cursor cell always shows the first character
      shown.resize(n);
    }
    std::string first;
    AppendUtf8(first, shown[0]);
    out += cursor_cell(first, kPlaceholderColour);
    if (shown.size() > 1) {
      out.append(kPlaceholderColour).append(ToUtf8(std::u32string_view(shown).substr(1))).append(kReset);
    }
    // Pads to width + 1 columns so the field keeps a fixed width on screen.
    if (width_ > 0) out.append(std::max(0, width_ + 1 - StringWidth(shown)), ' ');
    return out;
  }

  const int size = static_cast<int>(value_.size());
  // Window [offset_, end): as many characters as fit the width, at least the one under the cursor.
  int end = size;
  if (width_ > 0) {
    int used = 0;
    end = offset_;
    while (end < size) {
      const int w = CharWidth(value_[end]);
      // Characters up to and including the one under the point are always kept; later ones only
      // while they fit.
      if (end > pos_ && used + w > width_) break;
      used += w;
      ++end;
    }
  }
  const std::u32string_view text(value_);
  out += ToUtf8(text.substr(offset_, pos_ - offset_));
  int cells = StringWidth(text.substr(offset_, end - offset_));
  if (pos_ < size) {
    std::string ch;
    AppendUtf8(ch, value_[pos_]);
    out += cursor_cell(ch, {});
    if (end > pos_ + 1) out += ToUtf8(text.substr(pos_ + 1, end - pos_ - 1));
  } else {
    out += cursor_cell(" ", {});
    // The cursor cell after the last character takes one more column.
    cells += 1;
  }
  if (width_ > 0) out.append(std::max(0, width_ + 1 - cells), ' ');
  return out;
}

// Every focused field that gets the InitialBlinkMsg starts its own blink with a fresh tag.
Cmd Blink() {
  return Cmd([]() -> std::optional<Msg> { return InitialBlinkMsg{}; });
}

}  // namespace tui
