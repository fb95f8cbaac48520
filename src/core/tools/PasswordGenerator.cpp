/*
 * Implements the generator's steps as free functions. BuildPool joins the chosen pools, the length
 * helpers keep the length in 4..64, and the two choosers turn digest bytes or Random draws into
 * characters. GeneratePlainPassword chains them for plain mode: the Random passed in is reseeded
 * once, then drawn from by ChooseFromRandom and afterwards by MixCase.
 */
#include "core/tools/PasswordGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace murokey {

std::string BuildPool(bool letters, bool digits, bool signs) {
  std::string pool;
  if (letters) pool += kLetterPool;
  if (digits) pool += kDigitPool;
  if (signs) pool += kSignPool;
  return pool;
}

int ClampPasswordLength(long long length) {
  return static_cast<int>(std::clamp<long long>(length, kMinPasswordLength, kMaxPasswordLength));
}

int PasswordLengthFromText(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  // Text with no leading number, such as "" or "abc", gives the minimum, and so does trailing junk
  // such as "12x".
  if (end == begin) return kMinPasswordLength;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return kMinPasswordLength;
  // Out of range of long long: strtoll saturated, which clamps the same way.
  return ClampPasswordLength(value);
}

std::string ChooseFromDigest(const std::string& pool, std::span<const uint8_t> digest, int length) {
  if (pool.empty()) throw std::invalid_argument("empty character pool");
  if (length < 0 || static_cast<size_t>(length) > digest.size()) {
    throw std::invalid_argument("password longer than the digest");
  }
  std::string password;
  password.reserve(static_cast<size_t>(length));
  // With the 36-byte letters-and-digits pool, digest byte 200 gives 200 % 36 = 20, the letter 'u'.
  for (int k = 0; k < length; ++k) password += pool[digest[k] % pool.size()];
  return password;
}

std::string ChooseFromRandom(const std::string& pool, Random& random, int length) {
  if (pool.empty()) throw std::invalid_argument("empty character pool");
  std::string password;
  // A negative length reserves nothing, and the loop then yields an empty password.
  password.reserve(static_cast<size_t>(std::max(length, 0)));
  for (int k = 0; k < length; ++k) password += pool[random.Below(pool.size())];
  return password;
}

void MixCase(std::string& password, Random& random) {
  for (char& c : password) {
    if (random.Below(2) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::optional<std::string> GeneratePlainPassword(const PasswordOptions& options, Random& random) {
  const std::string pool = BuildPool(options.letters, options.digits, options.signs);
  if (pool.empty()) return std::nullopt;
  random.Reseed();
  std::string password = ChooseFromRandom(pool, random, ClampPasswordLength(options.length));
  if (options.mixCase) MixCase(password, random);
  return password;
}

}  // namespace murokey
