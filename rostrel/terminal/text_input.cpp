#include "rostrel/terminal/text_input.h"

namespace tui {

TextInput::TextInput() : id_(0) {}
void TextInput::SetPrompt(std::string prompt) { prompt_ = std::move(prompt); }
void TextInput::SetPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
void TextInput::SetCharLimit(int limit) { char_limit_ = limit; }
void TextInput::SetWidth(int width) { width_ = width; }
void TextInput::SetValue(std::string) {}
std::string TextInput::Value() const { return {}; }
void TextInput::SetCursor(int pos) { pos_ = pos; }
Cmd TextInput::Focus() { focused_ = true; return Cmd(); }
void TextInput::Blur() { focused_ = false; }
Cmd TextInput::Update(const Msg&) { return Cmd(); }
std::string TextInput::View() const { return prompt_; }
Cmd Blink() { return Cmd(); }

}  // namespace tui
