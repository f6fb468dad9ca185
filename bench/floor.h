// The floor the scenes are measured against: plain single-byte stores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vqbench {

// `n` single-byte stores to `p`, each a store of its own (the value is opaque to the
// compiler, so it neither vectorises nor merges them).
[[gnu::noinline]] inline void single_stores(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t v = uint8_t(i);
    asm volatile("" : "+r"(v));
    p[i] = v;
  }
}

}  // namespace vqbench
