// The player against a second reader: for files that abc2midi writes (and a few written
// byte by byte), the channel messages we send and their MIDI ticks are those midicsv reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "music/smf_bytes.h"
#include "music/song_harness.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

// midicsv's channel events, as the bytes that carry them.
std::vector<Sent> midicsv_channel_events(const std::string& csv) {
  std::vector<Sent> out;
  std::istringstream in(csv);
  std::string line;
  // Each row of midicsv reads as track, tick, type, then the values of that event. Splitting at
  // commas also breaks up quoted text, but such rows match none of the kinds below and add
  // nothing.
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ls(line);
    std::string x;
    while (std::getline(ls, x, ',')) f.push_back(x.substr(x.find_first_not_of(' ')));
    // Rows such as the start and end of a track have three fields and no channel, so they stop
    // here before a field that is absent could be read.
    if (f.size() < 4) continue;
    const uint32_t t = uint32_t(std::stoul(f[1]));
    const std::string& type = f[2];
    // Called only after the type has matched, because stoi throws on a field that is not a number,
    // as in a text event.
    auto n = [&](size_t i) { return std::stoi(f[i]); };
    static const std::pair<const char*, int> kinds[] = {
        {"Note_off_c", 0x80},  {"Note_on_c", 0x90}, {"Poly_aftertouch_c", 0xA0},
        {"Control_c", 0xB0},   {"Program_c", 0xC0}, {"Channel_aftertouch_c", 0xD0},
        {"Pitch_bend_c", 0xE0}};
    for (auto [name, status] : kinds) {
      if (type != name) continue;
      // Field 3 is the channel from 0 to 15 and goes into the low four bits: Note_on_c on channel
      // 1 gives 0x91.
      const uint8_t s = uint8_t(status + n(3));
      // midicsv gives the bend as one 14-bit number, while the message carries its low seven bits
      // first. The bytes E1 00 50 are listed as 10240, which splits back into 0x00 and 0x50.
      if (status == 0xE0)
        out.push_back({t, s, uint8_t(n(4) & 0x7F), uint8_t(n(4) >> 7)});
      else if (status == 0xC0 || status == 0xD0)
        out.push_back({t, s, uint8_t(n(4)), 0});
      else
        out.push_back({t, s, uint8_t(n(4)), uint8_t(n(5))});
    }
  }
  // midicsv lists one track after another, but the player merges the tracks by time. Both sides
  // are sorted by tick, status and data before they are compared, so order inside one tick does
  // not count here, while a message sent twice still does.
  std::sort(out.begin(), out.end());
  return out;
}

// Returns what the command writes to standard output and drops its exit status. A tool that is not
// installed therefore shows up as an empty string, and callers have to check for that.
std::string run_tool(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

void write_bytes(const std::string& path, const Bytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

struct PeerCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  std::string abc;  // abc2midi source, or empty for `bytes`
  Bytes bytes;
};

std::vector<PeerCase> peer_cases() {
  // Delta times in the byte cases may take two bytes: 0x83 0x60 is 3 * 128 + 96 = 480. In the
  // three-track case the second and third tracks thus both strike at tick 480, one beat at that
  // division.
  return {
      {"Scale", "X:1\nT:scale\nM:4/4\nL:1/8\nQ:1/4=120\nK:C\nCDEF GABc|c2B2 A2G2|\n", {}},
      {"TwoVoicesWithChords",
       "X:1\nT:voices\nM:3/4\nL:1/4\nQ:1/4=96\nK:Dm\nV:1\n[DFA]2 [CEG]|[B,DF]3|\nV:2\nD,3|B,,3|\n",
       {}},
      {"TempoChangesTripletsAndTies",
       "X:1\nT:tempo\nM:6/8\nL:1/8\nQ:3/8=80\nK:G\n(3GAB d2-d|Q:3/8=140\ng3 f2e|d6|]\n",
       {}},
      {"ProgramsDynamicsAndBends",
       "X:1\nT:midi\nM:4/4\nL:1/4\nQ:1/4=100\nK:F\n%%MIDI program 40\n!p!F A c f|"
       "%%MIDI program 73\n!ff!f2 !pp!c2|%%MIDI control 7 90\nF4|\n",
       {}},
      // Status bytes given again after meta and system exclusive events, as files do.
      {"MetaSysexAndRunningStatus", "",
       smf(96, {{0x00, 0xC1, 0x05, 0x00, 0x91, 0x40, 0x60, 0x00, 0xFF, 0x01, 0x01, 'x',  0x10,
                 0x91, 0x40, 0x00, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x05, 0xB1, 0x07, 0x64, 0x00,
                 0x0A, 0x50, 0x00, 0xE1, 0x00, 0x50, 0x83, 0x60, 0xD1, 0x30, 0x00, 0x31, 0x00,
                 0xA1, 0x40, 0x10, 0x00, 0x40, 0x20, 0x00, 0xFF, 0x2F, 0x00},
                {0x10, 0x92, 0x30, 0x40, 0x10, 0x82, 0x30, 0x00, 0x00, 0xFF, 0x2F, 0x00}})},
      {"SameTickAcrossThreeTracks", "",
       smf(480, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00},
                 {0x83, 0x60, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00},
                 {0x83, 0x60, 0x99, 0x24, 0x70, 0x00, 0x89, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00}})},
  };
}

class Peer : public MachineTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(Peer, SameMessagesAsMidicsv) {
  const PeerCase& c = GetParam();
  const TempDir dir;
  const std::string mid = dir.file("song.mid");
  if (!c.abc.empty()) {
    const std::string abc = dir.file("song.abc");
    std::FILE* f = std::fopen(abc.c_str(), "w");
    std::fputs(c.abc.c_str(), f);
    std::fclose(f);
    // The redirection puts the tool's own messages into the returned string, which is dropped
    // here; success is judged by the file it leaves.
    run_tool("abc2midi " + abc + " -o " + mid + " 2>&1");
  } else {
    write_bytes(mid, c.bytes);
  }
  const std::string bytes = read_file(mid);
  ASSERT_FALSE(bytes.empty()) << "abc2midi wrote nothing";
  const std::vector<Sent> expected = midicsv_channel_events(run_tool("midicsv " + mid));
  // Without this check a case in which both readers find nothing would pass.
  ASSERT_FALSE(expected.empty());
  SongRun r = run_song(m, Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(r.read) << r.text;
  std::sort(r.sent.begin(), r.sent.end());
  EXPECT_EQ(r.sent, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Peer, ::testing::ValuesIn(peer_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The demo's own song reads the same way.
TEST_F(MachineTest, DemoSongAgreesWithMidicsv) {
  const std::string path = data_dir() + "/VELQUARY.200";
  const std::string bytes = read_file(path);
  ASSERT_FALSE(bytes.empty());
  SongRun r = run_song(m, Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(r.read);
  std::sort(r.sent.begin(), r.sent.end());
  EXPECT_EQ(r.sent, midicsv_channel_events(run_tool("midicsv " + path)));
}

}  // namespace
}  // namespace vqtest
