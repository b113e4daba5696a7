// A single-line editable text field with a prompt, a placeholder, a character
// limit, a width with sideways scrolling and a blinking cursor.
#pragma once

#include <string>

#include "rostrel/terminal/msg.h"

namespace tui {

class TextInput {
 public:
  TextInput();  // prompt "> ", no placeholder, no limit, width 0, empty, blurred

  void SetPrompt(std::string prompt);
  void SetPlaceholder(std::string placeholder);
  void SetCharLimit(int limit);  // 0: none
  void SetWidth(int width);      // terminal columns of text; 0: none
  const std::string& Prompt() const { return prompt_; }
  const std::string& Placeholder() const { return placeholder_; }
  int CharLimit() const { return char_limit_; }
  int Width() const { return width_; }

  // Stores the text cleaned (U+FFFD and control characters dropped; CR, LF and
  // tab become a space) and cut to the limit. The insertion point goes to the
  // end when the field was empty with it at the start, or when it would lie
  // past the new end; otherwise it stays.
  void SetValue(std::string text);
  std::string Value() const;

  int Position() const { return pos_; }  // in characters
  void SetCursor(int pos);               // clamped to the text

  // Takes messages and shows the cursor from now on; the command starts the blink.
  Cmd Focus();
  // Ignores every message and hides the cursor from now on.
  void Blur();
  bool Focused() const { return focused_; }
  // True while the cursor cell is drawn in reverse video.
  bool CursorShown() const { return cursor_shown_; }

  // Editing keys and blink messages while focused; nothing while blurred.
  Cmd Update(const Msg& msg);
  std::string View() const;

 private:
  void HandleKey(const KeyMsg& key);
  void Insert(const std::u32string& chars);
  void DeleteBefore(int count);
  void DeleteAfter(int count);
  int WordStartBefore() const;
  int WordEndAfter() const;
  void ClampOffset();
  Cmd StartBlink();

  std::string prompt_ = "> ";
  std::string placeholder_;
  int char_limit_ = 0;
  int width_ = 0;
  std::u32string value_;
  int pos_ = 0;
  int offset_ = 0;  // first character in view when the text is wider than the field
  bool focused_ = false;
  bool cursor_shown_ = false;
  int id_;
  int blink_tag_ = 0;
};

// The blink command: starts a focused field's cursor blinking.
Cmd Blink();

}  // namespace tui
