// Names of the keys that carry no character.
#pragma once

#include <string_view>

namespace tui {

// True for "enter", "up", "f5", "ctrl+a", "alt+x", "shift+tab" and the like;
// false for typed characters such as "q", " " or "é".
bool IsSpecialKeyName(std::string_view name);

}  // namespace tui
