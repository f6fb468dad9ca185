// Video memory: four planes of 64 KiB, held as one 32-bit word per address (plane p in bits
// 8p to 8p + 7), and the four latches that every read loads. The CPU side knows write mode
// 0 only: the byte goes to each plane the map mask enables, and where the bit mask is 0 the
// latched bits go instead. The program uses no other write mode, rotation, logic operation
// or set/reset, so there are none. Chain-4 maps address a to plane a & 3 at a & FFFCh.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

static_assert(std::endian::native == std::endian::little, "plane p is byte p of each word");

class VgaMemory {
 public:
  // The registers that shape the CPU's accesses: sequencer map mask, graphics controller bit
  // mask and read map select, and chain-4 (sequencer memory mode bit 3).
  void configure(uint8_t map_mask, uint8_t bit_mask, uint8_t read_map, bool chain4) {
    plane_mask_ = expand4(map_mask & 0x0F);
    bit_mask_ = bit_mask * 0x01010101u;
    read_plane_ = read_map & 3;
    chain4_ = chain4;
    whole_ = plane_mask_ == 0xFFFFFFFF && bit_mask_ == 0xFFFFFFFF;
    const uint8_t m = map_mask & 0x0F;
    one_plane_ = bit_mask == 0xFF && std::has_single_bit(m) ? std::countr_zero(m) : -1;
  }

  uint8_t read(uint16_t off) {
    uint8_t plane = read_plane_;
    if (chain4_) {
      plane = off & 3;
      off &= 0xFFFC;
    }
    latch_ = mem_[off];
    return uint8_t(latch_ >> (8 * plane));
  }
  void write(uint16_t off, uint8_t v) {
    ++writes_;
    uint32_t planes = plane_mask_;
    if (chain4_) {
      planes &= 0xFFu << (8 * (off & 3));
      off &= 0xFFFC;
    }
    mem_[off] = (mem_[off] & ~planes) | (spread(v) & planes);
  }

  // Runs: `n` bytes at off, off + 1, ... (wrapping within the window), each exactly as a
  // write() (or a read() then a write()) of its own would do it, in that order.
  void write_run(uint16_t off, const uint8_t* src, uint32_t n);
  // The same at off, off + stride, ...
  void write_strided(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t n) {
    ++writes_;
    if (!chain4_ && whole_) {
      for (; n; --n, off = uint16_t(off + stride)) mem_[off] = *src++ * 0x01010101u;
    } else if (!chain4_ && one_plane_ >= 0) {
      uint8_t* plane = plane_bytes();
      for (; n; --n, off = uint16_t(off + stride)) plane[4 * std::size_t(off)] = *src++;
    } else if (!chain4_) {
      unchained(off, stride, n, [&] { return *src++; });
    } else {
      for (; n; --n, off = uint16_t(off + stride)) write(off, *src++);
    }
  }
  void fill_run(uint16_t off, uint8_t v, uint32_t n);
  void copy_run(uint16_t src, uint16_t dst, uint32_t n) {
    ++writes_;
    if (!chain4_ && bit_mask_ == 0) {
      // Unchained with the bit mask at 0: each enabled plane takes the latched byte.
      uint32_t* mem = mem_.data();
      const uint32_t planes = plane_mask_;
      uint32_t latch = latch_;
      for (; n; --n, ++dst) {
        latch = mem[src++];
        mem[dst] = (mem[dst] & ~planes) | (latch & planes);
      }
      latch_ = latch;
      return;
    }
    for (; n; --n) write(dst++, read(src++));
  }

  // Words merged into the `n` words from off on (wrapping within the window): each takes the
  // bytes of `planes` (a byte per plane) from src and keeps the others, as byte writes to
  // those planes with every bit let through would leave it. The registers play no part.
  void put_planes(uint16_t off, const uint32_t* src, uint32_t n, uint32_t planes);
  // Counts the calls that may change the memory, all but put_planes.
  uint64_t writes() const { return writes_; }
  // True when writes are unchained with every bit let through, so that put_planes with the
  // map mask (a byte per plane, into `planes`) is what they do.
  bool plain_planes(uint32_t& planes) const {
    planes = plane_mask_;
    return !chain4_ && bit_mask_ == 0xFFFFFFFF;
  }

  // What a byte write needs when the bit mask lets all of it through, so no latch takes
  // part: the planes, the map mask (a byte per plane) and chain-4. False otherwise.
  bool latch_free(uint32_t*& words, uint32_t& planes, bool& chain4) {
    if (bit_mask_ != 0xFFFFFFFF) return false;
    words = mem_.data();
    planes = plane_mask_;
    chain4 = chain4_;
    return true;
  }

  // The four planes' bytes at a plane address (scan-out).
  uint32_t word(uint16_t addr) const { return mem_[addr]; }
  const uint32_t* words() const { return mem_.data(); }
  uint8_t plane_byte(int plane, uint16_t off) const { return (mem_[off] >> (plane * 8)) & 0xFF; }
  void set_plane_byte(int plane, uint16_t off, uint8_t v);
  void clear() {
    ++writes_;
    mem_.fill(0);
  }
  void clear_latch() { latch_ = 0; }

  // Each bit of `bits` (one per plane) as a byte of all ones.
  static uint32_t expand4(uint8_t bits);

 private:
  // Unchained writes of next() at off, off + stride, ...: the masks held in locals, which
  // stores into the planes could otherwise be taken to change.
  template <class Next>
  void unchained(uint16_t off, uint16_t stride, uint32_t n, Next next) {
    uint32_t* mem = mem_.data();
    const uint32_t planes = plane_mask_, bits = bit_mask_, kept = latch_ & ~bit_mask_;
    for (; n; --n, off = uint16_t(off + stride)) {
      const uint32_t data = ((next() * 0x01010101u) & bits) | kept;
      mem[off] = (mem[off] & ~planes) | (data & planes);
    }
  }
  // A write as a word merge: the word keeps its bits under `keep`, and takes the data's
  // under `take` and those of `fixed` (latched bits of enabled planes).
  struct Merge {
    uint32_t keep, take, fixed;
    uint32_t operator()(uint32_t word, uint32_t data) const {
      return (word & keep) | (data & take) | fixed;
    }
  };
  Merge merge() const {
    return {~plane_mask_, bit_mask_ & plane_mask_, latch_ & ~bit_mask_ & plane_mask_};
  }
  // With one plane enabled and every bit let through, a write is a plain store of a byte of
  // this (4 bytes an address).
  uint8_t* plane_bytes() { return reinterpret_cast<uint8_t*>(mem_.data()) + one_plane_; }
  // The byte in each plane where the bit mask lets it through, the latches elsewhere.
  uint32_t spread(uint8_t v) const {
    return ((v * 0x01010101u) & bit_mask_) | (latch_ & ~bit_mask_);
  }

  std::array<uint32_t, 65536> mem_{};
  uint32_t latch_ = 0;
  uint64_t writes_ = 0;
  uint32_t plane_mask_ = 0xFFFFFFFF;  // the map mask, a byte per plane
  uint32_t bit_mask_ = 0xFFFFFFFF;    // the bit mask in each plane
  uint8_t read_plane_ = 0;
  bool chain4_ = false;
  bool whole_ = true;   // every plane, every bit: a write is a plain store
  int one_plane_ = -1;  // the one plane enabled, when every bit goes through; else -1
};

}  // namespace pc
