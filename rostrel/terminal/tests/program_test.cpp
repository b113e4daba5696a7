// The run loop end to end: the demo program in a pseudo-terminal, its screen
// read through a terminal emulator.
#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rostrel/terminal/tests/pty_session.h"

namespace tui::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kDemo = ROSTREL_TERMINAL_DEMO;

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

int ExitCode(std::optional<int> status) {
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

// The rows of the frame, from the row that shows `first` on.
std::vector<std::string> FrameFrom(const VtScreen& screen, const std::string& first) {
  const std::vector<std::string> rows = screen.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == first) return {rows.begin() + static_cast<long>(i), rows.end()};
  }
  return {};
}

int CountRows(const VtScreen& screen, const std::string& prefix) {
  int n = 0;
  for (const std::string& row : screen.Rows()) n += row.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Starts the demo and waits for its first full frame; remembers the
  // terminal's mode from before.
  std::unique_ptr<PtySession> Start(std::vector<std::string> args = {}, SpawnOptions options = {}) {
    auto session = std::make_unique<PtySession>(kDemo, args, options);
    EXPECT_TRUE(session->started());
    if (!options.no_tty) {
      cooked_ = session->initial_mode();
      EXPECT_TRUE(session->WaitForText("end")) << session->screen().Text();
    }
    return session;
  }

  // After the end: mode back as it was, cursor shown, paste mode off.
  void ExpectRestored(PtySession& session) {
    EXPECT_TRUE(SameMode(session.Mode(), cooked_));
    EXPECT_TRUE(session.screen().CursorVisible());
    EXPECT_THAT(session.output(), HasSubstr("\x1b[?2004l"));
  }

  termios cooked_{};
};

TEST_F(ProgramTest, RunsInRawModeAndDrawsEveryKeyInPlace) {
  auto s = Start();
  EXPECT_TRUE(s->WaitForText("size: 80x24")) << s->screen().Text();
  EXPECT_NE(cooked_.c_lflag & ICANON, 0u);
  const termios raw = s->Mode();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_FALSE(s->screen().CursorVisible());
  EXPECT_THAT(s->output(), HasSubstr("\x1b[?2004h"));    // bracketed paste on
  EXPECT_THAT(s->output(), Not(HasSubstr("\x1b[?1049h")));  // no alternate screen
  EXPECT_THAT(s->output(), Not(HasSubstr("\x1b[?1000h")));  // no mouse

  struct Step {
    std::string bytes;
    std::string keys;
    std::string last;
  };
  const std::vector<Step> steps = {
      {"a", "keys: 1", "last: a"},
      {"jkl", "keys: 4", "last: l"},  // one read, three keys
      {"\x1b[1;5A", "keys: 5", "last: ctrl+up"},
      {"\x03", "keys: 6", "last: ctrl+c"},  // a key, not a signal
      {"\x1bq", "keys: 7", "last: alt+q"},
      {"\x1b[200~x q\x1b[201~", "keys: 8", "last: [x q]"},
      {"é", "keys: 9", "last: é"},
  };
  for (const Step& step : steps) {
    s->Send(step.bytes);
    EXPECT_TRUE(s->WaitFor([&](const VtScreen& screen) {
      return ScreenHas(screen, step.keys) && ScreenHas(screen, step.last);
    })) << s->screen().Text();
  }
  // One frame, where the first one was: nothing scrolled away, nothing repeated.
  EXPECT_EQ(s->screen().Row(0), "size: 80x24");
  EXPECT_EQ(CountRows(s->screen(), "keys:"), 1);
  EXPECT_TRUE(s->screen().scrollback().empty());

  s->Send("q");
  EXPECT_EQ(ExitCode(s->WaitExit()), 0);
  EXPECT_EQ(s->Stderr(), "");
  // The final frame stays, drawn after the last key.
  std::vector<std::string> frame = FrameFrom(s->screen(), "size: 80x24");
  frame.resize(6);
  EXPECT_THAT(frame, ::testing::ElementsAre("size: 80x24", "keys: 10", "last: q", "ticks: 0", "end", ""));
  EXPECT_EQ(s->screen().CursorRow(), 5);  // on a free line below the frame
  ExpectRestored(*s);
}

