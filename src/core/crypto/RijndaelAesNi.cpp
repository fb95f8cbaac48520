// The Rijndael kernels on the processor's AES instructions. Only the
// functions here carry the instruction sets in their target attributes, so
// the rest of the program still builds for, and runs on, any x86-64; the
// engine choice asks the processor before it calls them.
//
// The key schedule rows are already the round keys these instructions take
// (the state words are little-endian loads, the bytes sit in AES order), and
// DecKeys holds InvMixColumns of the inner round keys, which is what AESDEC
// expects. So the round keys are loaded from the cipher object each time they
// are needed, and no copy of them outlives the call outside the registers.
#include "core/crypto/RijndaelKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace murokey::rijndael {

namespace {

#define MUROKEY_AESNI __attribute__((target("aes,sse4.1")))
#define MUROKEY_VAES __attribute__((target("aes,sse4.1,avx2,avx512f,vaes")))

// Row r of the schedule as one 128-bit value; the rows are 32-byte aligned.
#define ROUND_KEY(keys, r) _mm_load_si128(reinterpret_cast<const __m128i*>((keys)[r]))

inline const __m128i* InBlock(const uint8_t* p) { return reinterpret_cast<const __m128i*>(p); }
inline __m128i* OutBlock(uint8_t* p) { return reinterpret_cast<__m128i*>(p); }

// ------------------------------------------------------------ AES-NI

template <int R>
MUROKEY_AESNI inline __m128i EncryptRounds(Schedule keys, __m128i b) {
  for (int r = 1; r < R; ++r) b = _mm_aesenc_si128(b, ROUND_KEY(keys, r));
  return _mm_aesenclast_si128(b, ROUND_KEY(keys, R));
}

template <int R>
MUROKEY_AESNI inline __m128i DecryptRounds(Schedule keys, __m128i b) {
  for (int r = R - 1; r > 0; --r) b = _mm_aesdec_si128(b, ROUND_KEY(keys, r));
  return _mm_aesdeclast_si128(b, ROUND_KEY(keys, 0));
}

template <int R>
MUROKEY_AESNI void EncryptBlockNi(Schedule keys, const uint8_t* in, uint8_t* out) {
  __m128i b = _mm_xor_si128(_mm_loadu_si128(InBlock(in)), ROUND_KEY(keys, 0));
  _mm_storeu_si128(OutBlock(out), EncryptRounds<R>(keys, b));
}

template <int R>
MUROKEY_AESNI void DecryptBlockNi(Schedule keys, const uint8_t* in, uint8_t* out) {
  __m128i b = _mm_xor_si128(_mm_loadu_si128(InBlock(in)), ROUND_KEY(keys, R));
  _mm_storeu_si128(OutBlock(out), DecryptRounds<R>(keys, b));
}

// Serial by nature: each block needs the previous ciphertext. The plaintext
// is xored with the first round key off the chain, so one xor and the rounds
// are all that one block waits for.
template <int R>
MUROKEY_AESNI void EncryptCbcNi(Schedule keys, const uint8_t* in, uint8_t* out, size_t blocks,
                                uint8_t* chain) {
  __m128i c = _mm_loadu_si128(InBlock(chain));
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i p = _mm_xor_si128(_mm_loadu_si128(InBlock(in)), ROUND_KEY(keys, 0));
    // Keeps the compiler from moving the key's xor back onto the chain.
    __asm__("" : "+x"(p));
    c = EncryptRounds<R>(keys, _mm_xor_si128(c, p));
    _mm_storeu_si128(OutBlock(out), c);
  }
  _mm_storeu_si128(OutBlock(chain), c);
}

