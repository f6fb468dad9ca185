// The far heap's placement and budget, and the program's allocation operator on top of it.
#include "pc/farheap.h"

#include <gtest/gtest.h>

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
