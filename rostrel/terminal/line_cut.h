// Cutting a line of screen text at a display width.
#pragma once

#include <string>
#include <string_view>

namespace tui {

// Length of the escape sequence at the start of s (which begins with ESC):
// CSI, OSC/DCS-style strings ended by BEL or ESC \, or ESC plus one byte.
size_t EscapeLength(std::string_view s);

// The line with every character that would end past `width` columns dropped;
// escape sequences are kept whole, also those after the cut, so that colours
// are still reset. Characters are measured by display width (wide ones take two
// columns; one that would straddle the edge is dropped).
std::string CutToWidth(std::string_view line, int width);
// The same, appended to `out` (no allocation per line when drawing a frame).
void AppendCutToWidth(std::string& out, std::string_view line, int width);

}  // namespace tui
