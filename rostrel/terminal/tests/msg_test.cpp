/*
 * Tests commands and messages. Empty commands are false, and Quit and Tick resolve to their
 * messages. Batch drops empty commands and collapses to the one left, and IsKey matches only typed
 * keys by their exact name.
 */
#include "rostrel/terminal/msg.h"

#include <gtest/gtest.h>

namespace tui {
namespace {

TEST(CmdTest, KindsAndMessages) {
  EXPECT_FALSE(Cmd());
  // A Cmd built from an empty Call is as false as a default Cmd.
  EXPECT_FALSE(Cmd(Cmd::Call()));

  const Cmd quit = Quit();
  EXPECT_EQ(quit.kind(), Cmd::Kind::kCall);
  const std::optional<Msg> quit_msg = quit.Resolve();
  ASSERT_TRUE(quit_msg);
  EXPECT_TRUE(std::holds_alternative<QuitMsg>(*quit_msg));

  const Cmd tick = Tick(std::chrono::milliseconds(250), [] { return Msg(BlinkMsg{7, 3}); });
  EXPECT_EQ(tick.kind(), Cmd::Kind::kTick);
  EXPECT_EQ(tick.delay(), std::chrono::milliseconds(250));
  const std::optional<Msg> tick_msg = tick.Resolve();
  ASSERT_TRUE(tick_msg);
  EXPECT_EQ(std::get<BlinkMsg>(*tick_msg).tag, 3);
}

TEST(CmdTest, BatchDropsEmptyCommands) {
  EXPECT_FALSE(Batch({}));
  EXPECT_FALSE(Batch({Cmd(), Cmd()}));
  EXPECT_EQ(Batch({Cmd(), Quit()}).kind(), Cmd::Kind::kCall);  // one left: itself
  const Cmd both = Batch({Quit(), Cmd(), Tick(std::chrono::milliseconds(1), [] { return Msg(QuitMsg{}); })});
  ASSERT_EQ(both.kind(), Cmd::Kind::kBatch);
  ASSERT_EQ(both.commands().size(), 2u);
  EXPECT_EQ(both.commands()[1].kind(), Cmd::Kind::kTick);
  // Resolve gives nothing for a batch, even though both of its commands would each give a message.
  EXPECT_FALSE(both.Resolve());
}

TEST(IsKeyTest, MatchesKeysByNameButNotPastes) {
  EXPECT_TRUE(IsKey(KeyMsg{"q"}, "q"));
  EXPECT_FALSE(IsKey(KeyMsg{"alt+q"}, "q"));
  EXPECT_FALSE(IsKey(KeyMsg{"q", true}, "q"));
  EXPECT_FALSE(IsKey(WindowSizeMsg{80, 24}, "q"));
}

}  // namespace
}  // namespace tui
