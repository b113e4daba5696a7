#ifndef QUORLITH_SERVER_H_
#define QUORLITH_SERVER_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorlith/cancel.h"

namespace quorlith {

// Where every item is published.
inline constexpr std::string_view kRtmpURL = "rtmp://localhost:1935/live/stream";

// The whole state of the playout server: the play queue, the playout worker and
// the item on air. Every operation may be called from any thread at any time.
class Server : public std::enable_shared_from_this<Server> {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Only through NewServer: the worker needs the server held by a shared_ptr.
  explicit Server(Key) {}
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Appends an item at the tail; returns the queue length after the append.
  int64_t Enqueue(std::string item);
  // Removes and returns the head; ("", false) when the queue is empty.
  std::pair<std::string, bool> Dequeue();
  // A copy of the queue, head first (empty, never absent, when the queue is).
  std::vector<std::string> List();

  // Starts the playout worker unless one runs; true when it started one.
  bool StartWorker();
  // Cancels the item on air and the worker; false when no worker runs.
  // Does not wait for either to end.
  bool StopWorker();
  // Kills the item on air; returns it, or ("", false) when nothing is on air.
  std::pair<std::string, bool> SkipCurrent();

  // Blocks until no worker runs (its exit step has run and its "worker:
  // stopped" line is written) or the deadline passes; true when none runs.
  bool WaitWorkerExit(std::chrono::steady_clock::time_point deadline);

 private:
  friend std::shared_ptr<Server> NewServer();
  friend void RunWorker(std::shared_ptr<Server> server, Token worker);

  // Worker steps that touch the fields; each takes mu_ for its own update.
  void PutOnAir(std::string item, CancelFunc cancel);
  void ClearOnAir();
  void MarkWorkerStopped();
  void MarkWorkerTaskEnded();

  std::mutex mu_;  // guards every field below; never held across a child run
  std::deque<std::string> queue_;
  CancelFunc worker_cancel_;  // empty when none
  bool worker_running_ = false;
  CancelFunc current_cancel_;  // empty when nothing is on air
  std::string current_item_;
  // Worker threads that have not yet finished their last log line; only for
  // WaitWorkerExit, signalled through exited_.
  int live_tasks_ = 0;
  std::condition_variable exited_;
};

// Makes an empty server with no worker. The worker thread holds the server
// through a shared_ptr, so the server outlives every worker it started.
std::shared_ptr<Server> NewServer();

}  // namespace quorlith

#endif  // QUORLITH_SERVER_H_
