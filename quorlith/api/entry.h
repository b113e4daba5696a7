#ifndef QUORLITH_API_ENTRY_H_
#define QUORLITH_API_ENTRY_H_

#include <chrono>
#include <cstdint>

namespace quorlith::api {

// How long the graceful shutdown may take, from its start.
inline constexpr std::chrono::seconds kShutdownDeadline{5};

// The playout server's life: start-up, serving on `port` until the first
// SIGINT or SIGTERM, then the orderly shutdown. Returns 0 after an orderly
// shutdown; every failure ends the process through a fatal log line
// (status 1) instead of returning.
int RunServer(uint16_t port);

}  // namespace quorlith::api

#endif  // QUORLITH_API_ENTRY_H_
