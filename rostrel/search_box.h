#ifndef ROSTREL_SEARCH_BOX_H_
#define ROSTREL_SEARCH_BOX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rostrel/terminal/msg.h"
#include "rostrel/terminal/text_input.h"

namespace rostrel {

// `s` without its leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view s);

// The main screen's query line: a text-input field, the applied queries and
// whether the box is open. It knows nothing of the list it searches.
struct SearchBox {
  void activate();
  void deactivate();
  std::string value() const;
  tui::Cmd update(const tui::Msg& msg);
  // Records the trimmed text as the newest query unless it is blank or
  // repeats the newest entry.
  void commit();
  void prevHistory();
  void nextHistory();

  tui::TextInput input;
  std::vector<std::string> history;  // oldest first, trimmed, never empty
  int64_t historyIdx = -1;           // -1 .. history.size()
  bool active = false;
};

SearchBox newSearchBox();

}  // namespace rostrel

#endif  // ROSTREL_SEARCH_BOX_H_
