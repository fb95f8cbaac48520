// SHA-1 and SHA-512 against the FIPS 180 examples, the padding boundaries
// and the rules of the digest protocol.
#include <sys/mman.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

#include "Hex.h"
#include "core/crypto/DCPsha1.h"
#include "core/crypto/DCPsha512.h"

namespace murokey {
namespace {

using test::Hex;

std::unique_ptr<TDCP_hash> Make(const std::string& algorithm) {
  if (algorithm == "SHA1") return std::make_unique<TDCP_sha1>(nullptr);
  return std::make_unique<TDCP_sha512>(nullptr);
}

std::string Finish(TDCP_hash& h) {
  std::string out(static_cast<size_t>(h.HashSize() / 8), '\0');
  h.Final(out.data());
  return Hex(out);
}

// Feeds msg in pieces of random sizes (0 included) up to maxPiece.
std::string DigestInPieces(TDCP_hash& h, const std::string& msg, uint32_t maxPiece, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<uint32_t> size(0, maxPiece);
  h.Init();
  for (size_t pos = 0; pos < msg.size();) {
    uint32_t n = std::min<uint32_t>(size(rng), static_cast<uint32_t>(msg.size() - pos));
    h.Update(msg.data() + pos, n);
    pos += n;
  }
  return Finish(h);
}

struct Vector {
  const char* algorithm;
  const char* message;
  size_t repeat;
  const char* digest;
};

const Vector kFips180[] = {
    {"SHA1", "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"SHA1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"SHA1", "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"SHA512", "abc", 1,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"SHA512",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
     "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     1,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {"SHA512", "a", 1000000,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
};

TEST(Hash, Fips180ExamplesWholeAndInRandomPieces) {
  for (const Vector& v : kFips180) {
    SCOPED_TRACE(std::string(v.algorithm) + " " + v.message);
    std::string msg;
    for (size_t i = 0; i < v.repeat; ++i) msg += v.message;
    auto h = Make(v.algorithm);
    h->Init();
    h->UpdateString(msg);
    EXPECT_EQ(Finish(*h), v.digest);
    EXPECT_EQ(DigestInPieces(*h, msg, 300, 1), v.digest);
    EXPECT_EQ(DigestInPieces(*h, msg, 5000, 2), v.digest);
  }
}

// Every length from 0 to 300 bytes, so each padding case (one or two final
// blocks, a block filled exactly by Update) is crossed for both block sizes.
// The reference is the digest of all 301 digests, computed independently.
TEST(Hash, EveryLengthAcrossThePaddingBoundaries) {
  const struct {
    const char* algorithm;
    const char* digestOfDigests;
  } cases[] = {
      {"SHA1", "e076385f2d06b3e9dc4db3c2fcf396f36cdae79e"},
      {"SHA512",
       "b50fe9ef5437ef0ea020c85f6ce09b3219f9692e48a444ec1db75c1948a56ed8"
       "4a05f4b904a87d6a6bdab886676b29340b7d3080cf991555c12f59e0dd4158c9"},
  };
  std::string msg;
  for (int i = 0; i < 300; ++i) msg += static_cast<char>((i * 131 + 7) & 0xFF);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.algorithm);
    auto h = Make(c.algorithm);
    auto outer = Make(c.algorithm);
    outer->Init();
    for (size_t n = 0; n <= msg.size(); ++n) {
      std::string d(static_cast<size_t>(h->HashSize() / 8), '\0');
      h->Init();
      h->Update(msg.data(), static_cast<uint32_t>(n));
      h->Final(d.data());
      outer->UpdateString(d);
    }
    EXPECT_EQ(Finish(*outer), c.digestOfDigests);
  }
}

// A bit count above 2^32 must reach the length field whole, even when it
// comes from one call. 2^29 zero bytes from untouched anonymous pages cost
// no memory; the reference is `head -c 536870912 /dev/zero | sha512sum`.
TEST(Hash, Sha512CountsEveryBitOfOneHugeUpdate) {
  const size_t size = size_t{1} << 29;
  void* zeros = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED) << "cannot map 512 MiB of zero pages";
  TDCP_sha512 h(nullptr);
  h.Init();
  h.Update(zeros, static_cast<uint32_t>(size));
  std::string digest = Finish(h);
  munmap(zeros, size);
  EXPECT_EQ(digest,
            "df68d060d2adafc2c4794407118f8116d000715233b2550302115556380d1d5b"
            "018ebce1c7fa412a8bc5e01e097b33db64d1e9117b3f7bdd8925f09b6594590a");
}

