/*
 * Implements the modes of operation shared by 128-bit block ciphers. A concrete cipher supplies
 * ExpandKey, EncryptBlock and DecryptBlock, and this code keeps the IV in iv_ and the running
 * chaining value in chain_. Init and SetIV load the IV into chain_ through Reset, and each Encrypt
 * or Decrypt call advances chain_, so consecutive calls continue one stream until the next Reset.
 * CBC, CFB-block and OFB finish a tail shorter than a block with XorPartialBlock, CFB-8 works one
 * byte at a time, and CTR treats chain_ as a counter. Wipe fills both buffers with 0xFF and closes
 * the object.
 */
#include "core/crypto/BlockCipher.h"

#include <cstring>

#include "core/crypto/Base64.h"
#include "core/crypto/BlockXor.h"
#include "core/crypto/SecureWipe.h"

namespace murokey {

namespace {

inline void XorN(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = a[i] ^ b[i];
}

// The counter block is one 128-bit big-endian number.
inline void Increment(uint8_t* ctr) {
  // The carry moves from the last byte toward the first: a byte that wraps to 0 adds one to the
  // byte before it, so ...00 FF FF becomes ...01 00 00, and all sixteen 0xFF bytes wrap to zero.
  for (int i = 15; i >= 0; --i)
    if (++ctr[i] != 0) break;
}

}  // namespace

void BlockCipher::NotInitialized() { throw CipherError("Cipher not initialized"); }

void BlockCipher::Init(ConstBytes key, uint32_t keyBits, ConstBlock iv) {
  SetKey(key, keyBits);
  std::memcpy(iv_, iv.data(), sizeof iv_);
  Reset();
}

void BlockCipher::Init(ConstBytes key, uint32_t keyBits) {
  SetKey(key, keyBits);
  std::memset(iv_, 0, sizeof iv_);
  // EncryptBlock can run before Reset because SetKey has already marked the object as initialized;
  // the IV is the zero block encrypted under the new key.
  EncryptBlock(iv_, iv_);
  Reset();
}

void BlockCipher::SetKey(ConstBytes key, uint32_t keyBits) {
  // Wipe before validating, so a rejected key never leaves the old one usable.
  if (initialized_) Wipe();
  // The key's whole bytes are read; a trailing half byte is not.
  if (keyBits == 0 || keyBits % 4 != 0 || keyBits > static_cast<uint32_t>(MaxKeySize()) ||
      keyBits / 8 > key.size())
    throw CipherError("Invalid key size");
  initialized_ = true;
  ExpandKey(key, keyBits);
}

void BlockCipher::CheckRun(ConstBytes in, Bytes out) const {
  CheckInitialized();
  if (out.size() != in.size()) throw CipherError("The output is not as long as the input");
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

void BlockCipher::SetIV(ConstBlock iv) {
  CheckInitialized();
  std::memcpy(iv_, iv.data(), sizeof iv_);
  Reset();
}

void BlockCipher::GetChainValue(Block out) const {
  CheckInitialized();
  std::memcpy(out.data(), chain_, sizeof chain_);
}

void BlockCipher::Encrypt(ConstBytes in, Bytes out) {
  switch (mode_) {
    case CipherMode::kCbc: EncryptCbc(in, out); break;
    case CipherMode::kCfb8: EncryptCfb8(in, out); break;
    case CipherMode::kCfbBlock: EncryptCfbBlock(in, out); break;
    case CipherMode::kOfb: EncryptOfb(in, out); break;
    case CipherMode::kCtr: EncryptCtr(in, out); break;
  }
}

void BlockCipher::Decrypt(ConstBytes in, Bytes out) {
  switch (mode_) {
    case CipherMode::kCbc: DecryptCbc(in, out); break;
    case CipherMode::kCfb8: DecryptCfb8(in, out); break;
    case CipherMode::kCfbBlock: DecryptCfbBlock(in, out); break;
    case CipherMode::kOfb: DecryptOfb(in, out); break;
    case CipherMode::kCtr: DecryptCtr(in, out); break;
  }
}

std::string BlockCipher::EncryptToBase64(const std::string& plain) {
  std::string data = plain;
  // The data is encrypted in place in a copy, continuing from the current chain, and the copy is
  // zeroed once it has been encoded.
  EncryptCfb8(TextBytes(data.data(), data.size()), TextBytes(data.data(), data.size()));
  std::string out = Base64Encode(data);
  SecureZero(data.data(), data.size());
  return out;
}

std::string BlockCipher::DecryptFromBase64(const std::string& base64) {
  // Invalid Base64 throws before the chain moves; otherwise the chain advances by the number of
  // decoded bytes.
  std::string data = Base64Decode(base64);
  DecryptCfb8(TextBytes(data.data(), data.size()), TextBytes(data.data(), data.size()));
  return data;
}

void BlockCipher::EncryptCbcBlocks(const uint8_t* src, uint8_t* dst, size_t blocks) {
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    // C_i = E(P_i xor C_i-1) is built in chain_, which leaves chain_ at the last ciphertext block
    // for the next call.
    Xor16(chain_, chain_, src);
    EncryptBlock(chain_, chain_);
    std::memcpy(dst, chain_, 16);
  }
}

void BlockCipher::DecryptCbcBlocks(const uint8_t* src, uint8_t* dst, size_t blocks) {
  // The input block is saved before the output is written: src may be dst.
  uint8_t saved[16], plain[16];
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    std::memcpy(saved, src, 16);
    DecryptBlock(saved, plain);
    Xor16(dst, plain, chain_);
    // The chain takes the saved ciphertext, because dst may be src and now holds plaintext.
    std::memcpy(chain_, saved, 16);
  }
  SecureZero(plain, sizeof plain);
}

