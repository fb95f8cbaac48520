// SHA-512 (FIPS 180-2) as a digest of the framework. TDCP_sha512base holds
// the buffering, the 128-bit length counter and the compression;
// TDCP_sha512 adds the initial values and the finishing step.
#pragma once

#include <cstdint>
#include <string>

#include "core/crypto/DCPcrypt2.h"

namespace murokey {

class TDCP_sha512base : public TDCP_hash {
 public:
  explicit TDCP_sha512base(TComponent* owner) : TDCP_hash(owner) {}
  ~TDCP_sha512base() override;

  void Wipe() override;
  void Update(const void* buf, uint32_t count) override;

 protected:
  void Compress();

  uint64_t BitCountHigh = 0;
  uint64_t BitCountLow = 0;
  uint32_t BufferFill = 0;
  uint64_t State[8] = {};
  // Every byte from BufferFill on is zero between calls.
  uint8_t Block[128] = {};
};

class TDCP_sha512 : public TDCP_sha512base {
 public:
  explicit TDCP_sha512(TComponent* owner) : TDCP_sha512base(owner) {}

  static int GetId() { return 30; }
  static std::string GetAlgorithm() { return "SHA512"; }
  static int GetHashSize() { return 512; }
  // "abc" and the 896-bit message of FIPS 180-2.
  static bool KnownAnswerTest();

  int Id() const override { return GetId(); }
  std::string Algorithm() const override { return GetAlgorithm(); }
  int HashSize() const override { return GetHashSize(); }
  bool SelfTest() const override { return KnownAnswerTest(); }

  void Init() override;
  void Final(void* digest) override;  // 64 bytes
};

}  // namespace murokey