// Eight blocks in flight: an AESDEC has a latency of several cycles but the
// processor starts one or two per cycle, so eight independent blocks keep it
// busy. Every input block is loaded before any output is stored, so in may
// equal out.
template <int R>
MUROKEY_AESNI void DecryptCbcNi(Schedule keys, const uint8_t* in, uint8_t* out, size_t blocks,
                                uint8_t* chain) {
  constexpr int N = 8;
  __m128i iv = _mm_loadu_si128(InBlock(chain));
  for (; blocks >= N; blocks -= N, in += 16 * N, out += 16 * N) {
    __m128i b[N];
    const __m128i last = ROUND_KEY(keys, R);
    for (int j = 0; j < N; ++j) b[j] = _mm_xor_si128(_mm_loadu_si128(InBlock(in + 16 * j)), last);
    for (int r = R - 1; r > 0; --r) {
      const __m128i k = ROUND_KEY(keys, r);
      for (int j = 0; j < N; ++j) b[j] = _mm_aesdec_si128(b[j], k);
    }
    const __m128i k0 = ROUND_KEY(keys, 0);
    for (int j = 0; j < N; ++j) b[j] = _mm_aesdeclast_si128(b[j], k0);
    b[0] = _mm_xor_si128(b[0], iv);
    for (int j = 1; j < N; ++j)
      b[j] = _mm_xor_si128(b[j], _mm_loadu_si128(InBlock(in + 16 * (j - 1))));
    iv = _mm_loadu_si128(InBlock(in + 16 * (N - 1)));
    for (int j = 0; j < N; ++j) _mm_storeu_si128(OutBlock(out + 16 * j), b[j]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i c = _mm_loadu_si128(InBlock(in));
    __m128i b = DecryptRounds<R>(keys, _mm_xor_si128(c, ROUND_KEY(keys, R)));
    _mm_storeu_si128(OutBlock(out), _mm_xor_si128(b, iv));
    iv = c;
  }
  _mm_storeu_si128(OutBlock(chain), iv);
}

// ------------------------------------------------------------ VAES

// GCC 12 warns that the plain forms of broadcast, alignr and extract read an
// uninitialised value (its "undefined" source); the masked forms with every
// lane selected are the same instructions without it.
MUROKEY_VAES inline __m512i Broadcast(__m128i x) {
  return _mm512_mask_broadcast_i32x4(_mm512_setzero_si512(), 0xFFFF, x);
}

// Lane 0 is the top lane of low, lanes 1 to 3 are lanes 0 to 2 of high.
MUROKEY_VAES inline __m512i LaneDown(__m512i high, __m512i low) {
  return _mm512_mask_alignr_epi64(_mm512_setzero_si512(), 0xFF, high, low, 6);
}

MUROKEY_VAES inline __m128i TopLane(__m512i x) {
  return _mm512_mask_extracti32x4_epi32(_mm_setzero_si128(), 0xF, x, 3);
}

#define ROUND_KEY4(keys, r) Broadcast(ROUND_KEY(keys, r))

// Sixteen blocks in flight, four to a 512-bit register. A block's
// predecessor sits one 128-bit lane down: lane 0 takes the top lane of the
// register before.
template <int R>
MUROKEY_VAES void DecryptCbcVaes(Schedule keys, const uint8_t* in, uint8_t* out, size_t blocks,
                                 uint8_t* chain) {
  constexpr int N = 4;
  if (blocks >= 4 * N) {
    __m512i prev = Broadcast(_mm_loadu_si128(InBlock(chain)));
    for (; blocks >= 4 * N; blocks -= 4 * N, in += 64 * N, out += 64 * N) {
      __m512i c[N], b[N];
      const __m512i last = ROUND_KEY4(keys, R);
      for (int j = 0; j < N; ++j) {
        c[j] = _mm512_loadu_si512(in + 64 * j);
        b[j] = _mm512_xor_si512(c[j], last);
      }
      for (int r = R - 1; r > 0; --r) {
        const __m512i k = ROUND_KEY4(keys, r);
        for (int j = 0; j < N; ++j) b[j] = _mm512_aesdec_epi128(b[j], k);
      }
      const __m512i k0 = ROUND_KEY4(keys, 0);
      for (int j = 0; j < N; ++j) b[j] = _mm512_aesdeclast_epi128(b[j], k0);
      for (int j = 0; j < N; ++j) {
        b[j] = _mm512_xor_si512(b[j], LaneDown(c[j], j ? c[j - 1] : prev));
        _mm512_storeu_si512(out + 64 * j, b[j]);
      }
      prev = c[N - 1];
    }
    _mm_storeu_si128(OutBlock(chain), TopLane(prev));
  }
  DecryptCbcNi<R>(keys, in, out, blocks, chain);
}

// ------------------------------------------------------------ entry points
//
// The round count picks the instantiation, so each keeps its rounds unrolled.

void EncryptBlockAny(Schedule keys, uint32_t rounds, const uint8_t* in, uint8_t* out) {
  if (rounds == 10) return EncryptBlockNi<10>(keys, in, out);
  if (rounds == 12) return EncryptBlockNi<12>(keys, in, out);
  return EncryptBlockNi<14>(keys, in, out);
}

void DecryptBlockAny(Schedule keys, uint32_t rounds, const uint8_t* in, uint8_t* out) {
  if (rounds == 10) return DecryptBlockNi<10>(keys, in, out);
  if (rounds == 12) return DecryptBlockNi<12>(keys, in, out);
  return DecryptBlockNi<14>(keys, in, out);
}

void EncryptCbcAny(Schedule keys, uint32_t rounds, const uint8_t* in, uint8_t* out, size_t blocks,
                   uint8_t* chain) {
  if (rounds == 10) return EncryptCbcNi<10>(keys, in, out, blocks, chain);
  if (rounds == 12) return EncryptCbcNi<12>(keys, in, out, blocks, chain);
  return EncryptCbcNi<14>(keys, in, out, blocks, chain);
}

void DecryptCbcAny(Schedule keys, uint32_t rounds, const uint8_t* in, uint8_t* out, size_t blocks,
                   uint8_t* chain) {
  if (rounds == 10) return DecryptCbcNi<10>(keys, in, out, blocks, chain);
  if (rounds == 12) return DecryptCbcNi<12>(keys, in, out, blocks, chain);
  return DecryptCbcNi<14>(keys, in, out, blocks, chain);
}

void DecryptCbcWide(Schedule keys, uint32_t rounds, const uint8_t* in, uint8_t* out, size_t blocks,
                    uint8_t* chain) {
  if (rounds == 10) return DecryptCbcVaes<10>(keys, in, out, blocks, chain);
  if (rounds == 12) return DecryptCbcVaes<12>(keys, in, out, blocks, chain);
  return DecryptCbcVaes<14>(keys, in, out, blocks, chain);
}

const Kernels kAesNi = {EncryptBlockAny, DecryptBlockAny, EncryptCbcAny, DecryptCbcAny};
// CBC encryption cannot use the width; single blocks gain nothing from it.
const Kernels kVaes = {EncryptBlockAny, DecryptBlockAny, EncryptCbcAny, DecryptCbcWide};

}  // namespace

const Kernels* AesNiKernels() { return &kAesNi; }
const Kernels* VaesKernels() { return &kVaes; }

}  // namespace murokey::rijndael

#else

namespace murokey::rijndael {
const Kernels* AesNiKernels() { return nullptr; }
const Kernels* VaesKernels() { return nullptr; }
}  // namespace murokey::rijndael

#endif
