// The time base every layer agrees on: the tick interrupt's rate and the scene clock.
#pragma once

#include <cstdint>

namespace vq::timebase {

constexpr uint16_t kTickDivisor = 9944;     // channel 0 while the program runs (about 120 Hz)
constexpr uint32_t kTickIntervalUs = 8334;  // the tick interrupt's nominal period
// Scene time units (nominal milliseconds) per tick interrupt.
constexpr double kUnitsPerTick = 8.35708687636071;

}  // namespace vq::timebase
