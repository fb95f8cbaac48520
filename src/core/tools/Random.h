// The general-purpose pseudo-random generator of the password tools: tick
// jitter and the extra word of the mouse collector, plain-mode characters and
// mixed case of the generator. It is not a cryptographic generator; the mouse
// mode of the generator takes its characters from a SHA-512 digest instead.
//
// One process-wide instance (SharedRandom) serves the windows and the CLI, so
// the generator's mixed-case step continues the sequence the collector drew
// from. Code that draws takes a Random& so tests can hand in their own.
#pragma once

#include <array>
#include <cstdint>

namespace murokey {

class Random {
 public:
  virtual ~Random() = default;

  // A new, unpredictable starting point: the clock mixed with the operating
  // system's entropy.
  virtual void Reseed() = 0;
  // The next raw 64-bit word of the sequence.
  virtual uint64_t Next64() = 0;

  // A uniformly distributed integer in 0 .. bound-1 (0 when bound is 0).
  // Words from the low end that would favour the first (2^64 mod bound)
  // results are thrown away and drawn again, so no result is favoured.
  uint64_t Below(uint64_t bound);
};

// xoshiro256** (Blackman and Vigna): small, fast, and good enough for jitter
// and character choice that is not meant to be secret-grade.
class Xoshiro256 : public Random {
 public:
  // Seeded from the clock and the system's entropy.
  Xoshiro256();
  // A fixed, reproducible sequence.
  explicit Xoshiro256(uint64_t seed);

  void Seed(uint64_t seed);
  void Reseed() override;
  uint64_t Next64() override;

 private:
  void SeedFromWords(const std::array<uint64_t, 4>& words);
  std::array<uint64_t, 4> s_{};
};

// The process-wide generator.
Random& SharedRandom();

}  // namespace murokey
