// The timer's pulse times, the interrupt controller's priorities, the BIOS keyboard handler's shift
// state, the page-flip rule, the start address's latch and the trace's frame event.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/pageflip.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/trace.h"
#include "support/fixture.h"

namespace {

// Each pulse's time is k * divisor input clocks, truncated to the nanosecond: the 64-bit
// form against the plain 128-bit one, up to where k * divisor no longer fits in 64 bits.
TEST(Pit, PulseTimesAreTheExactQuotient) {
  const auto exact = [](uint64_t k, uint32_t d) {
    // The product needs up to about 96 bits, which the wide type holds. The cast keeps the low 64
    // bits of the quotient, so for the largest k both forms must agree in those.
    return uint64_t((unsigned __int128)k * d * 1000000000ull / pc::kPitInputHz);
  };
  // With k equal to the input frequency the division is exact: divisor 2 gives 2,000,000,000 ns.
  // The values around UINT64_MAX / d lie on both sides of the 64-bit limit, except that for d = 1
  // the upper one wraps to 0.
  for (uint32_t d : {1u, 2u, 11932u, 59659u, 65535u, 65536u})
    for (uint64_t k : {uint64_t{0}, uint64_t{1}, uint64_t{pc::kPitInputHz},
                       uint64_t{pc::kPitInputHz} * 3600 * 24 * 365, UINT64_MAX / d - 1,
                       UINT64_MAX / d, UINT64_MAX / d + 1, uint64_t{1} << 50})
      EXPECT_EQ(pc::pulse_ns(k, d), exact(k, d)) << "k " << k << ", divisor " << d;
}

TEST(Pic, TakesTheHighestRequestOnlyWhileNothingAsHighIsInService) {
  struct Case {
    const char* name;
    uint8_t irr, isr, imr;
    int next;
  };
  const Case cases[] = {
      {"both requested: the timer first", 0x03, 0x00, 0xFC, 0},
      {"the keyboard waits while the timer is in service", 0x02, 0x01, 0xFC, -1},
      {"the timer goes ahead of a keyboard in service", 0x01, 0x02, 0xFC, 0},
      {"nothing while the same one is in service", 0x01, 0x01, 0xFC, -1},
      {"masked requests wait", 0x01, 0x00, 0xFD, -1},
      {"an unmasked one behind a masked one goes", 0x03, 0x00, 0xFD, 1},
  };
  for (const Case& c : cases) {
    pc::Pic p;
    p.out(0x21, c.imr, 0);
    for (int i = 0; i < 8; ++i) {
      // Service begins before the request is raised, so where both bits are set the request is a
      // new one that arrives during service.
      if (c.isr & (1 << i)) p.begin(i);
      if (c.irr & (1 << i)) p.raise(i);
    }
    EXPECT_EQ(p.next(), c.next) << c.name;
  }
}

TEST(Pic, EndOfInterruptClearsTheHighestInServiceOrTheNamedOne) {
  struct Case {
    uint8_t command, isr_after;
  };
  for (const Case& c : {Case{0x20, 0x02}, Case{0x61, 0x01}, Case{0x60, 0x02}}) {
    pc::Pic p;
    p.begin(0);
    p.begin(1);
    p.out(0x20, c.command, 0);
    EXPECT_EQ(p.isr(), c.isr_after) << int(c.command);
  }
}

class BiosKeyboard : public vqtest::MachineTest {};

// The prefix E0h must apply to the one byte after it. If it lasted beyond the arrow's release in
// E0 4B E0 CB 2A, the real left shift at the end would be taken for a fake one.
TEST_F(BiosKeyboard, ShiftFlagsFollowTheKeysAfterGreyKeys) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t shifts;  // 40:17 bits 0-1
  };
  const Case cases[] = {
      {"left shift", {0x2A}, 0x02},
      {"the grey keys' fake shift is no shift", {0xE0, 0x2A}, 0x00},
      {"left shift after a grey arrow", {0xE0, 0x4B, 0xE0, 0xCB, 0x2A}, 0x02},
      {"released after a grey arrow", {0x2A, 0xE0, 0x4D, 0xAA}, 0x00},
      {"right shift after a grey insert", {0xE0, 0x52, 0xE0, 0xD2, 0x36}, 0x01},
  };
  for (const Case& c : cases) {
    pc::pokeb(0x0040, 0x0017, 0);
    type(c.bytes);
    // Bit 0 is the right shift and bit 1 the left. The mask leaves out the other flags in this
    // byte, such as those of Insert.
    EXPECT_EQ(pc::peekb(0x0040, 0x0017) & 0x03, c.shifts) << c.name;
    type({0xAA, 0xB6});  // both shifts up again
  }
}

