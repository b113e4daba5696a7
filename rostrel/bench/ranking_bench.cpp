// Re-ranking a library of 1,000,000 names, as every key typed into the
// search box does, and building the index that makes it fast.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rostrel/lane_blocks.h"
#include "rostrel/levenshtein_kernels.h"
#include "rostrel/name_index.h"
#include "rostrel/ranking.h"
#include "synthetic_library.h"

namespace rostrel {
namespace {

constexpr size_t kLibrary = 1'000'000;

const NameIndex& library() {
  static const NameIndex index(bench::syntheticNames(kLibrary));
  return index;
}

// Queries of n bytes, cut from text an operator might type.
std::string queryOf(int64_t n) {
  static const std::string text = "planet s01e03 house night city blue";
  return text.substr(0, static_cast<size_t>(n));
}

void BM_OrderByLevenshtein(benchmark::State& state) {
  const NameIndex& index = library();
  const std::string query = queryOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(index.OrderByLevenshtein(query));
  state.SetLabel("'" + query + "'");
  state.counters["names"] = static_cast<double>(index.size());
}
BENCHMARK(BM_OrderByLevenshtein)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(20)->Arg(24)->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_OrderByJaccard(benchmark::State& state) {
  static const char* const kQueries[] = {"planet", "blue planet s01e03", "café",
                                         "mkv", "nothing like it", "the house 2019"};
  const NameIndex& index = library();
  const std::string query = kQueries[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(index.OrderByJaccard(query));
  state.SetLabel("'" + query + "'");
}
BENCHMARK(BM_OrderByJaccard)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One kernel on one core over the whole library, distances only.
void kernelBench(benchmark::State& state, DistanceKernel kernel, bool usable,
                 bool (*fits)(std::string_view)) {
  static const LaneBlocks blocks = [] {
    const std::vector<std::string> names = bench::syntheticNames(kLibrary);
    std::vector<std::string> stripped;
    for (const std::string& n : names) stripped.push_back(stripstring(n));
    return LaneBlocks::build(std::vector<std::string_view>(stripped.begin(), stripped.end()));
  }();
  const std::string query = queryOf(state.range(0));
  if (!usable || !fits(query)) {
    state.SkipWithError("kernel not usable here");
    return;
  }
  std::vector<uint32_t> dist(kLibrary);
  for (auto _ : state) {
    kernel(blocks, 0, blocks.blocks.size(), query, dist.data());
    benchmark::DoNotOptimize(dist.data());
  }
}
void BM_KernelPortable(benchmark::State& state) {
  kernelBench(state, distancesPortable, true, [](std::string_view) { return true; });
}
void BM_KernelAvx2(benchmark::State& state) {
  kernelBench(state, distancesAvx2, avx2Supported(), avx2Fits);
}
void BM_KernelAvx512(benchmark::State& state) {
  kernelBench(state, distancesAvx512, avx512Supported(), avx512Fits);
}
BENCHMARK(BM_KernelPortable)->Arg(4)->Arg(16)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelAvx2)->Arg(4)->Arg(16)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelAvx512)->Arg(4)->Arg(16)->Arg(30)->Unit(benchmark::kMillisecond);

// The plain ranking (ranking.h), for scale: 10,000 names only.
void BM_PlainSortByLevenshtein10k(benchmark::State& state) {
  const std::vector<std::string> names = bench::syntheticNames(10'000);
  const std::string query = queryOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(sortByLevenshtein(names, query));
}
BENCHMARK(BM_PlainSortByLevenshtein10k)->Arg(16)->Unit(benchmark::kMillisecond);

// Heap bytes in use, large (mmap-ed) blocks included.
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Building the index after a scan, and the memory held for the names and
// for everything kept per name. Arg 0: names in random order; arg 1: in
// byte order, close to what a scan gives (its walk is byte-ordered per folder).
void BM_BuildIndex(benchmark::State& state) {
  double names_mb = 0, index_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = heapInUse();
    std::vector<std::string> names = bench::syntheticNames(kLibrary);
    if (state.range(0) == 1) std::sort(names.begin(), names.end());
    const size_t with_names = heapInUse();
    state.ResumeTiming();
    NameIndex index(std::move(names));
    state.PauseTiming();
    const size_t with_index = heapInUse();
    names_mb = static_cast<double>(with_names - before) / 1e6;
    index_mb = static_cast<double>(with_index - with_names) / 1e6;
    benchmark::DoNotOptimize(index);
    state.ResumeTiming();
  }
  state.counters["names_MB"] = names_mb;
  state.counters["index_extra_MB"] = index_mb;
  state.counters["total_MB"] = names_mb + index_mb;
}
BENCHMARK(BM_BuildIndex)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace rostrel

BENCHMARK_MAIN();
