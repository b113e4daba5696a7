#include "quorlith/cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorlith {
namespace {

TEST(CancelTest, RootIsNeverCancelled) {
  const Token root;
  EXPECT_FALSE(root.Cancelled());
  EXPECT_FALSE(root.Err());
  int calls = 0;
  CancelCallback cb = root.OnCancel([&] { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(CancelTest, CancelResultIsOneValueRecognisedByIdentity) {
  auto [token, cancel] = WithCancel(Token());
  EXPECT_FALSE(token.Cancelled());
  EXPECT_FALSE(token.Err());
  cancel();
  EXPECT_TRUE(token.Cancelled());
  EXPECT_EQ(token.Err(), Canceled());
  EXPECT_EQ(token.Err(), token.Err());
  EXPECT_EQ(token.Err().Message(), "cancelled");

  auto [other, cancel_other] = WithCancel(Token());
  cancel_other();
  EXPECT_EQ(other.Err(), token.Err());  // the same value for every token

  const Error wrapped = Error::Wrap("ffmpeg error: %w", token.Err());
  EXPECT_NE(wrapped, Canceled());  // a wrapper is not the result
  EXPECT_TRUE(Is(wrapped, Canceled()));
  EXPECT_NE(Error::New("cancelled"), Canceled());
}

TEST(CancelTest, DerivedTokens) {
  auto [parent, cancel_parent] = WithCancel(Token());
  auto [child, cancel_child] = WithCancel(parent);
  auto [grandchild, cancel_grandchild] = WithCancel(child);
  auto [sibling, cancel_sibling] = WithCancel(parent);

  // Cancelling a child leaves its parent and siblings alone.
  cancel_child();
  EXPECT_TRUE(child.Cancelled());
  EXPECT_TRUE(grandchild.Cancelled());
  EXPECT_FALSE(parent.Cancelled());
  EXPECT_FALSE(sibling.Cancelled());

  // Cancelling the parent reaches every descendant.
  cancel_parent();
  EXPECT_TRUE(parent.Cancelled());
  EXPECT_TRUE(sibling.Cancelled());
  EXPECT_EQ(sibling.Err(), Canceled());

  // Derived from a cancelled parent: cancelled from birth, callbacks run at once.
  auto [late, cancel_late] = WithCancel(parent);
  EXPECT_TRUE(late.Cancelled());
  int calls = 0;
  CancelCallback cb = late.OnCancel([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(CancelTest, CallbacksRunOnceAndStopDisarms) {
  auto [parent, cancel_parent] = WithCancel(Token());
  auto [token, cancel] = WithCancel(parent);
  int fired = 0, stopped = 0, on_parent = 0;
  CancelCallback a = token.OnCancel([&] { ++fired; });
  CancelCallback b = token.OnCancel([&] { ++stopped; });
  CancelCallback c = parent.OnCancel([&] { ++on_parent; });
  EXPECT_TRUE(b.Stop());
  EXPECT_FALSE(b.Stop());

  cancel();
  cancel();  // later calls do nothing
  cancel_parent();
  cancel_parent();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(on_parent, 1);
  EXPECT_FALSE(a.Stop());  // already ran

  const CancelFunc none;
  none();  // a none handle is harmless
  EXPECT_FALSE(none);
}

TEST(CancelTest, FinishedChildrenDoNotPileUpOnTheParent) {
  // A worker token lives long and derives one token per item.
  auto [worker, cancel_worker] = WithCancel(Token());
  for (int i = 0; i < 10000; ++i) {
    auto [item, cancel_item] = WithCancel(worker);
    if (i % 2 == 0) cancel_item();
  }
  EXPECT_LE(cancel_internal::PendingCallbacks(worker), 2u);
  cancel_worker();
}

TEST(CancelTest, ConcurrentCancelsAndRegistrations) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    auto [parent, cancel_parent] = WithCancel(Token());
    std::atomic<int> fired{0};
    std::atomic<int> registered{0};
    std::vector<Token> children(kThreads);
    std::vector<CancelCallback> callbacks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t, parent = parent, cancel = cancel_parent] {
        if (t % 2 == 0) {
          cancel();  // several cancels race each other and the registrations
        }
        children[t] = WithCancel(parent).first;
        callbacks[t] = children[t].OnCancel([&] { fired.fetch_add(1); });
        registered.fetch_add(1);
      });
    }
    for (auto& thread : threads) thread.join();
    cancel_parent();
    // Every callback ran exactly once, whether registered before or after.
    EXPECT_EQ(fired.load(), kThreads);
    for (const auto& child : children) EXPECT_EQ(child.Err(), Canceled());
  }
}

}  // namespace
}  // namespace quorlith
