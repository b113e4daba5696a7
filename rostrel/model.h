#ifndef ROSTREL_MODEL_H_
#define ROSTREL_MODEL_H_

#include <string>

#include "rostrel/dir_input.h"
#include "rostrel/main_screen.h"
#include "rostrel/terminal/msg.h"
#include "rostrel/terminal/program.h"

namespace rostrel {

enum screenState : int {
  screenDirInput = 0,  // the base directory prompt is showing
  screenMain = 1,      // the main screen is showing
};

// The console's top-level model: which screen shows, the keys that end the
// program, and the switches between the two screens.
class model : public tui::Model {
 public:
  tui::Cmd Init() override;
  tui::Cmd Update(const tui::Msg& msg) override;
  std::string View() const override;

  screenState state = screenDirInput;
  DirInputScreen dirInput;
  MainScreen mainScreen;  // empty until a directory is accepted
  // The last terminal size the run loop told, handed to each new main screen.
  tui::WindowSizeMsg size{0, 0};

 private:
  tui::Cmd updateDirInput(const tui::Msg& msg);
  tui::Cmd updateMain(const tui::Msg& msg);
};

model initialModel();

}  // namespace rostrel

#endif  // ROSTREL_MODEL_H_
