/*
 * Keeps the playout state under one mutex: a FIFO of items, the single worker's flag and cancel
 * handle, and the cancel handle and name of the item on air. StartWorker derives the worker token
 * and detaches RunWorker with a shared_ptr to the server; the worker then reports through the
 * private step methods. StopWorker and SkipCurrent act only by calling cancel handles, and
 * WaitWorkerExit sleeps on exited_ until the flag is down and the task count is zero.
 */
#include "quorlith/server.h"

#include <system_error>
#include <thread>

#include "quorlith/log.h"
#include "quorlith/worker.h"

namespace quorlith {

std::shared_ptr<Server> NewServer() { return std::make_shared<Server>(Server::Key()); }

int64_t Server::Enqueue(std::string item) {
  std::lock_guard lock(mu_);
  queue_.push_back(std::move(item));
  return static_cast<int64_t>(queue_.size());
}

std::pair<std::string, bool> Server::Dequeue() {
  std::lock_guard lock(mu_);
  if (queue_.empty()) return {std::string(), false};
  std::string head = std::move(queue_.front());
  queue_.pop_front();
  return {std::move(head), true};
}

std::vector<std::string> Server::List() {
  std::lock_guard lock(mu_);
  return std::vector<std::string>(queue_.begin(), queue_.end());
}

bool Server::StartWorker() {
  Token worker;
  {
    std::lock_guard lock(mu_);
    if (worker_running_) return false;
    CancelFunc cancel;
    // The worker token derives from a fresh root, so only worker_cancel_ can cancel it.
    std::tie(worker, cancel) = WithCancel(Token());
    worker_cancel_ = std::move(cancel);
    worker_running_ = true;
    // Counted before the thread exists, under the same lock as the flag, so WaitWorkerExit cannot
    // observe zero between this start and the worker's own bookkeeping.
    ++live_tasks_;
  }
  try {
    std::thread(RunWorker, shared_from_this(), std::move(worker)).detach();
  } catch (const std::system_error& e) {
    // No thread, no worker: undo, so that a later start can try again.
    {
      std::lock_guard lock(mu_);
      worker_running_ = false;
      worker_cancel_ = CancelFunc();
      --live_tasks_;
    }
    // Waiters are woken after the lock is released, since the undo may have just made their exit
    // condition true.
    exited_.notify_all();
    Log(std::string("worker: cannot start: ") + e.what());
    return false;
  }
  return true;
}

bool Server::StopWorker() {
  std::lock_guard lock(mu_);
  if (!worker_running_ || !worker_cancel_) return false;
  // Cancel handles never block and take no lock, so they may run under mu_.
  if (current_cancel_) current_cancel_();
  worker_cancel_();
  return true;
}

std::pair<std::string, bool> Server::SkipCurrent() {
  std::lock_guard lock(mu_);
  if (!current_cancel_) return {std::string(), false};
  current_cancel_();
  // The handle is cleared so that a second skip of the same item reports nothing on air.
  current_cancel_ = CancelFunc();
  return {std::exchange(current_item_, std::string()), true};
}

bool Server::WaitWorkerExit(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  return exited_.wait_until(lock, deadline, [this] { return !worker_running_ && live_tasks_ == 0; });
}

void Server::PutOnAir(std::string item, CancelFunc cancel) {
  std::lock_guard lock(mu_);
  current_cancel_ = std::move(cancel);
  current_item_ = std::move(item);
}

void Server::ClearOnAir() {
  std::lock_guard lock(mu_);
  current_cancel_ = CancelFunc();
  current_item_.clear();
}

void Server::MarkWorkerStopped() {
  std::lock_guard lock(mu_);
  worker_running_ = false;
  worker_cancel_ = CancelFunc();
}

void Server::MarkWorkerTaskEnded() {
  {
    std::lock_guard lock(mu_);
    --live_tasks_;
  }
  exited_.notify_all();
}

}  // namespace quorlith
