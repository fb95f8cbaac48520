/*
 * Implements AES behind a choice of three kernel sets: portable table lookups, AES-NI and VAES.
 * Each set is called through one Kernels structure. All lookup tables are computed at compile time
 * from field arithmetic, and the S-box and Rcon values are checked by static_assert. A Rijndael
 * object builds encKeys_ and decKeys_ once per key, and every block or CBC call goes through the
 * set held by a process-wide atomic pointer. That pointer starts at the last engine that can run
 * in the order Portable, AesNi, Vaes, and SelectRijndaelEngine can change it.
 */
#include "core/crypto/Rijndael.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include "core/crypto/BlockXor.h"
#include "core/crypto/RijndaelKernels.h"
#include "core/crypto/SecureWipe.h"

namespace murokey {

namespace {

using rijndael::AesNiKernels;
using rijndael::Kernels;
using rijndael::kPortable;
using rijndael::Schedule;
using rijndael::VaesKernels;

// ---------------------------------------------------------------- tables
//
// All tables are derived from the S-box at compile time. State words are
// little-endian loads of four state bytes (one column, row 0 in the low
// byte), so a table word for row 0 holds the MixColumns column
// (2s, s, s, 3s) from the low byte up, and the tables for rows 1 to 3 are
// its byte rotations.

constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  // Multiplication in GF(2^8) with reduction by 0x1B. For example Mul(0x57, 0x83) is 0xC1.
  uint8_t p = 0;
  while (b) {
    if (b & 1) p ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return p;
}

// Callers pass n of 8, 16 or 24; n = 0 would shift by 32.
constexpr uint32_t Rotl(uint32_t w, int n) { return (w << n) | (w >> (32 - n)); }

// r0 becomes the low byte, matching Load32's byte order.
constexpr uint32_t Column(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
  return uint32_t(r0) | uint32_t(r1) << 8 | uint32_t(r2) << 16 | uint32_t(r3) << 24;
}

struct Tables {
  uint32_t Te[4][256];  // SubBytes + MixColumns
  uint32_t Td[4][256];  // InvSubBytes + InvMixColumns
  uint32_t Tm[4][256];  // InvMixColumns of a single byte (key schedule only)
  uint8_t S[256];
  uint8_t Si[256];
  // Rcon[i] is 2 to the power i in the field.
  uint8_t Rcon[30];
};

constexpr Tables MakeTables() {
  Tables t{};
  // The multiplicative inverse through the powers of the generator 3.
  uint8_t exp[256] = {}, log[256] = {};
  // 3 generates every nonzero element, so exp and log cover all 255 of them. The inverse of i is
  // exp[(255 − log i) mod 255]; for i = 1 that is exp[0] = 1.
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = x;
    log[x] = static_cast<uint8_t>(i);
    x = Mul(x, 3);
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t inv = i == 0 ? 0 : exp[(255 - log[i]) % 255];
    uint8_t s = inv;
    // This is the affine step: inv xor its rotations by 1 to 4 bits, xor 0x63. For i = 0, inv is 0
    // and the result is 0x63, as the static_assert checks.
    for (int k = 1; k <= 4; ++k) s ^= static_cast<uint8_t>((inv << k) | (inv >> (8 - k)));
    s ^= 0x63;
    t.S[i] = s;
    t.Si[s] = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t s = t.S[i], si = t.Si[i], b = static_cast<uint8_t>(i);
    uint32_t e = Column(Mul(s, 2), s, s, Mul(s, 3));
    uint32_t d = Column(Mul(si, 14), Mul(si, 9), Mul(si, 13), Mul(si, 11));
    // Tm applies InvMixColumns to a raw byte, without the S-box. ExpandKey uses it for the
    // decryption schedule.
    uint32_t m = Column(Mul(b, 14), Mul(b, 9), Mul(b, 13), Mul(b, 11));
    for (int k = 0; k < 4; ++k) {
      // Table k is table 0 rotated by 8k bits. A byte taken from state row k therefore lands its
      // column in rotated position.
      t.Te[k][i] = k ? Rotl(e, 8 * k) : e;
      t.Td[k][i] = k ? Rotl(d, 8 * k) : d;
      t.Tm[k][i] = k ? Rotl(m, 8 * k) : m;
    }
  }
  uint8_t r = 1;
  for (int i = 0; i < 30; ++i) {
    t.Rcon[i] = r;
    r = Mul(r, 2);
  }
  return t;
}

// Computed by the compiler. The assertions below compare a few entries with the published S-box
// and Rcon values.
alignas(64) constexpr Tables kT = MakeTables();

static_assert(kT.S[0x00] == 0x63 && kT.S[0x53] == 0xED && kT.S[0xFF] == 0x16);
static_assert(kT.Si[0x63] == 0x00 && kT.Rcon[9] == 0x36 && kT.Rcon[29] == 0x91);

// Little-endian on every host, so the word layout does not depend on the processor's byte order.
inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Store32(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
  p[2] = static_cast<uint8_t>(w >> 16);
  p[3] = static_cast<uint8_t>(w >> 24);
}

inline uint32_t SubWord(uint32_t w) {
  return Column(kT.S[w & 0xFF], kT.S[(w >> 8) & 0xFF], kT.S[(w >> 16) & 0xFF], kT.S[w >> 24]);
}

// InvMixColumns is linear, so the xor of one lookup per byte gives the whole column.
inline uint32_t InvMixColumn(uint32_t w) {
  return kT.Tm[0][w & 0xFF] ^ kT.Tm[1][(w >> 8) & 0xFF] ^ kT.Tm[2][(w >> 16) & 0xFF] ^
         kT.Tm[3][w >> 24];
}

#define B0(w) ((w)&0xFF)
#define B1(w) (((w) >> 8) & 0xFF)
#define B2(w) (((w) >> 16) & 0xFF)
#define B3(w) ((w) >> 24)

// One full round: row r of output column j comes from input column j + r
// (ShiftRows); the decryption round takes it from column j - r.
#define ENC_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, rk)                                       \
  o0 = kT.Te[0][B0(i0)] ^ kT.Te[1][B1(i1)] ^ kT.Te[2][B2(i2)] ^ kT.Te[3][B3(i3)] ^ (rk)[0]; \
  o1 = kT.Te[0][B0(i1)] ^ kT.Te[1][B1(i2)] ^ kT.Te[2][B2(i3)] ^ kT.Te[3][B3(i0)] ^ (rk)[1]; \
  o2 = kT.Te[0][B0(i2)] ^ kT.Te[1][B1(i3)] ^ kT.Te[2][B2(i0)] ^ kT.Te[3][B3(i1)] ^ (rk)[2]; \
  o3 = kT.Te[0][B0(i3)] ^ kT.Te[1][B1(i0)] ^ kT.Te[2][B2(i1)] ^ kT.Te[3][B3(i2)] ^ (rk)[3]

#define DEC_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, rk)                                       \
  o0 = kT.Td[0][B0(i0)] ^ kT.Td[1][B1(i3)] ^ kT.Td[2][B2(i2)] ^ kT.Td[3][B3(i1)] ^ (rk)[0]; \
  o1 = kT.Td[0][B0(i1)] ^ kT.Td[1][B1(i0)] ^ kT.Td[2][B2(i3)] ^ kT.Td[3][B3(i2)] ^ (rk)[1]; \
  o2 = kT.Td[0][B0(i2)] ^ kT.Td[1][B1(i1)] ^ kT.Td[2][B2(i0)] ^ kT.Td[3][B3(i3)] ^ (rk)[2]; \
  o3 = kT.Td[0][B0(i3)] ^ kT.Td[1][B1(i2)] ^ kT.Td[2][B2(i1)] ^ kT.Td[3][B3(i0)] ^ (rk)[3]

// The final round has no MixColumns, so it uses plain S-box bytes. The argument order performs
// ShiftRows.
#define ENC_LAST(i0, i1, i2, i3) Column(kT.S[B0(i0)], kT.S[B1(i1)], kT.S[B2(i2)], kT.S[B3(i3)])
#define DEC_LAST(i0, i1, i2, i3) Column(kT.Si[B0(i0)], kT.Si[B1(i1)], kT.Si[B2(i2)], kT.Si[B3(i3)])

// ------------------------------------------------------- portable kernels

void EncryptPortable(Schedule keys, uint32_t rounds, const uint8_t* src, uint8_t* dst) {
  const uint32_t* rk = keys[0];
  uint32_t s0 = Load32(src) ^ rk[0], s1 = Load32(src + 4) ^ rk[1];
  uint32_t s2 = Load32(src + 8) ^ rk[2], s3 = Load32(src + 12) ^ rk[3];
  uint32_t t0, t1, t2, t3;
  // Two rounds per pass; rounds is even, the last pass ends with the final round.
  for (uint32_t r = rounds / 2 - 1; r > 0; --r) {
    ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 8);
    ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16);
    rk += 16;
  }
  ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 8);
  rk += 16;
  // Rotating the arguments picks row r from column j + r, which is ShiftRows for the last round.
  Store32(dst, ENC_LAST(t0, t1, t2, t3) ^ rk[0]);
  Store32(dst + 4, ENC_LAST(t1, t2, t3, t0) ^ rk[1]);
  Store32(dst + 8, ENC_LAST(t2, t3, t0, t1) ^ rk[2]);
  Store32(dst + 12, ENC_LAST(t3, t0, t1, t2) ^ rk[3]);
}

