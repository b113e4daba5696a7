#include "quorlith/launcher.h"

#include "quorlith/ffpegoptions.h"
#include "quorlith/log.h"
#include "quorlith/process/command.h"
#include "quorlith/run_command.h"

namespace quorlith {

// Streams one file to an RTMP URL by running ffmpeg under ctx and logging the start and the
// outcome. A clean exit returns no error, a failure after cancellation returns ctx's error, and
// any other failure is wrapped as an ffmpeg error.
Error streamToRTMP(const Token& ctx, const std::string& videoPath, const std::string& rtmpURL) {
  const process::Command cmd = process::Prepare("ffmpeg", FfmpegLightCommand(videoPath, rtmpURL));
  // Strings are concatenated rather than formatted: an item may hold any byte.
  Log("streaming: " + videoPath + " -> " + rtmpURL);

  Error failure = RunCommand(ctx, cmd);
  if (!failure) {
    Log("streaming completed: " + videoPath);
    return Error();
  }
  // Cancellation is checked only after a failed run, so a run that exits cleanly counts as
  // complete even if ctx was cancelled meanwhile.
  if (ctx.Cancelled()) {
    Log("streaming interrupted: " + videoPath);
    return ctx.Err();
  }
  return Error::Wrap("ffmpeg error: %w", std::move(failure));
}

}  // namespace quorlith