TEST(Hash, ClosedDigestRejectsUpdateAndFinal) {
  for (const char* algorithm : {"SHA1", "SHA512"}) {
    SCOPED_TRACE(algorithm);
    auto h = Make(algorithm);
    char buf[64] = {};
    const std::function<void()> misuse[] = {
        [&] { h->Update("x", 1); },
        [&] { h->Update("", 0); },
        [&] { h->UpdateString(""); },
        [&] { h->Final(buf); },
    };
    for (const auto& call : misuse) {
      // New object, after Final, after Wipe.
      for (int state = 0; state < 3; ++state) {
        if (state == 1) {
          h->Init();
          h->Final(buf);
        } else if (state == 2) {
          h->Init();
          h->UpdateString("abc");
          h->Wipe();
        }
        EXPECT_FALSE(h->Initialized());
        try {
          call();
          ADD_FAILURE() << "no exception in state " << state;
        } catch (const EDCP_hash& e) {
          EXPECT_STREQ(e.what(), "Hash not initialized");
        }
      }
    }
  }
}

TEST(Hash, InitRestartsAndEmptyPiecesChangeNothing) {
  for (const Vector& v : kFips180) {
    if (v.repeat != 1) continue;
    SCOPED_TRACE(v.message);
    auto h = Make(v.algorithm);
    h->Init();
    h->UpdateString("something fed before the restart");
    h->Init();
    h->UpdateString("");
    h->UpdateString(v.message);
    h->Update(nullptr, 0);
    EXPECT_EQ(Finish(*h), v.digest);
    EXPECT_FALSE(h->Initialized());
  }
}

// The collector's pattern: samples, then a 4-byte integer in a second call.
TEST(Hash, Sha512SecondUpdateOfFourBytesEqualsOneCall) {
  std::string samples(1000, '\x5a');
  const char tail[4] = {'\x01', '\x02', '\x03', '\x04'};
  TDCP_sha512 h(nullptr);
  h.Init();
  h.UpdateString(samples);
  h.Update(tail, 4);
  std::string split = Finish(h);
  h.Init();
  h.UpdateString(samples + std::string(tail, 4));
  EXPECT_EQ(Finish(h), split);
}

struct Sha1Probe : TDCP_sha1 {
  using TDCP_sha1::TDCP_sha1;
  uint32_t Fill() const { return BufferFill; }
  uint32_t Low() const { return BitCountLow; }
};
struct Sha512Probe : TDCP_sha512 {
  using TDCP_sha512::TDCP_sha512;
  uint32_t Fill() const { return BufferFill; }
  uint64_t Low() const { return BitCountLow; }
};

TEST(Hash, FullBlockIsCompressedInsideUpdate) {
  Sha1Probe s1(nullptr);
  s1.Init();
  s1.UpdateString(std::string(63, 'x'));
  EXPECT_EQ(s1.Fill(), 63u);
  s1.UpdateString("x");
  EXPECT_EQ(s1.Fill(), 0u);
  EXPECT_EQ(s1.Low(), 512u);
  Sha512Probe s5(nullptr);
  s5.Init();
  s5.UpdateString(std::string(128, 'x'));
  EXPECT_EQ(s5.Fill(), 0u);
  EXPECT_EQ(s5.Low(), 1024u);
  s5.Wipe();
  EXPECT_EQ(s5.Low(), 0u);
}

// An open digest dropped without Final must not leave the message in freed
// memory: the destructor wipes. (Reads the storage after the object's end,
// as a debugger or a memory dump would.)
TEST(Hash, DestroyingAnOpenDigestWipesIt) {
  const std::string secret = "master-password";
  alignas(TDCP_sha512) unsigned char storage[sizeof(TDCP_sha512)];
  auto contains = [&] {
    return std::string(reinterpret_cast<char*>(storage), sizeof storage).find(secret) !=
           std::string::npos;
  };
  auto* h = new (storage) TDCP_sha512(nullptr);
  h->Init();
  h->UpdateString(secret);
  ASSERT_TRUE(contains());  // the bytes wait in the partial block
  h->~TDCP_sha512();
  EXPECT_FALSE(contains());
}

TEST(Hash, PropertyWritersAreIgnoredAndKnownAnswerTestsPass) {
  TDCP_sha1 s1(nullptr);
  TDCP_sha512 s5(nullptr);
  for (TDCP_hash* h : {static_cast<TDCP_hash*>(&s1), static_cast<TDCP_hash*>(&s5)}) {
    h->SetId(77);
    h->SetAlgorithm("MD5");
    h->SetHashSize(128);
  }
  EXPECT_EQ(s1.Id(), 2);
  EXPECT_EQ(s1.Algorithm(), "SHA1");
  EXPECT_EQ(s1.HashSize(), 160);
  EXPECT_EQ(s5.Id(), 30);
  EXPECT_EQ(s5.Algorithm(), "SHA512");
  EXPECT_EQ(s5.HashSize(), 512);
  EXPECT_TRUE(s1.SelfTest());
  EXPECT_TRUE(s5.SelfTest());
}

}  // namespace
}  // namespace murokey
