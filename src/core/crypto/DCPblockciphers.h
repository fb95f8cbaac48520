// The IV, the chaining value and the five modes of operation for ciphers
// with 128-bit blocks. A concrete cipher supplies the key schedule and the
// one-block functions only.
#pragma once

#include <cstdint>

#include "core/crypto/DCPcrypt2.h"

namespace murokey {

class TDCP_blockcipher128 : public TDCP_blockcipher {
 public:
  explicit TDCP_blockcipher128(TComponent* owner) : TDCP_blockcipher(owner) {}

  static int GetBlockSize() { return 128; }
  int BlockSize() const override { return GetBlockSize(); }

  // After the framework's checks: the key schedule, then IV = iv, or
  // EncryptBlock(zero block) when iv is null, then Reset().
  void Init(const void* key, uint32_t keyBits, const void* iv) override;
  // IV and ChainValue become 0xFF bytes; the object is closed.
  void Wipe() override;
  // ChainValue = IV. "Cipher not initialized" when closed.
  void Reset() override;
  void SetIV(const void* iv) override;
  void GetChainValue(void* out) override;

  // Every mode: "Cipher not initialized" when closed (count 0 too); in may
  // equal out; the chain carries over to the next call.
  void EncryptCBC(const void* in, void* out, uint32_t count) override;
  void DecryptCBC(const void* in, void* out, uint32_t count) override;
  void EncryptCFB8bit(const void* in, void* out, uint32_t count) override;
  void DecryptCFB8bit(const void* in, void* out, uint32_t count) override;
  void EncryptCFBblock(const void* in, void* out, uint32_t count) override;
  void DecryptCFBblock(const void* in, void* out, uint32_t count) override;
  void EncryptOFB(const void* in, void* out, uint32_t count) override;
  void DecryptOFB(const void* in, void* out, uint32_t count) override;
  void EncryptCTR(const void* in, void* out, uint32_t count) override;
  void DecryptCTR(const void* in, void* out, uint32_t count) override;

 protected:
  // CBC over whole blocks from ChainValue on, leaving ChainValue at the last
  // ciphertext block; in may equal out. These run EncryptBlock and
  // DecryptBlock one block at a time; a cipher overrides them to keep its
  // round keys at hand for the whole run and, for decryption, which has no
  // chain between the block decryptions, to work on several blocks at once.
  virtual void EncryptCbcBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks);
  virtual void DecryptCbcBlocks(const uint8_t* in, uint8_t* out, uint32_t blocks);

  // Both start as 0xFF bytes, the wiped state.
  uint8_t IV[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t ChainValue[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

}  // namespace murokey
