/*
 * Tests the playout worker end to end against a fake program that the fixture sets up, with the
 * log captured so tests wait on log lines instead of sleeping. The fixture holds the fake, the log
 * capture and a fresh server, built in that member order. TearDown stops the worker and waits for
 * it, so no worker thread outlives a test. The tests cover a single start, order of play, failed
 * and killed runs, skip, stop with a later restart, idle behaviour and a missing program.
 */
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "quorlith/server.h"
#include "quorlith/tests/fake_ffmpeg_env.h"
#include "quorlith/tests/log_capture.h"

namespace quorlith {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const std::string kUrl(kRtmpURL);

// The line logged as each item starts, naming the fixed destination kRtmpURL.
std::string Streaming(const std::string& item) { return "streaming: " + item + " -> " + kUrl; }

// The worker against the fake ffmpeg, whose item names tell it what to do.
class WorkerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The result is ignored because a test may have stopped the worker already or never started
    // it.
    server_->StopWorker();
    ASSERT_TRUE(server_->WaitWorkerExit(Clock::now() + seconds(20)));
  }

  // Like LogCapture::Count, but matches a prefix, for lines whose tail varies.
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const auto& m : log_.Messages()) n += m.starts_with(prefix) ? 1 : 0;
    return n;
  }

  testing::FakeFfmpeg fake_;
  testing::LogCapture log_;
  std::shared_ptr<Server> server_ = NewServer();
};

TEST_F(WorkerTest, StartTwiceStartsOneWorker) {
  EXPECT_TRUE(server_->StartWorker());
  // A second start is refused while the first worker runs.
  EXPECT_FALSE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("worker: started", seconds(10)));
  EXPECT_TRUE(server_->StopWorker());
  ASSERT_TRUE(server_->WaitWorkerExit(Clock::now() + seconds(10)));
  // Once the worker has exited there is nothing left to stop.
  EXPECT_FALSE(server_->StopWorker());
  // Exactly one started line and one stopped line show that only one worker ran.
  EXPECT_THAT(log_.Messages(), ElementsAre("worker: started", "worker: stopped"));
}

TEST_F(WorkerTest, PlaysItemsInOrder) {
  server_->Enqueue("a.mp4");
  server_->Enqueue("b.mp4");
  server_->Enqueue("a.mp4");
  ASSERT_TRUE(server_->StartWorker());
  // 7 lines: the worker's start, then a start and a completion line for each of the 3 items; the
  // repeated a.mp4 plays twice.
  ASSERT_TRUE(log_.WaitUntil(
      [](const auto& m) { return m.size() >= 7; }, seconds(20)));
  EXPECT_THAT(log_.Messages(),
              ElementsAre("worker: started", Streaming("a.mp4"), "streaming completed: a.mp4",
                          Streaming("b.mp4"), "streaming completed: b.mp4", Streaming("a.mp4"),
                          "streaming completed: a.mp4"));
  EXPECT_THAT(server_->List(), IsEmpty());
}

TEST_F(WorkerTest, FailedRunIsLoggedAndTheNextItemFollows) {
  server_->Enqueue("exit=1.mp4");
  server_->Enqueue("next.mp4");
  ASSERT_TRUE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("streaming completed: next.mp4", seconds(20)));
  const int error = log_.IndexOf("streaming error: ffmpeg error: exit status 1");
  ASSERT_GE(error, 0);
  // The failed item's error line comes right before the next item starts, and it is logged as an
  // error, not as an interruption.
  EXPECT_EQ(log_.IndexOf(Streaming("next.mp4")), error + 1);
  EXPECT_EQ(log_.Count("streaming interrupted: exit=1.mp4"), 0);
}

TEST_F(WorkerTest, SkipKillsTheChildAndMovesOn) {
  server_->Enqueue("hang.mp4");
  server_->Enqueue("after.mp4");
  ASSERT_TRUE(server_->StartWorker());
  // Only a positive pid means the item is running under the fake.
  const pid_t pid = fake_.WaitForStart("hang.mp4", seconds(20));
  ASSERT_GT(pid, 0);

  // Skip reports the item that was on air.
  EXPECT_EQ(server_->SkipCurrent(), std::make_pair(std::string("hang.mp4"), true));
  ASSERT_TRUE(log_.WaitFor("streaming completed: after.mp4", seconds(20)));
  EXPECT_TRUE(testing::WaitProcessGone(pid, seconds(1)));
  const int interrupted = log_.IndexOf("streaming interrupted: hang.mp4");
  ASSERT_GE(interrupted, 0);
  // A skip counts as an interruption rather than an error, and the worker keeps running without a
  // restart.
  EXPECT_EQ(log_.IndexOf(Streaming("after.mp4")), interrupted + 1);
  EXPECT_EQ(CountPrefix("streaming error:"), 0);
  EXPECT_EQ(log_.Count("worker: started"), 1);
}

