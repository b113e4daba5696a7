#ifndef QUORLITH_API_SERVER_PLAYOUT_H_
#define QUORLITH_API_SERVER_PLAYOUT_H_

#include <memory>

#include "quorlith/api/playout.h"
#include "quorlith/server.h"

namespace quorlith::api {

// The routes' view of the one Server of the process.
std::shared_ptr<Playout> ServerPlayout(std::shared_ptr<Server> server);

}  // namespace quorlith::api

#endif  // QUORLITH_API_SERVER_PLAYOUT_H_
