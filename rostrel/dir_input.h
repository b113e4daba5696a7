#ifndef ROSTREL_DIR_INPUT_H_
#define ROSTREL_DIR_INPUT_H_

#include <string>
#include <utility>

#include "rostrel/terminal/msg.h"
#include "rostrel/terminal/text_input.h"

namespace rostrel {

// Used when HOST_MEDIA_PATH is unset or empty.
inline constexpr const char* kFallbackMediaPath = "./quorlith/media";

// The first screen: a prompt for the directory that holds the videos.
struct DirInputScreen {
  tui::Cmd update(const tui::Msg& msg);
  // Checks the typed path (as typed, links followed). Returns (true, path)
  // for a directory; otherwise (false, "") with errMsg saying why.
  std::pair<bool, std::string> validate();
  std::string view() const;

  tui::TextInput input;
  std::string errMsg;   // why the last validate refused, or empty
  std::string baseDir;  // the directory the prompt was opened for
};

// A focused prompt holding HOST_MEDIA_PATH, or the fallback path.
DirInputScreen newDirInputScreen();

}  // namespace rostrel

#endif  // ROSTREL_DIR_INPUT_H_
