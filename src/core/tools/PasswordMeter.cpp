/*
 * Scores a password from the classes of bytes it holds and from how many distinct bytes it has,
 * with letter case ignored in that count. The score picks a level word from LevelName and, when
 * above zero, a bar colour from the 16-entry table.
 */
#include "core/tools/PasswordMeter.h"

#include <stdexcept>

namespace murokey {

namespace {

constexpr uint32_t kLevelColors[16] = {
    0x0054A6, 0x0375B6, 0x0E82A1, 0x1C9285, 0x29A369, 0x34AF55, 0x4BBD7B, 0x6FC881,
    0x9ED889, 0xCDE791, 0xF2F397, 0xFFEE00, 0xFFCA00, 0xFF9900, 0xFF6400, 0xFF0000,
};

// Only the ASCII letters fold; bytes of 128 and up are never letters, whatever
// the locale thinks.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string UniqueChars(const std::string& text) {
  std::string result;
  std::string folded;  // result, upper-cased, for the look-up
  for (char c : text) {
    const char upper = AsciiUpper(c);
    // Linear search over the folded copy, so "aA" keeps only "a".
    if (folded.find(upper) != std::string::npos) continue;
    result += c;
    folded += upper;
  }
  return result;
}

std::string LevelName(int score) {
  if (score <= 0) return "n/a";
  if (score <= 3) return "Very Poor";
  if (score <= 7) return "Poor";
  if (score <= 11) return "Good";
  if (score <= 15) return "Very Good";
  return "Excellent";
}

uint32_t LevelColor(int score) {
  if (score < 1 || score > 16) throw std::out_of_range("strength score out of 1..16");
  return kLevelColors[score - 1];
}

StrengthRating RatePassword(const std::string& text) {
  bool hasLetter = false, hasDigit = false, hasOther = false;
  bool hasUpper = false, hasLower = false;
  for (char c : text) {
    if (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z') {
      hasLetter = true;
      (c >= 'A' && c <= 'Z' ? hasUpper : hasLower) = true;
    } else if (c >= '0' && c <= '9') {
      hasDigit = true;
    } else {
      hasOther = true;
    }
  }

  StrengthRating rating;
  // For example, "Abcdef1" has 7 distinct bytes, letters of both cases and a digit, so it scores 3
  // + 2 + 3 + 3 = 11, which is "Good".
  const size_t distinct = UniqueChars(text).size();
  if (distinct == 0) {
    rating.score = 0;
  } else if (distinct <= 4) {
    rating.score = 1;
  } else {
    // Past four distinct bytes, at least one class adds 2 or more, so this branch gives at least 4
    // and at most 4 + 2 + 3 + 4 + 3 = 16, the last colour.
    int score = distinct <= 6 ? 2 : distinct <= 8 ? 3 : 4;
    if (hasLetter) score += 2;
    if (hasDigit) score += 3;
    if (hasOther) score += 4;
    if (hasUpper && hasLower) score += 3;
    rating.score = score;
  }
  // Score 0 leaves color empty, so the bar keeps its colour and LevelColor, which rejects 0, is
  // never called with it.
  if (rating.score > 0) rating.color = LevelColor(rating.score);
  rating.caption = "Security level: " + LevelName(rating.score);
  return rating;
}

}  // namespace murokey
