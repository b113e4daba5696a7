// Drawing cost: a whole 200-row, 120-column frame against a frame that
// differs from the one on screen in a single line.
#include <benchmark/benchmark.h>

#include <string>

#include "rostrel/terminal/renderer.h"

namespace {

constexpr int kRows = 200;
constexpr int kCols = 120;

// A frame like the main screen's: a field line with escapes, then list rows.
std::string Frame(char fill, int changed_row = -1) {
  std::string view = "> query\x1b[7m \x1b[0m" + std::string(60, ' ') + "\n";
  for (int r = 1; r < kRows; ++r) {
    std::string row = (r == 5 ? "> [x] " : "  [ ] ") + std::string("media/shows/episode_") + std::to_string(r);
    const char c = r == changed_row ? '#' : fill;
    row.resize(kCols - 1, c);
    view += row;
    if (r + 1 < kRows) view += "\n";
  }
  return view;
}

// Draws a and b in turn over each other, as a run loop would redraw.
void DrawInTurn(benchmark::State& state, const std::string& a, const std::string& b) {
  tui::Renderer renderer;
  renderer.Render(a, kCols, kRows);
  bool flip = false;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = renderer.Render(flip ? a : b, kCols, kRows);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
    flip = !flip;
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void BM_DrawWholeFrame(benchmark::State& state) {
  DrawInTurn(state, Frame('.'), Frame('-'));  // every row but the first differs
}
BENCHMARK(BM_DrawWholeFrame);

void BM_DrawOneChangedLine(benchmark::State& state) {
  DrawInTurn(state, Frame('.'), Frame('.', 100));
}
BENCHMARK(BM_DrawOneChangedLine);

}  // namespace

BENCHMARK_MAIN();
