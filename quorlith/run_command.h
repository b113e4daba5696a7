#ifndef QUORLITH_RUN_COMMAND_H_
#define QUORLITH_RUN_COMMAND_H_

#include "quorlith/cancel.h"
#include "quorlith/error.h"
#include "quorlith/process/command.h"

namespace quorlith {

// Runs `cmd` to its end, bound to `ctx`: when ctx is cancelled the child (it
// alone, not its group) gets SIGKILL. Returns none when the child exited with
// status 0; ctx.Err() when ctx was cancelled before the start (then no child
// is started); otherwise the failure: "exit status N", "signal: NAME", the
// not-found text of a failed lookup, or the system's description.
Error RunCommand(const Token& ctx, const process::Command& cmd);

}  // namespace quorlith

#endif  // QUORLITH_RUN_COMMAND_H_
