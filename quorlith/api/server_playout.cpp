/*
 * Adapts the process's Server to the Playout interface the routes use. Each override forwards one
 * call with its arguments and result unchanged. The adapter holds shared ownership, so the Server
 * stays alive as long as any route holds the adapter.
 */
#include "quorlith/api/server_playout.h"

#include <utility>

namespace quorlith::api {
namespace {

class ServerAdapter final : public Playout {
 public:
  explicit ServerAdapter(std::shared_ptr<Server> server) : server_(std::move(server)) {}
  int64_t Enqueue(std::string item) override { return server_->Enqueue(std::move(item)); }
  std::pair<std::string, bool> Dequeue() override { return server_->Dequeue(); }
  std::vector<std::string> List() override { return server_->List(); }
  bool StartWorker() override { return server_->StartWorker(); }
  bool StopWorker() override { return server_->StopWorker(); }
  std::pair<std::string, bool> SkipCurrent() override { return server_->SkipCurrent(); }

 private:
  // This pointer is shared with RunServer, which uses the same Server to stop the worker at
  // shutdown.
  std::shared_ptr<Server> server_;
};

}  // namespace

std::shared_ptr<Playout> ServerPlayout(std::shared_ptr<Server> server) {
  return std::make_shared<ServerAdapter>(std::move(server));
}

}  // namespace quorlith::api
