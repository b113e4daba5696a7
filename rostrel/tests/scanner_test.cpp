/*
 * Tests scanMedia, which lists the media files under a root as paths relative to it. Each test
 * builds a tree under a fresh temporary folder: SetUp creates the folder and TearDown restores
 * permissions and deletes it. The tests then compare the returned list exactly, order included.
 * They cover walk order, extension matching, hidden entries, bad roots, symbolic links at and
 * below the root, and different spellings of the root. A folder the scan cannot read is tested
 * through a child process that drops root rights, since root reads every folder regardless of its
 * mode.
 */
#include "rostrel/scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace rostrel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// A fresh folder under the system's temporary directory, removed at the end.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, which is why a writable buffer is passed.
    std::string pattern = (fs::temp_directory_path() / "rostrel-scan-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    // The mode is widened for group and others so that the unprivileged child in
    // scanAsUnprivileged can enter the folder.
    fs::permissions(base_, fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  }
  void TearDown() override {
    // The error_code overloads keep TearDown from throwing part way through and leaving files
    // behind.
    std::error_code ec;
    // Give back any permission a test took away, so everything can go.
    for (auto it = fs::recursive_directory_iterator(base_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Links are skipped because fs::permissions follows them and would change folders outside
      // the tree.
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    fs::remove_all(base_, ec);
  }

  // Creates the files (and their folders) below root().
  void files(const std::vector<std::string>& rel) {
    for (const std::string& r : rel) {
      const fs::path p = root() / r;
      // The first call also creates root() itself, so root() does not exist until files are made.
      fs::create_directories(p.parent_path());
      std::ofstream(p).put('x');
    }
  }
  fs::path root() const { return base_ / "media"; }
  fs::path base_;
};

TEST_F(ScanTest, WalksPreOrderInByteOrderAndKeepsMediaOnly) {
  // Entries are: A/z.mkv, a folder sorted before 'a' by byte; c/, a folder with no media; and
  // e.Ts.bak, which ends in .bak.
  files({"b.mp4", "A/z.mkv", "a.MOV", "c/d.txt", "e.Ts.bak"});
  EXPECT_EQ(scanMedia(root()), (Paths{"A/z.mkv", "a.MOV", "b.mp4"}));
}

TEST_F(ScanTest, WalksASubtreeBeforeItsNextSibling) {
  // '-' < '.' < '/' by byte, but the folder 'a' is walked where 'a' sorts.
  files({"a.mp4", "a-b.mp4", "a/x.mp4", "a/b/y.mp4", "é.mp4", "z.mp4"});
  EXPECT_EQ(scanMedia(root()),
            (Paths{"a/b/y.mp4", "a/x.mp4", "a-b.mp4", "a.mp4", "z.mp4", "é.mp4"}));
}

TEST_F(ScanTest, MatchesExtensionsIgnoringCase) {
  // .mp3, .m2ts, .mp4.part, a name without a dot and "movie." are dropped. ".mp4", whose whole
  // name is the extension, is kept and sorts first.
  files({"x.TS", "x.Mp4", "x.WEBM", "x.mp3", "x.m2ts", "x.mp4.part", "x",
         ".mp4", "movie.", "y.m4v", "y.mpeg", "y.flv", "y.wmv", "y.mpg",
         "y.avi", "y.m\xE2\x84\xAAv"});  // KELVIN SIGN lower-cases to 'k'
  EXPECT_EQ(scanMedia(root()),
            (Paths{".mp4", "x.Mp4", "x.TS", "x.WEBM", "y.avi", "y.flv", "y.m4v",
                   "y.mpeg", "y.mpg", "y.m\xE2\x84\xAAv", "y.wmv"}));
}

TEST_F(ScanTest, ListsHiddenEntries) {
  files({".clip.mkv", ".cache/v.avi"});
  EXPECT_EQ(scanMedia(root()), (Paths{".cache/v.avi", ".clip.mkv"}));
}

// Covered roots are: missing, empty string, an empty folder, a non-media file, and that file with
// a trailing slash.
TEST_F(ScanTest, BadRootsGiveNothing) {
  EXPECT_TRUE(scanMedia((base_ / "missing").string()).empty());
  EXPECT_TRUE(scanMedia("").empty());
  fs::create_directories(root());
  EXPECT_TRUE(scanMedia(root()).empty());
  files({"notes.txt"});
  EXPECT_TRUE(scanMedia((root() / "notes.txt").string()).empty());
  EXPECT_TRUE(scanMedia((root() / "notes.txt/").string()).empty());
}

TEST_F(ScanTest, MediaFileRootIsDot) {
  files({"clip.MKV"});
  EXPECT_EQ(scanMedia((root() / "clip.MKV").string()), (Paths{"."}));
}

// Each link is judged by its own name and never entered. trailer.mp4 points at a folder and is
// listed as a file. The dangling gone.mkv is listed. more is not walked, so videos/a.mp4 does not
// appear twice. text.avi is listed even though its target is text.
TEST_F(ScanTest, LinksBelowTheRootAreListedNeverFollowed) {
  files({"videos/a.mp4", "videos/b.mkv", "plain.txt"});
  fs::create_directory_symlink(root() / "videos", root() / "trailer.mp4");
  fs::create_symlink(base_ / "nowhere", root() / "gone.mkv");
  fs::create_directory_symlink(root() / "videos", root() / "more");
  fs::create_symlink(root() / "plain.txt", root() / "text.avi");
  EXPECT_EQ(scanMedia(root()), (Paths{"gone.mkv", "text.avi", "trailer.mp4",
                                      "videos/a.mp4", "videos/b.mkv"}));
}

TEST_F(ScanTest, RootLinkToADirectoryIsWalked) {
  files({"sub/x.mp4", "y.webm"});
  const fs::path link = base_ / "link";
  fs::create_directory_symlink(root(), link);
  EXPECT_EQ(scanMedia(link.string()), (Paths{"sub/x.mp4", "y.webm"}));
  // A link whose own name looks like media is still walked as a folder.
  fs::create_directory_symlink(root(), base_ / "dir.mp4");
  EXPECT_EQ(scanMedia((base_ / "dir.mp4").string()), (Paths{"sub/x.mp4", "y.webm"}));
}

// A link root is judged by its own name, not its target's. clip points at a.mp4 yet gives nothing,
// while the dangling gone.mp4 gives ".".
TEST_F(ScanTest, RootLinkToAnythingElseStandsForItself) {
  files({"a.mp4", "notes.txt"});
  fs::create_symlink(root() / "a.mp4", base_ / "clip.mkv");
  fs::create_symlink(root() / "a.mp4", base_ / "clip");
  fs::create_symlink(base_ / "nowhere", base_ / "gone.mp4");
  fs::create_symlink(root() / "notes.txt", base_ / "notes");
  EXPECT_EQ(scanMedia((base_ / "clip.mkv").string()), (Paths{"."}));
  EXPECT_TRUE(scanMedia((base_ / "clip").string()).empty());
  EXPECT_EQ(scanMedia((base_ / "gone.mp4").string()), (Paths{"."}));
  EXPECT_TRUE(scanMedia((base_ / "notes").string()).empty());
}

TEST_F(ScanTest, RelativePathsDoNotDependOnHowTheRootIsSpelled) {
  files({"sub/x.mp4"});
  const Paths want{"sub/x.mp4"};
  const fs::path cwd = fs::current_path();
  fs::current_path(base_);
  // The "../" entry becomes ../<base folder name>/media, a path that leaves base_ and comes back
  // in.
  for (const char* spelling : {"media", "./media/", "media//", "./media/./", "../" }) {
    const std::string r = std::string(spelling) == "../"
                              ? "../" + base_.filename().string() + "/media"
                              : spelling;
    EXPECT_EQ(scanMedia(r), want) << r;
  }
  // The working directory is restored between steps even when an EXPECT fails, since EXPECT does
  // not return.
  fs::current_path(cwd);
  EXPECT_EQ(scanMedia(root().string() + "/"), want);
  fs::current_path(root());
  EXPECT_EQ(scanMedia("."), want);
  fs::current_path(cwd);
}

// Exit status the child uses for "cannot reach the root". It differs from 2 (changing ids failed)
// and 3 (short write), so only this case skips the test.
constexpr int kCannotReachRoot = 4;

// Runs the scan as an unprivileged user when this process is root, since
// root reads any folder whatever its permissions. Empty when that user cannot
// reach the root at all (a private temporary folder).
std::optional<Paths> scanAsUnprivileged(const std::string& root) {
  if (geteuid() != 0) return scanMedia(root);
  int fds[2];
  // A failure is reported as a one-entry list that no expected list equals, so the test fails
  // instead of crashing.
  if (pipe(fds) != 0) return Paths{"pipe failed"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group is changed first, because once the user id is no longer root the process cannot
    // change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // access() checks with the new ids. If a parent folder is closed to this user, the scan could
    // not even start, and the test is skipped rather than failed.
    if (access(root.c_str(), R_OK | X_OK) != 0) _exit(kCannotReachRoot);
    std::string out;
    for (const std::string& p : scanMedia(root)) out += p + '\n';
    const bool ok = write(fds[1], out.data(), out.size()) ==
                    static_cast<ssize_t>(out.size());
    // _exit ends the child without running exit handlers or destructors copied from the parent.
    _exit(ok ? 0 : 3);
  }
  // The parent closes its write end so that read sees end-of-file once the child exits.
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(fds[0]);
  int status = 0;
  // The pipe is drained before waitpid, so a child whose output exceeds the pipe buffer cannot
  // block forever on write.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotReachRoot) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Paths{"child failed"};
  Paths paths;
  // Every path ends in a newline, so no empty piece is added at the end, and empty output gives an
  // empty list.
  for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    paths.push_back(text.substr(start, nl - start));
  }
  return paths;
}

TEST_F(ScanTest, UnreadableFolderIsSkippedAndTheWalkGoesOn) {
  files({"a.mp4", "b/hidden.mp4", "b/inner/deep.mkv", "c.mp4"});
  // With no permissions on b, both b/hidden.mp4 and the deeper b/inner/deep.mkv must be missing,
  // while a.mp4 and c.mp4 on either side still appear.
  fs::permissions(root() / "b", fs::perms::none);
  const std::optional<Paths> found = scanAsUnprivileged(root().string());
  if (!found) GTEST_SKIP() << "an unprivileged user cannot reach " << root();
  EXPECT_EQ(*found, (Paths{"a.mp4", "c.mp4"}));
}

}  // namespace
}  // namespace rostrel
