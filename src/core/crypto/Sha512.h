// SHA-512 (FIPS 180-2), with the same calling protocol as Sha1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/Error.h"

namespace murokey {

class Sha512 {
 public:
  static constexpr std::size_t kDigestSize = 64;
  using Digest = std::array<std::uint8_t, kDigestSize>;

  Sha512() = default;
  ~Sha512();
  Sha512(const Sha512&) = delete;
  Sha512& operator=(const Sha512&) = delete;

  // "abc" and the 896-bit message of FIPS 180-2.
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

  // The 128-bit message length in bits.
  std::uint64_t bitCountHigh_ = 0;
  std::uint64_t bitCountLow_ = 0;
  std::uint32_t bufferFill_ = 0;
  std::uint64_t state_[8] = {};
  // Every byte from bufferFill_ on is zero between calls.
  std::uint8_t block_[128] = {};
  bool initialized_ = false;
};

}  // namespace murokey
