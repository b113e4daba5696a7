/*
 * Table tests of TextInput that drive it only through its public calls and compare Value,
 * Position, View and CursorShown. They cover the editing keys, how SetValue cleans, cuts and moves
 * the insertion point, the rendered view with its reverse-video cursor cell, grey placeholder and
 * sideways scrolling, and the blink, whose ticks carry a field id and a tag so stale or foreign
 * ticks are ignored. Expected views are built from the same escape sequences the field writes.
 */
#include "rostrel/terminal/text_input.h"

#include <gtest/gtest.h>

namespace tui {
namespace {

const std::string kRev = "\x1b[7m";
const std::string kGrey = "\x1b[38;5;240m";
const std::string kOff = "\x1b[0m";

std::string Rev(const std::string& s) { return kRev + s + kOff; }
std::string Grey(const std::string& s) { return kGrey + s + kOff; }

// limit and width left at 0 mean none, so {"hello", 5} is an unlimited, unscrolled field with the
// point at 5.
struct Start {
  std::string value;
  int pos = 0;
  int limit = 0;
  int width = 0;
};

// SetValue comes before SetCursor because SetCursor clamps to the current text, and before
// SetCharLimit so the starting text is never cut; the blink command from Focus is dropped.
TextInput Field(const Start& start) {
  TextInput field;
  field.SetValue(start.value);
  field.SetCursor(start.pos);
  field.SetCharLimit(start.limit);
  field.SetWidth(start.width);
  field.Focus();
  return field;
}

KeyMsg Paste(const std::string& text) { return KeyMsg{"[" + text + "]", true}; }

struct EditCase {
  Start start;
  std::vector<KeyMsg> keys;
  std::string value;
  int pos;
};

// Word keys skip blanks, then a word: ctrl+w from 11 in "foo bar baz" skips "baz" back to 8 and
// deletes three characters; alt+delete from 3 skips the space and "bar" to 7 and deletes four,
// leaving "foo baz". The paste "b\tc\x01" goes in as "b c" (tab to space, \x01 dropped), and with
// limit 5 only three of "xyzwv" fit beside "ad".
TEST(TextInputTest, EditingKeys) {
  const std::vector<EditCase> cases = {
      {{"hello", 5}, {{"backspace"}}, "hell", 4},
      {{"hello", 2}, {{"ctrl+h"}}, "hllo", 1},
      {{"hello", 0}, {{"backspace"}}, "hello", 0},
      {{"hello", 0}, {{"delete"}}, "ello", 0},
      {{"hello", 2}, {{"ctrl+d"}}, "helo", 2},
      {{"hello", 5}, {{"delete"}}, "hello", 5},
      {{"foo bar baz", 11}, {{"ctrl+w"}}, "foo bar ", 8},
      {{"foo bar  ", 9}, {{"alt+backspace"}}, "foo ", 4},
      {{"foo bar baz", 5}, {{"ctrl+w"}}, "foo ar baz", 4},
      {{"foo bar baz", 0}, {{"alt+d"}}, " bar baz", 0},
      {{"foo bar baz", 3}, {{"alt+delete"}}, "foo baz", 3},
      {{"hello", 2}, {{"ctrl+k"}}, "he", 2},
      {{"hello", 2}, {{"ctrl+u"}}, "llo", 0},
      {{"hello", 2}, {{"left"}, {"left"}, {"left"}}, "hello", 0},
      {{"hello", 2}, {{"ctrl+b"}}, "hello", 1},
      {{"hello", 2}, {{"right"}}, "hello", 3},
      {{"hello", 4}, {{"ctrl+f"}, {"right"}}, "hello", 5},
      {{"foo bar baz", 11}, {{"alt+left"}}, "foo bar baz", 8},
      {{"foo bar baz", 11}, {{"alt+b"}, {"alt+b"}}, "foo bar baz", 4},
      {{"foo bar baz", 0}, {{"alt+right"}}, "foo bar baz", 3},
      {{"foo bar baz", 0}, {{"alt+f"}, {"alt+f"}}, "foo bar baz", 7},
      {{"hello", 3}, {{"home"}}, "hello", 0},
      {{"hello", 3}, {{"ctrl+a"}}, "hello", 0},
      {{"hello", 1}, {{"end"}}, "hello", 5},
      {{"hello", 1}, {{"ctrl+e"}}, "hello", 5},
      // Typed characters go in at the insertion point.
      {{"ac", 1}, {{"b"}}, "abc", 2},
      {{"", 0}, {{"é"}, {"漢"}, {" "}}, "é漢 ", 3},
      {{"", 0}, {{"abc"}}, "abc", 3},
      // Beyond the limit they are dropped.
      {{"abc", 3, 4}, {{"d"}, {"e"}}, "abcd", 4},
      {{"abc", 0, 3}, {{"x"}}, "abc", 0},
      // A paste goes in cleaned and cut to the limit.
      {{"ad", 1}, {Paste("b\tc\x01")}, "ab cd", 4},
      {{"ad", 1, 5}, {Paste("xyzwv")}, "axyzd", 4},
      {{"", 0}, {Paste("q")}, "q", 1},
      // Keys that carry no character change nothing.
      {{"abc", 1}, {{"enter"}, {"esc"}, {"tab"}, {"ctrl+c"}, {"f1"}, {"up"}, {"alt+q"}}, "abc", 1},
  };
  for (const EditCase& c : cases) {
    // A fresh field per case, so no text, position or limit leaks between cases.
    TextInput field = Field(c.start);
    for (const KeyMsg& key : c.keys) field.Update(key);
    EXPECT_EQ(field.Value(), c.value) << "start '" << c.start.value << "' at " << c.start.pos << ", first key "
                                      << c.keys.front().name;
    EXPECT_EQ(field.Position(), c.pos) << "start '" << c.start.value << "' at " << c.start.pos
                                       << ", first key " << c.keys.front().name;
  }
}

TEST(TextInputTest, SetValueCleansAndCuts) {
  // The literal is split after \xbd because a hex escape swallows every following hex digit, so
  // "\xbdb" would not end in 'b'. C0 bytes, DEL and the C1 code points U+0080 and U+009F are
  // dropped, and so is an invalid byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\tb\nc\rd", "a b c d"},
      {"x\x01\x1f\x7f\xc2\x80\xc2\x9fy", "xy"},
      {"a\xef\xbf\xbd" "b", "ab"},
      {"a\xff" "b", "ab"},
      {"été 漢字", "été 漢字"},
  };
  for (const auto& [in, out] : cases) {
    TextInput field;
    field.SetValue(in);
    EXPECT_EQ(field.Value(), out) << ::testing::PrintToString(in);
  }
  TextInput limited;
  limited.SetCharLimit(256);
  limited.SetValue(std::string(300, 'x'));
  EXPECT_EQ(limited.Value(), std::string(256, 'x'));
  // The limit counts characters, not bytes: five two-byte é cut at 3 leave three é, six bytes.
  limited.SetCharLimit(3);
  limited.SetValue("ééééé");
  EXPECT_EQ(limited.Value(), "ééé");
}

TEST(TextInputTest, SetValueInsertionPointRules) {
  struct Case {
    Start start;
    std::string next;
    int pos;
  };
  // Traces of the rule in SetValue: "" at 0 counts as empty at the start, so the point goes to 3;
  // "hello" at 5 lies past the end of "ab", so it moves to 2; "hello" at 0 is not empty, so it
  // stays at 0.
  const std::vector<Case> cases = {
      {{"", 0}, "abc", 3},          // empty with the point at the start: to the end
      {{"abcdef", 2}, "xyz", 2},    // inside the new text: stays
      {{"ab", 2}, "hello", 2},      // stays after the second character
      {{"hello", 5}, "ab", 2},      // beyond the new end: to the end
      {{"hello", 0}, "xy", 0},      // not empty: stays at the start
      {{"abc", 3}, "", 0},
  };
  for (const Case& c : cases) {
    TextInput field = Field(c.start);
    field.SetValue(c.next);
    EXPECT_EQ(field.Position(), c.pos) << c.start.value << " -> " << c.next;
  }
}

TEST(TextInputTest, View) {
  struct Case {
    Start start;
    std::string placeholder;
    bool focused;
    std::string view;
  };
  // With width 3, "abcdefgh" at 4 shows e in the cursor cell then "fg": the window holds three
  // columns, and one space pads to width + 1 for the cursor column. With width 4 the placeholder
  // shows five characters, "s" plus "earc", since it may also use the cursor column.
  const std::vector<Case> cases = {
      {{"abc", 3}, "", true, "> abc" + Rev(" ")},
      {{"abc", 1}, "", true, "> a" + Rev("b") + "c"},
      {{"abc", 1}, "", false, "> abc"},
      {{"abc", 3, 0, 5}, "", true, "> abc" + Rev(" ") + "  "},
      {{"abc", 0, 0, 5}, "", true, "> " + Rev("a") + "bc   "},
      // Sideways scrolling keeps the insertion point in view.
      {{"abcdefgh", 8, 0, 5}, "", true, "> defgh" + Rev(" ")},
      {{"abcdefgh", 0, 0, 5}, "", true, "> " + Rev("a") + "bcde "},
      {{"abcdefgh", 4, 0, 3}, "", true, "> " + Rev("e") + "fg "},
      {{"漢字漢字", 4, 0, 4}, "", true, "> 漢字" + Rev(" ")},
      // The placeholder, its first character in the cursor cell.
      {{"", 0}, "search...", true, "> " + Rev("s") + Grey("earch...")},
      {{"", 0}, "search...", false, "> " + Grey("s") + Grey("earch...")},
      {{"", 0, 0, 4}, "search...", true, "> " + Rev("s") + Grey("earc")},
      {{"", 0, 0, 12}, "search...", true, "> " + Rev("s") + Grey("earch...") + "    "},
      {{"", 0, 0, 5}, "x", true, "> " + Rev("x") + "     "},
      {{"", 0}, "", true, "> " + Rev(" ")},
  };
  for (const Case& c : cases) {
    TextInput field;
    field.SetPlaceholder(c.placeholder);
    // Width is set before the text, and SetValue on the empty field sends the point to the end
    // before SetCursor places it.
    field.SetWidth(c.start.width);
    field.SetValue(c.start.value);
    field.SetCursor(c.start.pos);
    if (c.focused) field.Focus();
    EXPECT_EQ(field.View(), c.view) << "'" << c.start.value << "' at " << c.start.pos << " width "
                                    << c.start.width << " placeholder '" << c.placeholder << "'";
  }
}

TEST(TextInputTest, ScrollsBackWhenTextShrinks) {
  // Width 5 at the end shows "defgh" (offset 3). Two backspaces leave "abcdef", and the offset
  // pulls back to 1 while the tail fits; home goes to offset 0 and end comes back to offset 1,
  // hence "bcdef".
  TextInput field = Field({"abcdefgh", 8, 0, 5});
  field.Update(KeyMsg{"backspace"});
  field.Update(KeyMsg{"backspace"});
  field.Update(KeyMsg{"home"});
  field.Update(KeyMsg{"end"});
  EXPECT_EQ(field.View(), "> bcdef" + Rev(" "));
  // ctrl+u empties the text, so the view is the cursor cell plus five pad spaces (width + 1 - 1).
  field.Update(KeyMsg{"ctrl+u"});
  EXPECT_EQ(field.View(), "> " + Rev(" ") + "     ");
}

TEST(TextInputTest, DefaultsAndFocus) {
  TextInput field;
  EXPECT_EQ(field.Prompt(), "> ");
  EXPECT_EQ(field.Placeholder(), "");
  EXPECT_EQ(field.CharLimit(), 0);
  EXPECT_EQ(field.Width(), 0);
  EXPECT_FALSE(field.Focused());
  // No width means no padding: the blurred, empty field shows the prompt and a plain space for the
  // cursor cell.
  EXPECT_EQ(field.View(), ">  ");

  // Blurred, the field takes nothing.
  EXPECT_FALSE(field.Update(KeyMsg{"a"}));
  EXPECT_EQ(field.Value(), "");

  const Cmd focus = field.Focus();
  EXPECT_TRUE(field.Focused());
  EXPECT_TRUE(field.CursorShown());
  EXPECT_EQ(focus.kind(), Cmd::Kind::kTick);
  field.Update(KeyMsg{"a"});
  EXPECT_EQ(field.Value(), "a");
  EXPECT_EQ(field.View(), "> a" + Rev(" "));

  field.Blur();
  EXPECT_FALSE(field.CursorShown());
  EXPECT_EQ(field.View(), "> a ");
  field.Update(KeyMsg{"b"});
  EXPECT_EQ(field.Value(), "a");
}

TEST(TextInputTest, BlinkTogglesOnFreshTicksOnly) {
  TextInput field;
  field.SetValue("ab");
  const Cmd first = field.Focus();
  ASSERT_EQ(first.kind(), Cmd::Kind::kTick);
  EXPECT_EQ(first.delay(), std::chrono::milliseconds(530));
  // Focus gave tag 1; the resolved message carries this field's id and that tag.
  const Msg tick = *first.Resolve();
  ASSERT_TRUE(std::holds_alternative<BlinkMsg>(tick));

  // The matching tick turns the cursor off and issues a new tick with tag 2.
  const Cmd next = field.Update(tick);
  EXPECT_FALSE(field.CursorShown());
  EXPECT_EQ(next.kind(), Cmd::Kind::kTick);
  // The old tick is stale now: nothing changes and nothing follows.
  EXPECT_FALSE(field.Update(tick));
  EXPECT_FALSE(field.CursorShown());
  field.Update(*next.Resolve());
  EXPECT_TRUE(field.CursorShown());

  // Another field's ticks are not ours.
  TextInput other;
  // The other field has its own id from the shared counter, so its tick never matches this field.
  const Msg other_tick = *other.Focus().Resolve();
  EXPECT_FALSE(field.Update(other_tick));
}

TEST(TextInputTest, BlinkCommandStartsFocusedFieldsOnly) {
  const Cmd blink = Blink();
  ASSERT_TRUE(blink);
  const Msg start = *blink.Resolve();
  EXPECT_TRUE(std::holds_alternative<InitialBlinkMsg>(start));

  TextInput blurred;
  EXPECT_FALSE(blurred.Update(start));

  TextInput field;
  // The field's own blink starts at Focus; the InitialBlinkMsg from Blink starts a second one with
  // a newer tag, whose tick turns the lit cursor off.
  field.Focus();  // its request discarded, as the screens do
  const Cmd cmd = field.Update(start);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::kTick);
  field.Update(*cmd.Resolve());
  EXPECT_FALSE(field.CursorShown());
}

TEST(TextInputTest, MovingTheInsertionPointRelightsAndRestartsTheBlink) {
  TextInput field;
  field.SetValue("abc");
  const Cmd focus = field.Focus();
  field.Update(*focus.Resolve());  // blinked off
  ASSERT_FALSE(field.CursorShown());

  // Enter moves nothing, so no command comes back and the cursor stays off.
  EXPECT_FALSE(field.Update(KeyMsg{"enter"}));  // nothing moved: no command
  const Cmd moved = field.Update(KeyMsg{"left"});
  EXPECT_TRUE(field.CursorShown());
  EXPECT_EQ(moved.kind(), Cmd::Kind::kTick);
  // The tick from before the move is stale.
  EXPECT_FALSE(field.Update(*focus.Resolve()));
  EXPECT_TRUE(field.CursorShown());
}

}  // namespace
}  // namespace tui
