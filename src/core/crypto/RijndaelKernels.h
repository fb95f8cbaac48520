// The block functions of the Rijndael cipher, once per instruction set. All
// of them read the same key schedule (rows of Rijndael::encKeys_ and
// decKeys_: round key r in the first four words of row r, as little-endian
// loads of the key bytes), so a schedule made once serves every kernel and
// no kernel keeps a copy of a round key that Wipe would not reach.
#pragma once

#include <cstddef>
#include <cstdint>

namespace murokey::rijndael {

using Schedule = const uint32_t (*)[8];

struct Kernels {
  void (*encryptBlock)(Schedule enc, uint32_t rounds, const uint8_t* in, uint8_t* out);
  void (*decryptBlock)(Schedule dec, uint32_t rounds, const uint8_t* in, uint8_t* out);
  // CBC over whole blocks; chain is the 16-byte chaining value, read and
  // updated. in may equal out (but not overlap it otherwise).
  void (*encryptCbc)(Schedule enc, uint32_t rounds, const uint8_t* in, uint8_t* out, size_t blocks,
                     uint8_t* chain);
  void (*decryptCbc)(Schedule dec, uint32_t rounds, const uint8_t* in, uint8_t* out, size_t blocks,
                     uint8_t* chain);
};

extern const Kernels kPortable;
// Null where the compiler cannot build them (not x86-64 GCC or Clang); the
// caller still has to ask the processor.
const Kernels* AesNiKernels();
const Kernels* VaesKernels();

}  // namespace murokey::rijndael
