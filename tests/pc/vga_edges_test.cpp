// Every shape of video-memory run at its edges, against the same accesses one at a time
// through the machine: lengths 0 to 40, odd starts, across the end of the window, strides
// narrower and wider than a row, every map mask, bit masks that take the latches in, with
// check points rare and every few bytes. The tick handler loads the latches and looks at
// the bytes the run has written so far.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "support/fixture.h"

namespace {

struct Op {
  enum Kind { Run, Fill, Copy, Strided, Columns, Rows } kind;
  uint16_t off, from, stride;
  uint32_t width, height;  // one row for the runs along a line
};

std::vector<Op> ops() {
  std::vector<Op> v;
  for (const uint16_t off : {uint16_t(0x0101), uint16_t(0xFFF3)}) {
    for (uint32_t n = 0; n <= 40; ++n) {
      v.push_back({Op::Run, off, 0, 1, n, 1});
      v.push_back({Op::Fill, off, 0, 1, n, 1});
      for (const int apart : {1, -1, 300})  // the source just behind, ahead, or clear
        v.push_back({Op::Copy, off, uint16_t(off - apart), 1, n, 1});
      for (const uint16_t stride : {2, 3, 80, 0xFFFF, 0x2001})
        v.push_back({Op::Strided, off, 0, stride, n, 1});
    }
    for (uint32_t w = 0; w <= 6; ++w)
      for (uint32_t h = 0; h <= 6; ++h)
        for (const uint32_t stride :
             {w, w + 5, w ? w - 1 : 0, 0x2001u, 0x4001u})  // as wide, wider, overlapping, wrapping
          for (const Op::Kind k : {Op::Columns, Op::Rows})
            v.push_back({k, off, 0, uint16_t(stride), w, h});
  }
  return v;
}

// Where the op's single writes go, in their order, and what each writes (the source's index;
// for a copy, the source address).
void singles(const Op& o, auto write) {
  const uint32_t n = o.width * o.height;
  switch (o.kind) {
    case Op::Run:
    case Op::Fill:
    case Op::Copy:
      for (uint32_t i = 0; i < n; ++i) write(uint16_t(o.off + i), i);
      break;
    case Op::Strided:
      for (uint32_t i = 0; i < n; ++i) write(uint16_t(o.off + i * o.stride), i);
      break;
    case Op::Columns:
      for (uint32_t b = 0; b < o.width; ++b)
        for (uint32_t r = 0; r < o.height; ++r)
          write(uint16_t(o.off + b + r * o.stride), r * o.width + b);
      break;
    case Op::Rows:
      for (uint32_t r = 0; r < o.height; ++r)
        for (uint32_t b = 0; b < o.width; ++b)
          write(uint16_t(o.off + r * o.stride + b), r * o.width + b);
      break;
  }
}

struct Seen {
  // Each tick's machine time and the bytes of the op under way then, and each op's bytes
  // once it is done.
  std::vector<uint64_t> events;
  uint64_t ticks = 0, end_ns = 0;
  std::vector<uint32_t> memory;
};

struct Case {
  bool chain4;
  uint8_t map_mask, bit_mask;
  uint16_t tick_divisor;  // 0: the slowest tick
};

Seen run(const Case& s, bool one_at_a_time) {
  pc::MachineConfig c = vqtest::virtual_config();
  c.profile = {"edges", 1000, 10};  // a byte costs 100 port accesses: ticks fall between bytes
  pc::Machine m(c);
  pc::Attach on(m);
  pc::set_mode(0x13);
  if (!s.chain4) pc::out16(0x3C4, 0x0604);
  for (uint32_t off = 0; off < 65536; ++off)
    m.vwrite(uint16_t(off), uint8_t(off * 13 + (off >> 8)));
  pc::out16(0x3C4, uint16_t(s.map_mask << 8 | 0x02));
  pc::out16(0x3CE, uint16_t(s.bit_mask << 8 | 0x08));
  m.vread(0x4321);

  Seen seen;
  const Op* current = nullptr;
  auto op_bytes = [&] {
    uint64_t h = 0;
    if (current)
      singles(*current, [&](uint16_t at, uint32_t) { h = h * 31 + m.vga().memory().word(at); });
    return h;
  };
  uint16_t latch_from = 0x8000;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    ++seen.ticks;
    seen.events.push_back(m.now_ns());
    seen.events.push_back(op_bytes());
    m.vread(latch_from++);
    pc::out8(0x20, 0x20);
  }));
  pc::out8(0x43, 0x36);
  pc::out8(0x40, uint8_t(s.tick_divisor));
  pc::out8(0x40, uint8_t(s.tick_divisor >> 8));

  uint8_t src[64];
  for (int i = 0; i < 64; ++i) src[i] = uint8_t(i * 37 + 5);
  uint16_t lead = 0x7000;
  const std::vector<Op> all = ops();
  for (const Op& o : all) {
    if (current) seen.events.push_back(op_bytes());  // the op before, done
    current = &o;
    if (one_at_a_time) {
      m.vwrite(lead++, 0xA5);
      singles(o, [&](uint16_t at, uint32_t i) {
        const uint8_t v = o.kind == Op::Fill   ? uint8_t(0xC3)
                          : o.kind == Op::Copy ? m.vread(uint16_t(o.from + i))
                                               : src[i];
        m.vwrite(at, v);
      });
      continue;
    }
    pc::vwrite(lead++, 0xA5);  // hands out the bytes up to the next check point
    const uint32_t n = o.width * o.height;
    switch (o.kind) {
      case Op::Run:
        pc::vwrite_run(o.off, src, n);
        break;
      case Op::Fill:
        pc::vfill(o.off, n, 0xC3);
        break;
      case Op::Copy:
        pc::vcopy(o.from, o.off, n);
        break;
      case Op::Strided:
        pc::vwrite_strided(o.off, o.stride, src, n);
        break;
      case Op::Columns:
        pc::vwrite_columns(o.off, o.stride, src, o.width, o.height);
        break;
      case Op::Rows:
        pc::vwrite_rows(o.off, o.stride, src, o.width, o.height);
        break;
    }
  }
  seen.events.push_back(op_bytes());
  seen.end_ns = m.now_ns();
  const uint32_t* w = m.vga().memory().words();
  seen.memory.assign(w, w + 65536);
  return seen;
}

TEST(VgaEdges, EveryRunShapeAtItsEdgesIsItsSingleAccesses) {
  for (const uint16_t tick : {uint16_t(0), uint16_t(7)})
    for (const bool chain4 : {false, true})
      for (int map_mask = 0; map_mask < 16; ++map_mask)
        for (const uint8_t bit_mask : {0xFF, 0x00, 0x5A}) {
          const Case s{chain4, uint8_t(map_mask), bit_mask, tick};
          const Seen singly = run(s, true), runs = run(s, false);
          const std::string what = std::string(chain4 ? "chain-4" : "unchained") + ", map mask " +
                                   std::to_string(map_mask) + ", bit mask " +
                                   std::to_string(bit_mask) + ", tick divisor " +
                                   std::to_string(tick);
          if (tick) {
            ASSERT_GT(singly.ticks, 1000u) << what;
          }
          ASSERT_EQ(singly.events.size(), runs.events.size()) << what;
          for (size_t i = 0; i < singly.events.size(); ++i)
            ASSERT_EQ(singly.events[i], runs.events[i]) << what << ", event " << i;
          ASSERT_EQ(singly.end_ns, runs.end_ns) << what;
          ASSERT_TRUE(singly.memory == runs.memory) << what;
        }
}

}  // namespace
