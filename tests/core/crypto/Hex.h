// Hex text <-> bytes for the known-answer tables of the crypto tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace murokey::test {

// Reads digits in pairs, high nibble first, so "5a" gives byte 0x5a; any character outside 0-9,
// a-f and A-F throws invalid_argument, and a lone last digit of an odd-length string is not read.
inline std::string Unhex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit");
  };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  return out;
}

// Writes two lowercase digits per byte, high nibble first, so byte 0x0f becomes "0f" and n of 0
// gives an empty string.
inline std::string Hex(const void* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

inline std::string Hex(std::string_view s) { return Hex(s.data(), s.size()); }

}  // namespace murokey::test
