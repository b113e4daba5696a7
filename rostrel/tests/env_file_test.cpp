/*
 * Checks two functions. parseEnvText turns .env text into key/value assignments, or gives nothing
 * at all for a malformed file. loadEnvFile applies a file's assignments only to variables the
 * environment lacks. The table cases pin down comments, export prefixes, quoting and escapes, CRLF
 * endings, values spanning lines and repeated keys.
 */
#include "rostrel/env_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rostrel/tests/test_folder.h"

namespace rostrel {
namespace {

struct ParseCase {
  const char* name;
  std::string text;
  EnvAssignments want;
};

class ParseEnvTextTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseEnvTextTest, Assignments) {
  const auto got = parseEnvText(GetParam().text);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, GetParam().want);
}

// In double quotes \n, \t, \", \\, \$ and \' are decoded, but an unknown escape such as \q keeps
// its backslash; single quotes keep everything literal. The last argument names each instance
// after ParseCase::name, so a failure reads like Lines/ParseEnvTextTest.Assignments/CrLf.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseEnvTextTest,
    testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"Plain", "A=1\nB=two words\n", {{"A", "1"}, {"B", "two words"}}},
        ParseCase{"BlankLinesAndComments", "\n# a comment\n  \n  # indented\nA=1\n", {{"A", "1"}}},
        ParseCase{"Export", "export HOST_MEDIA_PATH=/srv/videos", {{"HOST_MEDIA_PATH", "/srv/videos"}}},
        ParseCase{"BlanksAroundEquals", "  A =  x y  \t\n", {{"A", "x y"}}},
        ParseCase{"EmptyValue", "A=\nB=", {{"A", ""}, {"B", ""}}},
        ParseCase{"InlineComment", "A=value # note\nB=a#b", {{"A", "value"}, {"B", "a#b"}}},
        ParseCase{"SingleQuotedIsLiteral", R"(A='x\n$y # z')", {{"A", R"(x\n$y # z)"}}},
        ParseCase{"DoubleQuotedEscapes", R"(A="a\nb\tc\"d\\e\$f\'g\qh")",
                  {{"A", "a\nb\tc\"d\\e$f'g\\qh"}}},
        ParseCase{"QuotedThenComment", "A=\"x y\"  # note\nB='z' ", {{"A", "x y"}, {"B", "z"}}},
        ParseCase{"QuotedSpansLines", "A=\"one\ntwo\"\nB=3", {{"A", "one\ntwo"}, {"B", "3"}}},
        ParseCase{"CrLf", "A=1\r\nB='2'\r\n", {{"A", "1"}, {"B", "2"}}},
        ParseCase{"LastOfTwiceGivenWins", "A=1\nA=2", {{"A", "2"}}},
        ParseCase{"ExportAsKey", "export=1", {{"export", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseEnvText, MalformedFileGivesNothing) {
  // One bad line rejects the whole file, including the valid A=1 before it. A key can't be empty,
  // start with a digit or hold '-', and only a comment may follow a closing quote.
  for (const char* text : {"A=1\nnot an assignment\n", "A=\"unterminated\nB=2", "A='open",
                           "=value", "1A=x", "A=\"x\" trailing", "A-B=1"}) {
    EXPECT_FALSE(parseEnvText(text).has_value()) << text;
  }
  // The explicit length keeps the NUL byte, which a C string literal would cut off; a NUL in the
  // text also rejects the file.
  EXPECT_FALSE(parseEnvText(std::string("A=1\0", 4)).has_value());
}

class LoadEnvFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test keys are cleared before and after each test, so neither outer values nor another
    // test's leftovers can leak in.
    for (const char* key : kKeys) ::unsetenv(key);
  }
  void TearDown() override {
    for (const char* key : kKeys) ::unsetenv(key);
  }
  std::string Write(const std::string& text) {
    const auto path = dir_ / ".env";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static std::string Get(const char* key) {
    const char* v = std::getenv(key);
    // "<unset>" tells a missing variable apart from an empty one.
    return v == nullptr ? "<unset>" : v;
  }

  static constexpr const char* kKeys[] = {"ROSTREL_T_A", "ROSTREL_T_B", "ROSTREL_T_C"};
  TestFolder folder_{"rostrel_env"};
  const std::filesystem::path& dir_ = folder_.root();
};

TEST_F(LoadEnvFileTest, SetsOnlyWhatTheEnvironmentLacks) {
  ::setenv("ROSTREL_T_A", "from env", 1);
  ::setenv("ROSTREL_T_C", "", 1);  // set, though empty: still wins
  loadEnvFile(Write("ROSTREL_T_A=from file\nROSTREL_T_B=\"file b\"\nROSTREL_T_C=file c\n"));
  EXPECT_EQ(Get("ROSTREL_T_A"), "from env");
  EXPECT_EQ(Get("ROSTREL_T_B"), "file b");
  EXPECT_EQ(Get("ROSTREL_T_C"), "");
}

TEST_F(LoadEnvFileTest, ProblemsSetNothing) {
  loadEnvFile((dir_ / "missing").string());
  loadEnvFile(dir_.string());  // a directory
  // The valid first line is not applied either, because the broken second line rejects the whole
  // file.
  loadEnvFile(Write("ROSTREL_T_A=1\nbroken line\n"));
  EXPECT_EQ(Get("ROSTREL_T_A"), "<unset>");
}

}  // namespace
}  // namespace rostrel
