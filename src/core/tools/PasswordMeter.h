// The strength meter's rules: a score from 0 to 16 for a text of code-page
// bytes, its level word, caption and bar colour. Every byte counts as one
// character, so each byte of a multi-byte character counts on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace murokey {

// The distinct characters in order of first appearance; letters compare
// without case (the first occurrence keeps its case), all other bytes exactly.
std::string UniqueChars(const std::string& text);

// "n/a", "Very Poor", "Poor", "Good", "Very Good" or "Excellent".
std::string LevelName(int score);

// The bar colour of scores 1 to 16 as 0xRRGGBB, blue for weak through green
// and yellow to red.
uint32_t LevelColor(int score);

struct StrengthRating {
  int score = 0;                  // 0, 1 or 4..16; also the bar's value
  std::optional<uint32_t> color;  // nothing: the bar keeps its colour
  std::string caption;            // "Security level: ..."
};

StrengthRating RatePassword(const std::string& text);

}  // namespace murokey
