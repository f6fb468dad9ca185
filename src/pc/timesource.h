// Where machine time comes from, handed to the machine by the host. Machine time always
// advances by the modelled cost of each access and by idle skips; a paced source (the real
// clock) also holds the machine back to the host's clock, so costs become waits, and moves it
// on when the host's own work took longer. The machine calls these on its own thread.
#pragma once

#include <cstdint>

namespace pc {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // True when machine time follows a host clock.
  virtual bool paced() const = 0;
  // Paced: the host clock now, as machine time (ns since power-on).
  virtual uint64_t now() = 0;
  // Paced: returns once the host clock has reached machine time `t` (early only when the
  // host ends the run). Never spins.
  virtual void wait_until(uint64_t t) = 0;
  // The time of day the program sees at machine time `t`, in seconds since 1970.
  virtual uint32_t time_of_day(uint64_t t) = 0;
};

// The virtual clock: machine time is the modelled costs and idle skips alone, and the time
// of day a fixed epoch plus machine time.
class VirtualTime : public TimeSource {
 public:
  explicit VirtualTime(uint32_t epoch) : epoch_(epoch) {}
  bool paced() const override { return false; }
  uint64_t now() override { return 0; }
  void wait_until(uint64_t) override {}
  uint32_t time_of_day(uint64_t t) override { return epoch_ + uint32_t(t / 1000000000ull); }

 private:
  uint32_t epoch_;
};

}  // namespace pc
