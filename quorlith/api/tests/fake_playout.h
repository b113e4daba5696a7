/*
 * Stands in for the playout with no worker and no child process. A deque serves Enqueue, Dequeue
 * and List, a flag answers StartWorker and StopWorker, and an item that the test puts on air with
 * PutOnAir is handed out once by SkipCurrent. Every method takes the one mutex, so route handlers
 * on server threads and the test thread can call it at the same time.
 */
#ifndef QUORLITH_API_TESTS_FAKE_PLAYOUT_H_
#define QUORLITH_API_TESTS_FAKE_PLAYOUT_H_

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quorlith/api/playout.h"

namespace quorlith::api::testing {

// A queue with a worker flag and an item on air that the test sets; no
// worker and no child. `fail_list` makes List throw, for the crash layer.
class FakePlayout final : public Playout {
 public:
  int64_t Enqueue(std::string item) override {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(item));
    // Returns the length after the push, and duplicates count: enqueuing "a" twice gives 1, then
    // 2.
    return static_cast<int64_t>(queue_.size());
  }
  std::pair<std::string, bool> Dequeue() override {
    std::lock_guard lock(mu_);
    if (queue_.empty()) return {"", false};
    std::string head = std::move(queue_.front());
    queue_.pop_front();
    return {std::move(head), true};
  }
  std::vector<std::string> List() override {
    std::lock_guard lock(mu_);
    // The lock_guard releases the mutex as the exception unwinds.
    if (fail_list_) throw std::runtime_error("list failed on purpose");
    return {queue_.begin(), queue_.end()};
  }
  bool StartWorker() override {
    std::lock_guard lock(mu_);
    // exchange yields the old flag, so only the first start after a stop returns true.
    return !std::exchange(running_, true);
  }
  bool StopWorker() override {
    std::lock_guard lock(mu_);
    return std::exchange(running_, false);
  }
  std::pair<std::string, bool> SkipCurrent() override {
    std::lock_guard lock(mu_);
    if (!on_air_) return {"", false};
    on_air_ = false;
    // The item is handed out once, and current_ is cleared along with on_air_.
    return {std::exchange(current_, ""), true};
  }

  void PutOnAir(std::string item) {
    std::lock_guard lock(mu_);
    on_air_ = true;
    current_ = std::move(item);
  }
  void FailList(bool fail) {
    std::lock_guard lock(mu_);
    fail_list_ = fail;
  }

 private:
  std::mutex mu_;
  std::deque<std::string> queue_;
  bool running_ = false;
  bool on_air_ = false;
  std::string current_;
  bool fail_list_ = false;
};

}  // namespace quorlith::api::testing

#endif  // QUORLITH_API_TESTS_FAKE_PLAYOUT_H_
