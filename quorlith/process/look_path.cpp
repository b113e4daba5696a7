/*
 * Searches a PATH-style list for a program in order and formats the message used when none is
 * found; a candidate counts only when it is an existing regular file this process may execute.
 */
#include "quorlith/process/look_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quorlith::process {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to an executable regular file is accepted, while a
  // directory with execute permission is rejected.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> LookPath(std::string_view name, std::string_view path_list) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::string(name);
  if (path_list.empty()) return std::nullopt;
  for (;;) {
    const size_t colon = path_list.find(':');
    std::string_view dir = path_list.substr(0, colon);
    // An empty entry, from "::" or a leading or trailing ":", means the current directory; with
    // the list ":/bin" the first candidate is "./NAME".
    if (dir.empty()) dir = ".";
    std::string candidate(dir);
    candidate.push_back('/');
    candidate.append(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path_list.remove_prefix(colon + 1);
  }
}

std::string NotFoundText(std::string_view name) {
  std::string text = "exec: \"";
  text.append(name).append("\": executable file not found in $PATH");
  return text;
}

}  // namespace quorlith::process
