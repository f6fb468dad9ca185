// A WAV past 4 GiB: with room kept for 64-bit sizes it becomes RF64 (a ds64 chunk), as audio
// tools expect; without, its sizes say unknown rather than wrap. The gigabytes are silence,
// a hole in the file, so the test writes almost nothing.
#include "host/wav.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

using vqtest::TempDir;

std::string bytes_at(const std::string& path, off_t at, size_t n) {
  std::string b(n, '\0');
  const int fd = open(path.c_str(), O_RDONLY);
  const ssize_t got = pread(fd, b.data(), n, at);
  close(fd);
  b.resize(got > 0 ? size_t(got) : 0);
  return b;
}

uint64_t le(const std::string& b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}

TEST(Wav, PastFourGigabytesTheSizesGoTo64Bits) {
  constexpr uint64_t kFrames32 = 0xFFFFFFFFull / 4;  // frames a WAV's 32 bits can hold
  for (const bool room64 : {true, false}) {
    TempDir d;
    const std::string path = d.file("w.wav");
    host::WavWriter w;
    ASSERT_TRUE(w.open(path, 44100, room64));
    const std::vector<int16_t> frames(2 * 100, 7);
    const unsigned head = room64 ? 80 : 44;
    // Below the limit, a plain WAV; the JUNK chunk is skipped by every reader.
    w.write(frames.data(), 100);
    w.silence(kFrames32 - 100 - head / 4 - 10);
    std::string h = bytes_at(path, 0, head);
    EXPECT_EQ(h.substr(0, 4), "RIFF");
    EXPECT_EQ(le(h, 4, 4), head - 8 + 4 * w.frames());
    EXPECT_EQ(le(h, head - 4, 4), 4 * w.frames());
    if (room64) {
      EXPECT_EQ(h.substr(12, 4), "JUNK");
      EXPECT_EQ(le(h, 16, 4), 28u);
    }
    // Past it.
    w.write(frames.data(), 100);
    w.write(frames.data(), 3);
    const uint64_t size = 4 * w.frames() + head;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(uint64_t(st.st_size), size);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the silence was written, not left a hole";
    EXPECT_EQ(bytes_at(path, off_t(size) - 4, 4), std::string("\x07\0\x07\0", 4));
    h = bytes_at(path, 0, head);
    EXPECT_EQ(le(h, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(h, head - 4, 4), 0xFFFFFFFFu);
    if (room64) {
      EXPECT_EQ(h.substr(0, 4), "RF64");
      EXPECT_EQ(h.substr(12, 4), "ds64");
      EXPECT_EQ(le(h, 20, 8), size - 8);
      EXPECT_EQ(le(h, 28, 8), size - head);
      EXPECT_EQ(le(h, 36, 8), w.frames());
      EXPECT_EQ(le(h, 44, 4), 0u);
      EXPECT_EQ(h.substr(48, 4), "fmt ");
    } else {
      EXPECT_EQ(h.substr(0, 4), "RIFF");
    }
    EXPECT_TRUE(w.close());
    // As an audio tool reads it: the whole length.
    if (room64 && access("/usr/bin/ffprobe", X_OK) == 0) {
      const auto probe = vqtest::run_cli(
          {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", path},
          "/usr/bin/ffprobe");
      EXPECT_EQ(probe.out, std::to_string(w.frames()) + "\n") << probe.err;
    }
  }
}

// Only a run with no end of its own keeps the room: every other WAV is the plain 44-byte form.
TEST(Wav, ARunThatLoopsKeepsRoomFor64BitSizes) {
  for (const bool loops : {false, true}) {
    TempDir d;
    std::vector<std::string> args{"--headless", "-GUS", "--quit-after", "1", "--wav", d.file("w")};
    if (loops) args.push_back("-LOOP");
    ASSERT_EQ(vqtest::run_cli(args).status, 0);
    EXPECT_EQ(bytes_at(d.file("w"), 12, 4), loops ? "JUNK" : "fmt ");
  }
}

}  // namespace
