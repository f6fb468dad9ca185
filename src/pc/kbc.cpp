/*
 * Moves key bytes from two ordered queues to port 60h. Bytes tied to the song clock first join the
 * machine-time queue, and arrive() takes the earliest from there. Reading the port removes
 * nothing.
 */
#include "pc/kbc.h"

#include <algorithm>

namespace pc {

void Kbc::post(uint64_t now_ns, uint8_t byte) {
  uint64_t at = now_ns;
  if (!queue_.empty()) at = std::max(at, queue_.rbegin()->first + kByteGapNs);
  queue_.emplace(at, byte);
}

bool Kbc::release_song(int64_t song, uint64_t t_ns) {
  if (song_.empty() || song_.begin()->first > song) return false;
  uint64_t at = t_ns;
  if (!queue_.empty()) at = std::max(at, queue_.rbegin()->first + kByteGapNs);
  // Bytes due together are spread out: three released at 5000000 ns into an empty queue get
  // 5000000, 6000000 and 7000000.
  while (!song_.empty() && song_.begin()->first <= song) {
    queue_.emplace(at, song_.begin()->second);
    song_.erase(song_.begin());
    at += kByteGapNs;
  }
  return true;
}

// The queue must not be empty.
bool Kbc::arrive(uint64_t t_ns, bool busy) {
  const uint8_t b = queue_.begin()->second;
  queue_.erase(queue_.begin());
  if (busy) {
    queue_.emplace(t_ns + kByteGapNs, b);
    return false;
  }
  port60_ = b;
  return true;
}

uint8_t Kbc::in(uint16_t port, uint64_t) {
  switch (port) {
    case 0x60:
      return port60_;
    case 0x64:
      return 0x14;  // status: self-test passed, keyboard enabled, nothing waiting
    default:
      return 0x00;  // 61h: speaker and timer gate off
  }
}

}  // namespace pc
