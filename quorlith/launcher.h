#ifndef QUORLITH_LAUNCHER_H_
#define QUORLITH_LAUNCHER_H_

#include <string>

#include "quorlith/cancel.h"
#include "quorlith/error.h"

namespace quorlith {

// Plays one item: runs "ffmpeg" (found on PATH) with FfmpegLightCommand's
// arguments, bound to `ctx`, and waits until it has ended. Returns none when
// ffmpeg exited with status 0; Canceled() itself, unwrapped, when the run
// failed and ctx was cancelled; otherwise an error "ffmpeg error: %w" that
// wraps the failure.
Error streamToRTMP(const Token& ctx, const std::string& videoPath, const std::string& rtmpURL);

}  // namespace quorlith

#endif  // QUORLITH_LAUNCHER_H_
