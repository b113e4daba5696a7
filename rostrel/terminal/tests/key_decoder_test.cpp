/*
 * Tests the key decoder: how bytes become key names, how sequences cut across reads wait for their
 * rest, how bracketed paste becomes one message, and how KeyMsg::Text tells typed characters from
 * named keys. Most cases go through DecodeRead, which feeds one read to a fresh decoder and then
 * flushes it, modelling a read followed by a pause. A trailing lone ESC therefore still comes out
 * as a key.
 */
#include "rostrel/terminal/key_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps only the names, so expectations can be written as plain string lists.
std::vector<std::string> Names(const std::vector<KeyMsg>& keys) {
  std::vector<std::string> names;
  for (const KeyMsg& key : keys) names.push_back(key.name);
  return names;
}

// Everything the decoder makes of one read followed by a pause.
std::vector<std::string> DecodeRead(std::string_view bytes) {
  // A fresh decoder per call keeps bytes left pending by one case out of the next.
  KeyDecoder decoder;
  std::vector<std::string> names = Names(decoder.Feed(bytes));
  // Flush comes after Feed because some input, such as a lone ESC, stays pending until a pause;
  // its keys are appended after those Feed returned.
  for (std::string& name : Names(decoder.Flush())) names.push_back(std::move(name));
  return names;
}

// One table row: the bytes of a single read and the key names expected from it, in order. An empty
// list means everything in the read is dropped.
struct Case {
  std::string bytes;
  std::vector<std::string> names;
};