void DecryptPortable(Schedule keys, uint32_t rounds, const uint8_t* src, uint8_t* dst) {
  // The walk goes down from keys[rounds]. The middle rows of decKeys have InvMixColumns applied,
  // so DEC_ROUND can add them after the Td lookups.
  const uint32_t* rk = keys[rounds];
  uint32_t s0 = Load32(src) ^ rk[0], s1 = Load32(src + 4) ^ rk[1];
  uint32_t s2 = Load32(src + 8) ^ rk[2], s3 = Load32(src + 12) ^ rk[3];
  uint32_t t0, t1, t2, t3;
  for (uint32_t r = rounds / 2 - 1; r > 0; --r) {
    DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk - 8);
    DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk - 16);
    rk -= 16;
  }
  DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk - 8);
  rk -= 16;
  // Row r comes from column j − r, the inverse ShiftRows.
  Store32(dst, DEC_LAST(t0, t3, t2, t1) ^ rk[0]);
  Store32(dst + 4, DEC_LAST(t1, t0, t3, t2) ^ rk[1]);
  Store32(dst + 8, DEC_LAST(t2, t1, t0, t3) ^ rk[2]);
  Store32(dst + 12, DEC_LAST(t3, t2, t1, t0) ^ rk[3]);
}

// Two decryptions interleaved: one block alone waits on its table loads, two
// keep the processor busy (about 40% faster CBC decryption).
void DecryptTwoPortable(Schedule keys, uint32_t rounds, const uint8_t* src, uint8_t* dst) {
  // Both states use the same round key at each step, so one rk walk serves both blocks.
  const uint32_t* rk = keys[rounds];
  uint32_t s0 = Load32(src) ^ rk[0], s1 = Load32(src + 4) ^ rk[1];
  uint32_t s2 = Load32(src + 8) ^ rk[2], s3 = Load32(src + 12) ^ rk[3];
  uint32_t u0 = Load32(src + 16) ^ rk[0], u1 = Load32(src + 20) ^ rk[1];
  uint32_t u2 = Load32(src + 24) ^ rk[2], u3 = Load32(src + 28) ^ rk[3];
  uint32_t t0, t1, t2, t3, v0, v1, v2, v3;
  for (uint32_t r = rounds / 2 - 1; r > 0; --r) {
    DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk - 8);
    DEC_ROUND(v0, v1, v2, v3, u0, u1, u2, u3, rk - 8);
    DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk - 16);
    DEC_ROUND(u0, u1, u2, u3, v0, v1, v2, v3, rk - 16);
    rk -= 16;
  }
  DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk - 8);
  DEC_ROUND(v0, v1, v2, v3, u0, u1, u2, u3, rk - 8);
  rk -= 16;
  Store32(dst, DEC_LAST(t0, t3, t2, t1) ^ rk[0]);
  Store32(dst + 4, DEC_LAST(t1, t0, t3, t2) ^ rk[1]);
  Store32(dst + 8, DEC_LAST(t2, t1, t0, t3) ^ rk[2]);
  Store32(dst + 12, DEC_LAST(t3, t2, t1, t0) ^ rk[3]);
  Store32(dst + 16, DEC_LAST(v0, v3, v2, v1) ^ rk[0]);
  Store32(dst + 20, DEC_LAST(v1, v0, v3, v2) ^ rk[1]);
  Store32(dst + 24, DEC_LAST(v2, v1, v0, v3) ^ rk[2]);
  Store32(dst + 28, DEC_LAST(v3, v2, v1, v0) ^ rk[3]);
}

