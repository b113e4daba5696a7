/*
 * Runs streamToRTMP and RunCommand against the fake ffmpeg and checks the log lines, the error
 * values and the recorded arguments for each way a run can end: completion, a failing exit or
 * signal, a missing program, cancellation before or during a run, and a kill from outside. The
 * fixture gives each test a fresh FakeFfmpeg and LogCapture, so PATH points at the fake for the
 * length of each test.
 */
#include "quorlith/launcher.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "quorlith/cancel.h"
#include "quorlith/ffpegoptions.h"
#include "quorlith/process/command.h"
#include "quorlith/run_command.h"
#include "quorlith/server.h"
#include "quorlith/tests/fake_ffmpeg_env.h"
#include "quorlith/tests/log_capture.h"

namespace quorlith {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::seconds;

const std::string kUrl(kRtmpURL);

class LauncherTest : public ::testing::Test {
 protected:
  testing::FakeFfmpeg fake_;
  testing::LogCapture log_;
};

TEST_F(LauncherTest, CompletedRun) {
  const Error err = streamToRTMP(Token(), "media/a.mp4", kUrl);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_THAT(log_.Messages(), ElementsAre("streaming: media/a.mp4 -> " + kUrl,
                                           "streaming completed: media/a.mp4"));

  const auto starts = fake_.Starts();
  ASSERT_EQ(starts.size(), 1u);
  // The shell shows the script's path as argument zero; the rest is ours.
  std::vector<std::string> args = fake_.ArgsOf(starts[0].pid);
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], (fake_.dir() / "bin" / "ffmpeg").string());
  args.erase(args.begin());
  EXPECT_EQ(args, FfmpegLightCommand("media/a.mp4", kUrl));
  EXPECT_EQ(fake_.StdinOf(starts[0].pid), "/dev/null");
}

TEST_F(LauncherTest, ItemArrivesAsOneArgumentAfterDashI) {
  const std::vector<std::string> items = {
      "my clip.mp4", "-a.mp4", "it's \"quoted\".mp4", "$(touch x); `y` | z & w > v", "*.mp4", "  "};
  for (const auto& item : items) {
    ASSERT_FALSE(streamToRTMP(Token(), item, kUrl)) << item;
  }
  const auto starts = fake_.Starts();
  ASSERT_EQ(starts.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const std::vector<std::string> args = fake_.ArgsOf(starts[i].pid);
    // Twenty-one arguments: argument zero plus the twenty options, which puts "-i" at 2, the item
    // at 3 and the URL at 20.
    ASSERT_EQ(args.size(), 21u) << items[i];
    EXPECT_EQ(args[2], "-i");
    EXPECT_EQ(args[3], items[i]);
    EXPECT_EQ(args[20], kUrl);
  }
  // Had a shell parsed the item, touch would have created "x" in the working directory; its
  // absence shows the item was never parsed that way.
  EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST_F(LauncherTest, NonZeroExitWrapsTheFailure) {
  const Error err = streamToRTMP(Token(), "exit=1.mp4", kUrl);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "ffmpeg error: exit status 1");
  // Unwrap yields the bare RunCommand text, so streamToRTMP adds only the "ffmpeg error: " prefix.
  EXPECT_EQ(err.Unwrap().Message(), "exit status 1");
  EXPECT_NE(err, Canceled());
  // Nothing but the starting line; the worker logs the error.
  EXPECT_THAT(log_.Messages(), ElementsAre("streaming: exit=1.mp4 -> " + kUrl));

  EXPECT_EQ(streamToRTMP(Token(), "exit=7.mp4", kUrl).Message(), "ffmpeg error: exit status 7");
  EXPECT_EQ(streamToRTMP(Token(), "signal=TERM.mp4", kUrl).Message(),
            "ffmpeg error: signal: terminated");
}

