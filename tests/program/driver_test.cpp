// The demo driver: switches, calibration, the speed display, the exit paths.
#include "main/driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "main/program.h"
#include "support/fixture.h"

namespace {

// Runs the driver's start-up pieces on virtual machines and checks what they leave behind: parsed
// switches, the measured speed, the printed text and the exit status. Program state lives in
// globals such as vq::loop and vq::relspeed, so tests set or reset them before a call. The two
// addresses are where the timer and keyboard interrupt vectors must point again once a run has
// ended, whichever way it ended.
constexpr pc::FarAddr kBiosInt8{0xF000, 0xFEA5}, kBiosInt9{0xF000, 0xE987};

TEST(Usepara, MatchesWholeSwitchesInAnySpelling) {
  struct Case {
    std::vector<std::string> args;
    int testspeed, gus, loop;
  };
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{"-gus"}, 0, 1, 0},
      {{"/gus"}, 0, 1, 0},
      {{"xgus"}, 0, 1, 0},  // the first character is always the switch character
      {{"gus"}, 0, 0, 0},   // ... so this is -US
      {{"-GU"}, 0, 0, 0},
      {{"-LOOPS"}, 0, 0, 0},
      {{"-l"}, 0, 0, 1},
      {{"/Loop", "-loop"}, 0, 0, 1},
      {{"-s"}, 1, 0, 0},
      {{"/S"}, 1, 0, 0},
      {{"-speed"}, 1, 0, 0},
      {{"-FindSpeed"}, 1, 0, 0},
      {{"-gus", "-s"}, 1, 0, 0},  // the speed test never plays music
      {{"-s", "-gus", "-L"}, 1, 0, 1},
      {{"-g\xe9s"}, 0, 0, 0},  // codes from 80h stay as they are
      {{""}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Slot 0 stands for the program's name, so the switches start at index 1 as in a real argv.
    std::vector<std::string> store{"VELQUARY.EXE"};
    store.insert(store.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers are taken only once store is complete, since a growing vector would move its
    // strings. They must be writable because usepara edits the text.
    for (auto& s : store) argv.push_back(s.data());
    vq::loop = 0;
    // A value that is neither 0 nor 1 shows that usepara sets the flag itself even when no switch
    // is given.
    uint8_t gus = 7;
    const int t = vq::usepara(int(argv.size()), argv.data(), &gus);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(t, c.testspeed) << name;
    EXPECT_EQ(gus, c.gus) << name;
    EXPECT_EQ(vq::loop, c.loop) << name;
    // The host reads the switches by the same rule, without the program's globals.
    const vq::Switches s = vq::read_switches(c.args);
    EXPECT_EQ(s.speed, c.testspeed != 0) << name;
    EXPECT_EQ(s.song, c.gus != 0) << name;
    EXPECT_EQ(s.loop, c.loop != 0) << name;
  }
  // The arguments are rewritten in place.
  char a[] = "xgus";
  // With a null slot 0 the call works only if the program's name is left alone.
  char* argv[] = {nullptr, a};
  uint8_t gus;
  vq::usepara(2, argv, &gus);
  EXPECT_STREQ(a, "-GUS");
  vq::loop = 0;
}

// A virtual machine whose memory speed is the one thing that varies between the calibration cases.
pc::MachineConfig profile(uint64_t mem_ns) {
  pc::MachineConfig c = vqtest::virtual_config();
  c.profile = pc::Profile{"test", mem_ns, 300};
  return c;
}

TEST(Calibration, CountsFillsInOneSecondAndTheCrossingPass) {
  struct Case {
    uint64_t mem_ns;
    int lo, hi;
  };
  // A fill of 30,860 bytes; about 0.9972 s of fills, plus the pass that crosses the limit.
  const Case cases[] = {{81, 399, 402}, {324, 99, 102}, {1000000, 1, 1}};
  // At 81 ns a byte a fill takes about 2.5 ms, so some 398 fit in 0.9972 s and the crossing pass
  // makes 399. At 1,000,000 ns one fill lasts over 30 s, so the first pass already crosses and the
  // count is 1.
  for (const Case& c : cases) {
    pc::Machine m(profile(c.mem_ns));
    pc::Attach on(m);
    // The timers have to be built and started before findrelspeed, which measures by them, and are
    // taken down in the reverse order.
    vq::program_reset();
    vq::timer_construct();
    vq::um_init_timers();
    vq::findrelspeed();
    EXPECT_GE(vq::relspeed, c.lo) << c.mem_ns;
    EXPECT_LE(vq::relspeed, c.hi) << c.mem_ns;
    // The BIOS keeps the current video mode in this byte; the calibration leaves mode 13h set.
    EXPECT_EQ(pc::peekb(0x0040, 0x0049), 0x13);
    vq::um_cleanup_timers();
    vq::timer_destroy();
  }
}

class Driver : public vqtest::MachineTest {
 protected:
  int run(const std::vector<std::string>& args) { return vq::run_program(m, args); }
  std::string text;
  void capture() {
    m.on_text = [this](std::string_view s) { text += s; };
  }
};

TEST_F(Driver, SpeedDisplayShowsTwoDecimals) {
  struct Case {
    int16_t relspeed;
    const char* text;
  };
  for (const Case& c : {Case{95, "Relative speed: 0.95\n\n"}, Case{137, "Relative speed: 1.37\n\n"},
                        Case{1, "Relative speed: 0.01\n\n"}}) {
    text.clear();
    capture();
    vq::program_reset();
    vq::relspeed = c.relspeed;
    // showspeed ends by throwing ProgramExit; -1 would remain if it simply returned.
    int status = -1;
    try {
      vq::showspeed();
    } catch (const pc::ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(Driver, OutOfMemoryAtStartUpEndsWithTheMessage) {
  pc::MachineConfig c = vqtest::virtual_config();
  c.memory_kb = 0;
  pc::Machine tiny(c);
  pc::Attach on(tiny);
  std::string out;
  tiny.on_text = [&](std::string_view s) { out += s; };
  // Here the exit arrives as a return value, because run_program turns it into a status.
  EXPECT_EQ(vq::run_program(tiny, {}), 1);
  EXPECT_EQ(out,
            "Sorry - you'll need some 620Kb of conventional memory in order to run\nVELVETQUARRY. "
            "Try removing unneccesary device drivers, and/or loading them\ninto high memory.\n\n");
  // 65536 is the PC's default timer divisor, about 18.2 ticks a second.
  EXPECT_EQ(tiny.pit_divisor(), 65536u);
  EXPECT_EQ(tiny.vector(0x09), kBiosInt9);
}

TEST_F(Driver, EndingFromOutsideStillRestoresVectorsAndRate) {
  struct Case {
    const char* name;
    int after_frames;  // end requested at this composed frame
  };
  const Case cases[] = {{"during the calibration", 10}, {"in the scene sequence", 75}};
  for (const Case& c : cases) {
    pc::Machine mm(vqtest::virtual_config());
    pc::Attach on(mm);
    int frames = 0;
    mm.on_frame = [&](const pc::Picture&) {
      // The equality makes the request once, at the chosen frame, however many frames follow.
      if (++frames == c.after_frames) mm.request_end();
    };
    int status = -1;
    EXPECT_NO_THROW(status = vq::run_program(mm, {})) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(mm.vector(0x08), kBiosInt8) << c.name;
    EXPECT_EQ(mm.vector(0x09), kBiosInt9) << c.name;
    EXPECT_EQ(mm.pit_divisor(), 65536u) << c.name;
  }
}

}  // namespace