void EncryptCbcPortable(Schedule keys, uint32_t rounds, const uint8_t* src, uint8_t* dst,
                        size_t blocks, uint8_t* chain) {
  // Each ciphertext block is formed in chain, so chain ends at the last ciphertext block.
  for (; blocks > 0; --blocks, src += 16, dst += 16) {
    Xor16(chain, chain, src);
    EncryptPortable(keys, rounds, chain, chain);
    std::memcpy(dst, chain, 16);
  }
}

void DecryptCbcPortable(Schedule keys, uint32_t rounds, const uint8_t* src, uint8_t* dst,
                        size_t blocks, uint8_t* chain) {
  // The input blocks are saved before the output is written: src may be dst.
  uint8_t saved[32], plain[32];
  // The first plaintext uses the chain, the second uses the first ciphertext block (saved), and
  // the chain becomes the second ciphertext. For example 5 blocks give two pairs, then the
  // single-block path.
  for (; blocks >= 2; blocks -= 2, src += 32, dst += 32) {
    std::memcpy(saved, src, 32);
    DecryptTwoPortable(keys, rounds, saved, plain);
    Xor16(dst, plain, chain);
    Xor16(dst + 16, plain + 16, saved);
    std::memcpy(chain, saved + 16, 16);
  }
  if (blocks) {
    std::memcpy(saved, src, 16);
    DecryptPortable(keys, rounds, saved, plain);
    Xor16(dst, plain, chain);
    std::memcpy(chain, saved, 16);
  }
  // plain held decrypted data; saved holds only ciphertext.
  SecureZero(plain, sizeof plain);
}

