// Opening and saving vaults of 1,000, 10,000 and 100,000 records, each next
// to the raw work it is built from, in the same run:
//   Open  = read + decrypt + parse + build the tree;  raw: Decrypt, Parse
//   Save  = build the document + encrypt + write;     raw: Serialise, Encrypt
// Serialise is pugixml writing an equivalent document from its own DOM.
// SessionOpen and SessionSave are the same through VaultSession, as the
// program and murokey-cli do them: with the file's stamp taken, the vault's
// lock held while writing and the file checked for outside changes first.
#include <stdlib.h>

#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <pugixml.hpp>

#include "VaultGenerator.h"
#include "core/crypto/Rijndael.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultSession.h"
#include "core/vault/VaultTree.h"

namespace murokey::bench {
namespace {

const char kPassword[] = "bench password";

struct Fixture {
  std::string dir;
  std::string path;
  std::string document;
  std::unique_ptr<VaultTree> tree;
};

const std::shared_ptr<const Collator>& BenchCollator() {
  static const auto c = Collator::ForCurrentLocale();
  return c;
}

// One vault per size, made once for the whole run.
Fixture& VaultOf(int records) {
  static std::map<int, Fixture> fixtures;
  Fixture& f = fixtures[records];
  if (!f.tree) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "murokey-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    f.dir = pattern;
    f.path = f.dir + "/bench.vorq";
    VaultTree generated(BenchCollator());
    FillVault(generated, records);
    f.document = BuildDocument(generated);
    XMLToFile(f.document, f.path, kPassword);
    // Saving works on a tree as opening leaves it, as it does in the program.
    f.tree = std::make_unique<VaultTree>(BenchCollator());
    if (!OpenVault(f.path, kPassword, *f.tree)) std::abort();
    std::atexit([] {
      for (auto& [n, fx] : fixtures) std::filesystem::remove_all(fx.dir);
    });
  }
  return f;
}

void SetCounters(benchmark::State& state, const Fixture& f) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(f.document.size()));
  state.counters["doc_MB"] = static_cast<double>(f.document.size()) / 1e6;
}

void BM_Open(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto tree = std::make_unique<VaultTree>(BenchCollator());
    if (!OpenVault(f.path, kPassword, *tree)) state.SkipWithError("cannot open");
    benchmark::DoNotOptimize(tree->Count());
    // Closing the vault is not part of opening it.
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  SetCounters(state, f);
}

void BM_RawDecrypt(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Into secret memory, as opening does.
    SecretString document;
    if (!FileToXML(f.path, kPassword, document)) state.SkipWithError("cannot decrypt");
    benchmark::DoNotOptimize(document.data());
  }
  SetCounters(state, f);
}

void BM_RawParse(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(f.document.data(), f.document.size())) state.SkipWithError("cannot parse");
    benchmark::DoNotOptimize(doc.first_child());
  }
  SetCounters(state, f);
}

void BM_Save(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  const std::string path = f.dir + "/saved.vorq";
  for (auto _ : state) SaveDB(*f.tree, path, kPassword);
  SetCounters(state, f);
}

void BM_SessionOpen(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto session = std::make_unique<VaultSession>();
    if (!session->Open(f.path, kPassword)) state.SkipWithError("cannot open");
    benchmark::DoNotOptimize(session->Tree().Count());
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  SetCounters(state, f);
}

void BM_SessionSave(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  const std::string path = f.dir + "/session.vorq";
  std::filesystem::copy_file(f.path, path, std::filesystem::copy_options::overwrite_existing);
  VaultSession session;
  if (!session.Open(path, kPassword)) state.SkipWithError("cannot open");
  for (auto _ : state) session.Save();
  SetCounters(state, f);
}

// The document alone, for the breakdown of BM_Save.
void BM_BuildDocument(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string document = BuildDocument(*f.tree);
    benchmark::DoNotOptimize(document.data());
  }
  SetCounters(state, f);
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

void BM_RawSerialise(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  pugi::xml_document doc;
  doc.load_buffer(f.document.data(), f.document.size());
  for (auto _ : state) {
    StringWriter w;
    w.out.reserve(f.document.size() + f.document.size() / 8);
    doc.save(w, "  ", pugi::format_raw | pugi::format_no_declaration);
    benchmark::DoNotOptimize(w.out.data());
  }
  SetCounters(state, f);
}

void BM_RawEncrypt(benchmark::State& state) {
  Fixture& f = VaultOf(static_cast<int>(state.range(0)));
  const VaultKey key = VaultKey::Default();
  const auto digest = VaultKeyDigest(kPassword, key);
  for (auto _ : state) {
    Rijndael cipher;
    cipher.Init(digest, 160, key.iv);
    std::string out(f.document.size(), '\0');
    cipher.Encrypt(TextBytes(f.document.data(), f.document.size()),
                   TextBytes(out.data(), out.size()));
    cipher.Wipe();
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, f);
}

#define VAULT_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Open) VAULT_SIZES;
BENCHMARK(BM_SessionOpen) VAULT_SIZES;
BENCHMARK(BM_RawDecrypt) VAULT_SIZES;
BENCHMARK(BM_RawParse) VAULT_SIZES;
BENCHMARK(BM_Save) VAULT_SIZES;
BENCHMARK(BM_SessionSave) VAULT_SIZES;
BENCHMARK(BM_RawSerialise) VAULT_SIZES;
BENCHMARK(BM_BuildDocument) VAULT_SIZES;
BENCHMARK(BM_RawEncrypt) VAULT_SIZES;

}  // namespace
}  // namespace murokey::bench

BENCHMARK_MAIN();
