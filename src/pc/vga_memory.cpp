#include "pc/vga_memory.h"

#include <algorithm>

namespace pc {

namespace {

// 16 bytes at a time in the compilers' vector types, which both GCC and Clang lower to the
// target's own vectors (SSE2 on the x86-64 baseline, SIMD128 or scalar code in the browser).
using u8x16 = uint8_t __attribute__((vector_size(16)));
using u16x8 = uint16_t __attribute__((vector_size(16)));
using u32x4 = uint32_t __attribute__((vector_size(16)));

u32x4 splat(uint32_t x) {
  return u32x4{x, x, x, x};
}
u32x4 load(const uint32_t* p) {
  u32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store(uint32_t* p, u32x4 v) {
  std::memcpy(p, &v, sizeof v);
}

// Unchained writes of src[0 .. n) to the words mem[0 .. n): each byte in all four bytes of
// its word, merged. Each step of the merge only where it can change the word: kStore when
// the data is all of it, kPlanes when no latch takes part, else kLatched.
enum MergeKind { kStore, kPlanes, kLatched };
template <MergeKind kKind, class Merge>
void unchained_run(uint32_t* __restrict mem, const uint8_t* __restrict src, size_t n, Merge m) {
  const u32x4 keep = splat(m.keep), take = splat(m.take), fixed = splat(m.fixed);
  auto put = [&](size_t at, u32x4 data) {
    if constexpr (kKind == kStore) {
      store(mem + at, data);
    } else {
      u32x4 w = (data & take) | (load(mem + at) & keep);
      if constexpr (kKind == kLatched) w |= fixed;
      store(mem + at, w);
    }
  };
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    u8x16 b;
    std::memcpy(&b, src + i, sizeof b);
    // Each byte doubled, then each pair doubled: the unpacks of the baseline.
    const u16x8 lo = u16x8(
        __builtin_shufflevector(b, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const u16x8 hi = u16x8(__builtin_shufflevector(b, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31));
    put(i, u32x4(__builtin_shufflevector(lo, lo, 0, 8, 1, 9, 2, 10, 3, 11)));
    put(i + 4, u32x4(__builtin_shufflevector(lo, lo, 4, 12, 5, 13, 6, 14, 7, 15)));
    put(i + 8, u32x4(__builtin_shufflevector(hi, hi, 0, 8, 1, 9, 2, 10, 3, 11)));
    put(i + 12, u32x4(__builtin_shufflevector(hi, hi, 4, 12, 5, 13, 6, 14, 7, 15)));
  }
  for (; i < n; ++i) mem[i] = m(mem[i], src[i] * 0x01010101u);
}

// The same with one byte, already in each byte of `data`.
template <bool kKeep, class Merge>
void unchained_fill(uint32_t* __restrict mem, uint32_t data, size_t n, Merge m) {
  const u32x4 keep = splat(m.keep), w = splat((data & m.take) | m.fixed);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if constexpr (kKeep)
      store(mem + i, (load(mem + i) & keep) | w);
    else
      store(mem + i, w);
  }
  for (; i < n; ++i) mem[i] = m(mem[i], data);
}

// Chain-4 writes of groups of four addresses 4g .. 4g + 3, which are the four planes of the
// word at 4g: the group's four bytes, one a plane, merged into mem[4g].
// Without kMerge the words are all the group's: plain copies of four bytes.
template <bool kMerge, class Merge>
void chain4_run(uint32_t* __restrict mem, const uint8_t* __restrict src, size_t groups, Merge m) {
  size_t g = 0;
  if constexpr (!kMerge) {
    // Four groups a step, from one load: a quarter less time than a group a step.
    for (; g + 4 <= groups; g += 4) {
      u32x4 data;
      std::memcpy(&data, src + 4 * g, sizeof data);
      mem[4 * g] = data[0];
      mem[4 * g + 4] = data[1];
      mem[4 * g + 8] = data[2];
      mem[4 * g + 12] = data[3];
    }
  }
  for (; g < groups; ++g) {
    uint32_t data;
    std::memcpy(&data, src + 4 * g, 4);
    if constexpr (kMerge)
      mem[4 * g] = m(mem[4 * g], data);
    else
      mem[4 * g] = data;
  }
}

}  // namespace

void VgaMemory::write_run(uint16_t off, const uint8_t* src, uint32_t n) {
  ++writes_;
  const Merge m = merge();
  uint32_t* const mem = mem_.data();
  if (chain4_) {
    for (; n && (off & 3); --n) write(off++, *src++);
    while (n >= 4) {
      const uint32_t k = std::min(n & ~3u, 65536u - off);  // to the end of the window
      if (whole_)
        chain4_run<false>(mem + off, src, k / 4, m);
      else
        chain4_run<true>(mem + off, src, k / 4, m);
      off = uint16_t(off + k), src += k, n -= k;
    }
    for (; n; --n) write(off++, *src++);
    return;
  }
  while (n) {
    const uint32_t k = std::min(n, 65536u - off);
    if (whole_)
      unchained_run<kStore>(mem + off, src, k, m);
    else if (m.fixed == 0)
      unchained_run<kPlanes>(mem + off, src, k, m);
    else
      unchained_run<kLatched>(mem + off, src, k, m);
    off = uint16_t(off + k), src += k, n -= k;
  }
}

void VgaMemory::fill_run(uint16_t off, uint8_t v, uint32_t n) {
  ++writes_;
  const Merge m = merge();
  uint32_t* const mem = mem_.data();
  const uint32_t data = v * 0x01010101u;
  if (chain4_) {
    for (; n && (off & 3); --n) write(off++, v);
    for (; n >= 4; n -= 4, off = uint16_t(off + 4)) mem[off] = m(mem[off], data);
    for (; n; --n) write(off++, v);
    return;
  }
  while (n) {
    const uint32_t k = std::min(n, 65536u - off);
    if (m.keep)
      unchained_fill<true>(mem + off, data, k, m);
    else
      unchained_fill<false>(mem + off, data, k, m);
    off = uint16_t(off + k), n -= k;
  }
}

void VgaMemory::put_planes(uint16_t off, const uint32_t* src, uint32_t n, uint32_t planes) {
  uint32_t* const mem = mem_.data();
  while (n) {
    const uint32_t k = std::min(n, 65536u - off);
    uint32_t* __restrict to = mem + off;
    const uint32_t* __restrict from = src;
    if (planes == 0xFFFFFFFF) {
      std::memcpy(to, from, 4 * size_t(k));
    } else {
      const u32x4 take = splat(planes);
      uint32_t i = 0;
      for (; i + 4 <= k; i += 4) store(to + i, (load(from + i) & take) | (load(to + i) & ~take));
      for (; i < k; ++i) to[i] = (from[i] & planes) | (to[i] & ~planes);
    }
    off = uint16_t(off + k), src += k, n -= k;
  }
}

void VgaMemory::set_plane_byte(int plane, uint16_t off, uint8_t v) {
  ++writes_;
  const uint32_t m = 0xFFu << (8 * plane);
  mem_[off] = (mem_[off] & ~m) | (uint32_t(v) << (8 * plane));
}

uint32_t VgaMemory::expand4(uint8_t bits) {
  uint32_t r = 0;
  for (int p = 0; p < 4; ++p)
    if (bits & (1 << p)) r |= 0xFFu << (8 * p);
  return r;
}

}  // namespace pc
