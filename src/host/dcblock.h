// A first-order high-pass at a few hertz: takes the constant offset out of the synthesizer's
// mix (its samples and effects leave one, largest in quiet passages) and leaves the music.
#pragma once

#include <numbers>

namespace host {

class DcBlock {
 public:
  DcBlock(double cutoff_hz, double rate_hz)
      : r_(1.0 - 2.0 * std::numbers::pi * cutoff_hz / rate_hz) {}
  float operator()(float x) {
    const double y = double(x) - x1_ + r_ * y1_;
    x1_ = x;
    y1_ = y;
    return float(y);
  }

 private:
  double r_, x1_ = 0, y1_ = 0;
};

}  // namespace host
