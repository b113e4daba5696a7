#ifndef QUORLITH_PROCESS_LOOK_PATH_H_
#define QUORLITH_PROCESS_LOOK_PATH_H_

#include <optional>
#include <string>
#include <string_view>

namespace quorlith::process {

// Finds the program `name` the way a shell would: a name holding a "/" is
// taken as it stands; otherwise each directory of `path_list` (a PATH value,
// ":"-separated, an empty entry meaning ".") is tried in order for a regular
// file that may be executed. Returns the path found, or nothing.
std::optional<std::string> LookPath(std::string_view name, std::string_view path_list);

// The text for a program that LookPath did not find:
// exec: "NAME": executable file not found in $PATH
std::string NotFoundText(std::string_view name);

}  // namespace quorlith::process

#endif  // QUORLITH_PROCESS_LOOK_PATH_H_
