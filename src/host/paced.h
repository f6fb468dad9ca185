// A host's real clock as the show runner sees it: machine time paced to a host clock that
// can be set to read a given machine time (where a fast start ends).
#pragma once

#include <cstdint>

#include "pc/timesource.h"

namespace host {

class PacedClock : public pc::TimeSource {
 public:
  bool paced() const override { return true; }
  // From now on the host clock reads machine time `t`.
  virtual void start_at(uint64_t t) = 0;
};

}  // namespace host
