#pragma once

// Finds the media files below a directory.

#include <set>
#include <string>
#include <vector>

namespace rostrel {

// The known media extensions, lower-case with their leading dot.
extern const std::set<std::string, std::less<>> mediaExtensions;

// Paths, relative to root and joined with "/", of the media files below root,
// in walk order: pre-order, each directory's entries in byte order of their
// names. Symbolic links below root are listed, never followed; a root that is
// a link to a directory is walked as that directory. Errors are skipped: an
// unreadable folder contributes what was read of it, a bad root gives an empty
// list.
std::vector<std::string> scanMedia(const std::string& root);

}  // namespace rostrel