// A trailing partial block in CBC is xored with the encryption of the
// chaining value, in both directions, so any length round-trips without
// padding.
void BlockCipher::XorPartialBlock(const uint8_t* in, uint8_t* out, size_t count) {
  // A length that is a multiple of 16 returns here, so the chain stays at the last ciphertext
  // block.
  if (count == 0) return;
  EncryptBlock(chain_, chain_);
  XorN(out, in, chain_, count);
}

void BlockCipher::EncryptCbc(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  // whole is count rounded down to a multiple of 16; for 37 bytes, 32 bytes go through the block
  // loop and 5 through XorPartialBlock.
  const size_t whole = count & ~size_t{15};
  EncryptCbcBlocks(src, dst, count / 16);
  XorPartialBlock(src + whole, dst + whole, count % 16);
}

void BlockCipher::DecryptCbc(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  const size_t whole = count & ~size_t{15};
  DecryptCbcBlocks(src, dst, count / 16);
  XorPartialBlock(src + whole, dst + whole, count % 16);
}

void BlockCipher::EncryptCfb8(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  uint8_t t[16];
  for (size_t i = 0; i < count; ++i) {
    EncryptBlock(chain_, t);
    // Only the first byte of E(chain) is used for each input byte; the ciphertext byte is shifted
    // into the end of the chain, so after 16 bytes the chain holds the last 16 ciphertext bytes.
    uint8_t c = src[i] ^ t[0];
    std::memmove(chain_, chain_ + 1, 15);
    chain_[15] = c;
    dst[i] = c;
  }
  SecureZero(t, sizeof t);
}

void BlockCipher::DecryptCfb8(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  uint8_t t[16];
  for (size_t i = 0; i < count; ++i) {
    EncryptBlock(chain_, t);
    // The ciphertext byte is read before dst is written, because dst may be src, and that byte is
    // what feeds the chain.
    uint8_t c = src[i];
    std::memmove(chain_, chain_ + 1, 15);
    chain_[15] = c;
    dst[i] = c ^ t[0];
  }
  SecureZero(t, sizeof t);
}

void BlockCipher::EncryptCfbBlock(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  for (size_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // C_i = E(C_i-1) xor P_i is built in chain_ itself, which therefore already holds the next
    // chaining value.
    EncryptBlock(chain_, chain_);
    Xor16(chain_, chain_, src);
    std::memcpy(dst, chain_, 16);
  }
  XorPartialBlock(src, dst, count % 16);
}

void BlockCipher::DecryptCfbBlock(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  uint8_t saved[16];
  for (size_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // The block is saved before dst is written: dst may be src, and the chain needs the
    // ciphertext.
    std::memcpy(saved, src, 16);
    EncryptBlock(chain_, chain_);
    Xor16(dst, saved, chain_);
    std::memcpy(chain_, saved, 16);
  }
  XorPartialBlock(src, dst, count % 16);
}

void BlockCipher::EncryptOfb(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  for (size_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // The keystream comes only from repeatedly encrypting chain_, never from the data.
    EncryptBlock(chain_, chain_);
    Xor16(dst, src, chain_);
  }
  XorPartialBlock(src, dst, count % 16);
}

// The data never feeds the keystream, so decrypting is the same xor as encrypting.
void BlockCipher::DecryptOfb(ConstBytes in, Bytes out) { EncryptOfb(in, out); }

void BlockCipher::EncryptCtr(ConstBytes in, Bytes out) {
  CheckRun(in, out);
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t count = in.size();
  uint8_t t[16];
  for (size_t i = count / 16; i > 0; --i, src += 16, dst += 16) {
    // Each block uses E(counter), and the counter then goes up by one; a short tail also uses up a
    // whole counter value.
    EncryptBlock(chain_, t);
    Increment(chain_);
    Xor16(dst, src, t);
  }
  if (const size_t r = count % 16) {
    EncryptBlock(chain_, t);
    Increment(chain_);
    XorN(dst, src, t, r);
  }
  SecureZero(t, sizeof t);
}

// Both directions xor with the same counter stream, so CTR decryption is the encryption routine.
void BlockCipher::DecryptCtr(ConstBytes in, Bytes out) { EncryptCtr(in, out); }

}  // namespace murokey
