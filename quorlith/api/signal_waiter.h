#ifndef QUORLITH_API_SIGNAL_WAITER_H_
#define QUORLITH_API_SIGNAL_WAITER_H_

namespace quorlith::api {

// Delivers SIGINT and SIGTERM to a waiting thread. From construction on these
// signals no longer end the process; their handler only writes the signal's
// number into a pipe, which Wait reads once. Signals after the first stay
// caught and are never read: they change nothing. One instance per process;
// it stays in force until the process ends.
class SignalWaiter {
 public:
  SignalWaiter();
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;

  // False when the pipe could not be made; the signals then keep their
  // default action.
  bool ok() const;
  // Blocks until the first of the two signals; returns its number, or -1
  // when there is nothing to wait on.
  int Wait();
};

}  // namespace quorlith::api

#endif  // QUORLITH_API_SIGNAL_WAITER_H_
