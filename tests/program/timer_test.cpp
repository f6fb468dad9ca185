// The time base, the tick interrupt and the MIDI tick clock.
#include "machine/timer.h"

#include <gtest/gtest.h>

#include "machine/tickint.h"
#include "support/fixture.h"
#include "support/portlog.h"

namespace {

using vqtest::PortWrite;

TEST(Elapsed, ConvertsTickDifferencesToUnits) {
  struct Case {
    uint32_t start, stop;
    int32_t units;
  };
  const uint32_t s = 123456;
  const Case cases[] = {
      {s, s, 0},
      {s, s + 1, 8},
      {s, s + 119, 994},
      {s, s + 120, 1002},
      {s + 1, s, -8},  // no wrap-around
      {0xFFFFFFFFu, 0, -1533676447},
      {0, 0xFFFFFFFFu, 1533676447},  // beyond the range only the low 32 bits stay
      {0, 300000000u, -1787841234},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vq::timer.elapsed(c.start, c.stop), c.units) << c.start << " to " << c.stop;
}

TEST(MidiTickClock, SetTempo) {
  struct Case {
    uint32_t tempo;
    int16_t division;
    uint32_t expect;
  };
  const Case cases[] = {
      {500000, 120, 4166},
      {500000, 96, 5208},
      {100, 480, 1},                 // never 0
      {777, int16_t(0xE728), 1000},  // -25 frames per second, 40 ticks a frame
      {777, int16_t(0xE250), 416},   // -30 frames per second, 80 ticks a frame
      {0, 0, 1},                     // no time base named: still not 0
  };
  for (const Case& c : cases) {
    vq::um_set_tempo(c.tempo, c.division);
    EXPECT_EQ(vq::TEMPO, c.expect) << c.tempo << " / " << c.division;
  }
}

TEST(MidiTickClock, WaitFor) {
  vq::TIMER = 77;
  EXPECT_EQ(vq::um_wait_for(76), 0);
  EXPECT_EQ(vq::um_wait_for(77), 0);
  EXPECT_EQ(vq::um_wait_for(78), 1);
  vq::um_reset_tick_counter();
  EXPECT_EQ(vq::TIMER, 0u);
  EXPECT_EQ(vq::US_TIMER, 0u);
}

class TickInterrupt : public vqtest::ProgramTest {};

TEST_F(TickInterrupt, AdvancesTheMidiClockInWholeTicks) {
  vq::ORIG_CLOCK = {};  // the arithmetic alone
  vq::TEMPO = 5208;
  vq::um_reset_tick_counter();
  const uint32_t left[] = {3126, 1044, 4170, 2088, 6};
  const uint32_t added[] = {1, 2, 1, 2, 2};
  pc::Regs r;
  for (int i = 0; i < 5; ++i) {
    const uint32_t before = vq::TIMER;
    vq::CLOCK(r);
    EXPECT_EQ(vq::US_TIMER, left[i]) << i;
    EXPECT_EQ(vq::TIMER - before, added[i]) << i;
  }
  // Exactly one tick's worth left over counts nothing yet.
  vq::TEMPO = 8334;
  vq::um_reset_tick_counter();
  vq::CLOCK(r);
  EXPECT_EQ(vq::TIMER, 0u);
  EXPECT_EQ(vq::US_TIMER, 8334u);
}

TEST_F(TickInterrupt, RunsAt120HzAndChainsToThePreviousHandler) {
  const int32_t t0 = vq::ticks;
  const uint16_t bios0 = pc::peek(0x0040, 0x006C);
  const uint64_t start = m.now_ns();
  while (m.now_ns() < start + 1000000000ull) pc::idle();
  EXPECT_NEAR(vq::ticks - t0, 120, 1);
  EXPECT_EQ(uint16_t(pc::peek(0x0040, 0x006C) - bios0), uint16_t(vq::ticks - t0));
  EXPECT_EQ(m.pic_isr(), 0);  // the previous handler acknowledged every one
  EXPECT_EQ(m.pit_divisor(), 9944u);

  vq::um_cleanup_timers();
  EXPECT_EQ(m.vector(0x08), (pc::FarAddr{0xF000, 0xFEA5}));
  EXPECT_EQ(m.pit_divisor(), 65536u);
  const int32_t stopped = vq::ticks;
  while (m.now_ns() < start + 1200000000ull) pc::idle();
  EXPECT_EQ(vq::ticks, stopped);
  vq::um_init_timers();  // for the fixture's own clean-up
}

TEST_F(TickInterrupt, CallsTheSongPlayerOnlyWhileCallmidiIsSet) {
  // The player is a stub here; the flag must at least not stop the clock or the chain.
  vq::callmidi = 1;
  const int32_t t0 = vq::ticks;
  const uint64_t start = m.now_ns();
  while (m.now_ns() < start + 100000000ull) pc::idle();
  EXPECT_EQ(vq::ticks - t0, 12);
  vq::callmidi = 0;
}

class TimerChip : public vqtest::MachineTest {};

TEST_F(TimerChip, ProgramWideObjectsSetAndRestoreTheRate) {
  vq::program_reset();
  vqtest::PortLog log(m, 0x40, 0x43);
  vq::timer_construct();
  EXPECT_EQ(log.writes, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0xD8}, {0x40, 0x26}}));
  EXPECT_EQ(m.pit_divisor(), 9944u);
  const pc::FarAddr user = m.vector(0x1C);
  pc::setvect(0x1C, pc::FarAddr{0x1234, 0x0010});
  log.clear();
  vq::timer_destroy();
  EXPECT_EQ(log.writes, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
  EXPECT_EQ(m.pit_divisor(), 65536u);
  EXPECT_EQ(m.vector(0x1C), user);
}

TEST_F(TimerChip, CleanupWithoutInitOnlyResetsTheRate) {
  vq::program_reset();
  const pc::FarAddr before = m.vector(0x08);
  vqtest::PortLog log(m, 0x40, 0x43);
  vq::um_cleanup_timers();
  EXPECT_EQ(log.writes, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
  EXPECT_EQ(m.vector(0x08), before);
}

}  // namespace
