// What a song will ask of the synthesizer, read from its tracks before it plays: the presets
// its program changes select, and the channels that sound a note before any program change
// (those play their default preset). A synthesizer on the device's thread loads just these
// beforehand, since loading one when the song selects it would stall the sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class SongPresets {
 public:
  struct Preset {
    int bank, program;
    bool operator==(const Preset&) const = default;
  };
  static constexpr int kDrumChannel = 9;
  static constexpr int kDrumBank = 128;

  // One track's events (a Standard MIDI File track without its chunk header), read as the
  // song player reads them; what follows a malformed event is not played, nor read.
  void add_track(const uint8_t* data, size_t size);
  // Each preset wanted once, in the order first met: the program changes', then the defaults.
  std::vector<Preset> presets() const;
  // The channels whose first note comes no later than their first program change.
  std::vector<int> default_channels() const;

 private:
  static constexpr uint64_t kNever = ~uint64_t(0);
  std::vector<Preset> changes_;
  uint64_t first_note_[16] = {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever,
                              kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
  uint64_t first_change_[16] = {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever,
                                kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
};

}  // namespace host
