/*
 * Runs the five modes of operation for any cipher with 16-byte blocks, built on the concrete
 * cipher's EncryptBlock, DecryptBlock and ExpandKey. Init sets up the key schedule and IV, and
 * Reset copies IV into ChainValue. Every mode then reads and updates ChainValue, so consecutive
 * calls continue one stream. CBC keeps the last ciphertext block there, the two CFB modes the
 * feedback register, OFB the last keystream block and CTR the next counter value. Each public mode
 * raises "Cipher not initialized" before touching any bytes, so ChainValue is only used after Init
 * or SetIV.
 */
#include "core/crypto/DCPblockciphers.h"

#include <cstring>

#include "core/crypto/SecureWipe.h"

namespace murokey {

namespace {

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

// Handles the tail of a message; the callers pass n from 1 to 15, the bytes left after the whole
// blocks.
inline void XorN(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) out[i] = a[i] ^ b[i];
}

// The counter block is one 128-bit big-endian number.
inline void Increment(uint8_t* ctr) {
  // The carry runs from the last byte up. For example …00 FF becomes …01 00, and a counter of
  // sixteen FF bytes wraps to all zeros.
  for (int i = 15; i >= 0; --i)
    if (++ctr[i] != 0) break;
}

// These turn the untyped buffers of the public API into byte pointers for the block loops.
inline const uint8_t* In(const void* p) { return static_cast<const uint8_t*>(p); }
inline uint8_t* Out(void* p) { return static_cast<uint8_t*>(p); }

}  // namespace

// The order is required. The base Init wipes the object and checks keyBits first, so ExpandKey
// only ever sees a valid size. A null iv is then replaced by EncryptBlock of the zero block, which
// needs the schedule that was just built. Reset needs fInitialized, which the base Init sets.
void TDCP_blockcipher128::Init(const void* key, uint32_t keyBits, const void* iv) {
  TDCP_blockcipher::Init(key, keyBits, iv);
  ExpandKey(key, keyBits);
  if (iv == nullptr) {
    std::memset(IV, 0, sizeof IV);
    EncryptBlock(IV, IV);
  } else {
    std::memcpy(IV, iv, sizeof IV);
  }
  Reset();
}

void TDCP_blockcipher128::Wipe() {
  // Filling with 0xFF returns both arrays to the values they start with. The base Wipe then clears
  // fInitialized, so every mode refuses to run until the next Init.
  SecureFill(IV, 0xFF, sizeof IV);
  SecureFill(ChainValue, 0xFF, sizeof ChainValue);
  TDCP_blockcipher::Wipe();
}

void TDCP_blockcipher128::Reset() {
  if (!fInitialized) NotInitialized();
  std::memcpy(ChainValue, IV, sizeof IV);
}

void TDCP_blockcipher128::SetIV(const void* iv) {
  if (!fInitialized) NotInitialized();
  // Reads 16 bytes from iv and restarts the chain from them.
  std::memcpy(IV, iv, sizeof IV);
  Reset();
}

void TDCP_blockcipher128::GetChainValue(void* out) {
  if (!fInitialized) NotInitialized();
  std::memcpy(out, ChainValue, sizeof ChainValue);
}

void TDCP_blockcipher128::EncryptCbcBlocks(const uint8_t* src, uint8_t* dst, uint32_t blocks) {
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    // Each ciphertext block is E(previous ciphertext xor plaintext). ChainValue is encrypted in
    // place and then copied out, so it ends each step holding that ciphertext block.
    Xor16(ChainValue, ChainValue, src);
    EncryptBlock(ChainValue, ChainValue);
    std::memcpy(dst, ChainValue, 16);
  }
}

void TDCP_blockcipher128::DecryptCbcBlocks(const uint8_t* src, uint8_t* dst, uint32_t blocks) {
  // The input block is saved before the output is written: src may be dst.
  uint8_t saved[16], plain[16];
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    // The ciphertext is copied before dst is written. It becomes the next ChainValue, and dst may
    // overwrite src.
    std::memcpy(saved, src, 16);
    DecryptBlock(saved, plain);
    Xor16(dst, plain, ChainValue);
    std::memcpy(ChainValue, saved, 16);
  }
  // Only plain is cleared; saved holds ciphertext.
  SecureZero(plain, sizeof plain);
}

