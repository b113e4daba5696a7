/*
 * Checks DirInputScreen, the prompt for the base directory. The tests cover its default from
 * HOST_MEDIA_PATH, the settings of its text field, and which paths validate accepts. They also
 * check the error text validate leaves in errMsg and how long that text stays. The fixture folder
 * holds a directory, a plain file and a symlink to the directory, so each kind of rejection is
 * reached.
 */
#include "rostrel/dir_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rostrel/tests/screen_text.h"
#include "rostrel/tests/test_folder.h"

namespace rostrel {
namespace {

namespace fs = std::filesystem;

class DirInputTest : public testing::Test {
 protected:
  // HOST_MEDIA_PATH is cleared so that a value from the outer environment can't change the
  // default.
  void SetUp() override {
    ::unsetenv("HOST_MEDIA_PATH");
    fs::create_directories(root_ / "videos");
    std::ofstream(root_ / "file.mp4") << "x";
    fs::create_directory_symlink(root_ / "videos", root_ / "link");
  }
  void TearDown() override { ::unsetenv("HOST_MEDIA_PATH"); }
  std::string At(const std::string& name) const { return (root_ / name).string(); }

  // root_ is a reference into folder_, so folder_ must be declared first: members are initialised
  // in declaration order.
  TestFolder folder_{"rostrel_dir"};
  const fs::path& root_ = folder_.root();
};

TEST_F(DirInputTest, DefaultPath) {
  struct Case {
    const char* env;  // nullptr: unset
    std::string want;
  };
  // An empty variable counts as unset and falls back to the built-in path.
  const Case cases[] = {{nullptr, "./quorlith/media"}, {"", "./quorlith/media"}, {"/srv/videos", "/srv/videos"}};
  for (const Case& c : cases) {
    TestFolder::setEnv("HOST_MEDIA_PATH", c.env);
    const DirInputScreen s = newDirInputScreen();
    EXPECT_EQ(s.input.Value(), c.want);
    EXPECT_EQ(s.input.Placeholder(), c.want);
    EXPECT_EQ(s.baseDir, c.want);
    EXPECT_TRUE(s.input.Focused());
    // The insertion point sits after the last character of the default.
    EXPECT_EQ(s.input.Position(), static_cast<int>(c.want.size()));
    EXPECT_EQ(s.input.CharLimit(), 512);
    EXPECT_EQ(s.input.Width(), 60);
    EXPECT_EQ(s.errMsg, "");
  }
}

TEST_F(DirInputTest, DefaultLongerThanTheLimitIsKept) {
  // 600 bytes is more than the 512 character limit, yet the default is kept whole.
  const std::string longPath(600, 'p');
  ::setenv("HOST_MEDIA_PATH", longPath.c_str(), 1);
  EXPECT_EQ(newDirInputScreen().input.Value(), longPath);
}

TEST_F(DirInputTest, Validate) {
  struct Case {
    std::string path;
    bool accepted;
    std::string errMsg;
  };
  // Accepted paths come back exactly as typed, trailing slash and link included. A trailing blank
  // is not trimmed, so "videos " is missing. A path through a file fails stat with "not a
  // directory", while an existing non-directory such as /dev/null passes stat and gets its own
  // message.
  const Case cases[] = {
      {At("videos"), true, ""},
      {At("link"), true, ""},  // a link to a directory, kept as typed
      {At("videos") + "/", true, ""},
      {At("missing"), false, "path error: stat " + At("missing") + ": no such file or directory"},
      {"", false, "path error: stat : no such file or directory"},
      {At("videos "), false, "path error: stat " + At("videos ") + ": no such file or directory"},
      {At("file.mp4"), false, "path exists but is not a directory"},
      {At("file.mp4/x"), false, "path error: stat " + At("file.mp4/x") + ": not a directory"},
      {"/dev/null", false, "path exists but is not a directory"},
  };
  for (const Case& c : cases) {
    DirInputScreen s = newDirInputScreen();
    s.input.SetValue("");
    s.input.SetValue(c.path);
    ASSERT_EQ(s.input.Value(), c.path);
    const auto [accepted, path] = s.validate();
    EXPECT_EQ(accepted, c.accepted) << c.path;
    EXPECT_EQ(path, c.accepted ? c.path : "") << c.path;
    EXPECT_EQ(s.errMsg, c.errMsg) << c.path;
  }
}

TEST_F(DirInputTest, ErrorStaysUntilTheNextValidate) {
  DirInputScreen s = newDirInputScreen();
  s.input.SetValue("");
  s.input.SetValue(At("missing"));
  s.validate();
  const std::string err = s.errMsg;
  ASSERT_FALSE(err.empty());
  // Editing keys leave the error in place; only the next validate clears or replaces it.
  s.update(tui::KeyMsg{"backspace"});
  EXPECT_EQ(s.errMsg, err);
  EXPECT_NE(screenText(s.view()).find("\nError: " + err + "\n"), std::string::npos);
  s.input.SetValue(At("videos"));
  EXPECT_TRUE(s.validate().first);
  EXPECT_EQ(s.errMsg, "");
}

}  // namespace
}  // namespace rostrel
