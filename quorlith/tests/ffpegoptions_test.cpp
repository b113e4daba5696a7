/*
 * Pins the exact twenty arguments FfmpegLightCommand builds and shows that the item and the URL
 * land unaltered at indices 2 and 19.
 */
#include "quorlith/ffpegoptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorlith {
namespace {

TEST(FfpegOptionsTest, TheTwentyArguments) {
  EXPECT_THAT(FfmpegLightCommand("media/a.mp4", "rtmp://localhost:1935/live/stream"),
              ::testing::ElementsAre("-re", "-i", "media/a.mp4", "-vf", "scale=1280:720", "-c:v",
                                     "h264_v4l2m2m", "-preset", "veryfast", "-tune", "zerolatency",
                                     "-c:a", "aac", "-b:a", "96k", "-b:v", "2000k", "-f", "flv",
                                     "rtmp://localhost:1935/live/stream"));
}

TEST(FfpegOptionsTest, VariablePartsGoInUnchanged) {
  // Blanks, a leading dash, quotes, shell syntax and a newline each stay one unchanged element,
  // whatever characters the item holds.
  for (const std::string item : {"", " padded ", "-x", "a\"b'c d", "$(rm -rf /)", "a\nb"}) {
    const auto args = FfmpegLightCommand(item, " url ");
    ASSERT_EQ(args.size(), 20u);
    EXPECT_EQ(args[2], item);
    EXPECT_EQ(args[19], " url ");
  }
}

}  // namespace
}  // namespace quorlith
