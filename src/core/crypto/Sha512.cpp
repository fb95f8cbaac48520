/*
 * Computes SHA-512 digests in steps. Init loads the starting state. Update adds the message length
 * to a 128-bit bit counter and passes the bytes to BufferBlocks, with Compress as the callback for
 * each full 128-byte block_. Final pads the message, appends the length, compresses, and writes
 * the eight state words big-endian. Compress runs one of two builds of the same 80-round
 * CompressBlock, picked once by whether the CPU supports BMI2. Schedule words, block bytes and
 * state are zeroed after use, and Wipe returns the object to the uninitialised state that Update
 * and Final reject.
 */
#include "core/crypto/Sha512.h"

#include "core/crypto/BlockBuffer.h"
#include "core/crypto/SecureWipe.h"

namespace murokey {

namespace {

// K[i] is added in round i of ROUND, one entry per round, so the table must hold exactly 80
// entries.
constexpr uint64_t K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// n must be between 1 and 63, because shifting a 64-bit value by 64 is undefined; every call here
// passes a constant in that range.
inline uint64_t Ror(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Each step shifts the earlier bytes up by 8, so p[0] ends up in the top byte: bytes 01 02 … 08
// give 0x0102030405060708.
inline uint64_t LoadBE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

// This is the inverse of LoadBE64: the low byte goes to p[7], and each shift moves the next byte
// toward p[0].
inline void StoreBE64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

// The 80 rounds are written out by the macros below; the eight working
// variables rotate their roles instead of being moved each round. Schedule
// words from 16 on are made inside the round that uses them (a separate loop
// gets vectorised into loads that stall on store forwarding).
[[gnu::always_inline]] inline void CompressBlock(uint64_t* State, const uint8_t* Block) {
  // Only W[0..15] are loaded here. SCHEDULE fills W[16..79] as the rounds reach them, reading
  // entries at most 2 back, so the rounds must run in increasing i.
  uint64_t W[80];
  for (int i = 0; i < 16; ++i) W[i] = LoadBE64(Block + 8 * i);

  uint64_t a = State[0], b = State[1], c = State[2], d = State[3];
  uint64_t e = State[4], f = State[5], g = State[6], h = State[7];

// Below 16 this reads the loaded word. From 16 on it computes W[i] from W[i-16], W[i-15], W[i-7]
// and W[i-2] and stores it for later rounds.
#define SCHEDULE(i)                                                                \
  ((i) < 16 ? W[i]                                                                 \
            : (W[i] = W[(i)-16] + W[(i)-7] +                                       \
                      (Ror(W[(i)-15], 1) ^ Ror(W[(i)-15], 8) ^ (W[(i)-15] >> 7)) + \
                      (Ror(W[(i)-2], 19) ^ Ror(W[(i)-2], 61) ^ (W[(i)-2] >> 6))))
// A round writes only d and h. The rotated argument lists in EIGHT make this h the next round's a
// and this d its e, so no eight-way shuffle is needed.
#define ROUND(a, b, c, d, e, f, g, h, i)                                                       \
  {                                                                                            \
    uint64_t t1 =                                                                              \
        h + (Ror(e, 14) ^ Ror(e, 18) ^ Ror(e, 41)) + (g ^ (e & (f ^ g))) + K[i] + SCHEDULE(i); \
    uint64_t t2 = (Ror(a, 28) ^ Ror(a, 34) ^ Ror(a, 39)) + ((a & b) | (c & (a | b)));          \
    d += t1;                                                                                   \
    h = t1 + t2;                                                                               \
  }
// After eight rotated calls each variable is back in its first role, so EIGHT can repeat with i
// advanced by 8.
#define EIGHT(i)                        \
  ROUND(a, b, c, d, e, f, g, h, i);     \
  ROUND(h, a, b, c, d, e, f, g, i + 1); \
  ROUND(g, h, a, b, c, d, e, f, i + 2); \
  ROUND(f, g, h, a, b, c, d, e, i + 3); \
  ROUND(e, f, g, h, a, b, c, d, i + 4); \
  ROUND(d, e, f, g, h, a, b, c, i + 5); \
  ROUND(c, d, e, f, g, h, a, b, i + 6); \
  ROUND(b, c, d, e, f, g, h, a, i + 7)

  // Ten groups of eight cover rounds 0 to 79, matching the lengths of K and W.
  EIGHT(0);
  EIGHT(8);
  EIGHT(16);
  EIGHT(24);
  EIGHT(32);
  EIGHT(40);
  EIGHT(48);
  EIGHT(56);
  EIGHT(64);
  EIGHT(72);

#undef EIGHT
#undef ROUND
#undef SCHEDULE

  // The round results are added into the chaining state rather than replacing it, and the next
  // block starts from these sums.
  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
  State[4] += e;
  State[5] += f;
  State[6] += g;
  State[7] += h;
  // W holds words derived from the message block, so it is zeroed before the stack frame is
  // released.
  SecureZero(W, sizeof W);
}

void CompressPortable(uint64_t* state, const uint8_t* block) { CompressBlock(state, block); }

using CompressFn = void (*)(uint64_t*, const uint8_t*);

#if defined(__x86_64__) && defined(__GNUC__)
// The same code built for processors with BMI2, whose three-operand rotate
// (rorx) saves a register copy per rotation: about a fifth faster. Chosen
// at run time, so the program still runs on any x86-64.
[[gnu::target("bmi2")]] void CompressBmi2(uint64_t* state, const uint8_t* block) {
  CompressBlock(state, block);
}

// __builtin_cpu_init must run before __builtin_cpu_supports outside constructors. The result is
// cached by the static in Compress.
CompressFn PickCompress() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") ? CompressBmi2 : CompressPortable;
}
#else
CompressFn PickCompress() { return CompressPortable; }
#endif

}  // namespace

// Final and Wipe already leave a cleared object with initialized_ false, so only a live hash needs
// wiping here.
Sha512::~Sha512() {
  if (initialized_) Wipe();
}

void Sha512::Init() {
  // Calling Init on a live hash first drops its counts, buffered bytes and state.
  Wipe();
  state_[0] = 0x6a09e667f3bcc908;
  state_[1] = 0xbb67ae8584caa73b;
  state_[2] = 0x3c6ef372fe94f82b;
  state_[3] = 0xa54ff53a5f1d36f1;
  state_[4] = 0x510e527fade682d1;
  state_[5] = 0x9b05688c2b3e6c1f;
  state_[6] = 0x1f83d9abfb41bd6b;
  state_[7] = 0x5be0cd19137e2179;
  initialized_ = true;
}

void Sha512::Wipe() {
  bitCountHigh_ = bitCountLow_ = 0;
  bufferFill_ = 0;
  SecureZero(block_, sizeof block_);
  SecureZero(state_, sizeof state_);
  initialized_ = false;
}

void Sha512::Compress() {
  // This static local runs PickCompress only on the first Compress in the process, and C++
  // guarantees that initialisation is thread-safe.
  static const CompressFn compress = PickCompress();
  // Zeroing block_ after compressing keeps the rule that every byte from bufferFill_ on is zero.
  bufferFill_ = 0;
  compress(state_, block_);
  SecureZero(block_, sizeof block_);
}

void Sha512::Update(std::span<const uint8_t> data) {
  if (!initialized_) throw DigestError("Hash not initialized");
  // The byte count times 8 as a 128-bit number, added with its carry.
  const uint64_t count = data.size();
  // The shift by 3 drops the top three bits of count, and count >> 61 returns them to the high
  // word. If the low word wraps it ends below bits: 0xFFFFFFFFFFFFFFF8 plus 16 gives 8, which is
  // less than 16, so the high word gains a carry of 1.
  const uint64_t bits = count << 3;
  bitCountLow_ += bits;
  bitCountHigh_ += (count >> 61) + (bitCountLow_ < bits ? 1 : 0);
  BufferBlocks(block_, bufferFill_, data.data(), data.size(), [this] { Compress(); });
}

void Sha512::Update(std::string_view text) {
  Update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Sha512::Final(std::span<uint8_t, kDigestSize> digest) {
  if (!initialized_) throw DigestError("Hash not initialized");
  // The 0x80 marker follows the data, and the zero bytes after it need no writing. At a fill of
  // 112 or more, bytes 112..127 cannot hold the length, so this block is compressed first and the
  // length goes into the next, zeroed block. A fill of 120 takes two blocks; a fill of 111 takes
  // one.
  block_[bufferFill_] = 0x80;
  if (bufferFill_ >= 112) Compress();
  StoreBE64(block_ + 112, bitCountHigh_);
  StoreBE64(block_ + 120, bitCountLow_);
  Compress();
  for (size_t i = 0; i < 8; ++i) StoreBE64(digest.data() + 8 * i, state_[i]);
  // After Final, a second Final or an Update throws until Init is called again.
  Wipe();
}

Sha512::Digest Sha512::Final() {
  Digest digest;
  Final(digest);
  return digest;
}

bool Sha512::KnownAnswerTest() {
  static const struct {
    const char* message;
    Digest digest;
  } kVectors[] = {
      {"abc", {0xdd, 0xaf, 0x35, 0xa1, 0x93, 0x61, 0x7a, 0xba, 0xcc, 0x41, 0x73, 0x49, 0xae,
               0x20, 0x41, 0x31, 0x12, 0xe6, 0xfa, 0x4e, 0x89, 0xa9, 0x7e, 0xa2, 0x0a, 0x9e,
               0xee, 0xe6, 0x4b, 0x55, 0xd3, 0x9a, 0x21, 0x92, 0x99, 0x2a, 0x27, 0x4f, 0xc1,
               0xa8, 0x36, 0xba, 0x3c, 0x23, 0xa3, 0xfe, 0xeb, 0xbd, 0x45, 0x4d, 0x44, 0x23,
               0x64, 0x3c, 0xe8, 0x0e, 0x2a, 0x9a, 0xc9, 0x4f, 0xa5, 0x4c, 0xa4, 0x9f}},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       {0x8e, 0x95, 0x9b, 0x75, 0xda, 0xe3, 0x13, 0xda, 0x8c, 0xf4, 0xf7, 0x28, 0x14,
        0xfc, 0x14, 0x3f, 0x8f, 0x77, 0x79, 0xc6, 0xeb, 0x9f, 0x7f, 0xa1, 0x72, 0x99,
        0xae, 0xad, 0xb6, 0x88, 0x90, 0x18, 0x50, 0x1d, 0x28, 0x9e, 0x49, 0x00, 0xf7,
        0xe4, 0x33, 0x1b, 0x99, 0xde, 0xc4, 0xb5, 0x43, 0x3a, 0xc7, 0xd3, 0x29, 0xee,
        0xb6, 0xdd, 0x26, 0x54, 0x5e, 0x96, 0xe5, 0x5b, 0x87, 0x4b, 0xe9, 0x09}},
  };
  // Once one vector fails, && skips Final for the later vectors, leaving the hash initialised; the
  // destructor then wipes it.
  Sha512 hash;
  bool ok = true;
  for (const auto& v : kVectors) {
    hash.Init();
    hash.Update(std::string_view(v.message));
    ok = ok && hash.Final() == v.digest;
  }
  return ok;
}

}  // namespace murokey
