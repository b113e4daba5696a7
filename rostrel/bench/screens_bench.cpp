// The main screen on a library of a million names: one key typed into the
// open search box (Update, which re-ranks everything, plus View) and one
// cursor move.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "rostrel/bench/synthetic_library.h"
#include "rostrel/main_screen.h"

namespace rostrel {
namespace {

constexpr size_t kLibrarySize = 1'000'000;
const tui::WindowSizeMsg kTerminal{120, 50};

// Built once: scanning is not what is measured here.
const std::vector<std::string>& library() {
  static const auto* names = new std::vector<std::string>(bench::syntheticNames(kLibrarySize));
  return *names;
}

MainScreen screenOverLibrary() {
  return newMainScreenWithNames("media", library(), kTerminal);
}

void press(MainScreen& screen, const std::string& key) { screen.update(tui::KeyMsg{key}); }

// The query is typed up to its last character; each iteration types that
// character or takes it back, so every iteration re-ranks for a query of the
// same length.
void BM_SearchKey(benchmark::State& state) {
  const std::string query = std::string("blue planet s01e03 1080p nature docs").substr(0, state.range(0));
  MainScreen screen = screenOverLibrary();
  press(screen, "s");
  for (size_t i = 0; i + 1 < query.size(); ++i) press(screen, std::string(1, query[i]));
  bool typed = false;
  for (auto _ : state) {
    press(screen, typed ? "backspace" : std::string(1, query.back()));
    typed = !typed;
    benchmark::DoNotOptimize(screen.view());
  }
  state.SetLabel(std::to_string(library().size()) + " names");
}
BENCHMARK(BM_SearchKey)
    ->Arg(1)->Arg(5)->Arg(12)->Arg(30)
    ->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

void BM_SearchEnter(benchmark::State& state) {
  MainScreen screen = screenOverLibrary();
  for (auto _ : state) {
    state.PauseTiming();
    press(screen, "s");
    for (const char c : std::string("blue planet")) press(screen, std::string(1, c));
    state.ResumeTiming();
    press(screen, "enter");
    benchmark::DoNotOptimize(screen.view());
  }
}
BENCHMARK(BM_SearchEnter)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_CursorMove(benchmark::State& state) {
  MainScreen screen = screenOverLibrary();
  for (int i = 0; i < 500; ++i) press(screen, "j");  // mid-list, the window scrolled
  bool down = false;
  for (auto _ : state) {
    press(screen, down ? "j" : "k");
    down = !down;
    benchmark::DoNotOptimize(screen.view());
  }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_BuildScreen(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(screenOverLibrary());
}
BENCHMARK(BM_BuildScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace rostrel

BENCHMARK_MAIN();
