// The password generator's rules: the character pools, the two ways of
// choosing characters (digest bytes in mouse mode, the general-purpose
// generator in plain mode) and the mixed-case step. The window
// (PasswordGeneratorWindow) reads its controls into these calls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/tools/Random.h"

namespace murokey {

inline constexpr int kMinPasswordLength = 4;
inline constexpr int kMaxPasswordLength = 64;  // one digest byte per character

inline constexpr const char kLetterPool[] = "abcdefghijklmnopqrstuvwxyz";
inline constexpr const char kDigitPool[] = "0123456789";
inline constexpr const char kSignPool[] = "_-=+*/\\?\"@#$%&";

struct PasswordOptions {
  bool letters = true;
  bool digits = true;
  bool signs = false;
  bool mixCase = true;
  int length = 8;
};

// Letters, then digits, then signs, each when chosen. Empty when none is.
std::string BuildPool(bool letters, bool digits, bool signs);

// Into 4..64.
int ClampPasswordLength(long long length);
// The length box's text as a number (surrounding blanks allowed), or 4 when
// it is not one; then clamped.
int PasswordLengthFromText(const std::string& text);

// Character k from byte k of the digest, by plain remainder over the pool.
// length must not exceed the digest's size; the pool must not be empty.
std::string ChooseFromDigest(const std::string& pool, std::span<const uint8_t> digest, int length);
// Character k from one unbiased draw below the pool size. Does not reseed.
std::string ChooseFromRandom(const std::string& pool, Random& random, int length);
// One draw below 2 per character, first to last; a 0 upper-cases 'a'..'z'.
// Every character costs a draw, letter or not.
void MixCase(std::string& password, Random& random);

// Plain mode from start to end: reseed, choose, mix the case. Nothing when
// no pool is chosen. The length is clamped.
std::optional<std::string> GeneratePlainPassword(const PasswordOptions& options, Random& random);

}  // namespace murokey
