/*
 * Builds a scratch folder where the program named "ffmpeg" on PATH is the fake and where the fake
 * leaves a record of each run, then reads those records back for tests. The constructor saves
 * PATH, prepends the fake's bin folder and points two environment variables at the folder's log
 * file and args folder; the destructor restores both and deletes the folder. Starts parses the
 * log, WaitForStart and ArgsOf poll until the fake's record appears, and WaitProcessGone polls the
 * process table.
 */
#include "quorlith/tests/fake_ffmpeg_env.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace quorlith::testing {
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Polls `done` until it holds or the deadline passes. The fake and the
// process table offer nothing to block on, so a short poll it is.
template <typename F>
bool PollUntil(F done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    // done() is tried before the deadline check, so it runs at least once even with a zero
    // timeout.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

FakeFfmpeg::FakeFfmpeg() {
  std::string pattern = (fs::temp_directory_path() / "quorlith-fake-XXXXXX").string();
  // When no temporary folder can be made, dir_ stays empty and the environment is left untouched.
  if (mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;
  fs::create_directory(dir_ / "bin");
  fs::create_directory(dir_ / "args");
  fs::create_directory(dir_ / "empty");
  fs::create_symlink(QUORLITH_FAKE_FFMPEG, dir_ / "bin" / "ffmpeg");

  if (const char* path = getenv("PATH")) {
    had_path_ = true;
    saved_path_ = path;
  }
  // The fake itself needs sh, sleep, readlink and mv from the usual places.
  const std::string path = (dir_ / "bin").string() + ":" + (had_path_ ? saved_path_ : "/usr/bin:/bin");
  setenv("PATH", path.c_str(), 1);
  setenv("FAKE_FFMPEG_LOG", (dir_ / "starts").c_str(), 1);
  setenv("FAKE_FFMPEG_ARGS", (dir_ / "args").c_str(), 1);
}

FakeFfmpeg::~FakeFfmpeg() {
  if (had_path_) {
    setenv("PATH", saved_path_.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
  unsetenv("FAKE_FFMPEG_LOG");
  unsetenv("FAKE_FFMPEG_ARGS");
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

void FakeFfmpeg::HideFromPath() { setenv("PATH", (dir_ / "empty").c_str(), 1); }

std::vector<FakeFfmpeg::Start> FakeFfmpeg::Starts() const {
  std::vector<Start> starts;
  std::istringstream in(ReadFile(dir_ / "starts"));
  std::string line;
  while (std::getline(in, line)) {
    // "start PID ITEM"
    const size_t space = line.find(' ', 6);
    if (!line.starts_with("start ") || space == std::string::npos) continue;
    starts.push_back({static_cast<pid_t>(std::stol(line.substr(6, space - 6))), line.substr(space + 1)});
  }
  return starts;
}

pid_t FakeFfmpeg::WaitForStart(std::string_view item, std::chrono::milliseconds timeout) const {
  pid_t pid = -1;
  // A timeout shows only as the -1 still left in pid.
  PollUntil(
      [&] {
        for (const auto& start : Starts()) {
          if (start.item == item) {
            pid = start.pid;
            return true;
          }
        }
        return false;
      },
      timeout);
  return pid;
}

std::vector<std::string> FakeFfmpeg::ArgsOf(pid_t pid) const {
  const fs::path file = dir_ / "args" / std::to_string(pid);
  // The fake renames the file into place when it is complete.
  PollUntil([&] { return fs::exists(file); }, std::chrono::seconds(10));
  // If the file never appears, ReadFile yields an empty string and so no arguments.
  std::vector<std::string> args;
  const std::string data = ReadFile(file);
  size_t begin = 0;
  // Each argument ends with a NUL, so "a\0b\0" gives {"a", "b"} and text after the last NUL is
  // dropped.
  for (size_t nul; (nul = data.find('\0', begin)) != std::string::npos; begin = nul + 1) {
    args.push_back(data.substr(begin, nul - begin));
  }
  return args;
}

std::string FakeFfmpeg::StdinOf(pid_t pid) const {
  std::string text = ReadFile(dir_ / "args" / (std::to_string(pid) + ".stdin"));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool WaitProcessGone(pid_t pid, std::chrono::milliseconds timeout) {
  return PollUntil(
      [pid] {
        // Signal 0 only checks existence; ESRCH means no such process remains.
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        // A zombie has ended too; it merely waits for its parent.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in /proc stat is in parentheses and may itself contain ")", so the last
        // one is used; the state letter sits two characters later, 'Z' for a zombie.
        const size_t paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
      },
      timeout);
}

}  // namespace quorlith::testing
