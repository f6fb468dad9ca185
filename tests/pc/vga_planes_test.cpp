// Passes of plane writes in one call against the same map-mask writes and bytes one at a time
// through the machine: check points inside the passes and at their port writes, handlers
// that look at the memory, write to it and change the map mask, masks that share a plane.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "support/fixture.h"

namespace {

struct Shape {
  uint16_t off, stride;
  uint32_t width, height;
};
// A frame of the unchained mode, one across the end of the window, small ones, none at all.
const Shape kShapes[] = {{0x4B00, 80, 80, 240},
                         {0xFFF0, 7, 5, 6},
                         {0x0101, 3, 3, 4},
                         {0x0200, 1, 1, 1},
                         {0x0300, 4, 0, 3}};
// Masks beyond the low four bits, and masks sharing a plane, which only the order gets right.
const std::vector<std::vector<uint8_t>> kMasks = {{1, 2, 4, 8}, {3, 12},      {8, 1, 4, 2},
                                                  {0, 1, 2},    {0x13, 0x0C}, {1, 3}};

struct Seen {
  std::vector<uint64_t> events;  // each tick's machine time and memory
  uint64_t ticks = 0, end_ns = 0;
  std::vector<uint32_t> memory;
};

// What the tick handler does besides looking at the memory.
enum class Handler { Looks, Writes, SetsTheMapMask };

Seen run(uint16_t tick_divisor, Handler handler, bool one_at_a_time) {
  pc::MachineConfig c = vqtest::virtual_config();
  c.profile = {"planes", 10, 1000};  // a port write costs 100 bytes: ticks fall inside them too
  pc::Machine m(c);
  pc::Attach on(m);
  pc::set_mode(0x13);
  pc::out16(0x3C4, 0x0604);
  Seen seen;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    ++seen.ticks;
    seen.events.push_back(m.now_ns());
    uint64_t h = 0;
    const uint32_t* w = m.vga().memory().words();
    for (uint32_t off = 0; off < 65536; ++off) h = h * 31 + w[off];
    seen.events.push_back(h);
    if (handler == Handler::SetsTheMapMask && seen.ticks % 5 == 0)
      pc::out16(0x3C4, uint16_t((seen.ticks & 15) << 8 | 0x02));
    // Over bytes the frame's passes wrote early on: the handler's byte stays in their planes.
    if (handler != Handler::Looks) pc::vwrite(uint16_t(0x4B00 + seen.ticks % 3), 0x5A);
    pc::out8(0x20, 0x20);
  }));
  pc::out8(0x43, 0x36);
  pc::out8(0x40, uint8_t(tick_divisor));
  pc::out8(0x40, uint8_t(tick_divisor >> 8));

  std::vector<uint32_t> src(80 * 240);
  // Planes 0 and 1 alike, and 2 and 3, as a pass of a pair of planes writes them.
  for (uint32_t i = 0; i < src.size(); ++i) src[i] = (i * 0x9E3779B9u >> 8 & 0x00FF00FFu) * 0x0101;
  uint16_t lead = 0x7000;
  for (const Shape& s : kShapes)
    for (const std::vector<uint8_t>& masks : kMasks) {
      pc::vwrite(lead++, 0xA5);  // the calls start at every phase of the ticks
      if (!one_at_a_time) {
        pc::vwrite_planes(s.off, s.stride, src.data(), s.width, s.height, masks.data(),
                          int(masks.size()));
        continue;
      }
      for (const uint8_t mask : masks) {
        pc::out8(0x3C4, 2);
        pc::out8(0x3C5, mask);
        const int plane = mask & 0x0F ? __builtin_ctz(mask & 0x0F) : 0;
        for (uint32_t b = 0; b < s.width; ++b)
          for (uint32_t r = 0; r < s.height; ++r)
            m.vwrite(uint16_t(s.off + b + r * s.stride),
                     uint8_t(src[r * s.width + b] >> (8 * plane)));
      }
    }
  seen.end_ns = m.now_ns();
  const uint32_t* w = m.vga().memory().words();
  seen.memory.assign(w, w + 65536);
  return seen;
}

TEST(VgaPlanes, PassesInOneCallAreTheirSingleWrites) {
  // Ticks every few hundred bytes, a few a frame, and none in most calls.
  for (const uint16_t tick : {uint16_t(7), uint16_t(0x100), uint16_t(0)})
    for (const Handler handler : {Handler::Looks, Handler::Writes, Handler::SetsTheMapMask}) {
      const Seen singly = run(tick, handler, true), together = run(tick, handler, false);
      const std::string what =
          "tick divisor " + std::to_string(tick) + ", handler " + std::to_string(int(handler));
      if (tick == 7) {
        ASSERT_GT(singly.ticks, 100u) << what;
      }
      ASSERT_EQ(singly.events.size(), together.events.size()) << what;
      for (size_t i = 0; i < singly.events.size(); ++i)
        ASSERT_EQ(singly.events[i], together.events[i]) << what << ", event " << i;
      EXPECT_EQ(singly.end_ns, together.end_ns) << what;
      EXPECT_TRUE(singly.memory == together.memory) << what;
    }
}

}  // namespace
