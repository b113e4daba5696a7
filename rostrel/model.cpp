/*
 * Switches between a directory prompt and the main screen, routing each message to whichever is
 * current. Window sizes are recorded before dispatch so that a newly built main screen starts at
 * the last known size. Quit keys are checked first: ctrl+c anywhere, q only on the main screen.
 */
#include "rostrel/model.h"

#include <variant>

namespace rostrel {

model initialModel() {
  model m;
  m.state = screenDirInput;
  m.dirInput = newDirInputScreen();
  return m;
}

tui::Cmd model::Init() { return tui::Blink(); }

tui::Cmd model::Update(const tui::Msg& msg) {
  if (const auto* resized = std::get_if<tui::WindowSizeMsg>(&msg)) size = *resized;
  if (tui::IsKey(msg, "ctrl+c")) return tui::Quit();
  if (state == screenMain && tui::IsKey(msg, "q")) return tui::Quit();
  switch (state) {
    case screenDirInput:
      return updateDirInput(msg);
    case screenMain:
      return updateMain(msg);
  }
  return {};
}

tui::Cmd model::updateDirInput(const tui::Msg& msg) {
  tui::Cmd cmd = dirInput.update(msg);
  if (tui::IsKey(msg, "enter")) {
    auto [accepted, path] = dirInput.validate();
    if (accepted) {
      // The chosen directory is rescanned, and the old screen is replaced along with its marks.
      mainScreen = newMainScreen(std::move(path), size);
      state = screenMain;
    }
  }
  return cmd;
}

tui::Cmd model::updateMain(const tui::Msg& msg) {
  // The search check keeps an e typed into the search field from leaving the screen.
  if (tui::IsKey(msg, "e") && !mainScreen.search.active) {
    DirInputScreen prompt = newDirInputScreen();
    prompt.input.SetValue(mainScreen.baseDir);
    prompt.input.SetPlaceholder(mainScreen.baseDir);
    prompt.baseDir = mainScreen.baseDir;
    dirInput = std::move(prompt);
    state = screenDirInput;
    return {};
  }
  return mainScreen.update(msg);
}

std::string model::View() const {
  switch (state) {
    case screenDirInput:
      return dirInput.view();
    case screenMain:
      return mainScreen.view();
  }
  return "";
}

}  // namespace rostrel
