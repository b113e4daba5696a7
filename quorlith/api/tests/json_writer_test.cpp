/*
 * Checks the JSON writer. AppendJsonString escapes each kind of byte, and JsonObject writes
 * compact objects whose keys are sorted by byte value.
 */
#include "quorlith/api/json_writer.h"

#include <string>

#include <gtest/gtest.h>

namespace quorlith::api {
namespace {

// AppendJsonString appends, so starting from an empty string gives just the quoted text.
std::string Quoted(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(JsonWriterTest, EscapesStrings) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"("")"},
      {"plain a/b.mp4", R"("plain a/b.mp4")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a>&", R"("\u003ca\u003e\u0026")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC \xEF\xBF\xBD",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC \xEF\xBF\xBD\""},
      {"\xFF", R"("\ufffd")"},
      {"a\xC3", R"("a\ufffd")"},                    // cut short
      {"\xC3\x28", R"("\ufffd(")"},                 // bad continuation
      {"\xC0\xAF", R"("\ufffd\ufffd")"},            // overlong
      {"\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},  // overlong
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // surrogate
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\xE2\x82", R"("\ufffd\ufffd")"},
  };
  // The input is printed on failure so that the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.in), c.out) << c.in;
}

// Keys come out in byte order whatever the order of the Set calls, and the output has no spaces.
TEST(JsonWriterTest, WritesCompactObjectsInByteOrderOfKeys) {
  EXPECT_EQ(JsonObject().Write(), "{}");
  EXPECT_EQ(JsonObject().Set("length", int64_t{1}).Set("enqueued", "a.mp4").Write(),
            R"({"enqueued":"a.mp4","length":1})");
  EXPECT_EQ(JsonObject().Set("status", "skipped").Set("item", "x").Write(),
            R"({"item":"x","status":"skipped"})");
  EXPECT_EQ(JsonObject().Set("queue", std::vector<std::string>{}).Write(), R"({"queue":[]})");
  EXPECT_EQ(JsonObject().Set("queue", std::vector<std::string>{"a", "<b>"}).Write(),
            R"({"queue":["a","\u003cb\u003e"]})");
  // The minimum is spelled as -9223372036854775807 - 1 because 9223372036854775808 does not fit in
  // int64_t as a literal; both extremes must be written in full.
  EXPECT_EQ(JsonObject()
                .Set("n", int64_t{-9223372036854775807 - 1})
                .Set("m", int64_t{9223372036854775807})
                .Write(),
            R"({"m":9223372036854775807,"n":-9223372036854775808})");
  // Byte order: upper case before lower case, a prefix first, high bytes last.
  EXPECT_EQ(JsonObject().Set("\xC3\xA9", "").Set("b", "").Set("B", "").Set("bb", "").Write(),
            "{\"B\":\"\",\"b\":\"\",\"bb\":\"\",\"\xC3\xA9\":\"\"}");
  // Setting a key again replaces its value.
  EXPECT_EQ(JsonObject().Set("k", "old").Set("k", "new").Write(), R"({"k":"new"})");
}

}  // namespace
}  // namespace quorlith::api
