#include "rostrel/scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "rostrel/unicode_text.h"

namespace rostrel {

const std::set<std::string, std::less<>> mediaExtensions = {
    ".mp4", ".mkv", ".avi", ".mov", ".flv", ".wmv",
    ".mpg", ".mpeg", ".webm", ".m4v", ".ts"};

namespace {

// The name's extension (from its last '.') is a media extension, compared
// after simple lower-casing.
bool hasMediaExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // Lower-cased character by character, so that even a non-ASCII
  // character (KELVIN SIGN lower-cases to 'k') can make a match.
  return mediaExtensions.find(lowerUtf8(name.substr(dot))) != mediaExtensions.end();
}

struct Entry {
  uint32_t name_offset;
  uint32_t name_length;
  bool is_dir;
};

class Walker {
 public:
  explicit Walker(std::vector<std::string>& out) : out_(out) {}

  // Walks the open directory dir_fd (takes ownership). prefix is the
  // relative path of the directory followed by "/", or empty for the root.
  void walkDirectory(int dir_fd, std::string& prefix) {
    std::string names;
    std::vector<Entry> entries;
    readListing(dir_fd, names, entries);
    std::sort(entries.begin(), entries.end(),
              [&names](const Entry& a, const Entry& b) {
                return view(names, a) < view(names, b);
              });
    const size_t prefix_length = prefix.size();
    for (const Entry& e : entries) {
      const std::string_view name = view(names, e);
      if (!e.is_dir) {
        if (hasMediaExtension(name)) {
          std::string path;
          path.reserve(prefix_length + name.size());
          path.append(prefix).append(name);
          out_.push_back(std::move(path));
        }
        continue;
      }
      const std::string child_name(name);
      const int child_fd =
          openat(dir_fd, child_name.c_str(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child_fd < 0) continue;  // unreadable: contributes nothing
      prefix.append(name).push_back('/');
      walkDirectory(child_fd, prefix);
      prefix.resize(prefix_length);
    }
    close(dir_fd);
  }

 private:
  static std::string_view view(const std::string& names, const Entry& e) {
    return std::string_view(names).substr(e.name_offset, e.name_length);
  }

  // Reads the whole listing; on a failure part-way keeps what was read.
  // Whether an entry is a directory comes from the listing; only file
  // systems that leave the type unknown cost a stat.
  static void readListing(int dir_fd, std::string& names,
                          std::vector<Entry>& entries) {
    const int listing_fd = dup(dir_fd);
    if (listing_fd < 0) return;
    DIR* dir = fdopendir(listing_fd);
    if (dir == nullptr) {
      close(listing_fd);
      return;
    }
    while (const dirent* d = readdir(dir)) {
      const char* name = d->d_name;
      if (name[0] == '.' &&
          (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        continue;
      }
      bool is_dir = d->d_type == DT_DIR;
      if (d->d_type == DT_UNKNOWN) {
        struct stat st;
        is_dir = fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(st.st_mode);
      }
      const size_t length = std::strlen(name);
      entries.push_back({static_cast<uint32_t>(names.size()),
                         static_cast<uint32_t>(length), is_dir});
      names.append(name, length);
    }
    closedir(dir);
  }

  std::vector<std::string>& out_;
};

// The last path element of a non-empty path (trailing slashes ignored).
std::string_view baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1) return path;
  return path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> scanMedia(const std::string& root) {
  std::vector<std::string> out;
  if (root.empty()) return out;
  struct stat st;
  if (lstat(root.c_str(), &st) != 0) return out;
  // A root that links to a directory is walked as that directory; a link to
  // anything else stands for itself, like any non-directory root.
  bool is_dir = S_ISDIR(st.st_mode);
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    is_dir = stat(root.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  }
  if (!is_dir) {
    if (hasMediaExtension(baseName(root))) out.emplace_back(".");
    return out;
  }
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  std::string prefix;
  Walker(out).walkDirectory(fd, prefix);
  return out;
}

}  // namespace rostrel
