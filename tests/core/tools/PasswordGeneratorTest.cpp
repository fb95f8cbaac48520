/*
 * Tests the plain password generator step by step and then as a whole. It covers how the character
 * pool is built, how the length is clamped, how digest bytes map to characters, how random words
 * are drawn without bias, and how letter case is mixed. ScriptedRandom returns the words a test
 * scripts and counts draws and reseeds, so a test can check both the result and how much
 * randomness was used. RepeatableRandom with a shared seed lets a reference run reproduce the full
 * generator's output.
 */
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <string>

#include "core/tools/PasswordGenerator.h"
#include "support/ScriptedRandom.h"

namespace murokey {
namespace {

using test::RepeatableRandom;
using test::ScriptedRandom;

TEST(PasswordPool, PoolsJoinInTheirFixedOrder) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  const std::string digits = "0123456789";
  const std::string signs = "_-=+*/\\?\"@#$%&";
  // With 14 signs, all three pools together hold 26 + 10 + 14 = 50 characters.
  ASSERT_EQ(signs.size(), 14u);
  struct Case {
    bool l, d, s;
    std::string pool;
  };
  const Case cases[] = {
      {true, false, false, letters},
      {false, true, false, digits},
      {false, false, true, signs},
      {true, true, false, letters + digits},
      {true, false, true, letters + signs},
      {false, true, true, digits + signs},
      {true, true, true, letters + digits + signs},
      {false, false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildPool(c.l, c.d, c.s), c.pool) << c.l << c.d << c.s;
  }
}

// Spaces around the number are accepted, but trailing letters make the text invalid, giving the
// minimum 4. A number too large to hold still clamps to 64.
TEST(PasswordLength, ClampedInto4To64) {
  const std::pair<std::string, int> cases[] = {
      {"8", 8},    {"4", 4},     {"64", 64},
      {"3", 4},    {"0", 4},     {"-5", 4},
      {"65", 64},  {"1000", 64}, {"99999999999999999999999", 64},
      {"", 4},     {"abc", 4},   {"12abc", 4},
      {" 12", 12}, {"12 ", 12},
  };
  for (const auto& [text, length] : cases) {
    EXPECT_EQ(PasswordLengthFromText(text), length) << '"' << text << '"';
  }
  EXPECT_EQ(ClampPasswordLength(-1000000000000LL), 4);
  EXPECT_EQ(ClampPasswordLength(30), 30);
}

// Character k is pool[digest[k] % pool size]. Byte 0 is 30, and 30 % 36 picks pool[30], the digit
// '4'. A digest shorter than the length, or an empty pool, throws.
TEST(PasswordFromDigest, ByteKChoosesCharacterKByRemainder) {
  const std::string pool = BuildPool(true, true, false);
  std::array<uint8_t, 64> digest{};
  std::iota(digest.begin(), digest.end(), uint8_t{30});  // 30, 31, ...
  const std::string password = ChooseFromDigest(pool, digest, 64);
  ASSERT_EQ(password.size(), 64u);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(password[k], pool[(30 + k) % 36]) << k;
  EXPECT_EQ(ChooseFromDigest(pool, digest, 8), password.substr(0, 8));
  EXPECT_THROW(ChooseFromDigest(pool, std::span<const uint8_t>(digest).first(7), 8),
               std::invalid_argument);
  EXPECT_THROW(ChooseFromDigest("", digest, 8), std::invalid_argument);
}

// 256 = 7 × 36 + 4, so remainders 0 to 3 come up eight times and every other remainder seven
// times.
TEST(PasswordFromDigest, ThirtySixPoolFavoursItsFirstFourPositions) {
  const std::string pool = BuildPool(true, true, false);
  std::map<char, int> chosenBy;
  for (int b = 0; b < 256; ++b) {
    const std::array<uint8_t, 1> digest{static_cast<uint8_t>(b)};
    ++chosenBy[ChooseFromDigest(pool, digest, 1)[0]];
  }
  ASSERT_EQ(chosenBy.size(), 36u);
  for (size_t i = 0; i < pool.size(); ++i) {
    EXPECT_EQ(chosenBy[pool[i]], i < 4 ? 8 : 7) << pool[i];
  }
}

TEST(PasswordFromRandom, OneUnbiasedDrawPerCharacter) {
  // 2^64 mod 10 = 6: word 2 is surplus and drawn again.
  ScriptedRandom random;
  random.Script({13, 2, 27, 9});
  // 13 gives 3. 2 falls below the surplus of 6 and is rejected. 27 gives 7, and 9 gives 9. That is
  // "379" from four draws.
  EXPECT_EQ(ChooseFromRandom("0123456789", random, 3), "379");
  EXPECT_EQ(random.draws, 4);
  EXPECT_EQ(random.reseeds, 0);
}

TEST(PasswordMixCase, OneDrawPerCharacterOnlyLettersChange) {
  ScriptedRandom random;
  // Below(2) is the low bit: 0 upper-cases.
  random.Script({0, 1, 0, 0, 0, 0, 1, 0});
  std::string password = "ab3_-cdz";
  MixCase(password, random);
  EXPECT_EQ(password, "Ab3_-CdZ");
  EXPECT_EQ(random.draws, 8);

  ScriptedRandom evens(2);
  std::string noLetters = "0123_-=+*/\\?\"@#$%&";
  const std::string before = noLetters;
  // Nothing changes without letters, yet one word is still drawn per character.
  MixCase(noLetters, evens);
  EXPECT_EQ(noLetters, before);
  EXPECT_EQ(evens.draws, static_cast<int>(before.size()));
}

TEST(PlainPassword, DefaultsAreEightOfLettersAndDigitsInMixedCase) {
  RepeatableRandom random(99), reference(99);
  const std::optional<std::string> password = GeneratePlainPassword({}, random);
  ASSERT_TRUE(password);
  // The reference is reseeded before it draws, matching the sequence the generator uses. The
  // expected value is eight characters from letters and digits, then case mixing.
  reference.Reseed();
  std::string expected = ChooseFromRandom(BuildPool(true, true, false), reference, 8);
  MixCase(expected, reference);
  EXPECT_EQ(*password, expected);
}

TEST(PlainPassword, HonoursPoolsCaseAndLength) {
  struct Case {
    PasswordOptions options;
    const char* allowed;
    size_t length;
  };
  // The options are letters, digits, signs, mixed case, length. Lengths 2 and 500 clamp to 4 and
  // 64. Mixed case with no letters only allows the pools' own characters.
  const Case cases[] = {
      {{true, false, false, false, 20}, "abcdefghijklmnopqrstuvwxyz", 20},
      {{false, true, true, true, 64}, "0123456789_-=+*/\\?\"@#$%&", 64},
      {{true, false, false, true, 64}, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 64},
      {{false, true, false, false, 2}, "0123456789", 4},
      {{false, true, false, false, 500}, "0123456789", 64},
  };
  Xoshiro256 random(5);
  for (const Case& c : cases) {
    const std::optional<std::string> password = GeneratePlainPassword(c.options, random);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->size(), c.length);
    EXPECT_EQ(password->find_first_not_of(c.allowed), std::string::npos) << *password;
  }
}

TEST(PlainPassword, EmptyPoolGivesNothingAndDrawsNothing) {
  ScriptedRandom random;
  // An empty pool returns nothing before any draw or reseed.
  EXPECT_FALSE(GeneratePlainPassword({false, false, false, true, 8}, random));
  EXPECT_EQ(random.draws, 0);
  EXPECT_EQ(random.reseeds, 0);
}

}  // namespace
}  // namespace murokey
