// A tiny model run by the end-to-end tests in a pseudo-terminal.
//   --rows N   N filler rows "row i" at the top
//   --wide     a long line with a colour change and a line of wide characters
//   --field    a focused text-input field that takes the keys
// "q" quits; "t" starts a timer, "b" a batch of two; every tick counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rostrel/terminal/program.h"
#include "rostrel/terminal/text_input.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDemoTick = -1;  // BlinkMsg id the demo's own timers use

class DemoModel : public tui::Model {
 public:
  DemoModel(int rows, bool wide, bool field) : rows_(rows), wide_(wide), has_field_(field) {}

  tui::Cmd Init() override {
    if (!has_field_) return tui::Cmd();
    field_.SetWidth(10);
    field_.Focus();
    return tui::Blink();
  }

  tui::Cmd Update(const tui::Msg& msg) override {
    if (const auto* size = std::get_if<tui::WindowSizeMsg>(&msg)) {
      size_ = std::to_string(size->width) + "x" + std::to_string(size->height);
      return tui::Cmd();
    }
    if (const auto* blink = std::get_if<tui::BlinkMsg>(&msg); blink != nullptr && blink->id == kDemoTick) {
      ++ticks_;
      return tui::Cmd();
    }
    if (const auto* key = std::get_if<tui::KeyMsg>(&msg)) {
      ++keys_;
      last_ = key->name;
      if (key->name == "q") return tui::Quit();
      if (key->name == "t") return DemoTick(5ms);
      if (key->name == "b") return tui::Batch({DemoTick(5ms), DemoTick(10ms), tui::Cmd()});
    }
    return has_field_ ? field_.Update(msg) : tui::Cmd();
  }

  std::string View() const override {
    std::string view;
    for (int i = 0; i < rows_; ++i) view += "row " + std::to_string(i) + "\n";
    if (wide_) {
      view += "WWWWW\x1b[31m" + std::string(145, 'W') + "\x1b[0m|\n";
      for (int i = 0; i < 100; ++i) view += "漢";
      view += "\n";
    }
    view += "size: " + size_ + "\n";
    view += "keys: " + std::to_string(keys_) + "\n";
    view += "last: " + last_ + "\n";
    view += "ticks: " + std::to_string(ticks_) + "\n";
    if (has_field_) view += field_.View() + "\n";
    view += "end";
    return view;
  }

 private:
  static tui::Cmd DemoTick(std::chrono::milliseconds after) {
    return tui::Tick(after, [] { return tui::Msg(tui::BlinkMsg{kDemoTick, 0}); });
  }

  int rows_;
  bool wide_;
  bool has_field_;
  tui::TextInput field_;
  std::string size_ = "?";
  int keys_ = 0;
  std::string last_;
  int ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int rows = 0;
  bool wide = false;
  bool field = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) rows = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--wide") == 0) wide = true;
    if (std::strcmp(argv[i], "--field") == 0) field = true;
  }
  DemoModel model(rows, wide, field);
  if (std::optional<std::string> err = tui::Run(model)) {
    std::fprintf(stderr, "Error running program: %s\n", err->c_str());
    return 1;
  }
  return 0;
}
