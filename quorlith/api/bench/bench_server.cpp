// The playout server exactly as `quorlith` runs it, on the port given as the
// only argument, so that the benchmark stays off port 8080.
#include <cstdlib>

#include "quorlith/api/entry.h"

int main(int argc, char** argv) {
  const long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 18080;
  if (port <= 0 || port > 65535) return 2;
  return quorlith::api::RunServer(static_cast<uint16_t>(port));
}
