#include "rostrel/terminal/renderer.h"

#include "rostrel/terminal/line_cut.h"

namespace tui {
namespace {

void AppendCsi(std::string& out, size_t count, char command) {
  out += "\x1b[";
  if (count != 1) out += std::to_string(count);
  out += command;
}

std::vector<std::string> FrameLines(std::string_view view, int width, int height) {
  std::vector<std::string_view> raw;
  size_t start = 0;
  while (true) {
    const size_t nl = view.find('\n', start);
    if (nl == std::string_view::npos) {
      raw.push_back(view.substr(start));
      break;
    }
    raw.push_back(view.substr(start, nl - start));
    start = nl + 1;
  }
  size_t first = 0;
  if (height > 0 && raw.size() > static_cast<size_t>(height)) first = raw.size() - height;
  std::vector<std::string> lines;
  lines.reserve(raw.size() - first);
  for (size_t i = first; i < raw.size(); ++i) {
    std::string_view line = raw[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(width > 0 ? CutToWidth(line, width) : std::string(line));
  }
  return lines;
}

}  // namespace

std::string Renderer::Render(std::string_view view, int width, int height) {
  std::vector<std::string> next = FrameLines(view, width, height);
  const size_t old_count = lines_.size();
  std::string out;
  if (old_count > 0) {
    out += '\r';
    if (old_count > 1) AppendCsi(out, old_count - 1, 'A');
  }
  if (invalidated_ && old_count > 0) out += "\x1b[J";
  size_t pending_down = 0;  // rows to move down over unchanged lines
  for (size_t i = 0; i < next.size(); ++i) {
    const bool on_screen = i < old_count;
    if (i > 0) {
      if (on_screen) {
        ++pending_down;
      } else {
        if (pending_down > 0) AppendCsi(out, pending_down, 'B');
        pending_down = 0;
        out += "\r\n";
      }
    }
    if (on_screen && !invalidated_ && lines_[i] == next[i]) continue;
    if (pending_down > 0) AppendCsi(out, pending_down, 'B');
    pending_down = 0;
    out += "\r\x1b[K";
    out += next[i];
  }
  if (pending_down > 0) AppendCsi(out, pending_down, 'B');
  if (old_count > next.size() && !invalidated_) {
    // Wipe the rows the old frame had below the new one.
    out += "\x1b[B\r\x1b[J\x1b[A";
  }
  lines_ = std::move(next);
  invalidated_ = false;
  return out;
}

std::string Renderer::Finish() const {
  if (lines_.empty()) return {};
  if (lines_.back().empty()) return "\r";
  return "\r\n";
}

}  // namespace tui
