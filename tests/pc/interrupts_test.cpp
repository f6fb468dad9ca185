// Timer chip, interrupt controller and check points: which ticks reach a handler, when,
// and how waits and ending from outside behave.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "host/realtime.h"
#include "pc/pc.h"
#include "support/fixture.h"

namespace {

using vqtest::MachineTest;

constexpr uint16_t kDivisor = 11932;  // about 100 Hz

// Channel 0 at kDivisor; returns the machine time the count was taken.
uint64_t program_pit(pc::Machine& m) {
  pc::out8(0x43, 0x36);
  pc::out8(0x40, kDivisor & 0xFF);
  pc::out8(0x40, kDivisor >> 8);
  return m.now_ns();
}
uint64_t tick_time(uint64_t base, uint64_t k) {
  return base + uint64_t((unsigned __int128)k * kDivisor * 1000000000ull / pc::kPitInputHz);
}
void idle_until(pc::Machine& m, uint64_t t) {
  while (m.now_ns() < t) pc::idle();
}

class Interrupts : public MachineTest {};

TEST_F(Interrupts, DeliveryFollowsInterruptFlagMaskAndEndOfInterrupt) {
  struct Case {
    const char* name;
    bool cli, eoi;
    uint8_t imr;
    int expect;  // ticks seen; -1: every tick due
  };
  const Case cases[] = {
      {"enabled, acknowledged", false, true, 0xFC, -1},
      {"never acknowledged: in service blocks the rest", false, false, 0xFC, 1},
      {"masked at the controller", false, true, 0xFD, 0},
      {"interrupt flag clear, then set: all delivered", true, true, 0xFC, -1},
  };
  for (const Case& c : cases) {
    pc::Machine mm(vqtest::virtual_config());
    pc::Attach on(mm);
    std::vector<uint64_t> seen;
    mm.set_vector(0x08, mm.register_routine([&](pc::Regs&) {
      seen.push_back(mm.now_ns());
      if (c.eoi) pc::out8(0x20, 0x20);
    }));
    pc::out8(0x21, c.imr);
    if (c.cli) pc::disable();
    const uint64_t base = program_pit(mm);
    idle_until(mm, tick_time(base, 10) + (tick_time(base, 11) - tick_time(base, 10)) / 2);
    if (c.cli) {
      EXPECT_TRUE(seen.empty()) << c.name;
      pc::enable();
    }
    size_t due = 0;
    while (tick_time(base, due + 1) <= mm.now_ns()) ++due;
    EXPECT_GE(due, 10u);
    ASSERT_EQ(seen.size(), c.expect < 0 ? due : size_t(c.expect)) << c.name;
    // Each handler runs at the time its tick came due, however late it was taken.
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], tick_time(base, k + 1)) << c.name;
  }
}

TEST_F(Interrupts, TicksDueDuringALongStretchAreAllDelivered) {
  std::vector<uint64_t> seen;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    seen.push_back(m.now_ns());
    pc::out8(0x20, 0x20);
  }));
  const uint64_t base = program_pit(m);
  // 250 ms of video writes: the ticks arrive between them, none lost.
  pc::set_mode(0x13);
  while (m.now_ns() < base + 250000000ull) pc::vwrite(0, 1);
  uint64_t n = 0;
  while (tick_time(base, n + 1) <= m.now_ns()) ++n;
  ASSERT_EQ(seen.size(), n);
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], tick_time(base, k + 1));
}

TEST(RealClock, TicksMissedDuringHostWorkArriveEachAtItsOwnTime) {
  host::RealTime real_time;
  pc::MachineConfig cfg = vqtest::virtual_config();
  cfg.time = &real_time;
  pc::Machine m(cfg);
  pc::Attach on(m);
  std::vector<uint64_t> seen;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    seen.push_back(m.now_ns());
    pc::out8(0x20, 0x20);
  }));
  const uint64_t base = program_pit(m);
  // A long file load: host work, no check point, then one port access.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  pc::in8(0x61);
  ASSERT_GE(seen.size(), 11u);
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], tick_time(base, k + 1)) << k;
}