TEST(PageFlipRule, OnlyAChangedStartAfterDrawingWaits) {
  struct Case {
    const char* name;
    uint8_t index, old_value, value;
    bool drawn, in_handler, wait;
  };
  const Case cases[] = {
      {"a new start after drawing", 0x0C, 0x00, 0x4B, true, false, true},
      {"the low byte too", 0x0D, 0x00, 0x80, true, false, true},
      {"nothing drawn since the last start", 0x0C, 0x00, 0x4B, false, false, false},
      {"the same start again", 0x0C, 0x4B, 0x4B, true, false, false},
      {"another register", 0x13, 0x28, 0x2C, true, false, false},
      {"from an interrupt handler", 0x0C, 0x00, 0x4B, true, true, false},
  };
  for (const Case& c : cases) {
    pc::PageFlipRule r;
    r.drawn();
    // Its result does not matter. The call uses up the first drawn(), so a wait below depends on
    // whether the case draws again.
    r.must_wait(0x0C, 0x00, 0x01, false);  // a flip: what was drawn so far is on its way
    if (c.drawn) r.drawn();
    EXPECT_EQ(r.must_wait(c.index, c.old_value, c.value, c.in_handler), c.wait) << c.name;
  }
  // The second byte of one start address waits no more than the first.
  pc::PageFlipRule r;
  r.drawn();
  // The low byte takes the wait for the whole flip. The high byte then changes as well, but
  // nothing has been drawn in between, so it passes at once.
  EXPECT_TRUE(r.must_wait(0x0D, 0x00, 0x80, false));
  EXPECT_FALSE(r.must_wait(0x0C, 0x00, 0x25, false));
}

class StartLatch : public vqtest::MachineTest {};

TEST_F(StartLatch, StartBeforeRetraceShowsNowOneAfterInTheNext) {
  struct Case {
    const char* name;
    int64_t lines_from_retrace;  // when the start is written
    bool same_frame;             // shown in the frame that retrace composes
  };
  const Case cases[] = {
      {"in the blank lines just before retrace", -5, true},
      {"in the last display line", -13, true},
      {"in the first retrace line", 1, false},
  };
  pc::set_mode(0x13);
  for (const Case& c : cases) {
    const pc::VgaTiming& t = m.vga().timing();
    // Times here are in picoseconds while the machine's clock gives nanoseconds. The added 1 asks
    // for a retrace later than the present moment.
    const uint64_t retrace_ps = m.vga().next_retrace_start(m.now_ns() * 1000 + 1);
    // Rounded up, since a frame stamped in whole nanoseconds cannot precede the retrace: 1,001 ps
    // becomes 2 ns.
    const uint64_t retrace_ns = (retrace_ps + 999) / 1000;
    std::vector<std::pair<uint64_t, uint16_t>> shown;  // composed when, with which start
    m.on_frame = [&](const pc::Picture& p) { shown.push_back({m.now_ns(), p.start}); };
    // The sum is done in signed numbers because two of the cases count lines backwards from the
    // retrace.
    const uint64_t at_ps =
        uint64_t(int64_t(retrace_ps) + c.lines_from_retrace * int64_t(t.line_ps));
    while (m.now_ns() * 1000 < at_ps) pc::vread(0);  // reads cost time and draw nothing
    // The reads may overshoot the target by less than one line; more could carry the write into a
    // different part of the frame than the case names.
    ASSERT_LT(m.now_ns() * 1000, at_ps + t.line_ps) << c.name;
    // Bit 3 of the status is vertical retrace, so it must be set just for the case that writes
    // after the retrace began.
    const uint8_t status = m.vga().status(m.now_ns() * 1000);
    ASSERT_EQ(status & 0x08, c.lines_from_retrace > 0 ? 0x08 : 0) << c.name;
    // Moving on from the current start gives every case a value different from the one before, so
    // an old start cannot pass for the new one.
    const uint16_t start = uint16_t(m.vga().crtc_start() + 80);
    pc::out8(0x3D4, 0x0C);
    pc::out8(0x3D5, uint8_t(start >> 8));
    pc::out8(0x3D4, 0x0D);
    pc::out8(0x3D5, uint8_t(start & 0xFF));
    while (shown.size() < 2) pc::idle();
    // The callback refers to this round's vector, so it must be gone before the vector is.
    m.on_frame = nullptr;
    ASSERT_GE(shown[0].first, retrace_ns) << c.name;  // the frame that retrace composed
    ASSERT_LT(shown[0].first, retrace_ns + t.line_ps / 1000) << c.name;
    // A write before the retrace must show in the first frame and a later one must not. The second
    // frame has the new start in either case.
    EXPECT_EQ(shown[0].second == start, c.same_frame) << c.name;
    EXPECT_EQ(shown[1].second, start) << c.name;
  }
}

