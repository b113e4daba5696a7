/*
 * Redraws a view of several lines in place. Render first moves back to the top row of the previous
 * frame. It then rewrites only the lines whose cut text changed, stepping down over unchanged
 * ones, and leaves the cursor on the last row of the new frame, which the next Render relies on.
 * lines_ caches each row's source and drawn text, line_count_ and width_ describe the frame on
 * screen, and an invalidation redraws everything.
 */
#include "rostrel/terminal/renderer.h"

#include "rostrel/terminal/line_cut.h"

namespace tui {
namespace {

void AppendCsi(std::string& out, size_t count, char command) {
  out += "\x1b[";
  // A count of 1 is left out, since it is the default: (3, 'A') gives ESC [3A and (1, 'B') gives
  // ESC [B.
  if (count != 1) out += std::to_string(count);
  out += command;
}

// "a\nb\n" gives {"a", "b", ""}, and an empty view gives one empty line; a CR ending a line is
// dropped.
std::vector<std::string_view> SplitLines(std::string_view view) {
  std::vector<std::string_view> lines;
  for (size_t start = 0;;) {
    const size_t nl = view.find('\n', start);
    std::string_view line = view.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) return lines;
    start = nl + 1;
  }
}

}  // namespace

std::string Renderer::Render(std::string_view view, int width, int height) {
  std::vector<std::string_view> source = SplitLines(view);
  if (height > 0 && source.size() > static_cast<size_t>(height)) {
    // A view taller than the screen keeps its bottom rows.
    source.erase(source.begin(), source.end() - height);
  }
  const bool same_width = width == width_;
  const size_t old_count = line_count_;
  if (lines_.size() < source.size()) lines_.resize(source.size());

  std::string out;
  out.reserve(256);
  if (old_count > 0) {
    out += '\r';
    if (old_count > 1) AppendCsi(out, old_count - 1, 'A');
  }
  // After an invalidation the whole old frame is erased first.
  if (invalidated_ && old_count > 0) out += "\x1b[J";
  size_t pending_down = 0;  // rows to move down over unchanged lines
  for (size_t i = 0; i < source.size(); ++i) {
    const bool on_screen = i < old_count;
    if (i > 0) {
      if (on_screen) {
        ++pending_down;
      } else {
        if (pending_down > 0) AppendCsi(out, pending_down, 'B');
        pending_down = 0;
        // Rows past the old frame are made with a newline, which scrolls the terminal when needed.
        out += "\r\n";
      }
    }
    Line& line = lines_[i];
    // Only a line whose text changed is cut again, and only a changed cut is drawn.
    if (on_screen && same_width && line.source == source[i] && !invalidated_) continue;
    line.source.assign(source[i]);
    scratch_.clear();
    if (width > 0) {
      AppendCutToWidth(scratch_, source[i], width);
    } else {
      scratch_.assign(source[i]);
    }
    const bool unchanged = on_screen && !invalidated_ && scratch_ == line.drawn;
    line.drawn.swap(scratch_);
    if (unchanged) continue;
    if (pending_down > 0) AppendCsi(out, pending_down, 'B');
    pending_down = 0;
    out += "\r\x1b[K";
    out += line.drawn;
  }
  if (pending_down > 0) AppendCsi(out, pending_down, 'B');
  // When the frame shrank, the rows below it are cleared and the cursor goes back to the new last
  // row; after an invalidation they were already cleared.
  if (old_count > source.size() && !invalidated_) {
    // Wipe the rows the old frame had below the new one.
    out += "\x1b[B\r\x1b[J\x1b[A";
  }
  line_count_ = source.size();
  width_ = width;
  invalidated_ = false;
  return out;
}

std::string Renderer::Finish() const {
  if (line_count_ == 0) return {};
  // If the last row is empty the cursor stays on it; otherwise the cursor moves to a new line
  // below the frame.
  if (lines_[line_count_ - 1].drawn.empty()) return "\r";
  return "\r\n";
}

}  // namespace tui