TEST(RealClock, ThePaceOfTheProfileHoldsTheMachineBackToTheHost) {
  // 30,860 video bytes at isa8 cost 20 ms of machine time; on the real clock that is a wait.
  host::RealTime real_time;
  pc::MachineConfig cfg = vqtest::virtual_config("isa8");
  cfg.time = &real_time;
  pc::Machine m(cfg);
  pc::Attach on(m);
  pc::set_mode(0x13);
  const uint64_t start = m.now_ns();
  for (uint16_t off = 0; off < 30860; ++off) pc::vwrite(off, 1);
  const uint64_t cost = 30860ull * cfg.profile.mem_ns;
  EXPECT_GE(m.now_ns() - start, cost);
  // The host clock went as far: the machine is never further ahead of it than the accesses
  // between two looks at the host clock (2048 of them) and the lead it may take.
  EXPECT_LE(m.now_ns(), real_time.now() + 2048 * cfg.profile.mem_ns + 1000000);
}

TEST_F(Interrupts, ChainingThroughTheSavedVectorReachesTheBios) {
  int ours = 0, user = 0;
  const pc::FarAddr old = pc::getvect(0x08);
  pc::setvect(0x08, pc::register_routine([&](pc::Regs&) {
                ++ours;
                pc::chain(old);  // the BIOS counts, calls 1Ch and acknowledges
              }));
  pc::setvect(0x1C, pc::register_routine([&](pc::Regs&) { ++user; }));
  const uint64_t base = program_pit(m);
  idle_until(m, tick_time(base, 5) + 1000);
  EXPECT_EQ(ours, 5);
  EXPECT_EQ(user, 5);
  EXPECT_EQ(pc::peek(0x0040, 0x006C), 5);
  EXPECT_EQ(m.pic_isr(), 0);
}

// A routine that puts another at its own address while it runs (a handler that uninstalls
// itself), even from a nested call, finishes on its own state; the next call reaches the new
// one. The sanitizer build sees any use of the replaced one's freed state.
TEST_F(Interrupts, ARoutineReplacedWhileItRunsFinishesOnItsOwnState) {
  for (bool nested : {false, true}) {
    std::vector<int> seen;
    pc::FarAddr self{}, helper{};
    const std::vector<int> state{1, 2, 3};
    const auto replace = [&] { m.register_at(self, [&](pc::Regs&) { seen.push_back(-1); }); };
    helper = m.register_routine([&](pc::Regs&) { replace(); });
    self = m.register_routine([&, state](pc::Regs& r) {
      if (nested)
        m.call_far(helper, r);
      else
        replace();
      seen.push_back(state[0] + state[1] + state[2]);
    });
    pc::Regs r;
    m.call_far(self, r);
    m.call_far(self, r);
    EXPECT_EQ(seen, (std::vector<int>{6, -1})) << (nested ? "nested" : "direct");
  }
}

TEST_F(Interrupts, PollLoopsSkipAheadInsteadOfSpinning) {
  host::RealTime real_time;
  struct Case {
    const char* name;
    pc::TimeSource* time;
  };
  for (const Case& c : {Case{"virtual", nullptr}, Case{"real", &real_time}}) {
    pc::MachineConfig cfg = vqtest::virtual_config();
    cfg.time = c.time;
    pc::Machine mm(cfg);
    pc::Attach on(mm);
    pc::set_mode(0x13);
    int polls = 0;
    while (pc::in8(0x3DA) & 0x08) ++polls;
    while (!(pc::in8(0x3DA) & 0x08)) ++polls;
    EXPECT_LT(polls, 20) << c.name;
    // The BIOS tick count, polled: 55 ms at the standard rate.
    const uint8_t first = pc::peekb(0x0040, 0x006C);
    polls = 0;
    while (pc::peekb(0x0040, 0x006C) == first) {
      pc::tick_read_point();
      ++polls;
    }
    EXPECT_LT(polls, 40) << c.name;
    EXPECT_GE(mm.now_ns(), 54000000u) << c.name;
  }
}

