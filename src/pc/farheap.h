// The far heap: host blocks placed as the DOS far heap places them (a paragraph boundary
// plus 4), drawn from a budget like conventional memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace pc {

class FarHeap {
 public:
  explicit FarHeap(uint64_t budget_bytes) : budget_(budget_bytes) {}
  ~FarHeap();
  FarHeap(const FarHeap&) = delete;
  FarHeap& operator=(const FarHeap&) = delete;

  // nullptr when the block does not fit the budget. The block starts `skew` bytes after a
  // paragraph boundary: 4 as the DOS far heap places them, 0 for objects of any alignment.
  void* alloc(uint64_t n, uint32_t skew = 4);
  void free(void* p);
  uint64_t used() const { return used_; }
  uint64_t budget() const { return budget_; }
  size_t blocks() const { return blocks_.size(); }

 private:
  struct Block {
    void* raw;
    uint64_t charged;
  };
  uint64_t budget_;
  uint64_t used_ = 0;
  std::unordered_map<void*, Block> blocks_;
};

}  // namespace pc
