#ifndef QUORLITH_API_PLAYOUT_H_
#define QUORLITH_API_PLAYOUT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorlith::api {

// What the routes ask of the play queue and the playout worker: the Server's
// operations, one call per request. The process serves the real Server
// through ServerPlayout; tests and the fuzz target use stand-ins.
class Playout {
 public:
  virtual ~Playout() = default;
  virtual int64_t Enqueue(std::string item) = 0;
  virtual std::pair<std::string, bool> Dequeue() = 0;
  virtual std::vector<std::string> List() = 0;
  virtual bool StartWorker() = 0;
  virtual bool StopWorker() = 0;
  virtual std::pair<std::string, bool> SkipCurrent() = 0;
};

}  // namespace quorlith::api

#endif  // QUORLITH_API_PLAYOUT_H_
