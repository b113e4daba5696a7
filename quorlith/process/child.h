#ifndef QUORLITH_PROCESS_CHILD_H_
#define QUORLITH_PROCESS_CHILD_H_

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "quorlith/process/command.h"
#include "quorlith/process/exit_state.h"
#include "quorlith/process/unique_fd.h"

namespace quorlith::process {

// Sends SIGKILL to one child through its pidfd, so the signal can never reach
// another process that later got the same id. Copyable, usable from any
// thread, harmless after the child has been reaped.
class Killer {
 public:
  Killer() = default;
  // True when the signal was delivered.
  bool Kill() const;

 private:
  friend class Child;
  explicit Killer(std::shared_ptr<const UniqueFd> pidfd) : pidfd_(std::move(pidfd)) {}
  std::shared_ptr<const UniqueFd> pidfd_;
};

struct StartResult;

// One running child process.
//
// The child gets "/dev/null" as standard input, inherits standard output,
// standard error, the environment, the working directory and the process
// group, and no other descriptor. It is sent SIGKILL when the thread that
// started it ends, so it cannot outlive a server that dies abruptly; the
// thread that calls Start must therefore stay alive until the child ends
// (it does: the starter waits for it).
class Child {
 public:
  static StartResult Start(const Command& cmd);

  Child(Child&&) noexcept = default;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child never waited for is killed and reaped, leaving no zombie.
  ~Child();

  pid_t pid() const { return pid_; }
  Killer killer() const { return Killer(pidfd_); }

  // Blocks until the child ends and reaps it. Call once.
  ExitState Wait();

 private:
  Child(pid_t pid, std::shared_ptr<const UniqueFd> pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

  pid_t pid_ = -1;
  std::shared_ptr<const UniqueFd> pidfd_;
  bool reaped_ = false;
};

struct StartResult {
  std::optional<Child> child;  // set when the program runs
  std::string error;           // otherwise why it did not start
};

}  // namespace quorlith::process

#endif  // QUORLITH_PROCESS_CHILD_H_
