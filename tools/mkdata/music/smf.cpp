/*
 * Turns notes, controllers and meta events into MIDI bytes stamped with absolute ticks, which
 * callers may add in any order. Sorting, delta times and running status wait until encode(), which
 * works on a copy, so a track can still grow afterwards. write() then joins the encoded tracks
 * behind one header.
 */
#include "mkdata/music/smf.h"

#include <algorithm>

namespace mkdata::smf {

namespace {
int clamp7(int v) {
  return std::clamp(v, 0, 127);
}

// Seven bits a byte, highest group first, with the top bit set on all but the last. Groups are
// collected lowest first, then reversed: 200 is stored as 0x48, 0x81 and written as 0x81 0x48.
void put_varinum(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = uint8_t(v & 0x7F);
  while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

void put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

void Track::add(uint32_t tick, int rank, std::vector<uint8_t> bytes) {
  events_.push_back(Event{tick, rank, seq_++, std::move(bytes)});
}

void Track::note(int chan, uint32_t tick, uint32_t dur, int key, int vel) {
  // At zero length the note off would sort before its own note on, leaving the key sounding.
  if (dur == 0 || key < 0 || key > 127) return;
  // Velocity stays at 1 or more, since 0 would mean note off.
  add(tick, 3, {uint8_t(0x90 | chan), uint8_t(key), uint8_t(std::clamp(vel, 1, 127))});
  // Note off as a note on of velocity 0, so that running status carries through.
  add(tick + dur, 1, {uint8_t(0x90 | chan), uint8_t(key), 0});
}

void Track::cc(int chan, uint32_t tick, int controller, int value) {
  add(tick, 2, {uint8_t(0xB0 | chan), uint8_t(controller), uint8_t(clamp7(value))});
}

void Track::program(int chan, uint32_t tick, int program) {
  add(tick, 2, {uint8_t(0xC0 | chan), uint8_t(program)});
}

void Track::bend(int chan, uint32_t tick, int value) {
  // Shifts the signed bend to 0..16383, sent low seven bits first; no bend is 8192, bytes 0x00
  // 0x40.
  const int v = std::clamp(value, -8192, 8191) + 8192;
  add(tick, 2, {uint8_t(0xE0 | chan), uint8_t(v & 0x7F), uint8_t(v >> 7)});
}

void Track::tempo(uint32_t tick, uint32_t us) {
  add(tick, 0, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

void Track::meta(uint32_t tick, uint8_t type, const std::string& text) {
  std::vector<uint8_t> b{0xFF, type};
  put_varinum(b, uint32_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  add(tick, 0, std::move(b));
}

void Track::time_signature(uint32_t tick, int num, int denom_pow2) {
  add(tick, 0, {0xFF, 0x58, 0x04, uint8_t(num), uint8_t(denom_pow2), 24, 8});
}

std::vector<uint8_t> Track::encode() const {
  std::vector<Event> ev = events_;
  std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.seq < b.seq;
  });
  std::vector<uint8_t> out;
  put_varinum(out, 0);
  out.insert(out.end(), {0xFF, 0x03});
  put_varinum(out, uint32_t(name_.size()));
  out.insert(out.end(), name_.begin(), name_.end());
  uint32_t now = 0;
  uint8_t running = 0;
  for (const Event& e : ev) {
    // The sort keeps this unsigned difference from wrapping.
    put_varinum(out, e.tick - now);
    now = e.tick;
    const uint8_t status = e.bytes[0];
    size_t from = 0;
    if (status < 0xF0) {
      if (status == running) from = 1;
      running = status;
    } else {
      // A meta event cancels running status, so the next channel event must carry its status byte
      // again.
      running = 0;
    }
    out.insert(out.end(), e.bytes.begin() + long(from), e.bytes.end());
  }
  out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
  return out;
}

// Insertion order with repeats kept, so callers can count events sharing a tick.
std::vector<uint32_t> Track::ticks() const {
  std::vector<uint32_t> out;
  for (const Event& e : events_) out.push_back(e.tick);
  return out;
}

std::vector<uint8_t> write(int division, const std::vector<Track>& tracks) {
  std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
  put_be(out, 6, 4);
  put_be(out, 1, 2);
  put_be(out, uint32_t(tracks.size()), 2);
  put_be(out, uint32_t(division), 2);
  for (const Track& t : tracks) {
    // Encoded first because the chunk's length precedes its body.
    const std::vector<uint8_t> body = t.encode();
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put_be(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace mkdata::smf
