#include "pc/farheap.h"

#include <cstdlib>
#include <cstring>

namespace pc {

FarHeap::~FarHeap() {
  for (auto& [p, b] : blocks_) std::free(b.raw);
}

void* FarHeap::alloc(uint64_t n, uint32_t skew) {
  // A DOS block costs its paragraphs plus one paragraph of header.
  const uint64_t charged = ((n + 4 + 15) / 16) * 16 + 16;
  if (n > budget_ || charged > budget_ - used_) return nullptr;
  // Cleared, so what a program reads before it writes is the same on every run.
  void* raw = std::calloc(size_t(n) + 32, 1);
  if (!raw) return nullptr;
  const uintptr_t a = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t p = ((a + 15) & ~uintptr_t(15)) + (skew & 15);
  void* user = reinterpret_cast<void*>(p);
  blocks_[user] = Block{raw, charged};
  used_ += charged;
  return user;
}

void FarHeap::free(void* p) {
  auto it = blocks_.find(p);
  if (it == blocks_.end()) return;
  used_ -= it->second.charged;
  std::free(it->second.raw);
  blocks_.erase(it);
}

}  // namespace pc
