// SHA-1 and SHA-512 against the FIPS 180 examples, the padding boundaries
// and the rules of the digest protocol.
#include <sys/mman.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "Hex.h"
#include "core/crypto/Sha1.h"
#include "core/crypto/Sha512.h"

namespace murokey {
namespace {

using test::Hex;

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Either digest behind one face, so each table of cases runs over both.
struct AnyDigest {
  virtual ~AnyDigest() = default;
  virtual void Init() = 0;
  virtual void Update(std::span<const uint8_t> data) = 0;
  virtual void Update(std::string_view text) = 0;
  virtual std::string Final() = 0;  // the raw digest
  virtual void Wipe() = 0;
  virtual bool Initialized() const = 0;
};

template <class Hash>
struct DigestOf final : AnyDigest {
  void Init() override { h.Init(); }
  void Update(std::span<const uint8_t> data) override { h.Update(data); }
  void Update(std::string_view text) override { h.Update(text); }
  std::string Final() override {
    typename Hash::Digest d;
    h.Final(d);
    return std::string(d.begin(), d.end());
  }
  void Wipe() override { h.Wipe(); }
  bool Initialized() const override { return h.Initialized(); }
  Hash h;
};

std::unique_ptr<AnyDigest> Make(const std::string& algorithm) {
  if (algorithm == "SHA1") return std::make_unique<DigestOf<Sha1>>();
  return std::make_unique<DigestOf<Sha512>>();
}

std::string Finish(AnyDigest& h) { return Hex(h.Final()); }

template <class Hash>
std::string Finish(Hash& h) {
  const auto d = h.Final();
  return Hex(std::string(d.begin(), d.end()));
}

// Feeds msg in pieces of random sizes (0 included) up to maxPiece.
std::string DigestInPieces(AnyDigest& h, const std::string& msg, uint32_t maxPiece, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<uint32_t> size(0, maxPiece);
  h.Init();
  for (size_t pos = 0; pos < msg.size();) {
    uint32_t n = std::min<uint32_t>(size(rng), static_cast<uint32_t>(msg.size() - pos));
    h.Update(Bytes(msg).subspan(pos, n));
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
    h->Update(std::string_view(msg));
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
      h->Init();
      h->Update(Bytes(msg).first(n));
      outer->Update(std::string_view(h->Final()));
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
  Sha512 h;
  h.Init();
  h.Update(std::span(static_cast<const uint8_t*>(zeros), size));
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
    const std::function<void()> misuse[] = {
        [&] { h->Update(std::string_view("x")); },
        [&] { h->Update(std::span<const uint8_t>()); },
        [&] { h->Update(std::string_view()); },
        [&] { h->Final(); },
    };
    for (const auto& call : misuse) {
      // New object, after Final, after Wipe.
      for (int state = 0; state < 3; ++state) {
        if (state == 1) {
          h->Init();
          h->Final();
        } else if (state == 2) {
          h->Init();
          h->Update(std::string_view("abc"));
          h->Wipe();
        }
        EXPECT_FALSE(h->Initialized());
        try {
          call();
          ADD_FAILURE() << "no exception in state " << state;
        } catch (const DigestError& e) {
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
    h->Update(std::string_view("something fed before the restart"));
    h->Init();
    h->Update(std::string_view(""));
    h->Update(std::string_view(v.message));
    h->Update(std::span<const uint8_t>());
    EXPECT_EQ(Finish(*h), v.digest);
    EXPECT_FALSE(h->Initialized());
  }
}

// The collector's pattern: samples, then a 4-byte integer in a second call.
TEST(Hash, Sha512SecondUpdateOfFourBytesEqualsOneCall) {
  std::string samples(1000, '\x5a');
  const char tail[4] = {'\x01', '\x02', '\x03', '\x04'};
  Sha512 h;
  h.Init();
  h.Update(std::string_view(samples));
  h.Update(Bytes(std::string_view(tail, 4)));
  std::string split = Finish(h);
  h.Init();
  h.Update(std::string_view(samples + std::string(tail, 4)));
  EXPECT_EQ(Finish(h), split);
}

struct Sha1Probe : Sha1 {
  uint32_t Fill() const { return bufferFill_; }
  uint64_t Low() const { return bitCount_; }
};
struct Sha512Probe : Sha512 {
  uint32_t Fill() const { return bufferFill_; }
  uint64_t Low() const { return bitCountLow_; }
};

TEST(Hash, FullBlockIsCompressedInsideUpdate) {
  Sha1Probe s1;
  s1.Init();
  s1.Update(std::string(63, 'x'));
  EXPECT_EQ(s1.Fill(), 63u);
  s1.Update(std::string_view("x"));
  EXPECT_EQ(s1.Fill(), 0u);
  EXPECT_EQ(s1.Low(), 512u);
  Sha512Probe s5;
  s5.Init();
  s5.Update(std::string(128, 'x'));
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
  alignas(Sha512) unsigned char storage[sizeof(Sha512)];
  auto contains = [&] {
    return std::string(reinterpret_cast<char*>(storage), sizeof storage).find(secret) !=
           std::string::npos;
  };
  auto* h = new (storage) Sha512;
  h->Init();
  h->Update(std::string_view(secret));
  ASSERT_TRUE(contains());  // the bytes wait in the partial block
  h->~Sha512();
  EXPECT_FALSE(contains());
}

TEST(Hash, DigestSizesAndKnownAnswerTests) {
  EXPECT_EQ(Sha1::kDigestSize, 20u);
  EXPECT_EQ(Sha512::kDigestSize, 64u);
  EXPECT_TRUE(Sha1::KnownAnswerTest());
  EXPECT_TRUE(Sha512::KnownAnswerTest());
}

}  // namespace
}  // namespace murokey
