/*
 * Tests the process layer: the text of exit states, the PATH search and Prepare, and how Child
 * starts programs, waits for them and kills them. RunCapturingStdout swaps this process's standard
 * output for a pipe around Child::Start, so the child inherits the pipe; it then reads to end of
 * file and waits for the child. The Child tests check argument passing, the descriptors and
 * process group a child gets, start errors, the Killer handle, destruction of an unwaited child,
 * and that the child dies when the process that started it is killed.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quorlith/process/child.h"
#include "quorlith/process/command.h"
#include "quorlith/process/exit_state.h"
#include "quorlith/process/look_path.h"

namespace quorlith::process {
namespace {
namespace fs = std::filesystem;

// error is filled only when the pipe or the start fails, and state then keeps its default.
struct RunOutput {
  ExitState state;
  std::string out;
  std::string error;
};

// Runs `cmd` with this process's standard output pointed at a pipe, so the
// child's inherited standard output can be read back.
RunOutput RunCapturingStdout(const Command& cmd) {
  RunOutput run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {{}, {}, "pipe"};
  // Saved above 0 with close-on-exec, so the real standard output can be restored and does not
  // leak into the child.
  const int saved = fcntl(1, F_DUPFD_CLOEXEC, 0);
  // dup2 leaves descriptor 1 without close-on-exec, so the child inherits the pipe as its standard
  // output.
  dup2(fds[1], 1);
  StartResult started = Child::Start(cmd);
  // Restored right after the start, so the test's own output does not go into the pipe.
  dup2(saved, 1);
  close(saved);
  // Our copy of the write end must be closed, or the read loop below would never see end of file.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  // The pipe is read and closed before this check, so the failure path leaves no descriptor open.
  if (!started.child) {
    run.error = started.error;
    return run;
  }
  // Draining before Wait keeps a child with much output from blocking on a full pipe.
  run.state = started.child->Wait();
  return run;
}

// argv[0] is "sh", and the script is the argument to -c.
Command Sh(const std::string& script) { return Command{"/bin/sh", {"sh", "-c", script}, ""}; }

// Makes a fresh directory from the mkdtemp pattern and removes it with all its contents on
// destruction; if mkdtemp fails, path_ stays empty.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorlith-proc-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

  void AddFile(const std::string& name, fs::perms perms) {
    // Writes a shell header, then sets exactly `perms`, replacing what the umask gave.
    std::ofstream(path_ / name) << "#!/bin/sh\n";
    fs::permissions(path_ / name, perms);
  }

 private:
  fs::path path_;
};

// Each case gives four values: a signalled flag, exit code, signal number and a fourth value. A
// nonzero fourth value (ECHILD) makes Success false despite a zero exit.
TEST(ExitStateTest, FailureTexts) {
  struct Case {
    ExitState state;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{false, 1, 0, 0}, "exit status 1"},
      {{false, 255, 0, 0}, "exit status 255"},
      {{true, 0, SIGKILL, 0}, "signal: killed"},
      {{true, 0, SIGTERM, 0}, "signal: terminated"},
      {{true, 0, SIGINT, 0}, "signal: interrupt"},
      {{true, 0, SIGHUP, 0}, "signal: hangup"},
      {{true, 0, SIGABRT, 0}, "signal: aborted"},
      {{true, 0, SIGSEGV, 0}, "signal: segmentation fault"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.state.Text(), c.text);
  EXPECT_TRUE((ExitState{false, 0, 0, 0}).Success());
  EXPECT_FALSE((ExitState{true, 0, SIGKILL, 0}).Success());
  EXPECT_FALSE((ExitState{false, 0, 0, ECHILD}).Success());
}

TEST(LookPathTest, SearchesThePathInOrder) {
  TempDir a, b;
  a.AddFile("prog", fs::perms::owner_read | fs::perms::owner_write);  // not executable
  b.AddFile("prog", fs::perms::owner_all);
  fs::create_directory(a.path() / "dir");  // a directory is not a program
  b.AddFile("dir", fs::perms::owner_all);
  // Colon-separated like PATH, with a searched before b.
  const std::string list = a.path().string() + ":" + b.path().string();

  // a's prog lacks execute permission and a's dir is a directory, so both lookups fall through to
  // b.
  EXPECT_EQ(LookPath("prog", list), (b.path() / "prog").string());
  EXPECT_EQ(LookPath("dir", list), (b.path() / "dir").string());
  EXPECT_EQ(LookPath("missing", list), std::nullopt);
  // An empty list and an empty name both find nothing.
  EXPECT_EQ(LookPath("prog", ""), std::nullopt);
  EXPECT_EQ(LookPath("", list), std::nullopt);
  // A name with a slash is used as it stands.
  EXPECT_EQ(LookPath("./anything/x", list), "./anything/x");
  // The first hit wins.
  a.AddFile("both", fs::perms::owner_all);
  b.AddFile("both", fs::perms::owner_all);
  EXPECT_EQ(LookPath("both", list), (a.path() / "both").string());
}

TEST(LookPathTest, PrepareResolvesNowAndKeepsTheName) {
  TempDir dir;
  dir.AddFile("ffmpeg", fs::perms::owner_all);
  // PATH is saved and restored because Prepare reads the real environment when it is called.
  const char* old = getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", dir.path().c_str(), 1);
  // Resolved at this call, so changing PATH afterwards does not alter found.
  const Command found = Prepare("ffmpeg", {"-i", "a b"});
  setenv("PATH", "/nonexistent", 1);
  const Command missing = Prepare("ffmpeg", {"-i", "a b"});
  setenv("PATH", saved.c_str(), 1);

  EXPECT_EQ(found.path, (dir.path() / "ffmpeg").string());
  // argv[0] is the bare name, not the resolved path.
  EXPECT_EQ(found.argv, (std::vector<std::string>{"ffmpeg", "-i", "a b"}));
  EXPECT_EQ(found.error, "");
  // A failed lookup keeps its message in the Command, and Child::Start reports that same text.
  EXPECT_EQ(missing.path, "");
  EXPECT_EQ(missing.error, "exec: \"ffmpeg\": executable file not found in $PATH");
  EXPECT_EQ(Child::Start(missing).error, missing.error);
}

TEST(ChildTest, ArgumentsArriveVerbatim) {
  // The shell's own command line shows argument zero as we passed it.
  const std::string script = "tr '\\0' '\\n' < /proc/$$/cmdline";
  // tr turns the NUL separators of cmdline into line feeds, one argument per line, so the empty
  // last argument shows as the final "\n". Quotes, $, ; and backquotes must arrive unaltered.
  const Command cmd{"/bin/sh", {"zero name", "-c", script, "-x", "a b", "'\"$x;`", ""}, ""};
  const RunOutput run = RunCapturingStdout(cmd);
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.state.Success()) << run.state.Text();
  EXPECT_EQ(run.out, "zero name\n-c\n" + script + "\n-x\na b\n'\"$x;`\n\n");
}

TEST(ChildTest, DescriptorsAndProcessGroup) {
  // A descriptor the server left inheritable must not reach the child.
  const int stray = dup(2);
  ASSERT_GE(stray, 3);
  const RunOutput fds = RunCapturingStdout(Command{"/bin/ls", {"ls", "-1", "/proc/self/fd"}, ""});
  close(stray);
  ASSERT_EQ(fds.error, "");
  // 0, 1, 2 and the directory ls itself has open.
  EXPECT_EQ(fds.out, "0\n1\n2\n3\n");

  // The child's standard input must be /dev/null.
  const RunOutput in = RunCapturingStdout(Command{"/bin/readlink", {"readlink", "/proc/self/fd/0"}, ""});
  EXPECT_EQ(in.out, "/dev/null\n");

  // Field 5 of /proc/<pid>/stat is the process group id, and it must equal this test's group.
  const RunOutput group = RunCapturingStdout(Sh("echo $(cut -d' ' -f5 /proc/$$/stat)"));
  EXPECT_EQ(group.out, std::to_string(getpgrp()) + "\n");
}

TEST(ChildTest, HowItEnded) {
  EXPECT_EQ(RunCapturingStdout(Sh("exit 0")).state.Text(), "exit status 0");
  EXPECT_TRUE(RunCapturingStdout(Sh("exit 0")).state.Success());
  EXPECT_EQ(RunCapturingStdout(Sh("exit 3")).state.Text(), "exit status 3");
  // The shell signals itself, so the text comes from the signal and not from an exit code.
  EXPECT_EQ(RunCapturingStdout(Sh("kill -TERM $$")).state.Text(), "signal: terminated");
  EXPECT_EQ(RunCapturingStdout(Sh("kill -KILL $$")).state.Text(), "signal: killed");
}

TEST(ChildTest, StartFailuresAreTheSystemsDescription) {
  TempDir dir;
  dir.AddFile("noexec", fs::perms::owner_read);
  const std::string path = (dir.path() / "noexec").string();
  // The text is "exec:", the quoted path, and the system's own wording for the error.
  EXPECT_EQ(Child::Start(Command{path, {"noexec"}, ""}).error,
            "exec: \"" + path + "\": Permission denied");
  const std::string gone = (dir.path() / "gone").string();
  EXPECT_EQ(Child::Start(Command{gone, {"gone"}, ""}).error,
            "exec: \"" + gone + "\": No such file or directory");
}

TEST(ChildTest, KillerKillsAndIsHarmlessAfterTheEnd) {
  StartResult started = Child::Start(Command{"/bin/sleep", {"sleep", "100000"}, ""});
  ASSERT_TRUE(started.child) << started.error;
  const Killer killer = started.child->killer();
  // Kill must be true for a live child and false once it has been reaped.
  EXPECT_TRUE(killer.Kill());
  EXPECT_EQ(started.child->Wait().Text(), "signal: killed");
  // Reaped: the pidfd still names the dead process, never a newcomer.
  EXPECT_FALSE(killer.Kill());
}

TEST(ChildTest, DestroyingAnUnwaitedChildKillsAndReapsIt) {
  pid_t pid;
  {
    StartResult started = Child::Start(Command{"/bin/sleep", {"sleep", "100000"}, ""});
    ASSERT_TRUE(started.child) << started.error;
    // Only the pid outlives the scope; the Child is destroyed at the closing brace with no Wait.
    pid = started.child->pid();
  }
  // ECHILD shows the pid is no longer this process's child to reap, so the destructor already
  // reaped it.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
  EXPECT_EQ(errno, ECHILD);
}

// Waits for `pid`, a child of this process, until the deadline; its wait
// status, or -1.
int WaitWithDeadline(pid_t pid, int timeout_ms) {
  // The pidfd becomes readable when the process ends, which lets poll put a bound on the wait.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
  if (pidfd < 0) return -1;
  struct pollfd p = {pidfd, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  close(pidfd);
  // A timeout or poll error returns -1 and leaves the process unreaped.
  if (ready != 1) return -1;
  int status = 0;
  // The process has already ended, so this waitpid does not block.
  return waitpid(pid, &status, 0) == pid ? status : -1;
}

TEST(ChildTest, DiesWhenTheServerIsKilled) {
  // Orphans get handed to us, so we can see how the grandchild ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // The forked child plays the server: it starts sleep and reports its pid through the pipe.
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    close(report[0]);
    StartResult started = Child::Start(Command{"/bin/sleep", {"sleep", "100000"}, ""});
    const pid_t pid = started.child ? started.child->pid() : -1;
    // Exit code 2 marks a failed report; the parent's read then comes up short.
    if (write(report[1], &pid, sizeof pid) != sizeof pid) _exit(2);
    // Blocks in Wait, so the server is still holding sleep when it is killed.
    if (started.child) started.child->Wait();
    // _exit skips the test framework's exit handlers in the forked copy.
    _exit(0);
  }
  close(report[1]);
  pid_t grandchild = -1;
  ASSERT_EQ(read(report[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  close(report[0]);
  ASSERT_GT(grandchild, 0);

  // SIGKILL runs no handlers or destructors in the server.
  kill(server, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(server, &status, 0), server);
  ASSERT_TRUE(WIFSIGNALED(status));

  // With the subreaper set, the orphaned sleep passes to this process, so it can be waited for
  // here; 10 s bounds the wait.
  const int child_status = WaitWithDeadline(grandchild, 10000);
  ASSERT_NE(child_status, -1) << "the child outlived the server";
  EXPECT_TRUE(WIFSIGNALED(child_status));
  // It must have been killed by SIGKILL, not have exited on its own.
  EXPECT_EQ(WTERMSIG(child_status), SIGKILL);
}

}  // namespace
}  // namespace quorlith::process
