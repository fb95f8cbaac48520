// Finding the bytes of an attribute value that need a second look, shared by
// the vault document's reader and writer: control characters, the quote that
// ends the value, '&' and '<', and (on request) every byte of a multi-byte
// UTF-8 sequence. Sixteen bytes at a time where the processor has SSE2.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace murokey {

constexpr bool IsXmlValueSpecial(unsigned char c, bool stopAtNonAscii) {
  return c < 0x20 || c == '"' || c == '&' || c == '<' || (stopAtNonAscii && c >= 0x80);
}

#if defined(__SSE2__)
// Bit i set where x's byte i is special.
inline unsigned XmlValueSpecialMask(__m128i x, bool stopAtNonAscii) {
  const __m128i controlMax = _mm_set1_epi8(0x1F);
  // x <= 0x1F, unsigned: the larger of x and 0x1F is 0x1F.
  const __m128i special = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, controlMax), controlMax),
                   _mm_cmpeq_epi8(x, _mm_set1_epi8('"'))),
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('&')), _mm_cmpeq_epi8(x, _mm_set1_epi8('<'))));
  unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
  if (stopAtNonAscii) mask |= static_cast<unsigned>(_mm_movemask_epi8(x));
  return mask;
}
#endif

// The first byte in [p, end) that IsXmlValueSpecial finds, or end. Reads
// nothing outside [p, end).
inline const char* SkipPlainXmlText(const char* p, const char* end, bool stopAtNonAscii) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i x;
    std::memcpy(&x, p, sizeof x);
    const unsigned mask = XmlValueSpecialMask(x, stopAtNonAscii);
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && !IsXmlValueSpecial(static_cast<unsigned char>(*p), stopAtNonAscii)) ++p;
  return p;
}

inline char* SkipPlainXmlText(char* p, const char* end, bool stopAtNonAscii) {
  return const_cast<char*>(SkipPlainXmlText(static_cast<const char*>(p), end, stopAtNonAscii));
}

}  // namespace murokey
