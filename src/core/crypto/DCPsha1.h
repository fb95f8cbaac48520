// SHA-1 (FIPS 180-1) as a digest of the framework.
#pragma once

#include <cstdint>
#include <string>

#include "core/crypto/DCPcrypt2.h"

namespace murokey {

class TDCP_sha1 : public TDCP_hash {
 public:
  explicit TDCP_sha1(TComponent* owner) : TDCP_hash(owner) {}
  ~TDCP_sha1() override;

  static int GetId() { return 2; }
  static std::string GetAlgorithm() { return "SHA1"; }
  static int GetHashSize() { return 160; }
  // "abc" and the 448-bit message of FIPS 180-1.
  static bool KnownAnswerTest();

  int Id() const override { return GetId(); }
  std::string Algorithm() const override { return GetAlgorithm(); }
  int HashSize() const override { return GetHashSize(); }
  bool SelfTest() const override { return KnownAnswerTest(); }

  void Init() override;
  void Final(void* digest) override;  // 20 bytes
  void Wipe() override;
  void Update(const void* buf, uint32_t count) override;

 protected:
  void Compress();

  uint32_t BitCountHigh = 0;
  uint32_t BitCountLow = 0;
  uint32_t BufferFill = 0;
  uint32_t State[5] = {};
  // Every byte from BufferFill on is zero between calls.
  uint8_t Block[64] = {};
};

}  // namespace murokey
