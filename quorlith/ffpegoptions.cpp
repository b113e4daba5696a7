#include "quorlith/ffpegoptions.h"

namespace quorlith {

std::vector<std::string> FfmpegLightCommand(const std::string& videoPath,
                                            const std::string& rtmpURL) {
  // Option, value pairs; the audio bit rate comes before the video bit rate.
  return {
      "-re",  // pace the input at its native rate
      "-i", videoPath,
      "-vf", "scale=1280:720",
      "-c:v", "h264_v4l2m2m",
      "-preset", "veryfast",
      "-tune", "zerolatency",
      "-c:a", "aac",
      "-b:a", "96k",
      "-b:v", "2000k",
      "-f", "flv",
      rtmpURL,
  };
}

}  // namespace quorlith