// ------------------------------------------------------- engine choice

const Kernels* KernelsOf(RijndaelEngine engine) {
  switch (engine) {
    case RijndaelEngine::Portable: return &kPortable;
    case RijndaelEngine::AesNi: return AesNiKernels();
    case RijndaelEngine::Vaes: return VaesKernels();
  }
  // This is reached only for a value outside the enumeration.
  return nullptr;
}

#if defined(__x86_64__) && defined(__GNUC__)
// What CPUID reports and the operating system has switched on: VAES works
// on 512-bit registers only where the system saves them (XCR0).
struct ProcessorFeatures {
  bool aes = false, sse41 = false, vaes512 = false;
};

ProcessorFeatures AskProcessor() {
  ProcessorFeatures f;
  unsigned a, b, c, d;
  // If leaf 1 is not reported, every feature stays false.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.aes = c & (1u << 25);
  f.sse41 = c & (1u << 19);
  const bool osxsave = c & (1u << 27);
  // Leaf 7 and xgetbv are read only when OSXSAVE is set, because xgetbv faults without it.
  if (!osxsave || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
  const bool avx512f = b & (1u << 16), vaes = c & (1u << 9);
  uint32_t xcr0, xcr0High;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  // SSE, AVX, opmask, the upper halves of ZMM0-15 and ZMM16-31.
  const bool zmmSaved = (xcr0 & 0xE6) == 0xE6;
  f.vaes512 = f.aes && avx512f && vaes && zmmSaved;
  return f;
}

bool Runs(RijndaelEngine engine) {
  // Queried once per process; the initialisation of a function-local static is thread-safe in
  // C++11.
  static const ProcessorFeatures f = AskProcessor();
  switch (engine) {
    case RijndaelEngine::Portable: return true;
    // An engine runs only when its kernels are present (a non-null set) and the processor reports
    // the features it uses.
    case RijndaelEngine::AesNi: return AesNiKernels() && f.aes && f.sse41;
    case RijndaelEngine::Vaes: return VaesKernels() && f.vaes512 && f.sse41;
  }
  return false;
}
#else
// On other builds only the portable engine is offered.
bool Runs(RijndaelEngine engine) { return engine == RijndaelEngine::Portable; }
#endif

std::atomic<const Kernels*>& Active() {
  // Portable always runs, so the list is never empty. back() is the most capable engine in the
  // listing order.
  static std::atomic<const Kernels*> active{KernelsOf(AvailableRijndaelEngines().back())};
  return active;
}

// Every call loads the pointer afresh, so a switch affects all Rijndael objects, including keyed
// ones. Every engine receives the same schedule arrays from the object.
inline const Kernels& Use() { return *Active().load(std::memory_order_relaxed); }

}  // namespace

