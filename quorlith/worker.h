#ifndef QUORLITH_WORKER_H_
#define QUORLITH_WORKER_H_

#include <chrono>
#include <memory>

#include "quorlith/cancel.h"

namespace quorlith {

class Server;

// The wait between two looks at an empty queue. Not cut short by a stop.
inline constexpr std::chrono::milliseconds kIdlePause{600};

// The playout worker loop: takes items from the head of the queue and plays
// each with streamToRTMP until `worker` is cancelled. Runs on its own thread,
// started by Server::StartWorker.
void RunWorker(std::shared_ptr<Server> server, Token worker);

}  // namespace quorlith

#endif  // QUORLITH_WORKER_H_