TEST_F(ProgramTest, CutsAtTheWidthAndKeepsTheLastRows) {
  auto s = Start({"--rows", "30", "--wide"}, {.rows = 10, .cols = 40});
  const std::vector<std::string> expected = {
      "row 27", "row 28", "row 29", std::string(40, 'W'), [] {
        std::string cjk;
        for (int i = 0; i < 20; ++i) cjk += "漢";
        return cjk;
      }(),
      "size: 40x10", "keys: 0", "last:", "ticks: 0", "end"};
  EXPECT_TRUE(s->WaitFor([&](const VtScreen& screen) { return screen.Rows() == expected; }))
      << s->screen().Text();
  EXPECT_EQ(s->screen().ForegroundIndex(3, 4), -1);
  EXPECT_EQ(s->screen().ForegroundIndex(3, 39), 1);  // the colour change before the cut survives

  s->Send("x");
  EXPECT_TRUE(s->WaitForText("keys: 1")) << s->screen().Text();
  EXPECT_EQ(s->screen().Row(0), "row 27");
  EXPECT_EQ(s->screen().Row(9), "end");
  s->Send("q");
  EXPECT_EQ(ExitCode(s->WaitExit()), 0);
  EXPECT_EQ(s->screen().Row(6), "last: q");
  ExpectRestored(*s);
}

TEST_F(ProgramTest, ResizeSendsAWindowSize) {
  auto s = Start();
  EXPECT_TRUE(s->WaitForText("size: 80x24"));
  s->Resize(20, 60);
  EXPECT_TRUE(s->WaitForText("size: 60x20")) << s->screen().Text();
  EXPECT_EQ(CountRows(s->screen(), "size:"), 1) << s->screen().Text();
  s->Send("q");
  EXPECT_EQ(ExitCode(s->WaitExit()), 0);
}

TEST_F(ProgramTest, TimersAndBatchesReportBack) {
  auto s = Start();
  s->Send("t");
  EXPECT_TRUE(s->WaitForText("ticks: 1")) << s->screen().Text();
  s->Send("b");
  EXPECT_TRUE(s->WaitForText("ticks: 3")) << s->screen().Text();
  s->Send("q");
  EXPECT_EQ(ExitCode(s->WaitExit()), 0);
}

TEST_F(ProgramTest, FieldCursorIsDrawnAndBlinks) {
  auto s = Start({"--field"});
  s->Send("hi");
  // The field's row: "> hi", the cursor cell after it in reverse video.
  const auto field_row = [](const VtScreen& screen) {
    for (int r = 0; r < screen.rows(); ++r) {
      if (screen.Row(r) == "> hi") return r;
    }
    return -1;
  };
  EXPECT_TRUE(s->WaitFor([&](const VtScreen& screen) {
    const int r = field_row(screen);
    return r >= 0 && screen.Reverse(r, 4);
  })) << s->screen().Text();
  // The cursor blinks off, then on again.
  EXPECT_TRUE(s->WaitFor([&](const VtScreen& screen) {
    const int r = field_row(screen);
    return r >= 0 && !screen.Reverse(r, 4);
  }));
  EXPECT_TRUE(s->WaitFor([&](const VtScreen& screen) {
    const int r = field_row(screen);
    return r >= 0 && screen.Reverse(r, 4);
  }));
  s->Send("q");
  EXPECT_EQ(ExitCode(s->WaitExit()), 0);
}

// SIGTERM ends the run normally, SIGINT with an error; both keep the frame
// and restore the terminal.
TEST_F(ProgramTest, SignalsEndTheRun) {
  struct Case {
    int sig;
    int code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {SIGTERM, 0, ""},
      {SIGINT, 1, "Error running program: program was killed: program was interrupted\n"},
  };
  for (const Case& c : cases) {
    auto s = Start();
    s->Send("z");
    EXPECT_TRUE(s->WaitForText("last: z"));
    s->Signal(c.sig);
    EXPECT_EQ(ExitCode(s->WaitExit()), c.code) << c.sig;
    EXPECT_EQ(s->Stderr(), c.err);
    EXPECT_TRUE(ScreenHas(s->screen(), "last: z")) << c.sig;
    ExpectRestored(*s);
  }
}

TEST_F(ProgramTest, ReadsTheControllingTerminalWhenStdinIsNotOne) {
  auto s = Start({}, {.stdin_null = true});
  s->Send("z");
  EXPECT_TRUE(s->WaitForText("last: z")) << s->screen().Text();
  s->Send("q");
  EXPECT_EQ(ExitCode(s->WaitExit()), 0);
  ExpectRestored(*s);
}

TEST_F(ProgramTest, FailsWithoutAnyTerminal) {
  auto s = Start({}, {.no_tty = true});
  EXPECT_EQ(ExitCode(s->WaitExit()), 1);
  EXPECT_THAT(s->Stderr(), StartsWith("Error running program: could not open a new TTY: open /dev/tty: "));
  EXPECT_EQ(s->output(), "");  // nothing drawn
}

}  // namespace
}  // namespace tui::testing
