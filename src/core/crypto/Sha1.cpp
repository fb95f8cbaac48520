#include "core/crypto/Sha1.h"

#include "core/crypto/BlockBuffer.h"
#include "core/crypto/SecureWipe.h"

namespace murokey {

namespace {

inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The 80 steps are written out by the macros below; the five working
// variables rotate their roles instead of being shuffled, so every step is a
// handful of instructions on registers. Each step adds the parts that do not
// depend on the previous step first, leaving only rol(a, 5) on the critical
// path. Schedule words from 16 on are made inside the step that uses them: a
// separate loop gets vectorised into overlapping 8-byte loads and stores that
// stall on store forwarding.
[[gnu::always_inline]] inline void CompressBlock(uint32_t* State, const uint8_t* Block) {
  uint32_t W[80];
  for (int i = 0; i < 16; ++i) W[i] = LoadBE32(Block + 4 * i);

  uint32_t a = State[0], b = State[1], c = State[2], d = State[3], e = State[4];

#define F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define F2(x, y, z) ((x) ^ (y) ^ (z))
// Majority: the two terms never have a bit in common, so + equals |.
#define F3(x, y, z) (((x) & (y)) + ((z) & ((x) ^ (y))))
#define SCHEDULE(i) ((i) < 16 ? W[i] : (W[i] = Rol(W[(i)-3] ^ W[(i)-8] ^ W[(i)-14] ^ W[(i)-16], 1)))
#define STEP(f, k, a, b, c, d, e, i) \
  e += (k) + SCHEDULE(i);            \
  e += f(b, c, d);                   \
  b = Rol(b, 30);                    \
  e += Rol(a, 5)
#define FIVE(f, k, i)               \
  STEP(f, k, a, b, c, d, e, i);     \
  STEP(f, k, e, a, b, c, d, i + 1); \
  STEP(f, k, d, e, a, b, c, i + 2); \
  STEP(f, k, c, d, e, a, b, i + 3); \
  STEP(f, k, b, c, d, e, a, i + 4)
#define TWENTY(f, k, i) \
  FIVE(f, k, i);        \
  FIVE(f, k, i + 5);    \
  FIVE(f, k, i + 10);   \
  FIVE(f, k, i + 15)

  TWENTY(F1, 0x5A827999u, 0);
  TWENTY(F2, 0x6ED9EBA1u, 20);
  TWENTY(F3, 0x8F1BBCDCu, 40);
  TWENTY(F2, 0xCA62C1D6u, 60);

#undef TWENTY
#undef FIVE
#undef STEP
#undef SCHEDULE
#undef F3
#undef F2
#undef F1

  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
  State[4] += e;
  SecureZero(W, sizeof W);
}

void CompressPortable(uint32_t* state, const uint8_t* block) { CompressBlock(state, block); }

using CompressFn = void (*)(uint32_t*, const uint8_t*);

#if defined(__x86_64__) && defined(__GNUC__)
// The same code for processors with BMI2 (three-operand rotate), chosen at
// run time so the program still runs on any x86-64.
[[gnu::target("bmi2")]] void CompressBmi2(uint32_t* state, const uint8_t* block) {
  CompressBlock(state, block);
}

CompressFn PickCompress() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") ? CompressBmi2 : CompressPortable;
}
#else
CompressFn PickCompress() { return CompressPortable; }
#endif

}  // namespace

Sha1::~Sha1() {
  if (initialized_) Wipe();
}

void Sha1::Init() {
  Wipe();
  state_[0] = 0x67452301;
  state_[1] = 0xEFCDAB89;
  state_[2] = 0x98BADCFE;
  state_[3] = 0x10325476;
  state_[4] = 0xC3D2E1F0;
  initialized_ = true;
}

void Sha1::Wipe() {
  bitCount_ = 0;
  bufferFill_ = 0;
  SecureZero(block_, sizeof block_);
  SecureZero(state_, sizeof state_);
  initialized_ = false;
}

void Sha1::Compress() {
  static const CompressFn compress = PickCompress();
  bufferFill_ = 0;
  compress(state_, block_);
  SecureZero(block_, sizeof block_);
}

void Sha1::Update(std::span<const uint8_t> data) {
  if (!initialized_) throw DigestError("Hash not initialized");
  bitCount_ += static_cast<uint64_t>(data.size()) << 3;
  BufferBlocks(block_, bufferFill_, data.data(), data.size(), [this] { Compress(); });
}

void Sha1::Update(std::string_view text) {
  Update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Sha1::Final(std::span<uint8_t, kDigestSize> digest) {
  if (!initialized_) throw DigestError("Hash not initialized");
  block_[bufferFill_] = 0x80;
  if (bufferFill_ >= 56) Compress();
  StoreBE32(block_ + 56, static_cast<uint32_t>(bitCount_ >> 32));
  StoreBE32(block_ + 60, static_cast<uint32_t>(bitCount_));
  Compress();
  for (size_t i = 0; i < 5; ++i) StoreBE32(digest.data() + 4 * i, state_[i]);
  Wipe();
}

Sha1::Digest Sha1::Final() {
  Digest digest;
  Final(digest);
  return digest;
}

bool Sha1::KnownAnswerTest() {
  static const struct {
    const char* message;
    Digest digest;
  } kVectors[] = {
      {"abc", {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
               0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x84, 0x98, 0x3e, 0x44, 0x1c, 0x3b, 0xd2, 0x6e, 0xba, 0xae,
        0x4a, 0xa1, 0xf9, 0x51, 0x29, 0xe5, 0xe5, 0x46, 0x70, 0xf1}},
  };
  Sha1 hash;
  bool ok = true;
  for (const auto& v : kVectors) {
    hash.Init();
    hash.Update(std::string_view(v.message));
    ok = ok && hash.Final() == v.digest;
  }
  return ok;
}

}  // namespace murokey
