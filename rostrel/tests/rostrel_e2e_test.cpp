// rostrel itself in a pseudo-terminal, its screen read through a terminal
// emulator: the prompt, the main screen, and the ways the program ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "rostrel/terminal/tests/pty_session.h"
#include "rostrel/tests/test_folder.h"

namespace rostrel {
namespace {

namespace fs = std::filesystem;
using tui::testing::PtySession;
using tui::testing::ScreenHas;
using tui::testing::SpawnOptions;
using tui::testing::VtScreen;

const std::string kRostrel = ROSTREL_BINARY;

// Raw control bytes as a terminal sends them: Ctrl+C is 0x03, Ctrl+U is 0x15, and Enter is a
// carriage return rather than a line feed.
constexpr const char* kCtrlC = "\x03";
constexpr const char* kCtrlU = "\x15";
constexpr const char* kEnter = "\r";

// Gives -1 when no status came back or the process did not exit normally, for example when a
// signal killed it. A crash then never matches an expected 0 or 1.
int exitCode(std::optional<int> status) {
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

// The screen row that holds `text`, or -1.
int rowWith(const VtScreen& screen, const std::string& text) {
  // Rows are scanned from the top, so the first row holding the text wins.
  const auto rows = screen.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

class RostrelTest : public testing::Test {
 protected:
  // HOST_MEDIA_PATH and COLUMNS are unset so that values from the shell running the tests cannot
  // reach the program; FirstPromptDefaults sets its own value per case.
  void SetUp() override {
    // notes.txt is not media, so the main screen must leave it out; the other four make up the
    // list.
    for (const char* name : {"Alpha.mp4", "Shows/ep1.mkv", "b.mkv", "my clip.mp4", "notes.txt"}) {
      touch(fs::path("lib") / name);
    }
    ::unsetenv("HOST_MEDIA_PATH");
    ::unsetenv("COLUMNS");
  }
  static void touch(const fs::path& path) { TestFolder::touch(path); }

  // Starts rostrel and waits for the first prompt.
  PtySession& start(int rows = 24, int cols = 120) {
    SpawnOptions options;
    options.rows = rows;
    options.cols = cols;
    // Assigning to session_ replaces any session an earlier call started, so one test can start
    // the program several times.
    session_ = std::make_unique<PtySession>(kRostrel, std::vector<std::string>{}, options);
    EXPECT_TRUE(session_->started());
    // Waiting for the quit hint means no key is sent before the program shows its first prompt.
    EXPECT_TRUE(wait("Press ctrl+c to quit."));
    return *session_;
  }
  bool wait(const std::string& text) {
    // On failure, the whole screen goes into the message so the mismatch can be seen.
    const bool ok = session_->WaitForText(text);
    if (!ok) ADD_FAILURE() << "no \"" << text << "\" on\n" << session_->screen().Text();
    return ok;
  }
  // Sends the bytes and waits until `text` shows.
  void send(const std::string& bytes, const std::string& text) {
    // Waiting after every send keeps the test in step with the screen, so the next key is never
    // judged against an old frame.
    session_->Send(bytes);
    wait(text);
  }
  // Replaces the prompt's text and presses Enter.
  void enterPath(const std::string& path, const std::string& text) {
    // Ctrl+U empties the field. The placeholder that then shows proves it is empty before the path
    // is typed.
    send(kCtrlU, "> ./");  // the placeholder
    send(path, "> " + path);
    send(kEnter, text);
  }
  bool shows(const std::string& text) const { return ScreenHas(session_->screen(), text); }

  // Declared before session_ because members are destroyed in reverse order of declaration.
  TestFolder folder_{"rostrel_e2e"};
  std::unique_ptr<PtySession> session_;  // ended before the folder goes
};

TEST_F(RostrelTest, FirstPromptDefaults) {
  struct Case {
    const char* env;
    const char* envFile;
    std::string want;
  };
  // The cases are: nothing set gives the fallback; an env file with a comment, `export` and quotes
  // gives the bare value; and the environment wins over the file.
  const Case cases[] = {
      {nullptr, nullptr, "./quorlith/media"},
      {nullptr, "# media\nexport HOST_MEDIA_PATH='/from file'\n", "/from file"},
      {"/from/env", "HOST_MEDIA_PATH=/from/file\n", "/from/env"},
  };
  for (const Case& c : cases) {
    TestFolder::setEnv("HOST_MEDIA_PATH", c.env);
    folder_.writeEnvFile(c.envFile);
    start();
    wait("> " + c.want);
    EXPECT_TRUE(shows("Detected default (from HOST_MEDIA_PATH or fallback): " + c.want)) << c.want;
    EXPECT_TRUE(shows("Enter base directory for videos (press Enter to continue)"));
    // Ctrl+C at the first prompt ends the program with status 0.
    session_->Send(kCtrlC);
    EXPECT_EQ(exitCode(session_->WaitExit()), 0);
  }
}

TEST_F(RostrelTest, WholeRun) {
  start();
  // A missing path prints the error but keeps the prompt open with its text. The next key is
  // appended to that text, giving "nopeq".
  enterPath("nope", "Error: path error: stat nope: no such file or directory");
  send("q", "> nopeq");  // typed, the program goes on
  enterPath("lib", "Rostrel — base dir: lib");
  EXPECT_TRUE(shows("> [ ] Alpha.mp4"));
  EXPECT_TRUE(shows("  [ ] my clip.mp4"));
  EXPECT_FALSE(shows("notes.txt"));
  EXPECT_TRUE(shows(" ↑/↓ to move, space/enter to toggle selection, q to quit, s to search, e to edit base dir."));

  // The list is in byte order (Alpha.mp4, Shows/ep1.mkv, b.mkv, my clip.mp4), so j moves the
  // cursor to the second entry.
  send("j", "> [ ] Shows/ep1.mkv");
  send(" ", "> [x] Shows/ep1.mkv");
  send("\x1b[B", "> [ ] b.mkv");  // the down arrow

  send("s", "(type to narrow results, Enter to apply, Esc to cancel)");
  // The mark follows the list position, not the name: once the search puts b.mkv first, the [x]
  // shows against Alpha.mp4, which now sits in the marked row.
  send("b", "  [x] Alpha.mp4");  // b.mkv first; the mark stays on row 1
  EXPECT_EQ(rowWith(session_->screen(), "b.mkv") + 1, rowWith(session_->screen(), "Alpha.mp4"));
  send(kEnter, "e to edit base dir.");

  // e reopens the prompt with the current base dir as its default.
  send("e", "Detected default (from HOST_MEDIA_PATH or fallback): lib");
  EXPECT_TRUE(shows("> lib"));
  send(kEnter, "Rostrel — base dir: lib");
  EXPECT_TRUE(shows("> [ ] Alpha.mp4"));  // scanned afresh: no marks, scan order
  EXPECT_FALSE(shows("[x]"));

  session_->Send("q");
  EXPECT_EQ(exitCode(session_->WaitExit()), 0);
  EXPECT_TRUE(shows("Rostrel — base dir: lib"));  // the last screen stays
  EXPECT_TRUE(shows("> [ ] Alpha.mp4"));
  EXPECT_EQ(session_->Stderr(), "");
}

// q ends the program even while the search box is open, rather than being typed into it.
TEST_F(RostrelTest, QuitWhileSearching) {
  start();
  enterPath("lib", "Rostrel — base dir: lib");
  send("s", "Esc to cancel");
  session_->Send("q");
  EXPECT_EQ(exitCode(session_->WaitExit()), 0);
  EXPECT_TRUE(shows("Esc to cancel"));
}

TEST_F(RostrelTest, CtrlCOnTheMainScreen) {
  start();
  enterPath("lib", "Rostrel — base dir: lib");
  session_->Send(kCtrlC);
  EXPECT_EQ(exitCode(session_->WaitExit()), 0);
  EXPECT_TRUE(shows("> [ ] Alpha.mp4"));
}

// A SIGINT delivered as a signal, unlike the Ctrl+C key, ends the program with status 1 and an
// error line on stderr.
TEST_F(RostrelTest, InterruptSignalFails) {
  start();
  session_->Signal(SIGINT);
  EXPECT_EQ(exitCode(session_->WaitExit()), 1);
  EXPECT_EQ(session_->Stderr(), "Error running program: program was killed: program was interrupted\n");
}

TEST_F(RostrelTest, CursorStaysOnScreenInALongList) {
  // 60 files, clip100 to clip159, in a 16-row terminal. Forty presses of j put the cursor on
  // clip140, far below the first screenful, while the header and the footer must stay visible.
  for (int i = 0; i < 60; ++i) touch(fs::path("long") / ("clip" + std::to_string(100 + i) + ".mp4"));
  start(/*rows=*/16);
  enterPath("long", "Rostrel — base dir: long");
  for (int i = 0; i < 40; ++i) session_->Send("j");
  wait("> [ ] clip140.mp4");
  EXPECT_TRUE(shows("Rostrel — base dir: long"));
  EXPECT_TRUE(shows("Search"));
  EXPECT_TRUE(shows("e to edit base dir."));
  send("s", "Esc to cancel");  // the box takes three rows; the cursor row stays
  EXPECT_TRUE(shows("> [ ] clip140.mp4"));
  EXPECT_TRUE(shows("Rostrel — base dir: long"));
}

}  // namespace
}  // namespace rostrel
