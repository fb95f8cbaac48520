// AES (FIPS 197) as a 128-bit block cipher of the framework. Any key size
// the framework accepts is used as the next standard AES key length padded
// with zero bytes: 4..128 bits give AES-128, 136..192 (and 160, the vault's
// SHA-1 digest) AES-192, 200..256 AES-256; a trailing half byte is ignored.
#pragma once

#include <cstdint>
#include <string>

#include "core/crypto/DCPblockciphers.h"

namespace murokey {

class TDCP_rijndael : public TDCP_blockcipher128 {
 public:
  explicit TDCP_rijndael(TComponent* owner) : TDCP_blockcipher128(owner) {}
  ~TDCP_rijndael() override;

  static int GetId() { return 9; }
  static std::string GetAlgorithm() { return "Rijndael"; }
  static int GetMaxKeySize() { return 256; }
  // FIPS 197 Appendix C, one vector per key length, both directions.
  static bool KnownAnswerTest();

  int Id() const override { return GetId(); }
  std::string Algorithm() const override { return GetAlgorithm(); }
  int MaxKeySize() const override { return GetMaxKeySize(); }
  bool SelfTest() const override { return KnownAnswerTest(); }

  // Zeroes the key schedule, then the framework's wipe.
  void Wipe() override;
  // "Cipher not initialized" when closed. in may equal out.
  void EncryptBlock(const void* in, void* out) override;
  void DecryptBlock(const void* in, void* out) override;

 protected:
  void ExpandKey(const void* key, uint32_t keyBits) override;
  // The two decryptions run interleaved: one block alone waits on its table
  // loads, two keep the processor busy (about 40% faster CBC decryption).
  void DecryptTwoBlocks(const void* in, void* out) override;

  // 10, 12 or 14 when keyed, 0 when wiped.
  uint32_t Rounds = 0;
  // Row r holds round key r in its first four words, as little-endian loads
  // of the key bytes; DecKeys is the equivalent inverse cipher's schedule.
  alignas(64) uint32_t EncKeys[15][8] = {};
  alignas(64) uint32_t DecKeys[15][8] = {};
};

}  // namespace murokey
