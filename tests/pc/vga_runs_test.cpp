// Runs of video-memory accesses, and single byte writes on the inline path, against the same
// bytes one at a time through the machine: the same memory, the same machine time, and every
// interrupt and picture seeing the memory at the same moment.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga_memory.h"
#include "support/fixture.h"

namespace {

struct Case {
  const char* name;
  bool chain4;
  uint8_t map_mask, bit_mask;
};

struct Seen {
  std::vector<uint64_t> events;  // machine time and memory at each tick and picture
  uint64_t end_ns = 0;
  std::vector<uint32_t> memory;
  bool operator==(const Seen&) const = default;
};

uint64_t memory_hash(pc::Machine& m) {
  uint64_t h = 0;
  for (uint32_t off = 0; off < 65536; ++off)
    for (int p = 0; p < 4; ++p) h = h * 31 + m.vga().plane_byte(p, uint16_t(off));
  return h;
}

enum class Path { Machine, Inline, Runs };

Seen run(const Case& s, Path path) {
  pc::Machine m(vqtest::virtual_config());
  pc::Attach on(m);
  Seen seen;
  pc::set_mode(0x13);
  if (!s.chain4) pc::out16(0x3C4, 0x0604);
  pc::out16(0x3C4, uint16_t(s.map_mask << 8 | 0x02));
  pc::out16(0x3CE, uint16_t(s.bit_mask << 8 | 0x08));
  uint16_t drawn_by_handler = 0;
  m.set_vector(0x08, m.register_routine([&](pc::Regs&) {
    seen.events.push_back(m.now_ns());
    seen.events.push_back(memory_hash(m));
    pc::out8(0x20, 0x20);
    pc::vwrite(drawn_by_handler++, 0x5A);  // a handler's own write, the last thing it does
  }));
  m.on_frame = [&](const pc::Picture& p) {
    seen.events.push_back(m.now_ns());
    seen.events.push_back(p.hash());
  };
  pc::out8(0x43, 0x36);  // ticks every 300 us: many land inside a run
  pc::out8(0x40, 0x66);
  pc::out8(0x40, 0x01);
  std::mt19937 rng(7);
  std::vector<uint8_t> src(70000);
  for (uint8_t& b : src) b = uint8_t(rng());
  pc::vread(0x1234);  // latches to show where the bit mask keeps them
  for (int op = 0; op < 56; ++op) {
    const int kind = op % 7;
    uint16_t off = uint16_t(rng());
    if (op == 5) off = 0xFFF0;  // across the end of the window
    const uint16_t from = uint16_t(rng());
    const uint32_t n = 1 + rng() % 60000;
    const uint8_t v = uint8_t(rng());
    const uint8_t* bytes = &src[rng() % 1000];
    // Columns: as wide as their stride, narrower, wider (addresses that come again), and
    // stacked past the end of the window.
    uint32_t width = 1 + rng() % 100, stride = width, height = 1 + 60000 / width;
    if (op % 4 == 1) stride = width + rng() % 200;
    if (op % 4 == 2) stride = rng() % width, height = 1 + rng() % 600;
    if (op % 4 == 3) height = 1 + 30000 / width, stride = 65536 / height + 1 + rng() % 9;
    if (op == 4) width = stride = 80, height = 240;
    // Rows: many small blocks (the inline path when the bytes are there, overlapping rows
    // among them), then the columns' shape above as rows.
    auto rows = [&](auto block) {
      for (uint32_t j = 0; j < 100; ++j) {
        const uint32_t w = 1 + j % 6, h = 1 + j * 7 % 23;
        block(uint16_t(off + j * 997), uint16_t(j % 3 ? 88 : w / 2), w, h);
      }
      block(off, uint16_t(stride), width, height);
    };
    if (op % 5 == 4) pc::out16(0x3C4, uint16_t(((s.map_mask ^ op) & 0x0F) << 8 | 0x02));
    if (path == Path::Runs) {
      if (kind == 0) pc::vwrite_run(off, bytes, n);
      if (kind == 1) pc::vfill(off, n, v);
      if (kind == 2) pc::vcopy(from, off, n);
      if (kind == 3) pc::vwrite_strided(off, 80, bytes, n);
      if (kind == 4) pc::vwrite_columns(off, uint16_t(stride), bytes, width, height);
      if (kind == 5)
        rows([&](uint16_t at, uint16_t step, uint32_t w, uint32_t h) {
          pc::vwrite_rows(at, step, bytes, w, h);
        });
      // The same bytes in one batch a block, some counted with room to spare; the big block
      // mostly straddles a check point, and its bytes then go one by one.
      if (kind == 6)
        rows([&](uint16_t at, uint16_t step, uint32_t w, uint32_t h) {
          pc::vwrite_batch(uint64_t(w) * h + (w & 1), [&](auto put) {
            for (uint32_t r = 0; r < h; ++r)
              for (uint32_t b = 0; b < w; ++b) put(uint16_t(at + r * step + b), bytes[r * w + b]);
          });
        });
    } else {
      // A call a byte: the program's inline path, or each byte through the machine.
      const bool inline_path = path == Path::Inline;
      auto write = [&](uint16_t at, uint8_t b) {
        if (inline_path)
          pc::vwrite(at, b);
        else
          m.vwrite(at, b);
      };
      auto read = [&](uint16_t at) { return inline_path ? pc::vread(at) : m.vread(at); };
      for (uint32_t b = 0; kind == 4 && b < width; ++b)
        for (uint32_t r = 0; r < height; ++r)
          write(uint16_t(off + b + r * stride), bytes[r * width + b]);
      if (kind == 5 || kind == 6)
        rows([&](uint16_t at, uint16_t step, uint32_t w, uint32_t h) {
          for (uint32_t r = 0; r < h; ++r)
            for (uint32_t b = 0; b < w; ++b) write(uint16_t(at + r * step + b), bytes[r * w + b]);
        });
      for (uint32_t i = 0; kind < 4 && i < n; ++i) {
        const uint16_t at = uint16_t(off + i);
        if (kind == 0) write(at, bytes[i]);
        if (kind == 1) write(at, v);
        if (kind == 2) write(at, read(uint16_t(from + i)));
        if (kind == 3) write(uint16_t(off + 80 * i), bytes[i]);
      }
    }
  }
  seen.end_ns = m.now_ns();
  for (uint32_t off = 0; off < 65536; ++off)
    for (int p = 0; p < 4; ++p) seen.memory.push_back(m.vga().plane_byte(p, uint16_t(off)));
  return seen;
}

TEST(VgaRuns, SameAsByteByByteWithInterruptsBetweenTheSameBytes) {
  const Case setups[] = {
      {"chain-4, every plane and bit", true, 0x0F, 0xFF},
      {"unchained, every plane and bit", false, 0x0F, 0xFF},
      {"unchained, one plane, every bit", false, 0x04, 0xFF},
      {"unchained, two planes side by side, every bit", false, 0x0C, 0xFF},
      {"chain-4, three planes, every bit", true, 0x0B, 0xFF},
      {"unchained, two planes, part of the bits from the latches", false, 0x05, 0x3C},
      {"chain-4, two planes, bit mask 0 (latched copies)", true, 0x03, 0x00},
      {"unchained, bit mask 0 (latched copies)", false, 0x0F, 0x00},
  };
  for (const Case& s : setups) {
    const Seen bytes = run(s, Path::Machine);
    EXPECT_GT(bytes.events.size(), 100u) << s.name;
    for (Path path : {Path::Inline, Path::Runs}) {
      const Seen other = run(s, path);
      const char* how = path == Path::Inline ? "inline" : "runs";
      EXPECT_EQ(bytes.events, other.events) << s.name << ", " << how;
      EXPECT_EQ(bytes.end_ns, other.end_ns) << s.name << ", " << how;
      EXPECT_TRUE(bytes.memory == other.memory) << s.name << ", " << how;
    }
  }
}

// The video memory's runs against single writes, for every map mask, bit masks that take
// the latches in, both addressings, and starts and lengths off the vectors' 16 bytes, across
// the end of the window and longer than it.
TEST(VgaRuns, EachRunWritesWhatItsSingleWritesWould) {
  std::mt19937 rng(11);
  std::vector<uint8_t> src(70000);
  for (uint8_t& b : src) b = uint8_t(rng());
  auto fast = std::make_unique<pc::VgaMemory>(), plain = std::make_unique<pc::VgaMemory>();
  struct Span {
    uint16_t off;
    uint32_t n;
  };
  const Span spans[] = {{0, 1},   {1, 15},      {3, 16},     {4, 17},   {6, 35},
                        {9, 300}, {0xFFF3, 29}, {0xFFFE, 4}, {2, 65543}};
  for (bool chain4 : {false, true})
    for (int map_mask = 0; map_mask < 16; ++map_mask)
      for (uint8_t bit_mask : {0xFF, 0x00, 0x5A})
        for (const Span& span : spans)
          for (int op = 0; op < 3; ++op) {
            for (pc::VgaMemory* mem : {fast.get(), plain.get()}) {
              mem->configure(0x0F, 0xFF, 0, false);
              for (uint32_t off = 0; off < 65536; ++off)
                mem->write(uint16_t(off), uint8_t(off * 13 + (off >> 8)));
              mem->configure(uint8_t(map_mask), bit_mask, 0, chain4);
              mem->read(0x4321);  // latches unlike the bytes written
            }
            const uint8_t* bytes = &src[span.n % 7];
            if (op == 0) fast->write_run(span.off, bytes, span.n);
            if (op == 1) fast->fill_run(span.off, 0xC3, span.n);
            if (op == 2) fast->write_strided(span.off, 3, bytes, span.n);
            for (uint32_t i = 0; i < span.n; ++i) {
              if (op == 0) plain->write(uint16_t(span.off + i), bytes[i]);
              if (op == 1) plain->write(uint16_t(span.off + i), 0xC3);
              if (op == 2) plain->write(uint16_t(span.off + 3 * i), bytes[i]);
            }
            ASSERT_EQ(0, std::memcmp(fast->words(), plain->words(), 65536 * 4))
                << (chain4 ? "chain-4" : "unchained") << ", map mask " << map_mask << ", bit mask "
                << int(bit_mask) << ", at " << span.off << ", " << span.n << " bytes, "
                << (op == 0   ? "write"
                    : op == 1 ? "fill"
                              : "strided");
          }
}

// Two machines run at once on two threads, each on the inline path: each sees what it sees
// alone (which machine is attached, and the bytes it handed out, are the thread's).
TEST(VgaRuns, TwoMachinesOnTwoThreadsKeepTheirOwnState) {
  const Case a{"chain-4, every plane and bit", true, 0x0F, 0xFF};
  const Case b{"unchained, one plane, every bit", false, 0x04, 0xFF};
  const Seen alone_a = run(a, Path::Inline), alone_b = run(b, Path::Inline);
  for (int round = 0; round < 3; ++round) {
    Seen together_a, together_b;
    std::thread ta([&] { together_a = run(a, Path::Inline); });
    std::thread tb([&] { together_b = run(b, Path::Inline); });
    ta.join();
    tb.join();
    EXPECT_TRUE(alone_a == together_a) << a.name << ", round " << round;
    EXPECT_TRUE(alone_b == together_b) << b.name << ", round " << round;
  }
}

// A machine destroyed while attached, with inline writes handed out: nothing reaches it after.
TEST(VgaRuns, AMachineGoneWhileAttachedIsReachedNoMore) {
  auto gone = std::make_unique<pc::Machine>(vqtest::virtual_config());
  pc::attach(gone.get());
  pc::set_mode(0x13);
  pc::vwrite(0, 1);
  pc::vwrite(1, 2);
  gone.reset();
  EXPECT_THROW(pc::vwrite(2, 3), std::logic_error);
  pc::Machine next(vqtest::virtual_config());
  pc::Attach on(next);
  pc::set_mode(0x13);
  pc::vwrite(2, 3);
  EXPECT_EQ(next.vga().plane_byte(2, 0), 3);
}

}  // namespace
