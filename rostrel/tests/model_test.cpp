/*
 * Drives the whole model with key and window messages and compares the drawn screen line by line.
 * It covers the base-directory prompt and the two-column main screen with its scanned list, marks,
 * live search ranking and search history. It also covers switching between the two screens. Each
 * test gets a folder with a fixture library "lib" of six videos and one text file, an empty
 * directory and a plain file, all at relative paths. HOST_MEDIA_PATH points at lib and COLUMNS is
 * unset, so the default width applies. promptLines and mainLines build the expected screens, and
 * run feeds Steps and checks the screen after each one.
 */
#include "rostrel/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rostrel/env_file.h"
#include "rostrel/tests/screen_text.h"
#include "rostrel/tests/test_folder.h"

namespace rostrel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The e hint is missing from the footer while the search box is open, because e is then typed into
// the query.
const std::string kFooter =
    " ↑/↓ to move, space/enter to toggle selection, q to quit, s to search, e to edit base dir.";
const std::string kFooterSearching =
    " ↑/↓ to move, space/enter to toggle selection, q to quit, s to search.";

// The prompt screen, trailing blanks dropped.
Lines promptLines(const std::string& field, const std::string& detected, const std::string& err = "") {
  Lines lines = {"Enter base directory for videos (press Enter to continue)", "", "> " + field, "",
                 "Detected default (from HOST_MEDIA_PATH or fallback): " + detected};
  // The error block appears only for a non-empty err, between the default line and the quit hint.
  if (!err.empty()) lines.insert(lines.end(), {"", "Error: " + err});
  lines.insert(lines.end(), {"", "Press ctrl+c to quit.", ""});
  return lines;
}

// The main screen at the default width, trailing blanks dropped; `field` is
// the open search field's text, or nullptr while the box is closed.
Lines mainLines(const std::string& base, const Lines& rows, const char* field = nullptr) {
  // "Search" is padded to the default left width of 90; the right title needs no padding because
  // trailing blanks are dropped from each line.
  Lines lines = {"Rostrel — base dir: " + base, pad("Search", 90) + " Built so far"};
  if (field != nullptr) {
    std::string line = std::string("> ") + field;
    while (line.back() == ' ') line.pop_back();
    // The open box adds three lines (field, hint, blank); the window test loses exactly these
    // three.
    lines.insert(lines.end(), {line,
                               "(type to narrow results, Enter to apply, Esc to cancel)", ""});
  }
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.insert(lines.end(), {"", field != nullptr ? kFooterSearching : kFooter, ""});
  return lines;
}

bool isQuit(const tui::Cmd& cmd) {
  // A null command never counts as a quit.
  if (!cmd) return false;
  const auto msg = cmd.Resolve();
  // A command counts as a quit only if its resolved message is a QuitMsg.
  return msg.has_value() && std::holds_alternative<tui::QuitMsg>(*msg);
}

// Scan order of the fixture library "lib".
const Lines kScanOrder = {"Alpha.mp4", "Shows/ep1.mkv", "Shows/ep2.avi", "a very long file name.mp4",
                          "b.mkv", "my clip.mp4"};

// Keys sent one after another, and the screen they must leave.
struct Step {
  const char* what;
  Lines keys;
  Lines screen;
};

class ModelTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& name : kScanOrder) touch("lib/" + name);
    // notes.txt is not a video and appears in none of the expected lists.
    touch("lib/notes.txt");
    fs::create_directories("empty");
    touch("file.mp4");
    ::unsetenv("COLUMNS");
    ::setenv("HOST_MEDIA_PATH", "lib", 1);
    // The model is built after the variables are set, because the prompt's default comes from
    // HOST_MEDIA_PATH.
    m_ = initialModel();
  }
  void TearDown() override {
    ::unsetenv("COLUMNS");
    ::unsetenv("HOST_MEDIA_PATH");
  }
  static void touch(const fs::path& path) { TestFolder::touch(path); }

  // Sends each key in turn; returns the last command.
  tui::Cmd press(const Lines& keys) {
    tui::Cmd cmd;
    // Only the last command is returned; the commands of earlier keys are dropped unresolved.
    for (const auto& k : keys) cmd = m_.Update(tui::KeyMsg{k});
    return cmd;
  }
  // Sends each character of `text` as a key.
  void type(const std::string& text) {
    for (const char c : text) m_.Update(tui::KeyMsg{std::string(1, c)});
  }
  Lines screen() const { return screenLines(m_.View()); }
  void run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      // No step may end with a quit command.
      EXPECT_FALSE(isQuit(press(step.keys))) << step.what;
      EXPECT_EQ(screen(), step.screen) << step.what;
    }
  }

  TestFolder folder_{"rostrel_model"};
  model m_;
};

