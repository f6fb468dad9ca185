// The song reader: its messages, its quiet endings, and tracks stored whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "music/smf_bytes.h"
#include "music/song_harness.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

// Song files are built byte by byte and given either to run_song, which reads them from memory, or
// to the command line program, which finds them in a data directory. The table of cases goes
// through the parameterized Reader test, which compares the message for a refused file and the
// track count for an accepted one. Single tests cover long headers, large tracks, a small memory
// and the program's exit. The SongFile tests must write their song before they start the program.
struct ReaderCase {
  const char* name;
  Bytes file;
  std::string text;  // empty: read without a message
  // Compared just for files that are read: run_song returns before it counts tracks when the
  // reader gives up.
  int tracks;
};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) append(b, p);
  return b;
}

// Key 60 on at tick 0 with velocity 64, then 60h = 96 ticks later the same key with velocity 0
// under running status, then the end-of-track event: 11 bytes.
const Bytes kTrack = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};

std::vector<ReaderCase> reader_cases() {
  // The track count here is 1, yet TwoTracksInFileOrder expects 2, so the count must come from the
  // chunks found and not from this field.
  const Bytes head = mthd(1, 1, 96);
  // Ten bytes where the three fields take six. A reader that did not skip the last four would look
  // for the track's type in them.
  Bytes long_head_body = cat({be(1, 2), be(2, 2), be(96, 2), be(0xDEADBEEF, 4)});
  return {
      {"EmptyFile", {}, "", 0},
      {"HeaderThenDosEof", cat({head, {0x1A}}), "", 0},
      {"EndsAtChunkBoundary", cat({head, chunk("MTrk", kTrack)}), "", 1},
      {"EndsInsideChunkType", cat({head, chunk("MTrk", kTrack), {'M', 'T'}}), "", 1},
      {"DosEofAfterTrack", cat({head, chunk("MTrk", kTrack), {0x1A, 'x', 'y'}}), "", 1},
      {"LongHeaderSkipped", cat({chunk("MThd", long_head_body), chunk("MTrk", kTrack)}), "", 1},
      {"TwoTracksInFileOrder", cat({head, chunk("MTrk", kTrack), chunk("MTrk", kTrack)}), "", 2},
      {"BadHeaderType", cat({{'M', 'T', 'h', 'x'}, be(6, 4)}),
       "Error: Expecting MThd, corrupt midi file?\n\n", 0},
      {"BadTrackType", cat({head, chunk("MTrx", kTrack)}),
       "Error: Expecting MTrk, corrupt midi file?\n\n", 0},
      {"OtherChunkKind", cat({head, chunk("XFIH", kTrack)}),
       "Error: Expecting MTrk, corrupt midi file?\n\n", 0},
      {"EofInHeaderLength",
       {'M', 'T', 'h', 'd', 0, 0},
       "Error: EOF reached, corrupt midi file\n\n",
       0},
      {"EofInHeaderFields", cat({{'M', 'T', 'h', 'd'}, be(6, 4), be(1, 2)}),
       "Error: EOF reached, corrupt midi file\n\n", 0},
      {"EofInTrackBytes", cat({head, chunk("MTrk", kTrack, 40)}),
       "Error: EOF reached, corrupt midi file\n\n", 0},
      {"EmptyTrack", cat({head, chunk("MTrk", {})}), "Error: Empty track, corrupt midi file\n\n",
       0},
  };
}

class Reader : public MachineTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(Reader, MessageAndTracks) {
  const ReaderCase& c = GetParam();
  const SongRun r = run_song(m, c.file);
  EXPECT_EQ(r.read, c.text.empty());
  if (c.text.empty()) {
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.tracks, c.tracks);
  } else {
    // The progress line stays in the text of a refused file. run_song removes it just for accepted
    // ones, hence the bare empty string above.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text, "Reading MIDI file\n" + c.text);
  }
}

// The case name becomes part of the test's name, so it must be unique and hold letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Reader, ::testing::ValuesIn(reader_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, LongHeaderStillGivesItsFields) {
  // Bytes 4 and 5 are the division, 01E0h = 480. The four after them belong to the declared length
  // but to no field.
  const Bytes body = {0, 1, 0, 2, 0x01, 0xE0, 0xAA, 0xBB, 0xCC, 0xDD};
  const SongRun r = run_song(m, [&] {
    Bytes b = chunk("MThd", body);
    append(b, chunk("MTrk", kTrack));
    return b;
  }());
  EXPECT_EQ(r.division, 480);
  EXPECT_EQ(r.tracks, 1);
}

TEST_F(MachineTest, TrackBeyond64KiBPlaysWhole) {
  // 20,000 notes of 4 bytes each with running status: 80,000 bytes in one track.
  Bytes t = {0x00, 0x90, 0x00, 0x01};
  // The keys run through 0 to 127 and the velocity rises by one after each run, kept within 1 to
  // 127 so that no note turns into a release.
  for (int i = 1; i < 20000; ++i)
    t.insert(t.end(), {0x00, uint8_t(i % 128), uint8_t(1 + i / 128 % 127)});
  const SongRun r = run_song(m, smf(96, {t}));
  ASSERT_TRUE(r.read);
  ASSERT_EQ(r.sent.size(), 20000u);
  // 19999 is 156 * 128 + 31, so the last note has key 31 and velocity 1 + 156 % 127 = 30. The zero
  // deltas keep it at tick 0.
  EXPECT_EQ(r.sent.back(), (Sent{0, 0x90, 19999 % 128, uint8_t(1 + 19999 / 128 % 127)}));
}

class SmallMachine : public MachineTest {
 protected:
  // The memory size has to be in the configuration before the base class builds the machine, so a
  // lambda prepares it inside the initializer.
  SmallMachine()
      : MachineTest([] {
          pc::MachineConfig c = virtual_config();
          c.memory_kb = 64;
          return c;
        }()) {}
};

TEST_F(SmallMachine, TrackLargerThanMemoryIsOutOfMemory) {
  // All 100,000 bytes are present, so the allocation fails here and not the reading.
  const SongRun r = run_song(m, smf(96, {Bytes(100000, 0)}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.text, "Reading MIDI file\nError: Out of memory - read_track()\n\n");
}

// The program as a user starts it, with the song file replaced.
class SongFile : public ::testing::Test {
 protected:
  // The song is left out of the links: opening a link for writing would overwrite the real data
  // file behind it.
  SongFile() {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(data_dir()))
      if (e.path().filename() != "VELQUARY.200")
        fs::create_symlink(e.path(), fs::path(dir.path()) / e.path().filename());
  }
  void write_song(const Bytes& b) {
    std::FILE* f = std::fopen(dir.file("VELQUARY.200").c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  TempDir dir;
};

TEST_F(SongFile, MissingSongEndsSilentlyWithStatus1) {
  const CliResult r = run_cli({"--headless", "--data", dir.path(), "-GUS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(SongFile, CorruptSongPrintsTheErrorInTextMode) {
  // The chunk claims 400 bytes and holds 11, so the file ends inside the track.
  write_song(cat({mthd(1, 1, 96), chunk("MTrk", kTrack, 400)}));
  const std::string trace = dir.file("trace.json");
  const CliResult r = run_cli({"--headless", "--data", dir.path(), "--trace", trace, "-GUS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Reading MIDI file\nError: EOF reached, corrupt midi file\n\n");
  // No graphics mode was set before the message.
  EXPECT_EQ(read_file(trace).find("\"ev\":\"mode\""), std::string::npos);
}

}  // namespace
}  // namespace vqtest