TEST_F(LauncherTest, AlreadyCancelledStartsNoChild) {
  auto [ctx, cancel] = WithCancel(Token());
  cancel();
  const Error err = streamToRTMP(ctx, "a.mp4", kUrl);
  // Compared by identity: the shared cancellation value itself, not a wrapper around it.
  EXPECT_EQ(err, Canceled());
  EXPECT_THAT(log_.Messages(), ElementsAre("streaming: a.mp4 -> " + kUrl,
                                           "streaming interrupted: a.mp4"));
  EXPECT_THAT(fake_.Starts(), IsEmpty());
}

TEST_F(LauncherTest, FfmpegMissingFromPath) {
  fake_.HideFromPath();
  const Error err = streamToRTMP(Token(), "a.mp4", kUrl);
  EXPECT_EQ(err.Message(), "ffmpeg error: exec: \"ffmpeg\": executable file not found in $PATH");
  EXPECT_THAT(log_.Messages(), ElementsAre("streaming: a.mp4 -> " + kUrl));

  // With the token cancelled the run counts as interrupted.
  auto [ctx, cancel] = WithCancel(Token());
  cancel();
  // Here cancellation wins over the lookup failure, even though RunCommand itself checks cmd.error
  // before the token.
  EXPECT_EQ(streamToRTMP(ctx, "b.mp4", kUrl), Canceled());
  EXPECT_EQ(log_.Count("streaming interrupted: b.mp4"), 1);
}

TEST_F(LauncherTest, KilledFromOutside) {
  auto run = std::async(std::launch::async, [] { return streamToRTMP(Token(), "hang.mp4", kUrl); });
  const pid_t pid = fake_.WaitForStart("hang.mp4", seconds(20));
  ASSERT_GT(pid, 0);
  // A kill not caused by the token is reported as an ordinary failure, logged neither as
  // interrupted nor as completed.
  kill(pid, SIGKILL);
  const Error err = run.get();
  EXPECT_EQ(err.Message(), "ffmpeg error: signal: killed");
  EXPECT_EQ(log_.Count("streaming interrupted: hang.mp4"), 0);
  EXPECT_EQ(log_.Count("streaming completed: hang.mp4"), 0);
}

TEST_F(LauncherTest, CancelKillsTheChild) {
  auto [ctx, cancel] = WithCancel(Token());
  auto run = std::async(std::launch::async, [ctx = ctx] { return streamToRTMP(ctx, "hang.mp4", kUrl); });
  const pid_t pid = fake_.WaitForStart("hang.mp4", seconds(20));
  ASSERT_GT(pid, 0);
  cancel();
  EXPECT_EQ(run.get(), Canceled());  // the result itself, not a wrapper
  // run.get() returns only after Wait has reaped the child, so the pid should vanish promptly.
  EXPECT_TRUE(testing::WaitProcessGone(pid, seconds(1)));
  EXPECT_THAT(log_.Messages(), ElementsAre("streaming: hang.mp4 -> " + kUrl,
                                           "streaming interrupted: hang.mp4"));
}

TEST_F(LauncherTest, CancelRacingTheStartNeverLeavesAChildRunning) {
  // Cancel at every moment of a start: before, during and after the fork. A
  // child that slipped past the cancellation would hang the run forever.
  const process::Command cmd = process::Prepare("ffmpeg", FfmpegLightCommand("hang.mp4", kUrl));
  for (int i = 0; i < 30; ++i) {
    auto [ctx, cancel] = WithCancel(Token());
    // RunCommand is called directly, so none of streamToRTMP's logging or wrapping takes part.
    auto run = std::async(std::launch::async, [ctx = ctx, &cmd] { return RunCommand(ctx, cmd); });
    // Cancelling right after launching the run lands, from round to round, before the start,
    // during it or after it.
    cancel();
    const Error err = run.get();
    // Two results are allowed: the token seen as cancelled before the start, or the child killed
    // by the cancel callback, which fires at once when registered after the cancellation.
    EXPECT_TRUE(err == Canceled() || err.Message() == "signal: killed") << err.Message();
  }
}

}  // namespace
}  // namespace quorlith
