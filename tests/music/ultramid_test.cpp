// The driver interface: finding the resident driver and the calls a song makes of it.
#include "music/ultramid.h"

#include <gtest/gtest.h>

#include "music/midihack.h"
#include "music/midiout.h"
#include "music/smf_bytes.h"
#include "pc/mididriver.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

// Runs the um_ functions against a recorder that stands in for the MIDI driver and compares the
// registers it was given. The fixture writes a song to a temporary file and parses it into vq::ml;
// um_init_hardware then sets um_hook and calls through it. Some tests set um_hook themselves
// instead. The last two run without a driver and expect no calls and an unchanged song clock.
struct Call {
  uint16_t fn, bx, cx, dx;
  const void* ptr;
};

// Both lists grow together, so times[i] is the time passed with calls[i].
struct Recorder : pc::MidiSink {
  std::vector<Call> calls;
  std::vector<uint64_t> times;
  void midi_call(uint64_t t, const pc::Regs& r) override {
    calls.push_back({r.ax, r.bx, r.cx, r.dx, r.ptr});
    times.push_back(t);
  }
};

class UltraMid : public ProgramTest {
 protected:
  UltraMid() { m.midi = &rec; }
  void load(const Bytes& song) {
    TempDir* d = new TempDir;  // freed with the test
    dirs_.reset(d);
    std::FILE* f = std::fopen(d->file("song.mid").c_str(), "wb");
    std::fwrite(song.data(), 1, song.size(), f);
    std::fclose(f);
    file_ = std::fopen(d->file("song.mid").c_str(), "rb");
    vq::ml = vq::mfinit([](const char*) {});
    vq::init_funcs(vq::ml);
    // The lambda captures nothing, which is why the file it reads is a static member.
    vq::ml->Mf_getc = [] { return std::fgetc(file_); };
    vq::mfread(vq::ml);
    std::fclose(file_);
  }
  ~UltraMid() override {
    vq::mfclose(&vq::ml);
    // rec is destroyed before the machine in the base class, so the machine must let go of it
    // here.
    m.midi = nullptr;
  }
  Recorder rec;
  std::unique_ptr<TempDir> dirs_;
  static inline std::FILE* file_;
};

TEST_F(UltraMid, ThreeTrackSongPreparesTheDriverInOrder) {
  // The third track is 70000 bytes so that its length does not fit in one 16-bit register: it must
  // arrive as bx 1 and dx 4464, since 65536 + 4464 is 70000.
  const Bytes t1 = {0x00, 0xFF, 0x2F, 0x00}, t2 = {0x00, 0x90, 1, 2, 0x00, 0xFF, 0x2F, 0x00},
              t3(70000, 0);
  load(smf(96, {t1, t2, t3}));
  ASSERT_EQ(vq::um_init_hardware(vq::ml), 0);
  EXPECT_EQ(vq::um_hook, (pc::FarAddr{pc::kMidiDriverSeg, pc::kMidiDriverEntry.off}));
  const std::vector<Call>& c = rec.calls;
  // 288 is 16 channels times the 18 reset bytes below, each sent in a call of its own, which puts
  // the three track calls at indices 290 to 292 and the last call at 293.
  ASSERT_EQ(c.size(), 1 + 1 + 288 + 3 + 1u);
  EXPECT_EQ(c[0].fn, 0x1A);
  EXPECT_EQ(c[1].fn, 0x12);
  // All sound off, reset controllers and a bend range of two semitones on every channel.
  const uint8_t per_channel[18] = {0xB0, 120, 0, 0xB0, 121, 0, 0xB0, 100, 0,
                                   0xB0, 101, 0, 0xB0, 6,   2, 0xB0, 38,  0};
  for (int i = 0; i < 288; ++i) {
    // Only the status byte, the first of each three, carries the channel: i = 18 gives ch 1 and k
    // 0, so 0xB1 is expected, while the data bytes stay the same.
    const int ch = i / 18, k = i % 18;
    ASSERT_EQ(c[size_t(2 + i)].fn, 0x10);
    EXPECT_EQ(c[size_t(2 + i)].cx, k % 3 == 0 ? per_channel[k] + ch : per_channel[k]) << i;
  }
  const vq::track* t = vq::ml->Mp_tracks;
  for (int i = 0; i < 3; ++i, t = t->next_track) {
    const Call& l = c[size_t(290 + i)];
    EXPECT_EQ(l.fn, 0x0A);
    EXPECT_EQ(l.ptr, t->data);
    EXPECT_EQ(uint32_t(l.bx) << 16 | l.dx, t->length);
  }
  EXPECT_EQ(c.back().fn, 0x0E);
  EXPECT_EQ(rec.calls.size(), rec.times.size());
}

