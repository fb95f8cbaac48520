#include "core/crypto/BlockCipher.h"

#include <cstring>

#include "core/crypto/Base64.h"
#include "core/crypto/BlockXor.h"
#include "core/crypto/SecureWipe.h"

namespace murokey {

namespace {

inline void XorN(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) out[i] = a[i] ^ b[i];
}

// The counter block is one 128-bit big-endian number.
inline void Increment(uint8_t* ctr) {
  for (int i = 15; i >= 0; --i)
    if (++ctr[i] != 0) break;
}

inline const uint8_t* In(const void* p) { return static_cast<const uint8_t*>(p); }
inline uint8_t* Out(void* p) { return static_cast<uint8_t*>(p); }

}  // namespace

void BlockCipher::NotInitialized() { throw CipherError("Cipher not initialized"); }

void BlockCipher::Init(const void* key, uint32_t keyBits, const void* iv) {
  // Wipe before validating, so a rejected key never leaves the old one usable.
  if (initialized_) Wipe();
  if (keyBits == 0 || keyBits % 4 != 0 || keyBits > static_cast<uint32_t>(MaxKeySize()))
    throw CipherError("Invalid key size");
  initialized_ = true;
  ExpandKey(key, keyBits);
  if (iv == nullptr) {
    std::memset(iv_, 0, sizeof iv_);
    EncryptBlock(iv_, iv_);
  } else {
    std::memcpy(iv_, iv, sizeof iv_);
  }
  Reset();
}

void BlockCipher::Wipe() {
  SecureFill(iv_, 0xFF, sizeof iv_);
  SecureFill(chain_, 0xFF, sizeof chain_);
  initialized_ = false;
}

void BlockCipher::Reset() {
  CheckInitialized();
  std::memcpy(chain_, iv_, sizeof iv_);
}

void BlockCipher::SetIV(const void* iv) {
  CheckInitialized();
  std::memcpy(iv_, iv, sizeof iv_);
  Reset();
}

void BlockCipher::GetChainValue(void* out) const {
  CheckInitialized();
  std::memcpy(out, chain_, sizeof chain_);
}

void BlockCipher::Encrypt(const void* in, void* out, uint32_t count) {
  switch (mode_) {
    case CipherMode::kCbc: EncryptCbc(in, out, count); break;
    case CipherMode::kCfb8: EncryptCfb8(in, out, count); break;
    case CipherMode::kCfbBlock: EncryptCfbBlock(in, out, count); break;
    case CipherMode::kOfb: EncryptOfb(in, out, count); break;
    case CipherMode::kCtr: EncryptCtr(in, out, count); break;
  }
}

void BlockCipher::Decrypt(const void* in, void* out, uint32_t count) {
  switch (mode_) {
    case CipherMode::kCbc: DecryptCbc(in, out, count); break;
    case CipherMode::kCfb8: DecryptCfb8(in, out, count); break;
    case CipherMode::kCfbBlock: DecryptCfbBlock(in, out, count); break;
    case CipherMode::kOfb: DecryptOfb(in, out, count); break;
    case CipherMode::kCtr: DecryptCtr(in, out, count); break;
  }
}

std::string BlockCipher::EncryptToBase64(const std::string& plain) {
  std::string data = plain;
  EncryptCfb8(data.data(), data.data(), static_cast<uint32_t>(data.size()));
  std::string out = Base64Encode(data);
  SecureZero(data.data(), data.size());
  return out;
}

std::string BlockCipher::DecryptFromBase64(const std::string& base64) {
  std::string data = Base64Decode(base64);
  DecryptCfb8(data.data(), data.data(), static_cast<uint32_t>(data.size()));
  return data;
}

void BlockCipher::EncryptCbcBlocks(const uint8_t* src, uint8_t* dst, uint32_t blocks) {
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    Xor16(chain_, chain_, src);
    EncryptBlock(chain_, chain_);
    std::memcpy(dst, chain_, 16);
  }
}

void BlockCipher::DecryptCbcBlocks(const uint8_t* src, uint8_t* dst, uint32_t blocks) {
  // The input block is saved before the output is written: src may be dst.
  uint8_t saved[16], plain[16];
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    std::memcpy(saved, src, 16);
    DecryptBlock(saved, plain);
    Xor16(dst, plain, chain_);
    std::memcpy(chain_, saved, 16);
  }
  SecureZero(plain, sizeof plain);
}

// A trailing partial block in CBC is xored with the encryption of the
// chaining value, in both directions, so any length round-trips without
// padding.
void BlockCipher::EncryptCbc(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  const uint32_t whole = count & ~15u;
  EncryptCbcBlocks(src, dst, count / 16);
  if (uint32_t r = count % 16) {
    EncryptBlock(chain_, chain_);
    XorN(dst + whole, src + whole, chain_, r);
  }
}

void BlockCipher::DecryptCbc(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  const uint32_t whole = count & ~15u;
  DecryptCbcBlocks(src, dst, count / 16);
  if (uint32_t r = count % 16) {
    EncryptBlock(chain_, chain_);
    XorN(dst + whole, src + whole, chain_, r);
  }
}

void BlockCipher::EncryptCfb8(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t t[16];
  for (uint32_t i = 0; i < count; ++i) {
    EncryptBlock(chain_, t);
    uint8_t c = src[i] ^ t[0];
    std::memmove(chain_, chain_ + 1, 15);
    chain_[15] = c;
    dst[i] = c;
  }
  SecureZero(t, sizeof t);
}

void BlockCipher::DecryptCfb8(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t t[16];
  for (uint32_t i = 0; i < count; ++i) {
    EncryptBlock(chain_, t);
    uint8_t c = src[i];
    std::memmove(chain_, chain_ + 1, 15);
    chain_[15] = c;
    dst[i] = c ^ t[0];
  }
  SecureZero(t, sizeof t);
}

void BlockCipher::EncryptCfbBlock(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    EncryptBlock(chain_, chain_);
    Xor16(chain_, chain_, src);
    std::memcpy(dst, chain_, 16);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(chain_, chain_);
    XorN(dst, src, chain_, r);
  }
}

void BlockCipher::DecryptCfbBlock(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t saved[16];
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    std::memcpy(saved, src, 16);
    EncryptBlock(chain_, chain_);
    Xor16(dst, saved, chain_);
    std::memcpy(chain_, saved, 16);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(chain_, chain_);
    XorN(dst, src, chain_, r);
  }
}

void BlockCipher::EncryptOfb(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    EncryptBlock(chain_, chain_);
    Xor16(dst, src, chain_);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(chain_, chain_);
    XorN(dst, src, chain_, r);
  }
}

void BlockCipher::DecryptOfb(const void* in, void* out, uint32_t count) {
  EncryptOfb(in, out, count);
}

void BlockCipher::EncryptCtr(const void* in, void* out, uint32_t count) {
  CheckInitialized();
  const uint8_t* src = In(in);
  uint8_t* dst = Out(out);
  uint8_t t[16];
  for (uint32_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    EncryptBlock(chain_, t);
    Increment(chain_);
    Xor16(dst, src, t);
  }
  if (uint32_t r = count % 16) {
    EncryptBlock(chain_, t);
    Increment(chain_);
    XorN(dst, src, t, r);
  }
  SecureZero(t, sizeof t);
}

void BlockCipher::DecryptCtr(const void* in, void* out, uint32_t count) {
  EncryptCtr(in, out, count);
}

}  // namespace murokey
