#ifndef QUORLITH_PROCESS_COMMAND_H_
#define QUORLITH_PROCESS_COMMAND_H_

#include <string>
#include <vector>

namespace quorlith::process {

// A program ready to run: resolved on the search path when it was prepared,
// with its argument vector. It runs directly, never through a shell.
struct Command {
  std::string path;               // the file to execute; empty when not found
  std::vector<std::string> argv;  // argv[0] is the name as given
  std::string error;              // why it cannot run; empty when it can
};

// Looks `name` up on PATH now and builds argv = {name, args...}.
Command Prepare(std::string name, std::vector<std::string> args);

}  // namespace quorlith::process

#endif  // QUORLITH_PROCESS_COMMAND_H_
