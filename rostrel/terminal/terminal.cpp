/*
 * Opens the terminal a run reads keys from and writes frames to, and undoes that on destruction.
 * Open picks the input fd and, when it is a terminal, saves its mode and switches it to raw. The
 * destructor puts that saved mode back and closes the input only when Open opened /dev/tty itself.
 */
#include "rostrel/terminal/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace tui {

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  // Only the first byte is lowered, so "No such file or directory" becomes "no such file or
  // directory".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Terminal::Opened Terminal::Open(const ProgramOptions& options) {
  std::unique_ptr<Terminal> t(new Terminal());
  t->output_fd_ = options.output_fd >= 0 ? options.output_fd : STDOUT_FILENO;
  if (options.input_fd >= 0) {
    t->input_fd_ = options.input_fd;
  } else if (isatty(STDIN_FILENO)) {
    t->input_fd_ = STDIN_FILENO;
  } else {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return {nullptr, "could not open a new TTY: open /dev/tty: " + ErrnoText(errno)};
    t->input_fd_ = fd;
    t->owns_input_ = true;
  }
  // A non-terminal input is accepted as is: no mode is saved, raw_ stays false and the destructor
  // leaves it untouched.
  if (!isatty(t->input_fd_)) return {std::move(t), {}};
  if (tcgetattr(t->input_fd_, &t->saved_) != 0) {
    return {nullptr, "error entering raw mode: " + ErrnoText(errno)};
  }
  termios raw = t->saved_;
  cfmakeraw(&raw);
  // VMIN 1 with VTIME 0 makes each read block until at least one byte arrives, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(t->input_fd_, TCSANOW, &raw) != 0) {
    return {nullptr, "error entering raw mode: " + ErrnoText(errno)};
  }
  t->raw_ = true;
  return {std::move(t), {}};
}

Terminal::~Terminal() {
  if (raw_) tcsetattr(input_fd_, TCSANOW, &saved_);
  if (owns_input_) close(input_fd_);
}

Terminal::Size Terminal::QuerySize() const {
  for (const int fd : {output_fd_, input_fd_}) {
    winsize ws{};
    // The output is asked first, then the input; a zero width counts as a failure, and {0, 0}
    // means the size is unknown.
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return {ws.ws_col, ws.ws_row};
  }
  return {};
}

void Terminal::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(output_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace tui