TEST_F(UltraMid, ReleaseResetsThenReleases) {
  load(smf(96, {Bytes{0x00, 0xFF, 0x2F, 0x00}}));
  vq::um_init_hardware(vq::ml);
  rec.calls.clear();
  vq::um_cleanup();
  ASSERT_EQ(rec.calls.size(), 1 + 288 + 1u);
  EXPECT_EQ(rec.calls.front().fn, 0x12);
  EXPECT_EQ(rec.calls.back().fn, 0x1B);
  // The driver stays known for the next pass.
  EXPECT_FALSE(vq::um_hook.null());
}

TEST_F(UltraMid, EachCallIsTraced) {
  const TempDir d;
  ASSERT_TRUE(m.trace().open(d.file("t.json")));
  vq::um_hook = pc::kMidiDriverEntry;
  vq::um_data_out(0x90);
  m.trace().close();
  EXPECT_NE(
      read_file(d.file("t.json")).find("\"ev\":\"midi\",\"fn\":16,\"bx\":0,\"cx\":144,\"dx\":0}"),
      std::string::npos);
}

TEST_F(UltraMid, BytesAreStampedWithTheTickTheyWereSentIn) {
  vq::um_hook = pc::kMidiDriverEntry;
  uint64_t tick_time = 0;
  const pc::FarAddr clock = pc::getvect(0x08);
  pc::setvect(0x08, pc::register_routine([&](pc::Regs& r) {
                if (!tick_time) tick_time = m.now_ns();
                vq::um_note_on(0, 60, 100);
                pc::call_far(clock, r);
              }));
  const int32_t t0 = vq::timer.readtimer();
  while (vq::timer.readtimer() == t0) {
  }
  // The handler holds references to locals of this test, so it must be unhooked before they go
  // away.
  pc::setvect(0x08, clock);
  ASSERT_GE(rec.times.size(), 3u);
  EXPECT_EQ(rec.times[0], tick_time);
  EXPECT_EQ(rec.calls[0].cx, 0x90);
}

TEST(UltraMidAbsent, NothingIsCalledAndTheSongRunsSilently) {
  pc::MachineConfig cfg = virtual_config();
  cfg.midi_driver = false;
  pc::Machine m(cfg);
  pc::attach(&m);
  Recorder rec;
  m.midi = &rec;
  std::string out;
  m.on_text = [&](std::string_view s) { out += s; };
  vq::program_reset();
  vq::MIDILIB* ml = vq::mfinit([](const char*) {});
  EXPECT_EQ(vq::um_init_hardware(ml), 1);
  EXPECT_EQ(out, "Couldn't find UltraMID\n");
  EXPECT_TRUE(vq::um_hook.null());
  EXPECT_EQ(vq::reset_um(), 1);
  EXPECT_EQ(vq::um_note_on(0, 60, 100), 0);
  vq::um_cleanup();
  EXPECT_TRUE(rec.calls.empty());
  vq::mfclose(&ml);
  pc::attach(nullptr);
}

TEST(UltraMidAbsent, ProgramSaysSoAndKeepsTime) {
  const TempDir d;
  const std::string with = d.file("with.json"), without = d.file("without.json");
  const CliResult a =
      run_cli({"--headless", "--no-midi-driver", "--quit-after", "22", "--trace", with, "-GUS"});
  const CliResult b = run_cli({"--headless", "--quit-after", "22", "--trace", without});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out.rfind("Reading MIDI file\nCouldn't find UltraMID\n", 0), 0u) << a.out;
  // The scenes see the same clock as a run without music.
  auto scene_lines = [](const std::string& trace) {
    std::string s;
    size_t p = 0;
    while ((p = trace.find("\"ev\":\"scene\"", p)) != std::string::npos) {
      const size_t a = trace.rfind("\"song\":", p), e = trace.find('\n', p);
      // Copies from the song field onwards and leaves out the t field ahead of it, so the two runs
      // may differ in machine time but not in song time, scene or order.
      s += trace.substr(a, e - a) + "\n";
      p = e;
    }
    return s;
  };
  const std::string sa = scene_lines(read_file(with)), sb = scene_lines(read_file(without));
  // Without this, two traces holding no scene events would compare equal and pass.
  EXPECT_FALSE(sa.empty());
  EXPECT_EQ(sa, sb);
}

}  // namespace
}  // namespace vqtest
