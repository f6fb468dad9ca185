// Standard MIDI Files written byte by byte, for the cases no tool writes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vqtest {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// The lowest n bytes of v, highest first: be(480, 2) gives 0x01 0xE0. n may be at most 4.
inline Bytes be(uint32_t v, int n) {
  Bytes b;
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

// A negative length means the body's real size. Any other value is written as given, so a chunk
// can announce more bytes than it holds.
inline Bytes chunk(const std::string& type, const Bytes& body, int64_t length = -1) {
  Bytes b(type.begin(), type.end());
  append(b, be(uint32_t(length < 0 ? int64_t(body.size()) : length), 4));
  append(b, body);
  return b;
}

inline Bytes mthd(int format, int ntrks, int division) {
  Bytes body = be(uint32_t(format), 2);
  append(body, be(uint32_t(ntrks), 2));
  append(body, be(uint32_t(division) & 0xFFFF, 2));
  return chunk("MThd", body);
}

// The tracks go in unchanged, so the caller supplies each end of track.
inline Bytes smf(int division, std::initializer_list<Bytes> tracks) {
  Bytes b = mthd(1, int(tracks.size()), division);
  for (const Bytes& t : tracks) append(b, chunk("MTrk", t));
  return b;
}

}  // namespace vqtest
