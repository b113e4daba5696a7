/*
 * Resolves a program name on PATH once and packs it, with its arguments, into a Command holding
 * either the resolved path or the not-found text.
 */
#include "quorlith/process/command.h"

#include <cstdlib>
#include <utility>

#include "quorlith/process/look_path.h"

namespace quorlith::process {

Command Prepare(std::string name, std::vector<std::string> args) {
  Command cmd;
  const char* path_list = std::getenv("PATH");
  // An unset PATH counts as empty, so then only names holding a "/" are found.
  if (auto found = LookPath(name, path_list != nullptr ? path_list : "")) {
    cmd.path = std::move(*found);
  } else {
    cmd.error = NotFoundText(name);
  }
  cmd.argv.reserve(args.size() + 1);
  cmd.argv.push_back(std::move(name));
  for (auto& arg : args) cmd.argv.push_back(std::move(arg));
  return cmd;
}

}  // namespace quorlith::process
