#ifndef QUORLITH_API_HANDLERS_H_
#define QUORLITH_API_HANDLERS_H_

#include <memory>
#include <string>
#include <string_view>

#include "quorlith/api/playout.h"
#include "quorlith/api/router.h"

namespace quorlith::api {

// The welcome text of "/".
inline constexpr std::string_view kWelcome =
    "marvento server. endpoints: /enque/<string> /deque /list /start /stop";

// Registers the seven GET routes, in this order: "/enque/*item", "/deque",
// "/list", "/start", "/stop", "/next", "/". Each handler makes at most one
// call on `playout` and builds its reply after that call has returned.
void RegisterRoutes(Router& router, std::shared_ptr<Playout> playout);

// The item of "/enque/*item": the catch-all value without its one leading
// "/"; further slashes, blanks and everything else stay.
std::string DeriveItem(std::string_view param);

}  // namespace quorlith::api

#endif  // QUORLITH_API_HANDLERS_H_
