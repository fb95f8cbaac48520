/*
 * Tests RandomCollector. On each timer tick it reads the cursor twice, keeps a 64-bit sample when
 * it differs from the last one kept, and sets the next tick interval from the random source. After
 * kSampleGoal samples it draws an extra word and replaces its digest. ScriptedCursor and
 * ScriptedRandom feed scripted readings and words and count reads, draws and reseeds. Start must
 * come before the ticks, because it resets the samples and reseeds. ExpectedDigest recomputes the
 * SHA-512 with OpenSSL, so the collector's hashing is checked against a result it did not produce.
 */
#include <array>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <utility>
#include <vector>

#include "core/tools/RandomCollector.h"
#include "support/ScriptedCursor.h"
#include "support/ScriptedRandom.h"

namespace murokey {
namespace {

using test::ScriptedCursor;
using test::ScriptedRandom;
using Tick = RandomCollector::Tick;

// Below(40) of this word is 29 (the next tick 39 ms later) and it is the
// extra word as it stands (it is below 2^31 - 1).
constexpr uint64_t kWord = 123456789;

// The digest worked out apart from the collector: OpenSSL over the samples,
// little-endian, then the extra word.
RandomCollector::Digest ExpectedDigest(const RandomCollector& c) {
  // 96 samples of 8 bytes plus a 4-byte extra word make the 772 bytes checked below.
  std::vector<uint8_t> message;
  for (int n = 1; n <= RandomCollector::kSampleGoal; ++n) {
    // The sample is cast to unsigned before shifting, so a negative sample yields its
    // two's-complement bytes, lowest first.
    const auto v = static_cast<uint64_t>(c.Sample(n));
    for (int i = 0; i < 8; ++i) message.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  const auto extra = static_cast<uint32_t>(c.ExtraWord());
  for (int i = 0; i < 4; ++i) message.push_back(static_cast<uint8_t>(extra >> (8 * i)));
  EXPECT_EQ(message.size(), 772u);
  RandomCollector::Digest d;
  SHA512(message.data(), message.size(), d.data());
  return d;
}

TEST(RandomCollectorSample, XHighYSignExtended) {
  struct Case {
    int32_t x, y;
    uint64_t expected;
  };
  const Case cases[] = {
      {1, 2, 0x0000000100000002ull},
      {0x12345678, 0x7ABCDEF0, 0x123456787ABCDEF0ull},
      {-1, 5, 0xFFFFFFFF00000005ull},
      {INT32_MIN, INT32_MAX, 0x800000007FFFFFFFull},
      // A negative Y fills the high half with ones, whatever X is.
      {7, -1, 0xFFFFFFFFFFFFFFFFull},
      {0x12345678, -2, 0xFFFFFFFFFFFFFFFEull},
      {0, INT32_MIN, 0xFFFFFFFF80000000ull},
  };
  for (const Case& c : cases) {
    // MakeSample puts X in the high 32 bits and ORs in Y sign-extended to 64 bits. A negative Y
    // therefore sets the whole high half: (0x12345678, -2) gives 0xFFFFFFFFFFFFFFFE.
    EXPECT_EQ(static_cast<uint64_t>(RandomCollector::MakeSample(c.x, c.y)), c.expected)
        << c.x << "," << c.y;
  }
}

// Members are built in declaration order, so cursor and random exist before collector, which is
// given both.
class RandomCollectorTest : public ::testing::Test {
 protected:
  ScriptedCursor cursor;
  ScriptedRandom random{kWord};
  RandomCollector collector{cursor, random};
};

// One tick takes X from the first reading and Y from the second, so it reads the cursor exactly
// twice.
TEST_F(RandomCollectorTest, XFromTheFirstReadingYFromTheSecond) {
  collector.Start();
  cursor.Reading(CursorPoint{10, 20});
  cursor.Reading(CursorPoint{30, 40});
  EXPECT_EQ(collector.OnTick(), Tick::Kept);
  EXPECT_EQ(collector.Sample(1), RandomCollector::MakeSample(10, 40));
  EXPECT_EQ(cursor.reads, 2);
}

// Movement is judged on the sample, not the point. (900, -3) makes the same sample as (5, -3), so
// it counts as unchanged.
TEST_F(RandomCollectorTest, KeepsASampleOnlyWhenTheCursorMoved) {
  collector.Start();
  struct Step {
    int32_t x, y;
    Tick tick;
    int count;
  };
  const Step steps[] = {
      {5, 5, Tick::Kept, 1},       // the first tick always keeps its sample
      {5, 5, Tick::Unchanged, 1},  // held still
      {5, 5, Tick::Unchanged, 1},    {6, 5, Tick::Kept, 2},
      {5, 5, Tick::Kept, 3},       // back to an earlier sample is a move
      {5, 5, Tick::Unchanged, 3},  // the last kept one is not
      {5, -3, Tick::Kept, 4},        {900, -3, Tick::Unchanged, 4},  // negative Y hides X
      {-40, -3, Tick::Unchanged, 4}, {-40, 3, Tick::Kept, 5},
  };
  for (const Step& s : steps) {
    cursor.Hold(s.x, s.y);
    EXPECT_EQ(collector.OnTick(), s.tick) << s.x << "," << s.y;
    EXPECT_EQ(collector.SampleCount(), s.count) << s.x << "," << s.y;
  }
  EXPECT_EQ(collector.Sample(4), RandomCollector::MakeSample(5, -3));
  EXPECT_EQ(static_cast<uint64_t>(collector.Sample(4)) >> 32, 0xFFFFFFFFu);
}

// Start forgets the last kept sample, so the first tick after it keeps even the position where the
// previous collection ended.
TEST_F(RandomCollectorTest, FirstTickKeepsEvenTheLastCollectionsFinalPosition) {
  cursor.Hold(1, 1);
  collector.Start();
  EXPECT_EQ(collector.OnTick(), Tick::Kept);
  collector.Start();
  cursor.Hold(1, 1);
  EXPECT_EQ(collector.OnTick(), Tick::Kept);
  EXPECT_EQ(collector.SampleCount(), 1);
}

// A nullopt from either reading spoils the whole tick. Because nothing is kept, the later (1, 2)
// is still the first sample.
TEST_F(RandomCollectorTest, RefusedPositionKeepsNothing) {
  collector.Start();
  cursor.Reading(std::nullopt);
  cursor.Reading(CursorPoint{1, 2});
  EXPECT_EQ(collector.OnTick(), Tick::Unchanged);
  EXPECT_EQ(collector.SampleCount(), 0);
  cursor.Reading(CursorPoint{1, 2});
  cursor.Reading(std::nullopt);
  EXPECT_EQ(collector.OnTick(), Tick::Unchanged);
  EXPECT_EQ(collector.SampleCount(), 0);
  cursor.Hold(1, 2);
  EXPECT_EQ(collector.OnTick(), Tick::Kept);
}

// Before any tick the interval is 30; afterwards it is 10 + Below(40). The word 40 gives 0, so 10;
// 40039 gives 39, so 49; 0 lies in the surplus below 16 and is redrawn, then 80 gives 10.
TEST_F(RandomCollectorTest, EachTickDrawsTheNextIntervalFrom10To49) {
  EXPECT_EQ(collector.Interval(), 30);
  collector.Start();
  random.Script({40, 40 * 1000 + 39, 0 /* surplus, drawn again */, 80});
  cursor.Hold(1, 1);
  collector.OnTick();
  EXPECT_EQ(collector.Interval(), 10);
  collector.OnTick();  // a still cursor still sets the interval
  EXPECT_EQ(collector.Interval(), 49);
  collector.OnTick();
  EXPECT_EQ(collector.Interval(), 10);
  EXPECT_EQ(collector.SampleCount(), 1);
}

// Start reseeds once, 95 ticks keep their samples and the 96th returns Completed. Unscripted draws
// give kWord, so the extra word is kWord itself.
TEST_F(RandomCollectorTest, NinetySixSamplesGiveTheDigestOfSamplesAndExtraWord) {
  collector.Start();
  EXPECT_EQ(random.reseeds, 1);
  cursor.KeepMoving();
  for (int i = 1; i < RandomCollector::kSampleGoal; ++i) {
    ASSERT_EQ(collector.OnTick(), Tick::Kept);
  }
  const RandomCollector::Digest before = collector.CollectedDigest();
  ASSERT_EQ(collector.OnTick(), Tick::Completed);
  EXPECT_EQ(collector.SampleCount(), 96);
  // 96 interval draws and the extra word.
  EXPECT_EQ(random.draws, 97);
  EXPECT_EQ(collector.ExtraWord(), static_cast<int32_t>(kWord));
  EXPECT_EQ(collector.CollectedDigest(), ExpectedDigest(collector));
  EXPECT_NE(collector.CollectedDigest(), before);
  // Every sample differs from the one before it.
  for (int n = 2; n <= 96; ++n) EXPECT_NE(collector.Sample(n), collector.Sample(n - 1));
}

// In each round the last tick draws 16 for the interval and then the extra word. 2147483646 stays
// as it is, 2147483647 wraps to 0, and 3 falls in the surplus and is redrawn as 1000.
TEST_F(RandomCollectorTest, ExtraWordIsDrawnBelow2To31Minus1) {
  cursor.KeepMoving();
  // 2^64 mod (2^31 - 1) = 4, so words 0..3 are drawn again.
  const std::pair<uint64_t, int32_t> cases[] = {
      {2147483646, 2147483646}, {2147483647, 0}, {3, 1000}};
  for (const auto& [word, expected] : cases) {
    collector.Start();
    for (int i = 1; i < RandomCollector::kSampleGoal; ++i) collector.OnTick();
    random.Script({16, word, 1000});
    ASSERT_EQ(collector.OnTick(), Tick::Completed);
    EXPECT_EQ(collector.ExtraWord(), expected) << word;
    EXPECT_EQ(collector.CollectedDigest(), ExpectedDigest(collector));
  }
}

// The digest of the first completed collection survives a partial second collection and a restart.
// Three Starts mean three reseeds.
TEST_F(RandomCollectorTest, AnUnfinishedCollectionKeepsThePreviousDigest) {
  collector.Start();
  cursor.KeepMoving();
  for (int i = 0; i < RandomCollector::kSampleGoal; ++i) collector.OnTick();
  const RandomCollector::Digest first = collector.CollectedDigest();

  collector.Start();
  for (int i = 0; i < 40; ++i) collector.OnTick();
  EXPECT_EQ(collector.SampleCount(), 40);
  collector.Start();  // cancelled and shown again
  EXPECT_EQ(collector.SampleCount(), 0);
  EXPECT_EQ(collector.CollectedDigest(), first);
  EXPECT_EQ(random.reseeds, 3);
}

}  // namespace
}  // namespace murokey
