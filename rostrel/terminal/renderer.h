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
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;  // the frame on screen, as drawn
  bool invalidated_ = false;
};

}  // namespace tui