TEST_F(ModelTest, FirstPrompt) {
  struct Case {
    const char* env;       // HOST_MEDIA_PATH; nullptr: unset
    const char* envFile;   // ../.env; nullptr: none
    std::string want;
  };
  const Case cases[] = {
      {nullptr, nullptr, "./quorlith/media"},
      {"", nullptr, "./quorlith/media"},
      {"/srv/videos", nullptr, "/srv/videos"},
      {nullptr, "HOST_MEDIA_PATH=/from/file\n", "/from/file"},
      {"/srv/videos", "HOST_MEDIA_PATH=/from/file\n", "/srv/videos"},
      {nullptr, "export HOST_MEDIA_PATH=\"/quoted path\" # note\n", "/quoted path"},
      {nullptr, "HOST_MEDIA_PATH=/from/file\nbroken\n", "./quorlith/media"},
  };
  for (const Case& c : cases) {
    TestFolder::setEnv("HOST_MEDIA_PATH", c.env);
    folder_.writeEnvFile(c.envFile);
    // ../.env is a relative path. An unset HOST_MEDIA_PATH is filled from the file and a set one
    // wins. A file with a broken line contributes nothing, so the fallback is used.
    loadEnvFile("../.env");
    m_ = initialModel();
    EXPECT_EQ(m_.state, screenDirInput);
    EXPECT_EQ(screen(), promptLines(c.want, c.want)) << (c.env ? c.env : "unset") << " / "
                                                      << (c.envFile ? c.envFile : "no file");
    // On the prompt screen, Init returns a command.
    EXPECT_TRUE(static_cast<bool>(m_.Init()));
  }
}

TEST_F(ModelTest, PromptRefusalsAndTyping) {
  struct Step {
    Lines keys;
    Lines screen;
  };
  const std::string missing = "path error: stat nope: no such file or directory";
  // ctrl+u empties the field, and the placeholder "lib" is then drawn in it. Enter still validates
  // the empty value, which gives the stat error for an empty path. Typing doesn't clear the error.
  // In the last step q is typed, while alt+q neither types nor quits.
  const Step steps[] = {
      {{"ctrl+u"}, promptLines("lib", "lib")},  // the placeholder shows in the empty field
      {{"enter"}, promptLines("lib", "lib", "path error: stat : no such file or directory")},
      {{"n", "o", "p", "e"}, promptLines("nope", "lib", "path error: stat : no such file or directory")},
      {{"enter"}, promptLines("nope", "lib", missing)},
      {{"ctrl+u", "f", "i", "l", "e", ".", "m", "p", "4"},
       promptLines("file.mp4", "lib", missing)},  // the old error stays until Enter
      {{"enter"}, promptLines("file.mp4", "lib", "path exists but is not a directory")},
      {{"ctrl+u", "q", "e", "alt+q"}, promptLines("qe", "lib", "path exists but is not a directory")},
  };
  for (const Step& step : steps) {
    const tui::Cmd cmd = press(step.keys);
    EXPECT_FALSE(isQuit(cmd));
    EXPECT_EQ(m_.state, screenDirInput);
    // The last key labels a failing step.
    EXPECT_EQ(screen(), step.screen) << step.keys.back();
  }
}

TEST_F(ModelTest, MainScreenExactTextAtTheDefaultWidth) {
  touch("long/" + std::string(100, 'v') + ".mp4");
  m_.dirInput.input.SetValue("long");
  press({"enter"});
  ASSERT_EQ(m_.state, screenMain);
  // With no COLUMNS the layout is 120 wide. The name field is 84 columns, so the 104-character
  // name becomes 81 characters plus "...". The empty right column is three blanks plus 26 more.
  // This compares the raw view, so trailing padding counts here.
  const std::string want = "Rostrel — base dir: long\n" + pad("Search", 90) + " " + pad("Built so far", 30) +
                           "\n" + "> [ ] " + std::string(81, 'v') + "..." + "   " + std::string(26, ' ') +
                           "\n" + "\n" + kFooter + "\n";
  EXPECT_EQ(m_.View(), want);
}

