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

#include <cstdint>
#include <string>

#include "core/Error.h"

namespace murokey {

// A cipher used while closed, or keyed with a key size it does not take.
class CipherError : public Error {
 public:
  using Error::Error;
};

enum class CipherMode : uint8_t { kCbc, kCfb8, kCfbBlock, kOfb, kCtr };

class BlockCipher {
 public:
  static constexpr int kBlockBits = 128;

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
  // <= MaxKeySize(); "Invalid key size" otherwise), runs the key schedule,
  // then IV = iv, or the encryption of the zero block when iv is null, then
  // Reset().
  void Init(const void* key, uint32_t keyBits, const void* iv);
  // IV and chaining value become 0xFF bytes; the object is closed. Never
  // raises.
  virtual void Wipe();
  // Chaining value = IV. "Cipher not initialized" when closed.
  void Reset();
  void SetIV(const void* iv);
  void GetChainValue(void* out) const;
  bool Initialized() const { return initialized_; }

  // Dispatch on Mode().
  void Encrypt(const void* in, void* out, uint32_t count);
  void Decrypt(const void* in, void* out, uint32_t count);
  // Always CFB-8, whatever Mode() is.
  std::string EncryptToBase64(const std::string& plain);
  std::string DecryptFromBase64(const std::string& base64);

  // "Cipher not initialized" when closed. in may equal out.
  virtual void EncryptBlock(const void* in, void* out) = 0;
  virtual void DecryptBlock(const void* in, void* out) = 0;

  // Every mode: "Cipher not initialized" when closed (count 0 too); in may
  // equal out; the chain carries over to the next call.
  void EncryptCbc(const void* in, void* out, uint32_t count);
  void DecryptCbc(const void* in, void* out, uint32_t count);
  void EncryptCfb8(const void* in, void* out, uint32_t count);
  void DecryptCfb8(const void* in, void* out, uint32_t count);
  void EncryptCfbBlock(const void* in, void* out, uint32_t count);
  void DecryptCfbBlock(const void* in, void* out, uint32_t count);
  void EncryptOfb(const void* in, void* out, uint32_t count);
  void DecryptOfb(const void* in, void* out, uint32_t count);
  void EncryptCtr(const void* in, void* out, uint32_t count);
  void DecryptCtr(const void* in, void* out, uint32_t count);

 protected:
  // The algorithm's key schedule; keyBits has passed the size check.
  virtual void ExpandKey(const void* key, uint32_t keyBits) = 0;
  // CBC over whole blocks from the chaining value on, leaving it at the last
  // ciphertext block; in may equal out. These run EncryptBlock and
  // DecryptBlock one block at a time; a cipher overrides them to keep its
  // round keys at hand for the whole run and, for decryption, which has no
  // chain between the block decryptions, to work on several blocks at once.
  virtual void EncryptCbcBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks);
  virtual void DecryptCbcBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks);
  [[noreturn]] static void NotInitialized();
  void CheckInitialized() const {
    if (!initialized_) NotInitialized();
  }

  // Both start as 0xFF bytes, the wiped state.
  uint8_t iv_[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t chain_[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

 private:
  bool initialized_ = false;
  CipherMode mode_ = CipherMode::kCbc;
};

}  // namespace murokey
