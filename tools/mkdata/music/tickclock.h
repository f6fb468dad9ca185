// The song's clock as the program runs it: the tick interrupt every 8334 microseconds adds
// to the MIDI tick count at the tick length tempo / division (truncated); the first pass
// starts counting at 4800 microseconds a tick, before the speed calibration, and the player
// dispatches from the first interrupt after the scene clock starts. Sections are placed so
// that each starts at the interrupt where the scene clock reaches its time.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/timebase.h"

namespace mkdata::tickclock {

constexpr uint32_t kInterval = vq::timebase::kTickIntervalUs;
constexpr uint32_t kInitialTickUs = 4800;    // tick length before the first tempo event
constexpr int kCalibrationInterrupts = 121;  // interrupts before the scene clock starts
constexpr double kUnitsPerInterrupt = vq::timebase::kUnitsPerTick;

// The interrupt (counted from the song's start) at which the scene clock reaches `units`.
int interrupt_at_units(int32_t units);

struct Section {
  int32_t start_units;         // scene clock at which the section must begin
  uint32_t ticks;              // its length in MIDI ticks
  uint32_t fixed_tick_us = 0;  // a tick length to keep rather than solve for
};

// The count-in: the tick length the clock starts with, for as many ticks as the first pass
// counts before the player runs. A later pass (whose player runs from its first interrupt,
// at the tempo the song ended with) then reaches the section after it at the same moment.
uint32_t count_in_ticks();

// One event time of the song. A track with two or more events at one time leaves that time
// as the next one due, so the player spends the following interrupt on an empty pass.
struct Stamp {
  uint32_t tick;
  bool empty_pass_after;
  bool operator<(const Stamp& o) const { return tick < o.tick; }
};

struct Placed {
  uint32_t start_tick;
  uint32_t tempo_us;    // microseconds per quarter note, a multiple of the division
  int start_interrupt;  // where the player reaches the section's first tick
};

// Tempo per section so that every section after the first lands on its interrupt; the last
// section keeps the tempo that brings it to `end_units`. `stamps` are the song's distinct
// event times, ascending, section starts among them: the player takes one per interrupt.
std::vector<Placed> place(const std::vector<Section>& sections, int32_t end_units, int division,
                          const std::vector<Stamp>& stamps);

}  // namespace mkdata::tickclock
