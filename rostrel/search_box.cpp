/*
 * Trims a query of Unicode white space and keeps the search box's input field and its query
 * history. The box has to be activated before typing: that focuses the field, clears it and parks
 * the history index just past the newest entry. commit adds the trimmed text, and prevHistory and
 * nextHistory walk the history with wrap-around, loading each entry into the field.
 */
#include "rostrel/search_box.h"

#include "rostrel/unicode_text.h"

namespace rostrel {
namespace {

// The Unicode White_Space property.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trimSpace(std::string_view s) {
  // begin starts past the end and end at zero, so text that is all white space leaves begin >= end
  // and yields an empty view.
  size_t begin = s.size();
  size_t end = 0;
  size_t i = 0;
  while (i < s.size()) {
    const DecodedChar d = decodeUtf8(s.substr(i));  // an invalid byte is no space
    if (!isWhiteSpace(d.c)) {
      // Only the first non-space character sets begin; each later one moves end past its bytes.
      // For "  ab " this gives begin 2, end 4, "ab".
      if (begin == s.size()) begin = i;
      end = i + d.length;
    }
    i += d.length;
  }
  return begin < end ? s.substr(begin, end - begin) : std::string_view();
}

SearchBox newSearchBox() {
  SearchBox box;
  box.input.SetPlaceholder("search...");
  box.input.SetCharLimit(256);
  box.input.SetWidth(60);
  return box;
}

void SearchBox::activate() {
  active = true;
  (void)input.Focus();  // the blink request is dropped: the cursor shows steadily
  input.SetValue("");
  // An index equal to size means past the newest entry, so the first prevHistory shows the newest
  // query.
  historyIdx = static_cast<int64_t>(history.size());
}

void SearchBox::deactivate() {
  active = false;
  input.Blur();
}

std::string SearchBox::value() const { return input.Value(); }

tui::Cmd SearchBox::update(const tui::Msg& msg) { return input.Update(msg); }

void SearchBox::commit() {
  const std::string text = input.Value();
  const std::string_view query = trimSpace(text);
  if (query.empty()) return;
  // Only a repeat of the newest entry is skipped; older duplicates stay.
  if (history.empty() || history.back() != query) history.emplace_back(query);
  historyIdx = static_cast<int64_t>(history.size());
}

void SearchBox::prevHistory() {
  if (history.empty()) return;
  // From the oldest entry (index 0) it wraps to the newest.
  historyIdx = historyIdx > 0 ? historyIdx - 1 : static_cast<int64_t>(history.size()) - 1;
  input.SetValue(history[static_cast<size_t>(historyIdx)]);
}

void SearchBox::nextHistory() {
  if (history.empty()) return;
  const auto last = static_cast<int64_t>(history.size()) - 1;
  // From the newest entry, or from the past-the-end index, it wraps to the oldest.
  historyIdx = historyIdx < last ? historyIdx + 1 : 0;
  input.SetValue(history[static_cast<size_t>(historyIdx)]);
}

}  // namespace rostrel
