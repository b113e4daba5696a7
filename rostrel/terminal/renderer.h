// Draws frames in place: each frame replaces the last, rewriting only the
// lines that changed. No alternate screen: the frame lives in the scrolling
// area, starting on the line where the cursor was when drawing began.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tui {

class Renderer {
 public:
  // The bytes that turn the frame on screen into `view`. Lines are cut at
  // `width` columns and only the last `height` lines are kept (0: unknown,
  // no limit). The cursor is left on the frame's last line.
  std::string Render(std::string_view view, int width, int height);
  // Makes the next Render rewrite every line (after a resize).
  void Invalidate() { invalidated_ = true; }
  // The bytes that leave the cursor at the start of a free line below the
  // frame, so that whatever comes next does not overwrite it.
  std::string Finish() const;
  size_t line_count() const { return line_count_; }
  const std::string& line(size_t i) const { return lines_[i].drawn; }

 private:
  struct Line {
    std::string source;  // as the view gave it
    std::string drawn;   // as drawn: cut at the width
  };
  std::vector<Line> lines_;  // the frame on screen
  size_t line_count_ = 0;    // lines_ beyond this are spare, kept for their buffers
  int width_ = 0;            // the width the lines were cut at
  std::string scratch_;      // reused for cutting, to spare an allocation per line
  bool invalidated_ = false;
};

}  // namespace tui
