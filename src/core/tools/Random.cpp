#include "core/tools/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace murokey {

namespace {

// SplitMix64 spreads any seed, even 0 or a slowly changing clock value, over
// all 256 bits of the xoshiro state.
uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Fills buf from the kernel's pool without blocking; false when the kernel
// has nothing to give (very early boot, seccomp sandboxes).
bool SystemEntropy(void* buf, size_t size) {
  auto* p = static_cast<unsigned char*>(buf);
  while (size > 0) {
    ssize_t got = getrandom(p, size, GRND_NONBLOCK);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

uint64_t Random::Below(uint64_t bound) {
  if (bound == 0) return 0;
  // 2^64 mod bound, computed in 64 bits: the words below it are the surplus
  // that makes the plain remainder uneven.
  const uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    const uint64_t word = Next64();
    if (word >= threshold) return word % bound;
  }
}

Xoshiro256::Xoshiro256() { Reseed(); }

Xoshiro256::Xoshiro256(uint64_t seed) { Seed(seed); }

void Xoshiro256::SeedFromWords(const std::array<uint64_t, 4>& words) {
  s_ = words;
  // The all-zero state is the one fixed point of xoshiro.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

void Xoshiro256::Seed(uint64_t seed) {
  std::array<uint64_t, 4> w;
  for (auto& x : w) x = SplitMix64(seed);
  SeedFromWords(w);
}

void Xoshiro256::Reseed() {
  uint64_t clock =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  clock ^=
      Rotl(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()), 32);
  std::array<uint64_t, 4> w;
  for (auto& x : w) x = SplitMix64(clock);
  std::array<uint64_t, 4> entropy{};
  if (SystemEntropy(entropy.data(), sizeof entropy)) {
    for (size_t i = 0; i < w.size(); ++i) w[i] ^= entropy[i];
  }
  SeedFromWords(w);
  std::memset(entropy.data(), 0, sizeof entropy);
}

uint64_t Xoshiro256::Next64() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

Random& SharedRandom() {
  static Xoshiro256 shared;
  return shared;
}

}  // namespace murokey
