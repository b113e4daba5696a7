/*
 * Turns a wait outcome into the short texts callers report, checking a wait failure first, then a
 * signal, then the exit status.
 */
#include "quorlith/process/exit_state.h"

#include <string.h>

#include <cctype>

namespace quorlith::process {

std::string SignalName(int sig) {
  // sigdescr_np is the thread-safe form of strsignal ("Killed", "Hangup", ...).
  const char* description = sigdescr_np(sig);
  if (description == nullptr) return "signal " + std::to_string(sig);
  std::string name(description);
  // Lower-cases the description byte by byte, so "Killed" becomes "killed", the form the "signal:
  // killed" texts depend on.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string ExitState::Text() const {
  if (wait_error != 0) return std::string("wait: ") + strerrordesc_np(wait_error);
  if (signaled) return "signal: " + SignalName(signal);
  return "exit status " + std::to_string(code);
}

}  // namespace quorlith::process
