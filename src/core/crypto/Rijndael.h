// AES (FIPS 197) as a 128-bit block cipher. Any key size the cipher
// protocol accepts is used as the next standard AES key length padded
// with zero bytes: 4..128 bits give AES-128, 136..192 (and 160, the vault's
// SHA-1 digest) AES-192, 200..256 AES-256; a trailing half byte is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/crypto/BlockCipher.h"

namespace murokey {

// The code that runs the cipher: table lookups anywhere, or the processor's
// AES instructions (AES-NI on 128-bit registers; VAES on 512-bit registers,
// four blocks per instruction, for CBC decryption). The fastest one this
// processor runs is chosen at the first use; all give the same bytes.
enum class RijndaelEngine { Portable, AesNi, Vaes };

// Every engine this processor runs, Portable first, the default last.
std::vector<RijndaelEngine> AvailableRijndaelEngines();
RijndaelEngine ActiveRijndaelEngine();
// Switches every cipher object, from its next operation on, to engine, so
// tests and benchmarks reach each engine whatever the processor would pick.
// False, and nothing changes, when the processor cannot run it.
bool SelectRijndaelEngine(RijndaelEngine engine);
const char* RijndaelEngineName(RijndaelEngine engine);

class Rijndael : public BlockCipher {
 public:
  Rijndael() = default;
  ~Rijndael() override;

  static int GetId() { return 9; }
  static std::string GetAlgorithm() { return "Rijndael"; }
  static int GetMaxKeySize() { return 256; }
  // FIPS 197 Appendix C, one vector per key length, both directions.
  static bool KnownAnswerTest();

  int Id() const override { return GetId(); }
  std::string Algorithm() const override { return GetAlgorithm(); }
  int MaxKeySize() const override { return GetMaxKeySize(); }
  bool SelfTest() const override { return KnownAnswerTest(); }

  // Zeroes the key schedule, then the protocol's wipe.
  void Wipe() override;
  void EncryptBlock(ConstBlock in, Block out) override;
  void DecryptBlock(ConstBlock in, Block out) override;

 protected:
  void ExpandKey(ConstBytes key, uint32_t keyBits) override;
  // The whole run goes to the active engine, which keeps the round keys in
  // registers and decrypts several blocks at once.
  void EncryptCbcBlocks(const uint8_t* in, uint8_t* out, std::size_t blocks) override;
  void DecryptCbcBlocks(const uint8_t* in, uint8_t* out, std::size_t blocks) override;

  // 10, 12 or 14 when keyed, 0 when wiped.
  uint32_t rounds_ = 0;
  // Row r holds round key r in its first four words, as little-endian loads
  // of the key bytes (so a row is also the round key as AES instructions
  // take it); decKeys_ is the equivalent inverse cipher's schedule. Every
  // engine reads these rows; none keeps a copy.
  alignas(64) uint32_t encKeys_[15][8] = {};
  alignas(64) uint32_t decKeys_[15][8] = {};
};

}  // namespace murokey
