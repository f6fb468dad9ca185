/*
 * Scans a song's tracks for the synthesizer presets it needs. add_track() walks one track's events
 * and adds to state shared by all tracks: the presets selected, and each channel's earliest note
 * and program change in ticks. The two queries read that state, so their answers are complete only
 * once every track is added.
 */
#include "host/songpresets.h"

#include <algorithm>

namespace host {

namespace {
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool more() const { return p_ < end_; }
  uint8_t peek() const { return *p_; }
  // -1 past the end.
  int byte() { return p_ < end_ ? *p_++ : -1; }
  // Seven bits a byte, the high bit set on all but the last: 0x81 0x00 gives 128. More than four
  // bytes count as malformed.
  bool varlen(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const int b = byte();
      if (b < 0) return false;
      v = (v << 7) | uint32_t(b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool skip(uint32_t n) {
    // Compared with what is left before moving, so a huge length cannot carry the pointer past the
    // end.
    if (n > size_t(end_ - p_)) return false;
    p_ += n;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

int data_bytes(int status) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
      return 2;
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 0;
  }
}
}  // namespace

void SongPresets::add_track(const uint8_t* data, size_t size) {
  if (!data) return;
  Reader r(data, size);
  uint64_t tick = 0;
  int status = 0;
  int bank[16] = {};  // the last bank select (controller 0) on each channel in this track
  uint32_t delta = 0;
  while (r.more() && r.varlen(delta)) {
    tick += delta;
    if (!r.more()) return;
    // Without a new status byte the last one still holds (running status), and the byte peeked at
    // is left to be read as data.
    if (r.peek() & 0x80) status = r.byte();
    const int chan = status & 0x0F;
    if (const int n = data_bytes(status)) {
      const int d1 = r.byte(), d2 = n == 2 ? r.byte() : 0;
      if (d1 < 0 || d2 < 0) return;
      switch (status & 0xF0) {
        case 0x90:
          // A note-on with velocity 0 is a note-off. The minimum is needed because each track
          // counts its ticks from 0 again.
          if (d2) first_note_[chan] = std::min(first_note_[chan], tick);
          break;
        case 0xB0:
          if (d1 == 0) bank[chan] = d2;
          break;
        case 0xC0:
          first_change_[chan] = std::min(first_change_[chan], tick);
          changes_.push_back({chan == kDrumChannel ? kDrumBank : bank[chan], d1 & 0x7F});
          break;
        default:
          break;
      }
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t len = 0;
      if (!r.varlen(len) || !r.skip(len)) return;
    } else if (status == 0xFF) {
      uint32_t len = 0;
      if (r.byte() < 0 || !r.varlen(len) || !r.skip(len)) return;
    } else {
      return;  // the player stops the track here too
    }
  }
}

std::vector<SongPresets::Preset> SongPresets::presets() const {
  std::vector<Preset> all = changes_;
  for (int chan : default_channels()) all.push_back({chan == kDrumChannel ? kDrumBank : 0, 0});
  std::vector<Preset> once;
  for (const Preset& p : all)
    if (std::find(once.begin(), once.end(), p) == once.end()) once.push_back(p);
  return once;
}

std::vector<int> SongPresets::default_channels() const {
  std::vector<int> chans;
  // A tie counts as a default: with a note and a change both at tick 0, the ticks alone do not
  // tell which came first.
  for (int c = 0; c < 16; ++c)
    if (first_note_[c] != kNever && first_note_[c] <= first_change_[c]) chans.push_back(c);
  return chans;
}

}  // namespace host
