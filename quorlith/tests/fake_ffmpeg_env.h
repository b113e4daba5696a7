#ifndef QUORLITH_TESTS_FAKE_FFMPEG_ENV_H_
#define QUORLITH_TESTS_FAKE_FFMPEG_ENV_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlith::testing {

// Puts the fake ffmpeg (tests/fake_ffmpeg) first on PATH, under the name
// "ffmpeg", in a fresh temporary folder, and has it record its runs there.
// Restores PATH and removes the folder when destroyed. Construct it before
// any thread that may start a child, destroy it after they have all ended.
class FakeFfmpeg {
 public:
  FakeFfmpeg();
  ~FakeFfmpeg();
  FakeFfmpeg(const FakeFfmpeg&) = delete;
  FakeFfmpeg& operator=(const FakeFfmpeg&) = delete;

  // Removes ffmpeg from PATH altogether (PATH holds only an empty folder).
  void HideFromPath();

  struct Start {
    pid_t pid;
    std::string item;
  };
  // The runs started so far, oldest first.
  std::vector<Start> Starts() const;
  // Waits until a run of `item` has started; returns its process id, or -1.
  pid_t WaitForStart(std::string_view item, std::chrono::milliseconds timeout) const;

  // What the run `pid` received: argument zero (the file the shell ran), then
  // every argument.
  std::vector<std::string> ArgsOf(pid_t pid) const;
  // What its standard input was ("/dev/null").
  std::string StdinOf(pid_t pid) const;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string saved_path_;
  bool had_path_ = false;
};

// Waits until `pid` no longer exists (or is a zombie); false at the deadline.
bool WaitProcessGone(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace quorlith::testing

#endif  // QUORLITH_TESTS_FAKE_FFMPEG_ENV_H_