TEST_F(WorkerTest, StopDropsTheItemOnAirAndKeepsTheRest) {
  for (const char* item : {"hang.mp4", "b.mp4", "c.mp4"}) server_->Enqueue(item);
  ASSERT_TRUE(server_->StartWorker());
  const pid_t pid = fake_.WaitForStart("hang.mp4", seconds(20));
  ASSERT_GT(pid, 0);
  // A child that never ends holds the worker.
  EXPECT_FALSE(server_->WaitWorkerExit(Clock::now() + milliseconds(20)));

  EXPECT_TRUE(server_->StopWorker());
  ASSERT_TRUE(server_->WaitWorkerExit(Clock::now() + seconds(20)));
  EXPECT_TRUE(testing::WaitProcessGone(pid, seconds(1)));
  // The on-air item was already dequeued, so only b and c remain.
  EXPECT_THAT(server_->List(), ElementsAre("b.mp4", "c.mp4"));
  EXPECT_THAT(log_.Messages(), ElementsAre("worker: started", Streaming("hang.mp4"),
                                           "streaming interrupted: hang.mp4", "worker: stopped"));
  // Nothing is on air once the worker has stopped.
  EXPECT_EQ(server_->SkipCurrent(), std::make_pair(std::string(), false));

  // A later start resumes with the head; the stopped item is gone for good.
  ASSERT_TRUE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("streaming completed: c.mp4", seconds(20)));
  const auto messages = log_.Messages();
  ASSERT_GE(messages.size(), 6u);
  // Messages 0 to 3 come from the first run, so the restart's lines begin at index 4, with b
  // played first.
  EXPECT_EQ(messages[4], "worker: started");
  EXPECT_EQ(messages[5], Streaming("b.mp4"));
  // hang.mp4 is never played again.
  EXPECT_EQ(log_.Count(Streaming("hang.mp4")), 1);
}

TEST_F(WorkerTest, StopWhileIdleEndsWithinOnePause) {
  ASSERT_TRUE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("worker: started", seconds(10)));
  EXPECT_EQ(server_->SkipCurrent(), std::make_pair(std::string(), false));
  EXPECT_TRUE(server_->StopWorker());
  // One idle pause (600 ms) at most, with room for a loaded machine.
  EXPECT_TRUE(server_->WaitWorkerExit(Clock::now() + milliseconds(600 + 1400)));
  EXPECT_THAT(log_.Messages(), ElementsAre("worker: started", "worker: stopped"));
}

TEST_F(WorkerTest, ItemEnqueuedWhileIdleIsPlayed) {
  ASSERT_TRUE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("worker: started", seconds(10)));
  // Enqueued while the worker runs with an empty queue, so it must be picked up on a later look.
  server_->Enqueue("late.mp4");
  EXPECT_TRUE(log_.WaitFor("streaming completed: late.mp4", seconds(20)));
}

TEST_F(WorkerTest, DequeuedItemIsNeverPlayed) {
  server_->Enqueue("taken.mp4");
  server_->Enqueue("played.mp4");
  // Taken off the queue by hand before the worker starts.
  EXPECT_EQ(server_->Dequeue(), std::make_pair(std::string("taken.mp4"), true));
  ASSERT_TRUE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("streaming completed: played.mp4", seconds(20)));
  server_->StopWorker();
  ASSERT_TRUE(server_->WaitWorkerExit(Clock::now() + seconds(10)));
  EXPECT_EQ(log_.Count(Streaming("taken.mp4")), 0);
}

TEST_F(WorkerTest, MissingFfmpegIsAStreamingError) {
  // Hidden from the PATH, so every lookup of the program's name fails.
  fake_.HideFromPath();
  server_->Enqueue("a.mp4");
  server_->Enqueue("b.mp4");
  ASSERT_TRUE(server_->StartWorker());
  const std::string line =
      "streaming error: ffmpeg error: exec: \"ffmpeg\": executable file not found in $PATH";
  // Each item gets its own error line, and the worker moves on to the next item.
  ASSERT_TRUE(log_.WaitUntil(
      [&](const auto& m) { return std::count(m.begin(), m.end(), line) == 2; }, seconds(20)));
  EXPECT_THAT(log_.Messages(), ElementsAre("worker: started", Streaming("a.mp4"), line,
                                           Streaming("b.mp4"), line));
}

TEST_F(WorkerTest, ChildKilledFromOutsideIsAStreamingError) {
  server_->Enqueue("hang.mp4");
  server_->Enqueue("ok.mp4");
  ASSERT_TRUE(server_->StartWorker());
  const pid_t pid = fake_.WaitForStart("hang.mp4", seconds(20));
  ASSERT_GT(pid, 0);
  // Killed from outside rather than through skip, so no cancellation takes place and the signal
  // text is logged as an error.
  kill(pid, SIGKILL);
  ASSERT_TRUE(log_.WaitFor("streaming completed: ok.mp4", seconds(20)));
  EXPECT_EQ(log_.Count("streaming error: ffmpeg error: signal: killed"), 1);
  EXPECT_EQ(log_.Count("streaming interrupted: hang.mp4"), 0);
}

TEST_F(WorkerTest, RestartAfterTheExitStepBeginsWithTheHead) {
  ASSERT_TRUE(server_->StartWorker());
  // The stop may land before the worker's first look at the queue; the restart must still play the
  // head.
  EXPECT_TRUE(server_->StopWorker());
  ASSERT_TRUE(server_->WaitWorkerExit(Clock::now() + seconds(10)));
  server_->Enqueue("first.mp4");
  ASSERT_TRUE(server_->StartWorker());
  ASSERT_TRUE(log_.WaitFor("streaming completed: first.mp4", seconds(20)));
  // Two starts give two started lines.
  EXPECT_EQ(log_.Count("worker: started"), 2);
}

}  // namespace
}  // namespace quorlith
