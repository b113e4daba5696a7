#ifndef QUORLITH_PROCESS_EXIT_STATE_H_
#define QUORLITH_PROCESS_EXIT_STATE_H_

#include <string>

namespace quorlith::process {

// How a child ended.
struct ExitState {
  bool signaled = false;  // ended by a signal rather than by exiting
  int code = 0;           // exit status, when !signaled
  int signal = 0;         // the signal, when signaled
  int wait_error = 0;     // errno when the child could not be waited for

  bool Success() const { return wait_error == 0 && !signaled && code == 0; }
  // "exit status N", "signal: NAME" or "wait: DESCRIPTION".
  std::string Text() const;
};

// Lower-case description of a signal: "killed", "terminated", "interrupt",
// "hangup", "aborted", "segmentation fault", ...; "signal N" when unknown.
std::string SignalName(int sig);

}  // namespace quorlith::process

#endif  // QUORLITH_PROCESS_EXIT_STATE_H_
