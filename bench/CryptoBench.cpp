// Our SHA-1, SHA-512 and AES-192-CBC beside OpenSSL doing the same work in
// the same run, on 8 KiB buffers (the chunk size of the vault's stream
// cipher). Our AES runs once on every engine this processor has. Each of
// ours is reported against OpenSSL as MB/s and as a ratio at the end.
//
// OpenSSL picks its fastest code for the CPU; to compare our portable engine
// against its portable (non-AES-NI) AES, run with
// OPENSSL_ia32cap="~0x200000200000000".
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <openssl/evp.h>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/crypto/Rijndael.h"
#include "core/crypto/Sha1.h"
#include "core/crypto/Sha512.h"

namespace {

constexpr size_t kBuf = 8192;

std::vector<uint8_t> Data() {
  std::vector<uint8_t> v(kBuf);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
  return v;
}

const uint8_t kKey[24] = {0x8e, 0x73, 0xb0, 0xf7, 0xda, 0x0e, 0x64, 0x52, 0xc8, 0x10, 0xf3, 0x2b,
                          0x80, 0x90, 0x79, 0xe5, 0x62, 0xf8, 0xea, 0xd2, 0x52, 0x2c, 0x6b, 0x7b};
const uint8_t kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void Check(int ok) {
  if (ok != 1) throw std::runtime_error("OpenSSL call failed");
}

// ---------------------------------------------------------------- digests

template <typename Hash, size_t N>
void OurDigest(benchmark::State& state) {
  auto data = Data();
  Hash h;
  std::array<uint8_t, N> out;
  for (auto _ : state) {
    h.Init();
    h.Update(std::span(data.data(), kBuf));
    h.Final(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuf));
}

void OpenSslDigest(benchmark::State& state, const EVP_MD* md) {
  auto data = Data();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  for (auto _ : state) {
    Check(EVP_DigestInit_ex(ctx, md, nullptr));
    Check(EVP_DigestUpdate(ctx, data.data(), kBuf));
    Check(EVP_DigestFinal_ex(ctx, out, &len));
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuf));
}

// ---------------------------------------------------------------- AES-192-CBC

void OurCbc(benchmark::State& state, bool encrypt, murokey::RijndaelEngine engine) {
  const murokey::RijndaelEngine before = murokey::ActiveRijndaelEngine();
  murokey::SelectRijndaelEngine(engine);
  auto data = Data();
  murokey::Rijndael c;
  c.Init(kKey, 192, kIv);
  const std::span<uint8_t> bytes = std::span(data).first(kBuf);
  for (auto _ : state) {
    if (encrypt)
      c.Encrypt(bytes, bytes);
    else
      c.Decrypt(bytes, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuf));
  murokey::SelectRijndaelEngine(before);
}

void OpenSslCbc(benchmark::State& state, bool encrypt) {
  auto data = Data();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Check(EVP_CipherInit_ex(ctx, EVP_aes_192_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0));
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int len = 0;
  for (auto _ : state) {
    Check(EVP_CipherUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(kBuf)));
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuf));
}

// ---------------------------------------------------------------- ratios

// Prints the usual console table, then one line for each of ours (SHA-1,
// SHA-512, AES on each engine): its MB/s, OpenSSL's and the ratio. With
// --benchmark_repetitions the medians are used.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      auto it = r.counters.find("bytes_per_second");
      if (it == r.counters.end()) continue;
      std::string name = r.run_name.function_name;
      auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      double& slot = pairs_[name.substr(0, slash)][name.substr(slash + 1)];
      if (median || slot == 0) slot = it->second.value / 1e6;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* cap = std::getenv("OPENSSL_ia32cap");
    std::printf("\nOPENSSL_ia32cap=%s\n", cap ? cap : "(unset)");
    std::printf("%-16s %-18s %12s %12s %8s\n", "pair", "ours", "ours MB/s", "OpenSSL MB/s",
                "ratio");
    for (const auto& [name, runs] : pairs_) {
      auto ref = runs.find("OpenSSL");
      const double openssl = ref == runs.end() ? 0 : ref->second;
      for (const auto& [who, mbs] : runs)
        if (who != "OpenSSL")
          std::printf("%-16s %-18s %12.0f %12.0f %8.2f\n", name.c_str(), who.c_str(), mbs, openssl,
                      openssl > 0 ? mbs / openssl : 0.0);
    }
  }

 private:
  // pair -> whose run ("murokey", "murokey-aesni", "OpenSSL") -> MB/s
  std::map<std::string, std::map<std::string, double>> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("SHA-1/murokey", OurDigest<murokey::Sha1, 20>);
  benchmark::RegisterBenchmark("SHA-1/OpenSSL", OpenSslDigest, EVP_sha1());
  benchmark::RegisterBenchmark("SHA-512/murokey", OurDigest<murokey::Sha512, 64>);
  benchmark::RegisterBenchmark("SHA-512/OpenSSL", OpenSslDigest, EVP_sha512());
  for (bool encrypt : {true, false}) {
    const std::string pair = encrypt ? "AES-192-CBC-enc/" : "AES-192-CBC-dec/";
    for (murokey::RijndaelEngine engine : murokey::AvailableRijndaelEngines())
      benchmark::RegisterBenchmark(
          (pair + "murokey-" + murokey::RijndaelEngineName(engine)).c_str(), OurCbc, encrypt,
          engine);
    benchmark::RegisterBenchmark((pair + "OpenSSL").c_str(), OpenSslCbc, encrypt);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