TEST(KeyDecoderTest, DecodesOneReadIntoKeyNames) {
  const std::vector<Case> cases = {
      {"q", {"q"}},
      {" ", {" "}},
      {"\r", {"enter"}},
      {"\t", {"tab"}},
      {"\x7f", {"backspace"}},
      {"\x08", {"ctrl+h"}},
      {"\x03", {"ctrl+c"}},
      {"\x01", {"ctrl+a"}},
      {"\x1a", {"ctrl+z"}},
      {std::string(1, '\0'), {"ctrl+@"}},
      {"\x1b", {"esc"}},
      {"é", {"é"}},
      {"漢", {"漢"}},
      {"😀", {"😀"}},
      // Several characters in one read: one key each, so none is lost.
      {"jjj", {"j", "j", "j"}},
      {"aé漢", {"a", "é", "漢"}},
      // Alt: ESC before the key.
      {"\x1bq", {"alt+q"}},
      {"\x1b\x7f", {"alt+backspace"}},
      {"\x1b\r", {"alt+enter"}},
      {"\x1b\x01", {"alt+ctrl+a"}},
      {"\x1b" "é", {"alt+é"}},
      {"\x1b[A", {"up"}},
      {"\x1b[B", {"down"}},
      {"\x1b[C", {"right"}},
      {"\x1b[D", {"left"}},
      {"\x1b[H", {"home"}},
      {"\x1b[F", {"end"}},
      {"\x1b[Z", {"shift+tab"}},
      {"\x1bOA", {"up"}},
      {"\x1bOD", {"left"}},
      {"\x1bOH", {"home"}},
      {"\x1bOF", {"end"}},
      {"\x1bOP", {"f1"}},
      {"\x1bOS", {"f4"}},
      {"\x1b[1~", {"home"}},
      {"\x1b[2~", {"insert"}},
      {"\x1b[3~", {"delete"}},
      {"\x1b[4~", {"end"}},
      {"\x1b[5~", {"pgup"}},
      {"\x1b[6~", {"pgdown"}},
      {"\x1b[7~", {"home"}},
      {"\x1b[8~", {"end"}},
      {"\x1b[15~", {"f5"}},
      {"\x1b[17~", {"f6"}},
      {"\x1b[21~", {"f10"}},
      {"\x1b[23~", {"f11"}},
      {"\x1b[24~", {"f12"}},
      // The Linux console's function keys.
      {"\x1b[[A", {"f1"}},
      {"\x1b[[E", {"f5"}},
      // xterm modifier forms.
      {"\x1b[1;5A", {"ctrl+up"}},
      {"\x1b[1;2D", {"shift+left"}},
      {"\x1b[1;3C", {"alt+right"}},
      {"\x1b[1;6B", {"ctrl+shift+down"}},
      {"\x1b[3;5~", {"ctrl+delete"}},
      {"\x1b[3;3~", {"alt+delete"}},
      {"\x1b[1;2P", {"shift+f1"}},
      {"\x1b[5;5~", {"ctrl+pgup"}},
      // ESC before a sequence is Alt with that key.
      {"\x1b\x1b[A", {"alt+up"}},
      {"\x1b\x1b", {"esc", "esc"}},
      // Sequences strung together in one read.
      {"\x1b[A\x1b[Bx", {"up", "down", "x"}},
      {"a\x1b[3~b", {"a", "delete", "b"}},
      // Unknown or unwanted sequences are dropped whole.
      {"\x1b[I\x1b[O", {}},
      {"\x1b[<0;3;4M", {}},
      {"\x1b[99~x", {"x"}},
      // An invalid byte is one replacement character.
      {"\xff", {"\xEF\xBF\xBD"}},
  };
  // PrintToString escapes the control bytes, so a failure shows which row broke in readable form.
  for (const Case& c : cases) {
    EXPECT_THAT(DecodeRead(c.bytes), ElementsAreArray(c.names)) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, BracketedPasteIsOneMessage) {
  KeyDecoder decoder;
  // One read holds a key, a whole paste and another key; the CR and ESC [A inside the paste must
  // not come out as keys.
  const std::vector<KeyMsg> keys = decoder.Feed("x\x1b[200~hi q\r\x1b[A\x1b[201~y");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].name, "x");
  // The paste's name wraps its text in brackets, Text() gives the bare content, and the paste flag
  // sets it apart from a typed key.
  EXPECT_EQ(keys[1].name, "[hi q\r\x1b[A]");
  EXPECT_TRUE(keys[1].paste);
  EXPECT_EQ(keys[1].Text(), "hi q\r\x1b[A");
  EXPECT_EQ(keys[2].name, "y");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsWaitForTheirRest) {
  KeyDecoder decoder;
  // Only "a" comes out; the cut sequence stays pending until the next Feed completes it.
  EXPECT_TRUE(decoder.Feed("a\x1b[1;").size() == 1);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_THAT(Names(decoder.Feed("5A")), ElementsAre("ctrl+up"));

  // A paste over several reads, its end marker cut in two.
  EXPECT_TRUE(decoder.Feed("\x1b[200~one ").empty());
  EXPECT_TRUE(decoder.InPaste());
  // The end marker is split between reads, so nothing is delivered until "1~" completes it.
  EXPECT_TRUE(decoder.Feed("two\x1b[20").empty());
  const std::vector<KeyMsg> keys = decoder.Feed("1~");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].name, "[one two]");
  EXPECT_TRUE(keys[0].paste);

  // A UTF-8 character cut in two.
  EXPECT_TRUE(decoder.Feed("\xe6\xbc").empty());
  EXPECT_THAT(Names(decoder.Feed("\xa2")), ElementsAre("漢"));

  // A lone ESC waits for a pause, then is the esc key.
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_THAT(Names(decoder.Flush()), ElementsAre("esc"));
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, UnfinishedPasteIsDeliveredOnFlush) {
  KeyDecoder decoder;
  // The partial end marker at the tail is kept as part of the text when Flush gives up on the
  // paste.
  EXPECT_TRUE(decoder.Feed("\x1b[200~abc\x1b[2").empty());
  const std::vector<KeyMsg> keys = decoder.Flush();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].name, "[abc\x1b[2]");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyMsgTest, TextTellsCharactersFromSpecialKeys) {
  EXPECT_EQ(KeyMsg{"q"}.Text(), "q");
  EXPECT_EQ(KeyMsg{" "}.Text(), " ");
  EXPECT_EQ(KeyMsg{"+"}.Text(), "+");
  EXPECT_EQ(KeyMsg{"abc"}.Text(), "abc");
  EXPECT_EQ((KeyMsg{"[q]", true}.Text()), "q");
  // Without the paste flag, a bracketed name is ordinary text, so Text() returns it unchanged.
  EXPECT_EQ(KeyMsg{"[q]"}.Text(), "[q]");
  for (const char* special : {"enter", "esc", "up", "f12", "ctrl+c", "alt+q", "shift+tab", "ctrl+up",
                              "backspace", "pgdown", "insert"}) {
    // Named keys, with or without modifiers, have no text.
    EXPECT_EQ(KeyMsg{special}.Text(), std::nullopt) << special;
  }
}

}  // namespace
}  // namespace tui
