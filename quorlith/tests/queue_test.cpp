/*
 * Tests the server's queue through its public calls. Enqueue appends and returns the new length,
 * Dequeue takes the head as an item with a found flag, and List returns a copy. Skip and stop must
 * report nothing while no worker runs, and concurrent enqueues and dequeues must keep the item
 * count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quorlith/server.h"

namespace quorlith {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(QueueTest, EnqueueReturnsTheNewLengthAndKeepsDuplicates) {
  auto server = NewServer();
  EXPECT_EQ(server->Enqueue("a.mp4"), 1);
  EXPECT_EQ(server->Enqueue("b.mp4"), 2);
  EXPECT_EQ(server->Enqueue("a.mp4"), 3);
  EXPECT_EQ(server->Enqueue(""), 4);  // the server refuses nothing
  EXPECT_THAT(server->List(), ElementsAre("a.mp4", "b.mp4", "a.mp4", ""));
}

TEST(QueueTest, DequeueTakesTheHeadInOrder) {
  auto server = NewServer();
  // An empty queue gives an empty string with false, so the flag, not the string, marks emptiness;
  // "" is a valid item above.
  EXPECT_EQ(server->Dequeue(), std::make_pair(std::string(), false));
  server->Enqueue("a");
  server->Enqueue("b");
  EXPECT_EQ(server->Dequeue(), std::make_pair(std::string("a"), true));
  // One item was dequeued, so the length is b plus c, which is 2.
  EXPECT_EQ(server->Enqueue("c"), 2);
  EXPECT_EQ(server->Dequeue(), std::make_pair(std::string("b"), true));
  EXPECT_EQ(server->Dequeue(), std::make_pair(std::string("c"), true));
  EXPECT_EQ(server->Dequeue(), std::make_pair(std::string(), false));
  EXPECT_THAT(server->List(), IsEmpty());
}

TEST(QueueTest, ListIsACopy) {
  auto server = NewServer();
  const std::vector<std::string> empty = server->List();
  EXPECT_TRUE(empty.empty());
  server->Enqueue("a");
  std::vector<std::string> copy = server->List();
  server->Enqueue("b");
  // Changing the copy does not touch the queue, and the later enqueue does not reach the copy.
  copy.push_back("mine");
  EXPECT_THAT(copy, ElementsAre("a", "mine"));
  EXPECT_THAT(server->List(), ElementsAre("a", "b"));
}

TEST(QueueTest, NothingToSkipOrStopWithoutAWorker) {
  auto server = NewServer();
  server->Enqueue("a");
  EXPECT_EQ(server->SkipCurrent(), std::make_pair(std::string(), false));
  EXPECT_FALSE(server->StopWorker());
  // With no worker thread, the wait succeeds even with a deadline that has already passed.
  EXPECT_TRUE(server->WaitWorkerExit(std::chrono::steady_clock::now()));
  // Skip and stop leave the queue untouched.
  EXPECT_THAT(server->List(), ElementsAre("a"));
}

TEST(QueueTest, ConcurrentEnqueueAndDequeueLoseNothing) {
  auto server = NewServer();
  constexpr int kThreads = 4;
  constexpr int kItems = 2000;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> taken(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) {
        server->Enqueue(std::to_string(t) + ":" + std::to_string(i));
        // A dequeue may take any thread's item, not just this thread's own.
        if (auto [item, ok] = server->Dequeue(); ok) taken[t].push_back(item);
        // Occasional List calls put reads among the writes.
        if (i % 100 == 0) server->List();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Whatever is still queued plus everything taken must add up to 4 × 2000 = 8000.
  size_t total = server->List().size();
  for (const auto& items : taken) total += items.size();
  EXPECT_EQ(total, static_cast<size_t>(kThreads * kItems));
}

}  // namespace
}  // namespace quorlith