// A clock read made without a call that could unwind does all the full read does, and leaves
// it whatever it cannot do: an idle skip, a due tick, an end to throw.
TEST_F(Interrupts, QuietClockReadsAreFullReadsOrNothing) {
  struct Run {
    std::vector<uint64_t> seen;  // machine time and ticks handled after each read
    int quiet = 0;
  };
  auto run = [](bool try_quiet) {
    pc::Machine mm(vqtest::virtual_config());
    pc::Attach on(mm);
    pc::set_mode(0x13);
    uint64_t ticks = 0;
    mm.set_vector(0x08, mm.register_routine([&](pc::Regs&) {
      ++ticks;
      pc::out8(0x20, 0x20);
    }));
    program_pit(mm);
    Run r;
    for (int i = 0; i < 600; ++i) {
      if (i % 3 == 0) pc::vwrite(uint16_t(i), uint8_t(i));  // something between some reads
      if (try_quiet && pc::detail::tick_read_quiet())
        ++r.quiet;
      else
        pc::tick_read_point();
      r.seen.push_back(mm.now_ns());
      r.seen.push_back(ticks);
    }
    mm.request_end();
    EXPECT_FALSE(pc::detail::tick_read_quiet());
    EXPECT_THROW(pc::tick_read_point(), pc::RunEnded);
    return r;
  };
  const Run full = run(false), quiet = run(true);
  EXPECT_EQ(quiet.seen, full.seen);
  EXPECT_GT(quiet.quiet, 100);
  EXPECT_LT(quiet.quiet, 500);
  EXPECT_GT(full.seen.back(), 10u);  // ticks came between the reads
}

TEST_F(Interrupts, EndingFromOutsideUnwindsOnceOutsideHandlers) {
  int inside_throws = 0;
  bool requested = false;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    if (!requested) {
      requested = true;
      m.request_end();
      try {
        pc::out8(0x20, 0x20);  // a check point inside the handler: no unwinding here
      } catch (const pc::RunEnded&) {
        ++inside_throws;
      }
    } else {
      pc::out8(0x20, 0x20);
    }
  }));
  const uint64_t base = program_pit(m);
  bool ended = false;
  try {
    idle_until(m, tick_time(base, 3));
  } catch (const pc::RunEnded&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(inside_throws, 0);
  EXPECT_LT(m.now_ns(), tick_time(base, 2));  // at the first check point after the handler
  // The exit path after it runs normally: no second unwinding.
  EXPECT_NO_THROW(idle_until(m, tick_time(base, 4)));
}

// The program's exit from inside a handler (out of memory there): the exit path after it
// finds the machine as the handler's own way out would have left it.
TEST_F(Interrupts, ExitFromAHandlerLeavesTheMachineForTheExitPath) {
  std::vector<uint64_t> seen;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    seen.push_back(m.now_ns());
    pc::out8(0x20, 0x20);
    if (seen.size() == 2) throw pc::ProgramExit{1};
  }));
  const uint64_t base = program_pit(m);
  bool exited = false;
  try {
    for (;;) pc::idle();
  } catch (const pc::ProgramExit&) {
    exited = true;
  }
  ASSERT_TRUE(exited);
  m.exit_path_started();
  EXPECT_TRUE(m.interrupts_enabled());
  EXPECT_GE(m.now_ns(), tick_time(base, 2));
  EXPECT_LT(m.now_ns(), tick_time(base, 3));
  // Ticks still come, each at its time.
  idle_until(m, tick_time(base, 4));
  ASSERT_EQ(seen.size(), 4u);
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], tick_time(base, k + 1));
}

}  // namespace
