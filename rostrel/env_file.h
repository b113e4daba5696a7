#ifndef ROSTREL_ENV_FILE_H_
#define ROSTREL_ENV_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rostrel {

using EnvAssignments = std::vector<std::pair<std::string, std::string>>;

// Parses the text of an environment file: KEY=VALUE lines, blank lines and
// # comments, an optional leading "export ", values bare (an inline comment
// after a blank is dropped), in single quotes (taken literally) or in double
// quotes (with \n \r \t \\ \" \' \$ escapes). Quoted values may span lines.
// Returns nullopt when any line is malformed: a broken file sets nothing.
// A key given twice keeps its last value.
std::optional<EnvAssignments> parseEnvText(std::string_view text);

// Loads the file at `path` and sets each of its variables that the process
// environment does not already hold. A missing, unreadable or malformed file
// sets nothing and reports nothing.
void loadEnvFile(const std::string& path);

}  // namespace rostrel

#endif  // ROSTREL_ENV_FILE_H_