// A trailing partial block in CBC is xored with the encryption of the
// chaining value, in both directions, so any length round-trips without
// padding.
void TDCP_blockcipher128::EncryptCBC(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  // For example count 37 gives whole 32, two CBC blocks and a 5-byte tail.
  const uint32_t whole = count & ~15u;
  EncryptCbcBlocks(src, dst, count / 16);
  if (uint32_t r = count % 16) {
    // The tail is a keystream xor: ChainValue is replaced by its own encryption and its first r
    // bytes are used. ChainValue then holds that keystream block, not ciphertext, so a later call
    // chains from it.
    EncryptBlock(ChainValue, ChainValue);
    XorN(dst + whole, src + whole, ChainValue, r);
  }
}

void TDCP_blockcipher128::DecryptCBC(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  const uint32_t whole = count & ~15u;
  DecryptCbcBlocks(src, dst, count / 16);
  if (uint32_t r = count % 16) {
    // The decryption tail is the same operation as the encryption tail, because xor with the same
    // keystream undoes itself.
    EncryptBlock(ChainValue, ChainValue);
    XorN(dst + whole, src + whole, ChainValue, r);
  }
}

void TDCP_blockcipher128::EncryptCFB8bit(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t t[16];
  for (uint32_t i = 0; i < count; ++i) {
    // Each byte costs one full block encryption, and only its first byte is used. The register
    // shifts left one byte and takes in the ciphertext byte.
    EncryptBlock(ChainValue, t);
    uint8_t c = src[i] ^ t[0];
    std::memmove(ChainValue, ChainValue + 1, 15);
    ChainValue[15] = c;
    dst[i] = c;
  }
  SecureZero(t, sizeof t);
}

void TDCP_blockcipher128::DecryptCFB8bit(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t t[16];
  for (uint32_t i = 0; i < count; ++i) {
    EncryptBlock(ChainValue, t);
    // The ciphertext byte is read before dst[i] is written, so in-place decryption still feeds the
    // right byte into the register.
    uint8_t c = src[i];
    std::memmove(ChainValue, ChainValue + 1, 15);
    ChainValue[15] = c;
    dst[i] = c ^ t[0];
  }
  SecureZero(t, sizeof t);
}

void TDCP_blockcipher128::EncryptCFBblock(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // E(chain) xor plaintext is both the ciphertext and the next feedback, so it is built directly
    // in ChainValue.
    EncryptBlock(ChainValue, ChainValue);
    Xor16(ChainValue, ChainValue, src);
    std::memcpy(dst, ChainValue, 16);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(ChainValue, ChainValue);
    // After a partial block ChainValue holds the raw keystream, which Decrypt reproduces the same
    // way.
    XorN(dst, src, ChainValue, r);
  }
}

void TDCP_blockcipher128::DecryptCFBblock(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t saved[16];
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // The ciphertext is saved because it is the next feedback, and dst may be src.
    std::memcpy(saved, src, 16);
    EncryptBlock(ChainValue, ChainValue);
    Xor16(dst, saved, ChainValue);
    std::memcpy(ChainValue, saved, 16);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(ChainValue, ChainValue);
    XorN(dst, src, ChainValue, r);
  }
}

void TDCP_blockcipher128::EncryptOFB(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // The keystream depends only on the IV and the key, never on the data, so decryption is the
    // same call.
    EncryptBlock(ChainValue, ChainValue);
    Xor16(dst, src, ChainValue);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(ChainValue, ChainValue);
    XorN(dst, src, ChainValue, r);
  }
}

void TDCP_blockcipher128::DecryptOFB(const void* in, void* out, uint32_t count) {
  EncryptOFB(in, out, count);
}

void TDCP_blockcipher128::EncryptCTR(const void* in, void* out, uint32_t count) {
  if (!fInitialized) NotInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t t[16];
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // The counter is encrypted into t and then incremented. A partial tail still uses up one whole
    // counter, so the next call starts from a fresh block and the unused keystream bytes are
    // dropped.
    EncryptBlock(ChainValue, t);
    Increment(ChainValue);
    Xor16(dst, src, t);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(ChainValue, t);
    Increment(ChainValue);
    XorN(dst, src, t, r);
  }
  SecureZero(t, sizeof t);
}

void TDCP_blockcipher128::DecryptCTR(const void* in, void* out, uint32_t count) {
  EncryptCTR(in, out, count);
}

}  // namespace murokey
