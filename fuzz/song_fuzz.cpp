// Arbitrary bytes as the song file: the reader and the player together.
#include <cstdio>
#include <cstdlib>

#include "music/song_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pc::Machine* m = [] {
    pc::MachineConfig c;
    return new pc::Machine(c);
  }();
  const std::vector<uint8_t> bytes(data, data + size);
  const vqtest::SongRun r = vqtest::run_song(*m, bytes, int(2 * size + 3));
  const std::string bad = vqtest::bad_outcome(r, size);
  if (!bad.empty() || m->heap().blocks() != 0) {
    std::fprintf(stderr, "%s (far blocks left: %zu)\n", bad.c_str(), m->heap().blocks());
    std::abort();
  }
  return 0;
}
