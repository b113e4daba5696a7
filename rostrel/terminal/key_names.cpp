/*
 * Tells keys that carry no character apart from typed characters: a name is special if it equals
 * one of the listed key names, or if it starts with a modifier prefix followed by at least one
 * more byte.
 */
#include "rostrel/terminal/key_names.h"

#include <array>

namespace tui {
namespace {

constexpr std::array<std::string_view, 21> kPlainNames = {
    "enter", "tab",  "backspace", "delete", "insert", "esc",   "up",
    "down",  "left", "right",     "home",   "end",    "pgup",  "pgdown",
    "begin", "f1",   "f2",        "f3",     "f4",     "f5",    "f6"};
constexpr std::array<std::string_view, 6> kMoreNames = {"f7", "f8", "f9", "f10", "f11", "f12"};
constexpr std::array<std::string_view, 3> kModifiers = {"alt+", "ctrl+", "shift+"};

}  // namespace

bool IsSpecialKeyName(std::string_view name) {
  for (std::string_view plain : kPlainNames) {
    if (name == plain) return true;
  }
  for (std::string_view plain : kMoreNames) {
    if (name == plain) return true;
  }
  for (std::string_view prefix : kModifiers) {
    // The length check keeps a bare "alt+" or "ctrl+" from counting as a modified key.
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace tui
