// The far heap's placement and budget, and the program's allocation operator on top of it.
#include "pc/farheap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pc/pc.h"
#include "support/fixture.h"

namespace {

class FarHeapTest : public vqtest::MachineTest {};

TEST_F(FarHeapTest, FarBlocksSitFourBytesIntoAParagraphObjectsAreAligned) {
  for (uint32_t n : {1u, 24u, 4096u, 65536u}) {
    void* far = pc::farmalloc(n);
    void* obj = pc::heap_new(n);
    ASSERT_TRUE(far && obj);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(far) % 16, 4u) << n;  // as the DOS far heap
    EXPECT_EQ(reinterpret_cast<uintptr_t>(obj) % alignof(std::max_align_t), 0u) << n;
    pc::farfree(far);
    pc::heap_delete(obj);
  }
  EXPECT_EQ(m.heap().used(), 0u);
  EXPECT_EQ(m.heap().blocks(), 0u);
}

// A scene that reads a buffer before writing it must see the same bytes on every run,
// whatever the host's allocator held there before (threads of the host allocate too).
TEST(FarHeap, NewBlocksReadAsZeroAfterADirtyBlockWasFreed) {
  pc::FarHeap h(1 << 20);
  for (int round = 0; round < 4; ++round) {
    auto* p = static_cast<uint8_t*>(h.alloc(65536));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(p[i], 0) << "round " << round << " byte " << i;
    std::fill(p, p + 65536, uint8_t(0xA5));
    h.free(p);
  }
}

TEST(FarHeap, EachBlockIsChargedWithItsFourByteSkew) {
  struct Case {
    uint64_t n, charged;  // paragraphs of n + 4 bytes, and one of header
  };
  for (const Case& c : {Case{1, 32}, Case{12, 32}, Case{13, 48}, Case{28, 48}, Case{29, 64}}) {
    pc::FarHeap h(4096);
    ASSERT_NE(h.alloc(c.n), nullptr);
    EXPECT_EQ(h.used(), c.charged) << c.n;
  }
}

TEST(FarHeap, BudgetCountsParagraphsAndAHeaderEach) {
  pc::FarHeap h(1024);
  void* a = h.alloc(100);  // 7 paragraphs (with the 4-byte skew) + 1 of header
  EXPECT_EQ(h.used(), 128u);
  EXPECT_EQ(h.alloc(1024), nullptr);
  void* b = h.alloc(876);  // exactly the rest
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(h.alloc(1), nullptr);  // full
  h.free(a);
  h.free(b);
  h.free(b);  // a second free of the same block changes nothing
  EXPECT_EQ(h.used(), 0u);
}

}  // namespace
