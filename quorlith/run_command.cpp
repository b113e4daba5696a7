#include "quorlith/run_command.h"

#include "quorlith/process/child.h"

namespace quorlith {

Error RunCommand(const Token& ctx, const process::Command& cmd) {
  if (!cmd.error.empty()) return Error::New(cmd.error);
  if (ctx.Cancelled()) return ctx.Err();

  process::StartResult started = process::Child::Start(cmd);
  if (!started.child) return Error::New(started.error);
  process::Child& child = *started.child;

  // Fires at once when ctx was cancelled while the child was being started.
  CancelCallback kill_on_cancel = ctx.OnCancel([killer = child.killer()] { killer.Kill(); });
  const process::ExitState state = child.Wait();
  kill_on_cancel.Stop();

  if (state.Success()) return Error();
  return Error::New(state.Text());
}

}  // namespace quorlith
