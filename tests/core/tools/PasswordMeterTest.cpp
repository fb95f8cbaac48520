/*
 * Checks the password meter against fixed tables. RatePassword turns a text into a score, a
 * caption of "Security level: " plus a level name, and an optional colour. UniqueChars drops
 * repeated bytes and folds ASCII letter case. LevelName maps a score to its band, and LevelColor
 * maps each score from 1 to 16 to one colour. The rating table agrees with the other two tables,
 * so changing a band or a colour means changing it in every test.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "core/tools/PasswordMeter.h"

namespace murokey {
namespace {

struct RatingCase {
  const char* name;
  std::string text;
  int score;
  const char* level;
  // Empty only for the empty text, whose score is 0.
  std::optional<uint32_t> color;
};

// Each expected colour is entry score - 1 of the LevelColor table; for example, score 6 gives
// 0x34AF55. Scores 2 and 3 are never reached here. Repetition pulls a text down to 1 however long
// or varied it is, as the twenty q's and "aB1!aB1!" show.
TEST(PasswordMeter, ScoresLevelsAndColours) {
  const RatingCase cases[] = {
      {"empty", "", 0, "n/a", std::nullopt},
      {"one letter twenty times", std::string(20, 'q'), 1, "Very Poor", 0x0054A6},
      {"ab repeated", "abababababab", 1, "Very Poor", 0x0054A6},
      {"four classes, four distinct", "aB1!aB1!", 1, "Very Poor", 0x0054A6},
      {"five lower", "abcde", 4, "Poor", 0x1C9285},
      {"eight lower", "abcdefgh", 5, "Poor", 0x29A369},
      {"six digits", "123456", 5, "Poor", 0x29A369},
      {"five signs", "!@#$%", 6, "Poor", 0x34AF55},
      {"five letters in both cases", "abcdeABCDE", 7, "Poor", 0x4BBD7B},
      {"seven signs", "!@#$%^&", 7, "Poor", 0x4BBD7B},
      {"nine signs", "!@#$%^&*(", 8, "Good", 0x6FC881},
      {"nine lower and digits", "abcde1234", 9, "Good", 0x9ED889},
      {"nine letters and a sign", "abcdefgh!", 10, "Good", 0xCDE791},
      {"five: letter digit sign", "ab12!", 11, "Good", 0xF2F397},
      {"nine mixed case and digits", "abcDE1234", 12, "Very Good", 0xFFEE00},
      {"nine: letters digit sign", "abcdefg1!", 13, "Very Good", 0xFFCA00},
      {"five of every class", "aB1!c", 14, "Very Good", 0xFF9900},
      {"seven of every class", "aB1!cde", 15, "Very Good", 0xFF6400},
      {"nine mixed, digits, a sign", "abcDE1234!", 16, "Excellent", 0xFF0000},
      {"space and control bytes are other", "abcd \t\x01", 9, "Good", 0x9ED889},
      // "密码测试" in UTF-8: 12 bytes of 128 and up, 11 of them distinct.
      {"Chinese, UTF-8", "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95", 8, "Good", 0x6FC881},
      // "密码" in UTF-8: six distinct bytes.
      {"two Chinese, UTF-8", "\xE5\xAF\x86\xE7\xA0\x81", 6, "Poor", 0x34AF55},
      // The same two characters in code page 936: four bytes.
      {"two Chinese, GBK", "\xC3\xDC\xC2\xEB", 1, "Very Poor", 0x0054A6},
      // "密码测试" in code page 936: eight distinct bytes.
      {"Chinese, GBK", "\xC3\xDC\xC2\xEB\xB2\xE2\xCA\xD4", 7, "Poor", 0x4BBD7B},
      {"GBK with letters",
       "\xC3\xDC\xC2\xEB"
       "Abcd1",
       16, "Excellent", 0xFF0000},
  };
  for (const RatingCase& c : cases) {
    const StrengthRating r = RatePassword(c.text);
    EXPECT_EQ(r.score, c.score) << c.name;
    EXPECT_EQ(r.caption, std::string("Security level: ") + c.level) << c.name;
    // Comparing optionals means the empty text must give no colour at all, not some colour value.
    EXPECT_EQ(r.color, c.color) << c.name;
  }
}

// The first occurrence wins and keeps its case, so "AaBb" gives "AB" while "aAbB" gives "ab". NUL
// is an ordinary byte here, which is why that case is built with an explicit length of 4.
TEST(PasswordMeter, UniqueCharsFoldsOnlyAsciiLetters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a", "a"},
      {"aAbB", "ab"},
      {"AaBb", "AB"},
      {"Zz9zZ99", "Z9"},
      {"a1a1!!", "a1!"},
      {"!@#!@#", "!@#"},
      // Bytes of 128 and up never fold (Latin-1 A-tilde and a-tilde).
      {"\xC3\xE3\xC3", "\xC3\xE3"},
      {"\xE5\xAF\x86\xE7\xAF", "\xE5\xAF\x86\xE7"},
      {std::string("a\0A\0", 4), std::string("a\0", 2)},
  };
  for (const auto& [text, unique] : cases) EXPECT_EQ(UniqueChars(text), unique) << text;
}

// The bands are 1 to 3 Very Poor, 4 to 7 Poor, 8 to 11 Good, 12 to 15 Very Good, and 16 and above
// Excellent, so 17 still has a name.
TEST(PasswordMeter, LevelNames) {
  const std::pair<int, const char*> cases[] = {
      {0, "n/a"},        {1, "Very Poor"},  {3, "Very Poor"},  {4, "Poor"},
      {7, "Poor"},       {8, "Good"},       {11, "Good"},      {12, "Very Good"},
      {15, "Very Good"}, {16, "Excellent"}, {17, "Excellent"},
  };
  for (const auto& [score, name] : cases) EXPECT_EQ(LevelName(score), name) << score;
}

TEST(PasswordMeter, SixteenLevelColours) {
  const uint32_t colors[16] = {0x0054A6, 0x0375B6, 0x0E82A1, 0x1C9285, 0x29A369, 0x34AF55,
                               0x4BBD7B, 0x6FC881, 0x9ED889, 0xCDE791, 0xF2F397, 0xFFEE00,
                               0xFFCA00, 0xFF9900, 0xFF6400, 0xFF0000};
  for (int score = 1; score <= 16; ++score) EXPECT_EQ(LevelColor(score), colors[score - 1]);
  // Unlike LevelName, LevelColor accepts only 1 to 16 and throws std::out_of_range for 0 and 17.
  EXPECT_THROW(LevelColor(0), std::out_of_range);
  EXPECT_THROW(LevelColor(17), std::out_of_range);
}

}  // namespace
}  // namespace murokey
