// AES and the block modes against FIPS 197 and NIST SP 800-38A, the CBC
// rule for a trailing partial block and the rules of the cipher protocol, each on every engine this
// processor runs; long CBC runs against OpenSSL, which reach the engines' many-block paths.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Hex.h"
#include "core/crypto/Base64.h"
#include "core/crypto/Rijndael.h"

namespace murokey {

// Names the engine in the test log instead of its bytes.
void PrintTo(RijndaelEngine engine, std::ostream* os) { *os << RijndaelEngineName(engine); }

namespace {

using test::Hex;
using test::Unhex;

// Sees the protected state the rules talk about.
struct Probe : Rijndael {
  std::string Iv() const { return Hex(iv_, 16); }
  std::string Chain() const { return Hex(chain_, 16); }
  uint32_t RoundCount() const { return rounds_; }
  bool KeysZero() const {
    static const uint32_t zero[15][8] = {};
    return std::memcmp(encKeys_, zero, sizeof zero) == 0 &&
           std::memcmp(decKeys_, zero, sizeof zero) == 0;
  }
};

const std::string kFF(32, 'f');

// The bytes of a string, as the cipher takes them; a block is its first 16.
BlockCipher::ConstBytes Bytes(const std::string& s) { return TextBytes(s.data(), s.size()); }
BlockCipher::Bytes Bytes(std::string& s) { return TextBytes(s.data(), s.size()); }
BlockCipher::ConstBlock BlockOf(const std::string& s) { return Bytes(s).first<16>(); }
BlockCipher::Block BlockOf(std::string& s) { return Bytes(s).first<16>(); }

std::string Crypt(Rijndael& c, bool encrypt, const std::string& in) {
  std::string out(in.size(), '\0');
  if (encrypt)
    c.Encrypt(Bytes(in), Bytes(out));
  else
    c.Decrypt(Bytes(in), Bytes(out));
  return out;
}

std::string Block(Rijndael& c, const std::string& in) {
  std::string out(16, '\0');
  c.EncryptBlock(BlockOf(in), BlockOf(out));
  return out;
}

void ExpectNotInitialized(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const CipherError& e) {
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
}

// Selects the engine of the parameter for the test and the processor's
// default again afterwards.
class EngineTest : public ::testing::TestWithParam<RijndaelEngine> {
 protected:
  void SetUp() override { ASSERT_TRUE(SelectRijndaelEngine(GetParam())); }
  void TearDown() override { SelectRijndaelEngine(AvailableRijndaelEngines().back()); }
};

std::string EngineName(const ::testing::TestParamInfo<RijndaelEngine>& info) {
  return RijndaelEngineName(info.param);
}

class RijndaelTest : public EngineTest {};
class BlockModesTest : public EngineTest {};
class CipherTest : public EngineTest {};

INSTANTIATE_TEST_SUITE_P(Engines, RijndaelTest, ::testing::ValuesIn(AvailableRijndaelEngines()),
                         EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, BlockModesTest, ::testing::ValuesIn(AvailableRijndaelEngines()),
                         EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, CipherTest, ::testing::ValuesIn(AvailableRijndaelEngines()),
                         EngineName);

// The engines follow what the processor says it has (the kernel's view of
// the CPUID flags), so a broken check cannot quietly leave the hardware
// engines untested.
// Every mode's encryption and decryption, for the checks all of them share.
using ModeOp = void (BlockCipher::*)(BlockCipher::ConstBytes, BlockCipher::Bytes);
const ModeOp kEveryModeOp[] = {
    &BlockCipher::Encrypt,         &BlockCipher::Decrypt,         &BlockCipher::EncryptCbc,
    &BlockCipher::DecryptCbc,      &BlockCipher::EncryptCfb8,     &BlockCipher::DecryptCfb8,
    &BlockCipher::EncryptCfbBlock, &BlockCipher::DecryptCfbBlock, &BlockCipher::EncryptOfb,
    &BlockCipher::DecryptOfb,      &BlockCipher::EncryptCtr,      &BlockCipher::DecryptCtr};

TEST(RijndaelEngines, FollowTheProcessor) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, flags;
  while (std::getline(cpuinfo, line))
    if (line.rfind("flags", 0) == 0) {
      flags = line.substr(line.find(':') + 1) + " ";
      break;
    }
  ASSERT_FALSE(flags.empty()) << "no flags line in /proc/cpuinfo";
  auto has = [&](const char* flag) {
    return flags.find(" " + std::string(flag) + " ") != std::string::npos;
  };
  std::vector<RijndaelEngine> expected = {RijndaelEngine::Portable};
#if defined(__x86_64__)
  if (has("aes") && has("sse4_1")) expected.push_back(RijndaelEngine::AesNi);
  if (has("aes") && has("vaes") && has("avx512f")) expected.push_back(RijndaelEngine::Vaes);
#endif
  EXPECT_EQ(AvailableRijndaelEngines(), expected) << "flags:" << flags;
  EXPECT_EQ(ActiveRijndaelEngine(), expected.back());
  for (RijndaelEngine e : expected) {
    EXPECT_TRUE(SelectRijndaelEngine(e));
    EXPECT_EQ(ActiveRijndaelEngine(), e);
  }
}

TEST_P(RijndaelTest, Fips197AppendixC) {
  const struct {
    uint32_t bits;
    uint32_t rounds;
    const char* cipher;
  } cases[] = {
      {128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {256, 14, "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::string key = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string plain = Unhex("00112233445566778899aabbccddeeff");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Probe aes;
    aes.Init(Bytes(key), c.bits);
    EXPECT_EQ(aes.RoundCount(), c.rounds);
    std::string enc = Block(aes, plain);
    EXPECT_EQ(Hex(enc), c.cipher);
    std::string dec(16, '\0');
    aes.DecryptBlock(BlockOf(enc), BlockOf(dec));
    EXPECT_EQ(dec, plain);
    aes.EncryptBlock(BlockOf(dec), BlockOf(dec));  // in place
    EXPECT_EQ(dec, enc);
  }
  EXPECT_TRUE(Rijndael::KnownAnswerTest());
}

// OpenSSL's AES-CBC over whole blocks: the reference from outside our own
// crypto for runs longer than the published vectors.
std::string OpenSslCbc(bool encrypt, const std::string& key, const std::string& iv,
                       const std::string& in) {
  const EVP_CIPHER* type = key.size() == 16   ? EVP_aes_128_cbc()
                           : key.size() == 24 ? EVP_aes_192_cbc()
                                              : EVP_aes_256_cbc();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(in.size(), '\0');
  int len = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  bool ok = ctx && EVP_CipherInit_ex(ctx, type, nullptr, k, v, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(in.data()),
                             static_cast<int>(in.size())) == 1 &&
            len == static_cast<int>(in.size());
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("OpenSSL AES-CBC failed");
  return out;
}

// Lengths around the engines' groups of 2, 8 and 16 blocks, in one call, and
// in place split after three blocks (which leaves every later group
// misaligned with the first call's); the chain value ends at the last
// ciphertext block.
TEST_P(RijndaelTest, LongCbcRunsMatchOpenSsl) {
  std::string data(70 * 16, '\0'), keyBytes(32, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 29 + i / 97);
  for (size_t i = 0; i < keyBytes.size(); ++i) keyBytes[i] = static_cast<char>(0xA5 ^ (i * 13));
  const std::string iv = Unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  for (size_t keyLen : {16u, 24u, 32u}) {
    const std::string key = keyBytes.substr(0, keyLen);
    const uint32_t bits = static_cast<uint32_t>(keyLen * 8);
    for (size_t blocks :
         {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 65u, 70u}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(blocks) + " blocks");
      const std::string plain = data.substr(0, 16 * blocks);
      const std::string cipher = OpenSslCbc(true, key, iv, plain);
      ASSERT_EQ(OpenSslCbc(false, key, iv, cipher), plain);
      Rijndael c;
      c.Init(Bytes(key), bits, BlockOf(iv));
      EXPECT_EQ(Hex(Crypt(c, true, plain)), Hex(cipher));
      c.Init(Bytes(key), bits, BlockOf(iv));
      EXPECT_EQ(Hex(Crypt(c, false, cipher)), Hex(plain));

      c.Init(Bytes(key), bits, BlockOf(iv));
      std::string buf = cipher;
      const size_t head = 16 * std::min<size_t>(3, blocks);
      c.Decrypt(Bytes(buf).first(head), Bytes(buf).first(head));
      c.Decrypt(Bytes(buf).subspan(head), Bytes(buf).subspan(head));
      EXPECT_EQ(Hex(buf), Hex(plain));
      std::string cv(16, '\0');
      c.GetChainValue(BlockOf(cv));
      EXPECT_EQ(Hex(cv), Hex(cipher.substr(cipher.size() - 16)));

      c.Init(Bytes(key), bits, BlockOf(iv));
      buf = plain;
      c.Encrypt(Bytes(buf).first(head), Bytes(buf).first(head));
      c.Encrypt(Bytes(buf).subspan(head), Bytes(buf).subspan(head));
      EXPECT_EQ(Hex(buf), Hex(cipher));
    }
  }
}

const char kPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kKey128[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kIv[] = "000102030405060708090a0b0c0d0e0f";

struct ModeVector {
  const char* name;
  CipherMode mode;
  const char* key;
  const char* iv;
  size_t bytes;  // of kPlain
  const char* cipher;
};

const ModeVector kSp80038a[] = {
    {"CBC-AES128", CipherMode::kCbc, kKey128, kIv, 64,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES192", CipherMode::kCbc, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", kIv, 64,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"CFB8-AES128", CipherMode::kCfb8, kKey128, kIv, 18, "3b79424c9c0dd436bace9e0ed4586a4f32b9"},
    {"CFB128-AES128", CipherMode::kCfbBlock, kKey128, kIv, 64,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {"OFB-AES128", CipherMode::kOfb, kKey128, kIv, 64,
     "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
     "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
    {"CTR-AES128", CipherMode::kCtr, kKey128, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", 64,
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
     "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
};

// Each vector in one call, block by block over several calls (the chain
// carries over), and in place.
TEST_P(BlockModesTest, Sp80038aVectors) {
  for (const ModeVector& v : kSp80038a) {
    SCOPED_TRACE(v.name);
    const std::string key = Unhex(v.key), iv = Unhex(v.iv);
    const std::string plain = Unhex(kPlain).substr(0, v.bytes), cipher = Unhex(v.cipher);
    const uint32_t bits = static_cast<uint32_t>(key.size() * 8);
    Rijndael c;
    c.SetMode(v.mode);

    c.Init(Bytes(key), bits, BlockOf(iv));
    EXPECT_EQ(Hex(Crypt(c, true, plain)), v.cipher);
    c.Init(Bytes(key), bits, BlockOf(iv));
    EXPECT_EQ(Crypt(c, false, cipher), plain);

    c.Init(Bytes(key), bits, BlockOf(iv));
    std::string pieces;
    const size_t step = v.mode == CipherMode::kCfb8 ? 1 : 16;
    for (size_t pos = 0; pos < plain.size(); pos += step)
      pieces += Crypt(c, true, plain.substr(pos, step));
    EXPECT_EQ(Hex(pieces), v.cipher);

    c.Init(Bytes(key), bits, BlockOf(iv));
    std::string buf = cipher;
    c.Decrypt(Bytes(buf), Bytes(buf));
    EXPECT_EQ(buf, plain);
  }
}

// A trailing partial block is xored with E(chain value), in both directions.
TEST_P(BlockModesTest, CbcTrailingPartialBlock) {
  const std::string key = Unhex(kKey128), iv = Unhex(kIv);
  const std::string msg = Unhex(kPlain).substr(0, 17);
  Rijndael ref;
  ref.Init(Bytes(key), 128, BlockOf(iv));
  const std::string eIv = Block(ref, iv);
  std::string p1 = msg.substr(0, 16);
  for (int i = 0; i < 16; ++i) p1[i] ^= iv[i];
  const std::string c1 = Block(ref, p1);
  const std::string eC1 = Block(ref, c1);

  auto xorPrefix = [](std::string a, const std::string& b) {
    for (size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
    return a;
  };
  const struct {
    size_t len;
    std::string expected;
  } cases[] = {
      {13, xorPrefix(msg.substr(0, 13), eIv)},
      {15, xorPrefix(msg.substr(0, 15), eIv)},
      {16, c1},
      {17, c1 + xorPrefix(msg.substr(16, 1), eC1)},
  };
  Rijndael c;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.len);
    c.Init(Bytes(key), 128, BlockOf(iv));
    EXPECT_EQ(Hex(Crypt(c, true, msg.substr(0, k.len))), Hex(k.expected));
    c.Init(Bytes(key), 128, BlockOf(iv));
    EXPECT_EQ(Crypt(c, false, k.expected), msg.substr(0, k.len));
  }
}

// Every mode returns the input for every length up to three blocks, and a
// message split at block boundaries gives the same bytes as one call.
TEST_P(BlockModesTest, RoundTripEveryLengthAndSplitCalls) {
  const std::string key = Unhex("000102030405060708090a0b0c0d0e0f1011121314151617");
  std::string msg;
  for (int i = 0; i < 48; ++i) msg += static_cast<char>(i * 37 + 1);
  Rijndael c;
  for (CipherMode mode : {CipherMode::kCbc, CipherMode::kCfb8, CipherMode::kCfbBlock,
                          CipherMode::kOfb, CipherMode::kCtr}) {
    SCOPED_TRACE(static_cast<int>(mode));
    c.SetMode(mode);
    for (size_t len = 0; len <= msg.size(); ++len) {
      const std::string m = msg.substr(0, len);
      c.Init(Bytes(key), 192);
      const std::string enc = Crypt(c, true, m);
      if (len >= 16) {
        EXPECT_NE(enc, m);
      }
      c.Init(Bytes(key), 192);
      ASSERT_EQ(Crypt(c, false, enc), m) << "length " << len;
      // Every call but the last must be whole blocks.
      const size_t head = len % 16 == 0 && len > 0 ? len - 16 : len - len % 16;
      c.Init(Bytes(key), 192);
      const std::string first = Crypt(c, true, m.substr(0, head));
      EXPECT_EQ(first + Crypt(c, true, m.substr(head)), enc);
    }
  }
}

TEST_P(BlockModesTest, CtrCountsBigEndianAcrossTheWholeBlock) {
  const std::string key = Unhex(kKey128);
  const struct {
    const char* iv;
    const char* next;
  } cases[] = {
      {"000000000000000000000000000000ff", "00000000000000000000000000000100"},
      {"0000000000000000000000000000fffe", "0000000000000000000000000000ffff"},
      {"00ffffffffffffffffffffffffffffff", "01000000000000000000000000000000"},
      {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000"},
  };
  Probe c;
  c.SetMode(CipherMode::kCtr);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.iv);
    const std::string iv = Unhex(k.iv);
    c.Init(Bytes(key), 128, BlockOf(iv));
    const std::string keystream = Block(c, iv);
    const std::string zeros(5, '\0');
    EXPECT_EQ(Crypt(c, true, zeros), keystream.substr(0, 5));  // a partial block counts too
    EXPECT_EQ(c.Chain(), k.next);
    c.Init(Bytes(key), 128, BlockOf(iv));
    EXPECT_EQ(Crypt(c, false, zeros), keystream.substr(0, 5));  // decrypt is the same
  }
}

TEST_P(CipherTest, KeySizeRule) {
  const std::string key =
      Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20");
  Probe c;
  for (uint32_t bits : {0u, 2u, 6u, 130u, 260u}) {
    SCOPED_TRACE(bits);
    c.Init(Bytes(key), 128);  // keyed before: the failed Init leaves it wiped
    try {
      c.Init(Bytes(key), bits);
      ADD_FAILURE() << "accepted";
    } catch (const CipherError& e) {
      EXPECT_STREQ(e.what(), "Invalid key size");
    }
    EXPECT_FALSE(c.Initialized());
    EXPECT_EQ(c.Iv(), kFF);
    EXPECT_TRUE(c.KeysZero());
  }

  // Accepted sizes act as the next standard AES key, zero padded; a
  // trailing half byte is ignored.
  const struct {
    uint32_t bits;
    uint32_t rounds;
    uint32_t standardBits;
    size_t usedBytes;
  } accepted[] = {
      {4, 10, 128, 0},    {12, 10, 128, 1},   {128, 10, 128, 16},
      {132, 10, 128, 16}, {136, 12, 192, 17}, {160, 12, 192, 20},
      {196, 12, 192, 24}, {200, 14, 256, 25}, {256, 14, 256, 32},
  };
  const std::string block = Unhex(kPlain).substr(0, 16);
  for (const auto& a : accepted) {
    SCOPED_TRACE(a.bits);
    c.Init(Bytes(key), a.bits);
    EXPECT_EQ(c.RoundCount(), a.rounds);
    std::string padded = key.substr(0, a.usedBytes);
    padded.resize(a.standardBits / 8, '\0');
    Probe ref;
    ref.Init(Bytes(padded), a.standardBits);
    EXPECT_EQ(Hex(Block(c, block)), Hex(Block(ref, block)));
  }
}

TEST_P(CipherTest, IvAndChainValue) {
  const std::string key = Unhex(kKey128), iv = Unhex(kIv);
  const std::string zero(16, '\0');
  Probe c, twin;

  // A null IV is the encryption of the zero block.
  c.Init(Bytes(key), 128);
  const std::string eZero = Block(c, zero);
  EXPECT_EQ(c.Iv(), Hex(eZero));
  std::string cv(16, '\0');
  c.GetChainValue(BlockOf(cv));
  EXPECT_EQ(cv, eZero);
  twin.Init(Bytes(key), 128);
  const std::string msg = Unhex(kPlain);
  EXPECT_EQ(Crypt(c, true, msg), Crypt(twin, true, msg));

  // The chain value follows the ciphertext; a 0-byte call changes nothing.
  c.Init(Bytes(key), 128, BlockOf(iv));
  c.GetChainValue(BlockOf(cv));
  EXPECT_EQ(cv, iv);
  const std::string c1 = Crypt(c, true, msg.substr(0, 16));
  c.GetChainValue(BlockOf(cv));
  EXPECT_EQ(cv, c1);
  Crypt(c, true, "");
  c.GetChainValue(BlockOf(cv));
  EXPECT_EQ(cv, c1);
  EXPECT_EQ(c.Iv(), Hex(iv));

  // SetIV restarts the chain.
  c.SetIV(BlockOf(iv));
  EXPECT_EQ(Crypt(c, true, msg.substr(0, 16)), c1);
  c.Reset();
  c.GetChainValue(BlockOf(cv));
  EXPECT_EQ(cv, iv);
}

TEST_P(CipherTest, WipedObjectRejectsEveryOperation) {
  const std::string key = Unhex(kKey128);
  Probe fresh, wiped;
  wiped.Init(Bytes(key), 128);
  wiped.SetMode(CipherMode::kOfb);
  wiped.Wipe();
  EXPECT_EQ(wiped.Mode(), CipherMode::kOfb);  // the mode survives
  for (Probe* c : {&fresh, &wiped}) {
    EXPECT_FALSE(c->Initialized());
    EXPECT_EQ(c->Iv(), kFF);
    EXPECT_EQ(c->Chain(), kFF);
    EXPECT_EQ(c->RoundCount(), 0u);
    EXPECT_TRUE(c->KeysZero());
    uint8_t buf[32] = {};
    const BlockCipher::Block block(buf, 16);
    for (ModeOp op : kEveryModeOp) {
      for (size_t n : {0u, 16u}) {
        const BlockCipher::Bytes bytes(buf, n);
        ExpectNotInitialized([&] { (c->*op)(bytes, bytes); });
      }
    }
    ExpectNotInitialized([&] { c->EncryptBlock(block, block); });
    ExpectNotInitialized([&] { c->DecryptBlock(block, block); });
    ExpectNotInitialized([&] { c->Reset(); });
    ExpectNotInitialized([&] { c->SetIV(block); });
    ExpectNotInitialized([&] { c->GetChainValue(block); });
    EXPECT_EQ(c->Chain(), kFF);  // nothing changed on the way
  }
  // Through the mode dispatch too, the refusal is a cipher error.
  EXPECT_THROW(fresh.Encrypt({}, {}), CipherError);
}

// A key shorter than its size in bits is refused as a key of a size the
// cipher does not take; an output of another length than the input is
// refused by every mode, before anything is written.
TEST_P(CipherTest, KeysAndOutputsOfTheWrongLengthAreRefused) {
  const std::string key = Unhex(kKey128);
  Rijndael c;
  try {
    c.Init(Bytes(key).first(15), 128);
    ADD_FAILURE() << "a 15-byte key was taken for 128 bits";
  } catch (const CipherError& e) {
    EXPECT_STREQ(e.what(), "Invalid key size");
  }
  EXPECT_FALSE(c.Initialized());
  c.Init(Bytes(key).first(15), 124);  // the half byte is not read
  c.Init(Bytes(key), 128);
  const std::string in(32, 'a');
  for (ModeOp op : kEveryModeOp) {
    for (size_t length : {31u, 33u}) {
      std::string out(length, 'b');
      EXPECT_THROW((c.*op)(Bytes(in), Bytes(out)), CipherError) << length;
      EXPECT_EQ(out, std::string(length, 'b'));
    }
  }
  // The chain was left as it was: the same run as a fresh cipher's.
  std::string out(32, '\0'), fresh(32, '\0');
  c.Encrypt(Bytes(in), Bytes(out));
  Rijndael twin;
  twin.Init(Bytes(key), 128);
  twin.Encrypt(Bytes(in), Bytes(fresh));
  EXPECT_EQ(Hex(out), Hex(fresh));
}

// The first round key is the key itself; destroying a keyed cipher must not
// leave it in memory.
TEST_P(CipherTest, DestroyingAKeyedCipherWipesTheKeySchedule) {
  const std::string key = "0123456789abcdefghijklmn";
  alignas(Rijndael) unsigned char storage[sizeof(Rijndael)];
  auto contains = [&] {
    return std::string(reinterpret_cast<char*>(storage), sizeof storage).find(key.substr(0, 16)) !=
           std::string::npos;
  };
  auto* c = new (storage) Rijndael;
  c->Init(Bytes(key), 192);
  ASSERT_TRUE(contains());
  c->~Rijndael();
  EXPECT_FALSE(contains());
}

TEST_P(CipherTest, Base64RoundTripUsesCfb8WhateverTheMode) {
  const std::string key = Unhex(kKey128), iv = Unhex(kIv);
  const std::string msg = "attack at dawn, bring 17 bytes";
  Rijndael c, ref;
  c.SetMode(CipherMode::kCtr);
  c.Init(Bytes(key), 128, BlockOf(iv));
  ref.SetMode(CipherMode::kCfb8);
  ref.Init(Bytes(key), 128, BlockOf(iv));
  const std::string text = c.EncryptToBase64(msg);
  EXPECT_EQ(text, Base64Encode(Crypt(ref, true, msg)));
  c.Init(Bytes(key), 128, BlockOf(iv));
  EXPECT_EQ(c.DecryptFromBase64(text), msg);
}

TEST_P(CipherTest, PropertiesAreThoseOfTheAlgorithm) {
  Rijndael c;
  EXPECT_EQ(c.Id(), 9);
  EXPECT_EQ(c.Algorithm(), "Rijndael");
  EXPECT_EQ(c.MaxKeySize(), 256);
  EXPECT_EQ(c.BlockSize(), 128);
  EXPECT_EQ(c.Mode(), CipherMode::kCbc);
  const std::string key(33, 'k');
  EXPECT_THROW(c.Init(Bytes(key), 264), CipherError);  // still 256
  EXPECT_TRUE(c.SelfTest());
}

TEST(Base64, Rfc4648Vectors) {
  const struct {
    const char* plain;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& k : cases) {
    EXPECT_EQ(Base64Encode(k.plain), k.text);
    EXPECT_EQ(Base64Decode(k.text), k.plain);
  }
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
  }();
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
  EXPECT_EQ(Base64Encode("\xfb\xff"), "+/8=");
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zh==", "Zm=v", "Zg==Zg==", "Zm9\n"}) {
    SCOPED_TRACE(bad);
    try {
      Base64Decode(bad);
      ADD_FAILURE() << "accepted";
    } catch (const Base64Error& e) {
      EXPECT_STREQ(e.what(), "Invalid Base64 text");
    }
  }
}

}  // namespace
}  // namespace murokey
