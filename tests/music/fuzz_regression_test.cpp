// Inputs the fuzzer found, kept: each gives a song or one of the reader's messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "music/song_harness.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

TEST_F(MachineTest, FuzzerFindsStayHarmless) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VQ_SOURCE_DIR) / "tests/music/fuzz_cases";
  int cases = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string s = read_file(e.path().string());
    const std::vector<uint8_t> bytes(s.begin(), s.end());
    const SongRun r = run_song(m, bytes, int(2 * bytes.size() + 3));
    EXPECT_EQ(bad_outcome(r, bytes.size()), "") << e.path().filename();
    EXPECT_EQ(m.heap().blocks(), 0u) << e.path().filename();
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace vqtest
