#include <cstdint>
#include <gtest/gtest.h>
#include <set>

#include "core/tools/Random.h"
#include "support/ScriptedRandom.h"

namespace murokey {
namespace {

using test::ScriptedRandom;

struct BelowCase {
  uint64_t bound;
  std::initializer_list<uint64_t> words;
  uint64_t expected;
  int draws;
};

TEST(RandomBelow, RejectsOnlyTheUnevenSurplus) {
  constexpr uint64_t kMax = UINT64_MAX;
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  const BelowCase cases[] = {
      // 2^64 mod 3 = 1: word 0 is the surplus, word 1 is the first kept.
      {3, {0, 5}, 2, 2},
      {3, {1}, 1, 1},
      {3, {kMax}, kMax % 3, 1},
      // 2^64 mod 40 = 16: words 0..15 are drawn again.
      {40, {0, 15, 16}, 16, 3},
      {40, {17}, 17, 1},
      // Powers of two divide 2^64: nothing is ever thrown away.
      {8, {0}, 0, 1},
      {2, {kMax}, 1, 1},
      {1, {kMax}, 0, 1},
      // A bound just above 2^63: almost half of all words are surplus.
      {kHalf + 1, {0, kHalf - 2, kHalf - 1}, kHalf - 1, 3},
      {kHalf + 1, {kMax}, kMax - (kHalf + 1), 1},
      // 2^64 mod (2^31 - 1) = 4.
      {2147483647, {3, 4}, 4, 2},
  };
  for (const BelowCase& c : cases) {
    ScriptedRandom random(0xDEAD);
    random.Script(c.words);
    EXPECT_EQ(random.Below(c.bound), c.expected) << "bound " << c.bound;
    EXPECT_EQ(random.draws, c.draws) << "bound " << c.bound;
  }
}

TEST(RandomBelow, ZeroBoundDrawsNothing) {
  ScriptedRandom random(7);
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.draws, 0);
}

TEST(Xoshiro256, SeededSequenceIsTheReferenceOne) {
  // SplitMix64 expansion of seed 12345 followed by xoshiro256**, worked out
  // apart from this code.
  Xoshiro256 random(12345);
  EXPECT_EQ(random.Next64(), 0xbe6a36374160d49bull);
  EXPECT_EQ(random.Next64(), 0x214aaa0637a688c6ull);
  EXPECT_EQ(random.Next64(), 0xf69d16de9954d388ull);
  EXPECT_EQ(random.Next64(), 0x0c60048c4e96e033ull);
}

TEST(Xoshiro256, ReseedLeavesTheSeededSequence) {
  Xoshiro256 a(1), b(1);
  b.Reseed();
  std::set<uint64_t> fromA, fromB;
  for (int i = 0; i < 4; ++i) {
    fromA.insert(a.Next64());
    fromB.insert(b.Next64());
  }
  EXPECT_NE(fromA, fromB);
  // Two reseeds in a row (same clock tick possible) still differ through the
  // system's entropy.
  Xoshiro256 c(1), d(1);
  c.Reseed();
  d.Reseed();
  EXPECT_NE(c.Next64(), d.Next64());
}

TEST(Xoshiro256, ZeroSeedStillRuns) {
  Xoshiro256 random(0);
  EXPECT_NE(random.Next64() | random.Next64(), 0u);
}

TEST(SharedRandom, IsOneInstance) { EXPECT_EQ(&SharedRandom(), &SharedRandom()); }

}  // namespace
}  // namespace murokey