// Each event kind's line, field by field: the names are a contract.
TEST(Trace, EachEventKindWritesItsFields) {
  vqtest::TempDir d;
  pc::Trace tr;
  ASSERT_TRUE(tr.open(d.file("t.jsonl")));
  // The second stamp has no scene clock, which the trace writes as null instead of a number.
  const pc::Trace::Stamp s{1234, 56}, before{7, std::nullopt};
  tr.mode_bios(s, 0x13);
  tr.mode_unchained(s);
  // The leading zero of the hash checks that it is padded to 16 digits.
  tr.frame(s, 19200, 240, 480, 0x0123456789ABCDEFull);
  tr.vector(before, 8, pc::FarAddr{0xF000, 0xFEA5}, pc::FarAddr{0x1000, 0x0100});
  tr.midi(s, 0x10, 1, 0x90, 3);
  // The quotes and the newline must come out escaped, or the event would break its string and
  // spread over two lines.
  tr.text(s, "a \"b\"\n");
  tr.scene(s, "morph", true);
  tr.scene(s, "morph", false);
  tr.exit(s, 1);
  ASSERT_TRUE(tr.close());
  EXPECT_EQ(vqtest::read_file(d.file("t.jsonl")),
            "{\"t\":1234,\"song\":56,\"ev\":\"mode\",\"kind\":\"bios\",\"mode\":19}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"mode\",\"kind\":\"unchained\"}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"frame\",\"start\":19200,\"rows\":240,\"lines\":480,"
            "\"hash\":\"0123456789abcdef\"}\n"
            "{\"t\":7,\"song\":null,\"ev\":\"vector\",\"n\":8,\"old\":\"F000:FEA5\",\"new\":"
            "\"1000:0100\"}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"midi\",\"fn\":16,\"bx\":1,\"cx\":144,\"dx\":3}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"text\",\"text\":\"a \\\"b\\\"\\n\"}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"scene\",\"name\":\"morph\",\"edge\":\"begin\"}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"scene\",\"name\":\"morph\",\"edge\":\"end\"}\n"
            "{\"t\":1234,\"song\":56,\"ev\":\"exit\",\"status\":1}\n");
}

class TraceFrames : public vqtest::MachineTest {};

TEST_F(TraceFrames, AFrameEventDescribesThePictureComposed) {
  vqtest::TempDir d;
  ASSERT_TRUE(m.trace().open(d.file("t.jsonl")));
  pc::set_mode(0x13);
  for (uint16_t off = 0; off < 320; ++off) pc::vwrite(off, uint8_t(off));
  // Just the low byte is written; the high byte is still 0 from the mode set, so the start is
  // 0040h.
  pc::out8(0x3D4, 0x0D);
  pc::out8(0x3D5, 0x40);  // the start 40h bytes on
  std::vector<pc::Picture> pics;
  m.on_frame = [&](const pc::Picture& p) { pics.push_back(p); };
  while (pics.empty()) pc::idle();
  m.on_frame = nullptr;
  ASSERT_TRUE(m.trace().close());
  const std::string all = vqtest::read_file(d.file("t.jsonl"));
  // The last frame event in the file belongs to the last picture collected. Searching from "ev" on
  // leaves out the two time fields, which the picture does not carry.
  const size_t at = all.rfind("\"ev\":\"frame\"");
  ASSERT_NE(at, std::string::npos);
  const std::string line = all.substr(at, all.find('\n', at) - at);
  const pc::Picture& p = pics.back();
  EXPECT_EQ(p.start, 0x40);
  // Sixteen digits and the terminating zero.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)p.hash());
  EXPECT_EQ(line, "\"ev\":\"frame\",\"start\":64,\"rows\":" + std::to_string(p.rows) +
                      ",\"lines\":" + std::to_string(p.lines) + ",\"hash\":\"" + hash + "\"}");
  // Mode 13h shows each of its 200 rows on two scan lines, hence 400 lines.
  EXPECT_EQ(p.rows, 200);
  EXPECT_EQ(p.lines, 400);
}

}  // namespace