namespace rijndael {
const Kernels kPortable = {EncryptPortable, DecryptPortable, EncryptCbcPortable,
                           DecryptCbcPortable};
}  // namespace rijndael

std::vector<RijndaelEngine> AvailableRijndaelEngines() {
  std::vector<RijndaelEngine> engines;
  for (RijndaelEngine e : {RijndaelEngine::Portable, RijndaelEngine::AesNi, RijndaelEngine::Vaes})
    if (Runs(e)) engines.push_back(e);
  return engines;
}

RijndaelEngine ActiveRijndaelEngine() {
  // The engine is found by comparing kernel-set addresses.
  const Kernels* k = &Use();
  for (RijndaelEngine e : {RijndaelEngine::Portable, RijndaelEngine::AesNi, RijndaelEngine::Vaes})
    if (KernelsOf(e) == k) return e;
  return RijndaelEngine::Portable;
}

bool SelectRijndaelEngine(RijndaelEngine engine) {
  // An engine that cannot run is refused, and the active one stays as it was.
  if (!Runs(engine)) return false;
  Active().store(KernelsOf(engine), std::memory_order_relaxed);
  return true;
}

const char* RijndaelEngineName(RijndaelEngine engine) {
  switch (engine) {
    case RijndaelEngine::Portable: return "portable";
    case RijndaelEngine::AesNi: return "aesni";
    case RijndaelEngine::Vaes: return "vaes";
  }
  return "?";
}

Rijndael::~Rijndael() {
  // The wipe is done here because the base destructor would not reach this class's Wipe.
  if (Initialized()) Wipe();
}

void Rijndael::Wipe() {
  // rounds_ 0 marks the schedule as empty; the base Wipe then closes the object.
  rounds_ = 0;
  SecureZero(encKeys_, sizeof encKeys_);
  SecureZero(decKeys_, sizeof decKeys_);
  BlockCipher::Wipe();
}

