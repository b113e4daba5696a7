#include "quorlith/worker.h"

#include <string>
#include <thread>
#include <utility>

#include "quorlith/launcher.h"
#include "quorlith/log.h"
#include "quorlith/server.h"

namespace quorlith {

void RunWorker(std::shared_ptr<Server> server, Token worker) {
  Log("worker: started");
  // The worker token is looked at here only, once per pass.
  while (!worker.Cancelled()) {
    auto [item, ok] = server->Dequeue();
    if (!ok) {
      std::this_thread::sleep_for(kIdlePause);
      continue;
    }
    auto [item_ctx, item_cancel] = WithCancel(worker);
    server->PutOnAir(item, std::move(item_cancel));

    const Error err = streamToRTMP(item_ctx, item, std::string(kRtmpURL));
    // A cancelled run was already reported as interrupted by the launcher;
    // only the bare cancellation result counts as that, not a wrapper of it.
    if (err && err != Canceled()) Log("streaming error: " + err.Message());

    server->ClearOnAir();  // and straight on to the next item
  }
  server->MarkWorkerStopped();
  Log("worker: stopped");
  server->MarkWorkerTaskEnded();
}

}  // namespace quorlith
