/*
 * Checks the Renderer by feeding its returned bytes into an emulated VtScreen and comparing the
 * rows left there, so the tests judge the terminal's end state rather than exact escape codes.
 * Drawn keeps one screen and one renderer together, so each Draw is diffed against the previous
 * frame at the screen's size. One test reads the bytes directly, and a table test covers
 * CutToWidth alone.
 */
#include "rostrel/terminal/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rostrel/terminal/line_cut.h"
#include "rostrel/terminal/tests/vterm_screen.h"

namespace tui {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::VtScreen;

// Draws the frames one after another into an emulated terminal.
class Drawn {
 public:
  Drawn(int rows, int cols) : screen_(rows, cols) {}
  // Render takes the width before the height.
  std::string Draw(std::string_view view) {
    std::string bytes = renderer_.Render(view, screen_.cols(), screen_.rows());
    screen_.Feed(bytes);
    return bytes;
  }
  VtScreen& screen() { return screen_; }
  Renderer& renderer() { return renderer_; }

 private:
  VtScreen screen_;
  Renderer renderer_;
};

// Pads the expected rows with empty strings to the screen height, since Rows yields one entry per
// row and a blank row reads as ""; {"a", "b"} at height 6 gains four empty rows.
std::vector<std::string> Expect(std::vector<std::string> rows, int height) {
  rows.resize(static_cast<size_t>(height));
  return rows;
}

TEST(RendererTest, EachFrameReplacesTheLastInPlace) {
  struct Case {
    std::string name;
    std::vector<std::string> frames;
    std::vector<std::string> rows;  // the screen after the last frame
  };
  const std::vector<Case> cases = {
      {"one frame", {"a\nb\nc"}, {"a", "b", "c"}},
      {"same size", {"a\nb\nc", "a\nX\nc"}, {"a", "X", "c"}},
      {"grows", {"a\nb", "a\nb\nc\nd"}, {"a", "b", "c", "d"}},
      {"shrinks", {"a\nb\nc\nd", "x\ny"}, {"x", "y"}},
      {"shorter lines", {"long line\nlong line", "ab\nlong"}, {"ab", "long"}},
      {"trailing newline", {"a\nb\n", "c\nd\n"}, {"c", "d"}},
      {"empty", {"a\nb\nc", ""}, {}},
      {"many", {"1\n2\n3", "1\n2", "4\n5\n6\n7", "4\n5\n6\n8", "9"}, {"9"}},
  };
  for (const Case& c : cases) {
    // A fresh screen per case, so no earlier frame or cursor position carries over; an empty
    // scrollback shows no line was pushed off the top.
    Drawn drawn(6, 20);
    for (const std::string& frame : c.frames) drawn.Draw(frame);
    EXPECT_THAT(drawn.screen().Rows(), ElementsAreArray(Expect(c.rows, 6))) << c.name;
    EXPECT_TRUE(drawn.screen().scrollback().empty()) << c.name;
  }
}

TEST(RendererTest, StartsOnTheCursorLineBelowEarlierOutput) {
  Drawn drawn(6, 20);
  // The CR LF leaves the cursor at the start of row 1, so both frames start there and the second
  // overwrites the first without touching "$ run".
  drawn.screen().Feed("$ run\r\n");
  drawn.Draw("a\nb");
  drawn.Draw("c\nd\ne");
  EXPECT_THAT(drawn.screen().Rows(), ElementsAreArray(Expect({"$ run", "c", "d", "e"}, 6)));
}

TEST(RendererTest, CutsLinesAtTheWidth) {
  Drawn drawn(4, 10);
  // Each 漢 and 字 takes two columns, so ten columns hold five of them.
  drawn.Draw(std::string(25, 'x') + "\nnext\n\x1b[31m" + std::string(12, 'r') + "\x1b[0mplain\n" +
             "漢字漢字漢字");
  EXPECT_THAT(drawn.screen().Rows(),
              ElementsAreArray({std::string(10, 'x'), std::string("next"), std::string(10, 'r'),
                                std::string("漢字漢字漢")}));
  // The colour reset past the cut still arrived: the next line is not red.
  EXPECT_EQ(drawn.screen().ForegroundIndex(2, 9), 1);
  EXPECT_EQ(drawn.screen().ForegroundIndex(3, 0), -1);
}

TEST(RendererTest, KeepsOnlyTheLastRowsOfATallFrame) {
  Drawn drawn(5, 20);
  std::string view;
  for (int i = 0; i < 12; ++i) view += "row " + std::to_string(i) + "\n";
  view += "end";
  drawn.Draw(view);
  EXPECT_THAT(drawn.screen().Rows(), ElementsAreArray({"row 8", "row 9", "row 10", "row 11", "end"}));
  drawn.Draw("short\nframe");
  EXPECT_THAT(drawn.screen().Rows(), ElementsAreArray(Expect({"short", "frame"}, 5)));
}

TEST(RendererTest, RewritesOnlyChangedLines) {
  Renderer renderer;
  renderer.Render("alpha\nbravo\ncharlie\ndelta", 80, 24);
  const std::string bytes = renderer.Render("alpha\nBRAVO\ncharlie\ndelta", 80, 24);
  EXPECT_THAT(bytes, HasSubstr("BRAVO"));
  EXPECT_THAT(bytes, Not(HasSubstr("alpha")));
  EXPECT_THAT(bytes, Not(HasSubstr("charlie")));
  EXPECT_THAT(bytes, Not(HasSubstr("delta")));
  // An unchanged frame writes no text at all.
  const std::string same = renderer.Render("alpha\nBRAVO\ncharlie\ndelta", 80, 24);
  // alpha, charlie and delta each contain 'a', so no 'a' in the bytes means none of them was
  // written again.
  EXPECT_THAT(same, Not(HasSubstr("a")));
}

TEST(RendererTest, InvalidateRepaintsEverything) {
  Drawn drawn(6, 20);
  drawn.Draw("a\nb\nc");
  drawn.screen().Feed("\x1b[H\x1b[2Jgarbage");
  // Without Invalidate the identical frame would diff to no text and the garbage on row 0 would
  // stay.
  drawn.renderer().Invalidate();
  drawn.screen().Feed("\x1b[3;1H");  // where the frame's last line was
  drawn.Draw("a\nb\nc");
  EXPECT_THAT(drawn.screen().Rows(), ElementsAreArray(Expect({"a", "b", "c"}, 6)));
}

TEST(RendererTest, FinishLeavesTheFrameAndAFreeLine) {
  // With or without a trailing newline, the prompt written after Finish lands on row 2 under the
  // frame; Row trims its trailing space, hence "$".
  for (const std::string& view : {std::string("a\nb"), std::string("a\nb\n")}) {
    Drawn drawn(6, 20);
    drawn.Draw(view);
    drawn.screen().Feed(drawn.renderer().Finish());
    drawn.screen().Feed("$ ");
    EXPECT_THAT(drawn.screen().Rows(), ElementsAreArray(Expect({"a", "b", "$"}, 6))) << view;
  }
}

// Widths are display columns; escape sequences, the OSC title too, take none and are kept whole
// even after the cut, while characters past the width are dropped.
TEST(LineCutTest, CountsDisplayWidthAndKeepsEscapes) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"hello", 10, "hello"},
      {"hello", 3, "hel"},
      {"hello", 0, ""},
      {"héllo", 2, "hé"},
      {"漢字", 3, "漢"},       // a wide character never straddles the edge
      {"a漢字", 3, "a漢"},
      {"e\xcc\x81x", 1, "e\xcc\x81"},  // a combining mark takes no column
      {"\x1b[7mab\x1b[0mcd", 3, "\x1b[7mab\x1b[0mc"},
      {"ab\x1b[31mcd\x1b[0m", 2, "ab\x1b[31m\x1b[0m"},
      {"\x1b]0;title\x07xy", 1, "\x1b]0;title\x07x"},
      {"\x1b[38;5;240mabc", 1, "\x1b[38;5;240ma"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutToWidth(c.in, c.width), c.out) << ::testing::PrintToString(c.in) << " at " << c.width;
  }
}

}  // namespace
}  // namespace tui
