#ifndef QUORLITH_FFPEGOPTIONS_H_
#define QUORLITH_FFPEGOPTIONS_H_

#include <string>
#include <vector>

namespace quorlith {

// The 20 arguments (after the program name) that make ffmpeg read `videoPath`
// at its native rate, scale it to 1280x720, encode H.264 at 2000 kbit/s and
// AAC at 96 kbit/s, and publish FLV to `rtmpURL`. Both strings go in as they
// are: one argument each, never split, quoted or checked.
std::vector<std::string> FfmpegLightCommand(const std::string& videoPath,
                                            const std::string& rtmpURL);

}  // namespace quorlith

#endif  // QUORLITH_FFPEGOPTIONS_H_
