// SHA-1 (FIPS 180-1).
//
// Init, then Update any number of times, then Final, which writes the digest
// and closes the object. A closed object rejects Update and Final with
// DigestError; the destructor wipes whatever a dropped digest still holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/Error.h"

namespace murokey {

class Sha1 {
 public:
  static constexpr std::size_t kDigestSize = 20;
  using Digest = std::array<std::uint8_t, kDigestSize>;

  Sha1() = default;
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  // "abc" and the 448-bit message of FIPS 180-1.
  static bool KnownAnswerTest();

  // Wipes, then starts a new digest.
  void Init();
  void Update(std::span<const std::uint8_t> data);
  // The text's bytes exactly, no terminator, no conversion.
  void Update(std::string_view text);
  // Writes the digest and wipes.
  void Final(std::span<std::uint8_t, kDigestSize> digest);
  Digest Final();
  // Zeroes all state and closes the digest; never raises.
  void Wipe();
  bool Initialized() const { return initialized_; }

 protected:
  void Compress();

  std::uint64_t bitCount_ = 0;
  std::uint32_t bufferFill_ = 0;
  std::uint32_t state_[5] = {};
  // Every byte from bufferFill_ on is zero between calls.
  std::uint8_t block_[64] = {};
  bool initialized_ = false;
};

}  // namespace murokey
