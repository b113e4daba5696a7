// Contention on the play queue: Enqueue, Dequeue and List with 1, 2 and 8
// threads sharing one server whose queue holds about 10,000 items.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "quorlith/server.h"

namespace quorlith {
namespace {

// This is the queue size each benchmark starts from.
constexpr int kQueueLength = 10000;
constexpr int kIterations = 200000;

// Thread 0 builds this before the timed loop and resets it after. The other threads reach it only
// inside the loop, whose start and end the library's threads pass together.
std::shared_ptr<Server> shared_server;

void Fill(Server& server, int n) {
  for (int i = 0; i < n; ++i) server.Enqueue("media/clip-" + std::to_string(i) + ".mp4");
}

void BM_Enqueue(benchmark::State& state) {
  if (state.thread_index() == 0) {
    shared_server = NewServer();
    Fill(*shared_server, kQueueLength);
  }
  const std::string item = "media/some folder/a clip.mp4";
  for (auto _ : state) benchmark::DoNotOptimize(shared_server->Enqueue(item));
  if (state.thread_index() == 0) shared_server.reset();
}
BENCHMARK(BM_Enqueue)->Threads(1)->Threads(2)->Threads(8)->Iterations(kIterations)->UseRealTime();

void BM_Dequeue(benchmark::State& state) {
  if (state.thread_index() == 0) {
    // Enough that every timed call takes an item.
    shared_server = NewServer();
    // Each thread runs kIterations calls. With 8 threads that is 10,000 + 8 × 200,000 = 1,610,000
    // items, so the queue still holds about 10,000 at the end.
    Fill(*shared_server, kQueueLength + kIterations * state.threads());
  }
  for (auto _ : state) benchmark::DoNotOptimize(shared_server->Dequeue());
  if (state.thread_index() == 0) shared_server.reset();
}
BENCHMARK(BM_Dequeue)->Threads(1)->Threads(2)->Threads(8)->Iterations(kIterations)->UseRealTime();

void BM_List(benchmark::State& state) {
  if (state.thread_index() == 0) {
    shared_server = NewServer();
    Fill(*shared_server, kQueueLength);
  }
  for (auto _ : state) benchmark::DoNotOptimize(shared_server->List());
  if (state.thread_index() == 0) shared_server.reset();
}
// No fixed iteration count is set, so the library picks one, because each List call copies the
// whole queue.
BENCHMARK(BM_List)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace quorlith
