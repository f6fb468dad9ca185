// The resident MIDI driver: a segment of conventional memory with its signature at offset
// 103h and a far entry point in one of the vectors 78h-7Fh. Each call is traced and handed,
// stamped with machine time, to the machine's MIDI sink.
#pragma once

#include <cstdint>

#include "pc/midicall.h"
#include "pc/pc.h"

namespace pc {

class Board;

constexpr uint16_t kMidiDriverSeg = 0x0C40;
constexpr uint8_t kMidiDriverVector = 0x7B;
constexpr FarAddr kMidiDriverEntry{kMidiDriverSeg, 0x0120};

void install_midi_driver(Board& m);

}  // namespace pc
