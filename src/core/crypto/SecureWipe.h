// Overwriting secrets in a way the optimiser may not drop as a dead store.
#pragma once

#include <cstddef>
#include <cstring>

namespace murokey {

inline void SecureFill(void* p, int value, size_t n) {
  std::memset(p, value, n);
  // The empty asm "reads" the memory, so the stores above must happen.
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

inline void SecureZero(void* p, size_t n) { SecureFill(p, 0, n); }

}  // namespace murokey
