// Xor of whole 16-byte blocks, shared by the block modes and the portable
// AES engine's CBC.
#pragma once

#include <cstdint>
#include <cstring>

namespace murokey {

// out = a xor b for 16 bytes; any of the three may alias.
inline void Xor16(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&b0, b, 8);
  std::memcpy(&b1, b + 8, 8);
  a0 ^= b0;
  a1 ^= b1;
  std::memcpy(out, &a0, 8);
  std::memcpy(out + 8, &a1, 8);
}

}  // namespace murokey
