// A Standard MIDI File writer: tracks collect events at absolute ticks and are encoded with
// delta times and running status, as a sequencer writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata::smf {

class Track {
 public:
  explicit Track(std::string name) : name_(std::move(name)) {}

  void note(int chan, uint32_t tick, uint32_t dur, int key, int vel);
  void cc(int chan, uint32_t tick, int controller, int value);
  void program(int chan, uint32_t tick, int program);
  void bend(int chan, uint32_t tick, int value);  // -8192..8191
  void tempo(uint32_t tick, uint32_t us_per_quarter);
  void meta(uint32_t tick, uint8_t type, const std::string& text);
  void time_signature(uint32_t tick, int num, int denom_pow2);

  // The chunk body: events in tick order (note offs before note ons at one tick, otherwise
  // in the order they were added), running status, and the end of track.
  std::vector<uint8_t> encode() const;
  // The times of its events.
  std::vector<uint32_t> ticks() const;

 private:
  struct Event {
    uint32_t tick;
    int rank;  // at one tick: 0 meta, 1 note off, 2 controllers and programs, 3 note on
    uint64_t seq;
    std::vector<uint8_t> bytes;
  };
  void add(uint32_t tick, int rank, std::vector<uint8_t> bytes);
  std::string name_;
  std::vector<Event> events_;
  uint64_t seq_ = 0;
};

// Format 1, ticks-per-quarter division.
std::vector<uint8_t> write(int division, const std::vector<Track>& tracks);

}  // namespace mkdata::smf
