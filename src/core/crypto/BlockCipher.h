// The cipher protocol and the five modes of operation for ciphers with
// 128-bit blocks. A concrete cipher supplies the key schedule and the
// one-block functions only.
//
// Init with a key and an IV, then Encrypt/Decrypt any number of times (the
// chain carries over between calls), then Wipe.
//
// C++ runs a base destructor with the base's own virtual functions, so each
// concrete cipher wipes itself in its own destructor and starts out in the
// wiped state through its member initialisers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/Error.h"

namespace murokey {

// A cipher used while closed, keyed with a key size it does not take, or
// given an output that is not as long as its input.
class CipherError : public Error {
 public:
  using Error::Error;
};

// The bytes of character text, as the cipher takes them.
inline std::span<std::uint8_t> TextBytes(char* text, std::size_t n) {
  return {reinterpret_cast<std::uint8_t*>(text), n};
}
inline std::span<const std::uint8_t> TextBytes(const char* text, std::size_t n) {
  return {reinterpret_cast<const std::uint8_t*>(text), n};
}

enum class CipherMode : uint8_t { kCbc, kCfb8, kCfbBlock, kOfb, kCtr };

class BlockCipher {
 public:
  static constexpr int kBlockBits = 128;
  // What goes in and comes out: bytes, and one 16-byte block.
  using ConstBytes = std::span<const std::uint8_t>;
  using Bytes = std::span<std::uint8_t>;
  using ConstBlock = std::span<const std::uint8_t, 16>;
  using Block = std::span<std::uint8_t, 16>;

  BlockCipher() = default;
  virtual ~BlockCipher() = default;
  BlockCipher(const BlockCipher&) = delete;
  BlockCipher& operator=(const BlockCipher&) = delete;

  // What the algorithm is; fixed for each concrete cipher.
  virtual int Id() const = 0;
  virtual std::string Algorithm() const = 0;
  virtual int MaxKeySize() const = 0;  // bits
  virtual bool SelfTest() const = 0;   // the concrete class's KnownAnswerTest()
  int BlockSize() const { return kBlockBits; }

  CipherMode Mode() const { return mode_; }
  void SetMode(CipherMode mode) { mode_ = mode; }

  // Wipes a keyed object, checks the key size (bits: > 0, a multiple of 4,
  // <= MaxKeySize() and within the key's bytes; "Invalid key size"
  // otherwise), runs the key schedule, then IV = iv, then Reset().
  void Init(ConstBytes key, uint32_t keyBits, ConstBlock iv);
  // The same with the encryption of the zero block as the IV.
  void Init(ConstBytes key, uint32_t keyBits);
  // IV and chaining value become 0xFF bytes; the object is closed. Never
  // raises.
  virtual void Wipe();
  // Chaining value = IV. "Cipher not initialized" when closed.
  void Reset();
  void SetIV(ConstBlock iv);
  void GetChainValue(Block out) const;
  bool Initialized() const { return initialized_; }

  // Dispatch on Mode(). out is as long as in ("The output is not as long as
  // the input" otherwise) and may be in itself.
  void Encrypt(ConstBytes in, Bytes out);
  void Decrypt(ConstBytes in, Bytes out);
  // Always CFB-8, whatever Mode() is.
  std::string EncryptToBase64(const std::string& plain);
  std::string DecryptFromBase64(const std::string& base64);

  // "Cipher not initialized" when closed. in may equal out.
  virtual void EncryptBlock(ConstBlock in, Block out) = 0;
  virtual void DecryptBlock(ConstBlock in, Block out) = 0;

  // Every mode: "Cipher not initialized" when closed (empty input too); out
  // is as long as in and may be in itself; the chain carries over to the
  // next call.
  void EncryptCbc(ConstBytes in, Bytes out);
  void DecryptCbc(ConstBytes in, Bytes out);
  void EncryptCfb8(ConstBytes in, Bytes out);
  void DecryptCfb8(ConstBytes in, Bytes out);
  void EncryptCfbBlock(ConstBytes in, Bytes out);
  void DecryptCfbBlock(ConstBytes in, Bytes out);
  void EncryptOfb(ConstBytes in, Bytes out);
  void DecryptOfb(ConstBytes in, Bytes out);
  void EncryptCtr(ConstBytes in, Bytes out);
  void DecryptCtr(ConstBytes in, Bytes out);

 protected:
  // The algorithm's key schedule; keyBits has passed the size check.
  virtual void ExpandKey(ConstBytes key, uint32_t keyBits) = 0;
  // CBC over whole blocks from the chaining value on, leaving it at the last
  // ciphertext block; in may equal out. These run EncryptBlock and
  // DecryptBlock one block at a time; a cipher overrides them to keep its
  // round keys at hand for the whole run and, for decryption, which has no
  // chain between the block decryptions, to work on several blocks at once.
  virtual void EncryptCbcBlocks(const uint8_t* in, uint8_t* out, std::size_t blocks);
  virtual void DecryptCbcBlocks(const uint8_t* in, uint8_t* out, std::size_t blocks);
  [[noreturn]] static void NotInitialized();
  // Closed, or out not as long as in: CipherError.
  void CheckRun(ConstBytes in, Bytes out) const;
  void CheckInitialized() const {
    if (!initialized_) NotInitialized();
  }

  // Both start as 0xFF bytes, the wiped state.
  uint8_t iv_[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t chain_[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

 private:
  // The first half of Init: the checks and the key schedule.
  void SetKey(ConstBytes key, uint32_t keyBits);
  // The last `count` (< 16) bytes of a run in CBC, CFB and OFB: xored with the
  // encryption of the chaining value, which becomes the chaining value.
  void XorPartialBlock(const uint8_t* in, uint8_t* out, std::size_t count);

  bool initialized_ = false;
  CipherMode mode_ = CipherMode::kCbc;
};

}  // namespace murokey