TEST_F(ModelTest, MainScreenExactTextAtANarrowWidth) {
  ::setenv("COLUMNS", "41", 1);
  press({"enter"});
  // COLUMNS=41 gives a 14-column name field and a 17-column right field, so "a very long file
  // name.mp4" becomes 11 characters plus "...".
  const std::string right = "   " + std::string(17, ' ') + "\n";
  const std::string want = "Rostrel — base dir: lib\n" + pad("Search", 20) + " " + pad("Built so far", 21) + "\n" +
                           "> [ ] " + pad("Alpha.mp4", 14) + right +           //
                           "  [ ] " + pad("Shows/ep1.mkv", 14) + right +       //
                           "  [ ] " + pad("Shows/ep2.avi", 14) + right +       //
                           "  [ ] " + "a very long..." + right +               //
                           "  [ ] " + pad("b.mkv", 14) + right +               //
                           "  [ ] " + pad("my clip.mp4", 14) + right +         //
                           "\n" + kFooter + "\n";
  EXPECT_EQ(m_.View(), want);
  ::setenv("COLUMNS", "40", 1);  // read at every draw: back to 120
  EXPECT_EQ(screen(), mainLines("lib", {"> [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                                        "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"}));
}

TEST_F(ModelTest, MovingMarkingAndSearching) {
  // While the box is open, each key reranks the rows. Marks stay on row positions, not names, so
  // after "b" rows 0 and 2 are still marked though they show other files.
  const std::vector<Step> steps = {
      {"scan order", {"enter"},
       mainLines("lib", {"> [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"})},
      {"k at the top stays", {"k", "up"},
       mainLines("lib", {"> [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"})},
      {"mark rows 0 and 2", {" ", "j", "down", "enter", "l", "right", "h", "left", "x"},
       mainLines("lib", {"  [x] Alpha.mp4", "  [ ] Shows/ep1.mkv", "> [x] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"})},
      {"j at the bottom stays", {"j", "j", "j", "j", "j"},
       mainLines("lib", {"  [x] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [x] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "> [ ] my clip.mp4"})},
      {"open the search box", {"s"},
       mainLines("lib", {"  [x] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [x] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "> [ ] my clip.mp4"},
                 "search...")},
      {"live ranking; the marks stay on rows 0 and 2", {"b"},
       mainLines("lib", {"  [x] b.mkv", "  [ ] Alpha.mp4", "  [x] my clip.mp4", "  [ ] Shows/ep1.mkv",
                         "  [ ] Shows/ep2.avi", "> [ ] a very long file name.mp4"},
                 "b")},
      {"a blank query restores the scan order", {"backspace", " "},
       mainLines("lib", {"  [x] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [x] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "> [ ] my clip.mp4"},
                 " ")},
      {"typed letters rank", {"backspace", "e", "p", "2"},
       mainLines("lib", {"  [x] b.mkv", "  [ ] Alpha.mp4", "  [x] Shows/ep2.avi", "  [ ] my clip.mp4",
                         "  [ ] Shows/ep1.mkv", "> [ ] a very long file name.mp4"},
                 "ep2")},
      {"esc keeps the order and offers e again", {"esc"},
       mainLines("lib", {"  [x] b.mkv", "  [ ] Alpha.mp4", "  [x] Shows/ep2.avi", "  [ ] my clip.mp4",
                         "  [ ] Shows/ep1.mkv", "> [ ] a very long file name.mp4"})},
      {"enter applies the word-overlap ranking", {"s", "m", "y", " ", "c", "l", "i", "p", "enter"},
       mainLines("lib", {"  [x] my clip.mp4", "  [ ] Alpha.mp4", "  [x] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "> [ ] b.mkv"})},
      {"enter with a blank query: scan order, history unchanged", {"s", " ", "enter"},
       mainLines("lib", {"  [x] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [x] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4", "  [ ] b.mkv", "> [ ] my clip.mp4"})},
  };
  run(steps);
  // Only the non-blank query applied with Enter is recorded; the "ep2" cancelled with esc and the
  // blank query are not.
  EXPECT_EQ(m_.mainScreen.search.history, Lines{"my clip"});
}

TEST_F(ModelTest, HistoryBrowsing) {
  const Lines scan = {"> [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                      "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"};
  const Lines byB = {"> [ ] b.mkv", "  [ ] Alpha.mp4", "  [ ] my clip.mp4", "  [ ] Shows/ep1.mkv",
                     "  [ ] Shows/ep2.avi", "  [ ] a very long file name.mp4"};
  // With an empty history, j is typed into the query. Once entries exist, k and up step back from
  // the newest entry and show it in the field without reranking. Down from the newest wraps to the
  // oldest.
  const std::vector<Step> steps = {
      {"j with an empty history is typed", {"enter", "s", "j"}, mainLines("lib", scan, "j")},
      {"the next key ranks", {"backspace", "b"}, mainLines("lib", byB, "b")},
      {"commit b and x", {"enter", "s", "x", "enter"}, mainLines("lib", scan)},
      {"k shows the newest without ranking", {"s", "k"}, mainLines("lib", scan, "x")},
      {"then the older one", {"up"}, mainLines("lib", scan, "b")},
      {"then the newest again", {"k"}, mainLines("lib", scan, "x")},
      {"j from the newest wraps to the oldest", {"down"}, mainLines("lib", scan, "b")},
      {"a typed key ranks what is shown", {"ctrl+e", "backspace", "b"}, mainLines("lib", byB, "b")},
  };
  run(steps);
  // History keeps commit order, oldest first.
  EXPECT_EQ(m_.mainScreen.search.history, (Lines{"b", "x"}));
}

TEST_F(ModelTest, EditBaseDirAndBack) {
  // This scans, moves, marks row 1, commits the search "b" and moves again, giving the switch
  // below state to discard.
  press({"enter", "j", " ", "s", "b", "enter", "j"});
  ASSERT_EQ(m_.mainScreen.search.history, Lines{"b"});

  press({"s", "e"});  // while searching, e is typed
  EXPECT_EQ(m_.state, screenMain);
  // While the box is open, e goes into the query and the screen stays screenMain.
  EXPECT_EQ(m_.mainScreen.search.value(), "e");
  press({"esc"});

  // Switching to the prompt returns no command.
  EXPECT_FALSE(static_cast<bool>(press({"e"})));
  EXPECT_EQ(m_.state, screenDirInput);
  EXPECT_EQ(screen(), promptLines("lib", "lib"));
  EXPECT_EQ(m_.dirInput.baseDir, "lib");

  press({"enter"});  // the same directory, scanned afresh
  EXPECT_EQ(m_.state, screenMain);
  EXPECT_EQ(screen(), mainLines("lib", {"> [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                                        "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"}));
  // Coming back rescans and starts over: cursor on row 0, no marks, scan order and an empty search
  // history.
  EXPECT_TRUE(m_.mainScreen.search.history.empty());
}

TEST_F(ModelTest, EditPrefillIsCutToTheLimit) {
  const std::string longDir = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f');
  fs::create_directories(longDir);
  ::setenv("HOST_MEDIA_PATH", longDir.c_str(), 1);
  m_ = initialModel();  // the default itself is not cut
  press({"enter"});
  ASSERT_EQ(m_.state, screenMain);
  press({"e"});
  // Only the field's value is cut to the 512 limit; the placeholder and baseDir keep the full
  // 602-character path.
  EXPECT_EQ(m_.dirInput.input.Value(), longDir.substr(0, 512));
  EXPECT_EQ(m_.dirInput.input.Placeholder(), longDir);
  EXPECT_EQ(m_.dirInput.baseDir, longDir);
}

TEST_F(ModelTest, EditPrefillKeepsTheDefaultsInsertionPoint) {
  // The new prompt holds the default "lib" with the insertion point at 3;
  // setting the longer base directory leaves it there.
  press({"ctrl+u", ".", "/", "l", "i", "b", "enter", "e"});
  EXPECT_EQ(m_.dirInput.input.Value(), "./lib");
  EXPECT_EQ(m_.dirInput.input.Position(), 3);
  EXPECT_EQ(screen(), promptLines("./lib", "./lib"));
}

TEST_F(ModelTest, EndingKeys) {
  struct Case {
    Lines before;
    std::string key;
    bool quits;
  };
  // On the prompt q is typed, so only ctrl+c quits there. On the main screen q quits even with the
  // box open, while alt+q and Q do not.
  const Case cases[] = {
      {{}, "ctrl+c", true},
      {{}, "q", false},  // typed into the path
      {{"enter"}, "q", true},
      {{"enter"}, "ctrl+c", true},
      {{"enter", "s"}, "q", true},  // also while the box is open
      {{"enter"}, "alt+q", false},
      {{"enter"}, "Q", false},
  };
  for (const Case& c : cases) {
    m_ = initialModel();
    press(c.before);
    EXPECT_EQ(isQuit(press({c.key})), c.quits) << c.key << " after " << c.before.size() << " keys";
  }
  m_ = initialModel();
  press({"enter"});
  // A paste arrives as one KeyMsg flagged as paste, and even though it holds q it doesn't quit.
  tui::KeyMsg paste{"[q]"};
  paste.paste = true;
  EXPECT_FALSE(isQuit(m_.Update(paste)));
  EXPECT_EQ(m_.state, screenMain);
}

TEST_F(ModelTest, EmptyScan) {
  m_.dirInput.input.SetValue("empty");
  press({"enter"});
  // An empty list still draws the cursor line with an empty box.
  const Lines want = mainLines("empty", {"> [ ]"});
  EXPECT_EQ(screen(), want);
  // Marking and moving on the empty list change nothing, and nothing gets marked.
  press({" ", "enter", "j", "k", "down", "up"});
  EXPECT_EQ(screen(), want);
  EXPECT_TRUE(m_.mainScreen.scannedColumn.selected.empty());
}

TEST_F(ModelTest, ControlCharactersInNamesAreDrawnAsQuestionMarks) {
  // ESC, the C1 control U+009B and a newline inside names are each drawn as one "?", so every name
  // stays on its own row.
  touch("odd/bad\x1b[31m.mp4");
  touch("odd/c1\xc2\x9b.mp4");
  touch("odd/two\nlines.mp4");
  m_.dirInput.input.SetValue("odd");
  press({"enter"});
  EXPECT_EQ(screen(), mainLines("odd", {"> [ ] bad?[31m.mp4", "  [ ] c1?.mp4", "  [ ] two?lines.mp4"}));
}

TEST_F(ModelTest, MessagesThatAreNotKeys) {
  press({"enter"});
  const Lines closed = screen();
  // The 100×50 window fits the whole frame, and the layout width stays at 120, so neither message
  // changes the screen.
  m_.Update(tui::WindowSizeMsg{100, 50});
  m_.Update(tui::BlinkMsg{1, 1});
  EXPECT_EQ(screen(), closed);

  press({"s", "b"});
  const Lines open = screen();
  m_.Update(tui::WindowSizeMsg{100, 50});
  EXPECT_EQ(screen(), open);
  // The resize also keeps the typed query.
  EXPECT_EQ(m_.mainScreen.search.value(), "b");
}

// The cursor row stays on screen: the run loop keeps only the last lines of
// a frame taller than the terminal, so the screen shows a window of rows.
TEST_F(ModelTest, WindowFollowsTheCursor) {
  // 9 lines: title, header, 4 rows, blank, footer, and the empty last line.
  m_.Update(tui::WindowSizeMsg{120, 9});
  // Opening the box leaves room for only the cursor's row, so the window's top becomes b.mkv at
  // row 4. After esc, four rows from row 4 would run past the six rows, so the top is pulled back
  // to row 2 and the window ends at my clip.mp4.
  const std::vector<Step> steps = {
      {"first rows", {"enter"},
       mainLines("lib", {"> [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                         "  [ ] a very long file name.mp4"})},
      {"inside the window: no scroll", {"j", "j", "j"},
       mainLines("lib", {"  [ ] Alpha.mp4", "  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                         "> [ ] a very long file name.mp4"})},
      {"one below: one row down", {"j"},
       mainLines("lib", {"  [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi", "  [ ] a very long file name.mp4",
                         "> [ ] b.mkv"})},
      {"the open box takes three lines", {"s"}, mainLines("lib", {"> [ ] b.mkv"}, "search...")},
      {"closing it gives them back", {"esc"},
       mainLines("lib", {"  [ ] Shows/ep2.avi", "  [ ] a very long file name.mp4", "> [ ] b.mkv",
                         "  [ ] my clip.mp4"})},
      {"up inside the window: no scroll", {"k", "k"},
       mainLines("lib", {"> [ ] Shows/ep2.avi", "  [ ] a very long file name.mp4", "  [ ] b.mkv",
                         "  [ ] my clip.mp4"})},
      {"one above: one row up", {"k"},
       mainLines("lib", {"> [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi", "  [ ] a very long file name.mp4",
                         "  [ ] b.mkv"})},
  };
  run(steps);
  // The frame never grows past the 9-line terminal.
  ASSERT_LE(screen().size(), 9u);

  // At 30 lines all six rows fit, so the window starts at row 0 again.
  m_.Update(tui::WindowSizeMsg{120, 30});  // everything fits again
  EXPECT_EQ(screen(), mainLines("lib", {"  [ ] Alpha.mp4", "> [ ] Shows/ep1.mkv", "  [ ] Shows/ep2.avi",
                                        "  [ ] a very long file name.mp4", "  [ ] b.mkv", "  [ ] my clip.mp4"}));
  m_.Update(tui::WindowSizeMsg{120, 2});  // too small for anything: one row, the cursor's
  EXPECT_EQ(screen(), mainLines("lib", {"> [ ] Shows/ep1.mkv"}));
}

}  // namespace
}  // namespace rostrel
