// The resident MIDI driver's functions, and one call of it as a sound host sees it.
#pragma once

#include <cstdint>

namespace pc {

// Driver functions (AX).
enum MidiFn : uint16_t {
  kMidiLoadTrack = 0x0A,   // ES:DI one track's bytes, BX:DX its length
  kMidiTracksDone = 0x0E,  // after the last track
  kMidiByte = 0x10,        // CX one MIDI byte
  kMidiReset = 0x12,
  kMidiLoadPatches = 0x1A,  // the synthesizer loads its instruments
  kMidiRelease = 0x1B,
};

// The function (AX) and its register arguments.
struct MidiCall {
  uint16_t function = 0;
  uint16_t bx = 0, cx = 0, dx = 0;
  const uint8_t* data = nullptr;  // kMidiLoadTrack: the track's bytes, during the call only
};

}  // namespace pc
