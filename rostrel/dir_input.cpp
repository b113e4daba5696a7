#include "rostrel/dir_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rostrel {
namespace {

// The system's message for an error number, starting in lower case
// ("no such file or directory").
std::string errnoText(int err) {
  const char* desc = ::strerrordesc_np(err);  // thread-safe, not localised
  std::string text = desc != nullptr ? desc : "errno " + std::to_string(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

DirInputScreen newDirInputScreen() {
  DirInputScreen screen;
  const char* env = std::getenv("HOST_MEDIA_PATH");
  const std::string defaultPath = (env != nullptr && *env != '\0') ? env : kFallbackMediaPath;
  screen.input.SetPlaceholder(defaultPath);
  screen.input.SetValue(defaultPath);
  (void)screen.input.Focus();  // the first prompt's blinking is started by Init
  // The limit governs later typing, not the default itself.
  screen.input.SetCharLimit(512);
  screen.input.SetWidth(60);
  screen.baseDir = defaultPath;
  return screen;
}

tui::Cmd DirInputScreen::update(const tui::Msg& msg) { return input.Update(msg); }

std::pair<bool, std::string> DirInputScreen::validate() {
  const std::string path = input.Value();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    errMsg = "path error: stat " + path + ": " + errnoText(errno);
    return {false, ""};
  }
  if (!S_ISDIR(st.st_mode)) {
    errMsg = "path exists but is not a directory";
    return {false, ""};
  }
  errMsg.clear();
  return {true, path};
}

std::string DirInputScreen::view() const {
  std::string out = "Enter base directory for videos (press Enter to continue)\n\n";
  out += input.View();
  out += "\n\n";
  out += "Detected default (from HOST_MEDIA_PATH or fallback): " + input.Placeholder() + "\n";
  if (!errMsg.empty()) out += "\nError: " + errMsg + "\n";
  out += "\nPress ctrl+c to quit.\n";
  return out;
}

}  // namespace rostrel