void Rijndael::ExpandKey(ConstBytes key, uint32_t keyBits) {
  uint8_t work[32] = {};
  // For example keyBits 160 gives n 20 and nk 6, so AES-192 runs with key bytes 20–23 zero.
  // keyBits 132 gives n 16 and AES-128.
  uint32_t n = keyBits / 8;  // a trailing half byte is not used
  if (n) std::memcpy(work, key.data(), n);
  uint32_t nk = n <= 16 ? 4 : n <= 24 ? 6 : 8;
  // This gives 10, 12 or 14 rounds.
  rounds_ = nk + 6;

  // 60 words hold the largest schedule, 4 × 15 for AES-256.
  uint32_t w[60];
  const uint32_t total = 4 * (rounds_ + 1);
  for (uint32_t i = 0; i < nk; ++i) w[i] = Load32(work + 4 * i);
  for (uint32_t i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    // With little-endian words, rotating left by 24 moves byte 1 into the low byte, which is
    // RotWord. Rcon enters the low byte, the word's first byte. Rcon[i / nk − 1] reaches at most
    // index 9.
    if (i % nk == 0)
      temp = SubWord(Rotl(temp, 24)) ^ kT.Rcon[i / nk - 1];  // RotWord: bytes move down one
    else if (nk > 6 && i % nk == 4)
      temp = SubWord(temp);
    w[i] = w[i - nk] ^ temp;
  }
  // Only the first four words of each 8-word row are filled.
  for (uint32_t r = 0; r <= rounds_; ++r)
    for (int c = 0; c < 4; ++c) encKeys_[r][c] = w[4 * r + c];

  std::memcpy(decKeys_, encKeys_, sizeof decKeys_);
  // This builds the equivalent inverse cipher schedule: the first and last round keys stay as they
  // are, and the middle ones go through InvMixColumns.
  for (uint32_t r = 1; r < rounds_; ++r)
    for (int c = 0; c < 4; ++c) decKeys_[r][c] = InvMixColumn(decKeys_[r][c]);

  // The expanded words and the padded key copy are both secret.
  SecureZero(work, sizeof work);
  SecureZero(w, sizeof w);
}

void Rijndael::EncryptBlock(ConstBlock in, Block out) {
  // This raises before the kernels could read a wiped schedule.
  CheckInitialized();
  Use().encryptBlock(encKeys_, rounds_, in.data(), out.data());
}

void Rijndael::DecryptBlock(ConstBlock in, Block out) {
  CheckInitialized();
  Use().decryptBlock(decKeys_, rounds_, in.data(), out.data());
}

void Rijndael::EncryptCbcBlocks(const uint8_t* in, uint8_t* out, size_t blocks) {
  // There is no check here: the CBC mode methods check before calling, and the kernel updates
  // chain_ in place.
  Use().encryptCbc(encKeys_, rounds_, in, out, blocks, chain_);
}

void Rijndael::DecryptCbcBlocks(const uint8_t* in, uint8_t* out, size_t blocks) {
  Use().decryptCbc(decKeys_, rounds_, in, out, blocks, chain_);
}

bool Rijndael::KnownAnswerTest() {
  // FIPS 197 Appendix C: key 00 01 02 ..., plaintext 00 11 22 ... ff.
  static const uint8_t kCipher[3][16] = {
      {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5,
       0x5a},
      {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71,
       0x91},
      {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60,
       0x89},
  };
  uint8_t key[32], plain[16];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 16; ++i) plain[i] = static_cast<uint8_t>(0x11 * i);
  // Each pass re-keys the same object with the first 16, 24 and 32 key bytes (128, 192 and 256
  // bits). Once ok is false, the later comparisons are skipped, but all three keys still run.
  Rijndael cipher;
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    uint8_t enc[16], dec[16];
    cipher.Init(key, static_cast<uint32_t>(128 + 64 * k));
    cipher.EncryptBlock(plain, enc);
    ok = ok && std::memcmp(enc, kCipher[k], 16) == 0;
    cipher.DecryptBlock(enc, dec);
    cipher.Wipe();
    ok = ok && std::memcmp(dec, plain, 16) == 0;
  }
  return ok;
}

}  // namespace murokey
