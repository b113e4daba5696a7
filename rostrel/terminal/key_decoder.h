// Turns the bytes read from a terminal into key messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rostrel/terminal/msg.h"

namespace tui {

// Understands characters (UTF-8), control keys, ESC as the Alt prefix, the CSI
// and SS3 sequences of xterm and the Linux console (with modifier forms) and
// bracketed paste. Every character gives its own key message, so keys typed
// faster than they are read are not merged; a paste stays one message.
class KeyDecoder {
 public:
  // Decodes the bytes; a sequence cut at the end waits for the next call.
  std::vector<KeyMsg> Feed(std::string_view bytes);
  // Decodes what waits as it stands (after a pause in the input): a lone ESC
  // becomes "esc", an unfinished paste is delivered as it is.
  std::vector<KeyMsg> Flush();
  bool Pending() const { return !buf_.empty() || in_paste_; }
  bool InPaste() const { return in_paste_; }

 private:
  void Decode(bool final, std::vector<KeyMsg>& out);
  // Decodes one key at pos; returns the bytes used, or 0 when more are needed.
  size_t DecodeOne(size_t pos, bool final, std::vector<KeyMsg>& out);
  size_t DecodeEscape(size_t pos, bool final, std::vector<KeyMsg>& out);
  size_t DecodePaste(size_t pos, bool final, std::vector<KeyMsg>& out);

  std::string buf_;
  bool in_paste_ = false;
  std::string paste_;
};

}  // namespace tui
