// Search and the text report over a large vault (100,000 records).
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <string>

#include "VaultGenerator.h"
#include "core/reports/Report.h"
#include "core/reports/Search.h"

namespace {

using namespace murokey;

constexpr int kRecords = 100000;

const VaultTree& LargeVault() {
  static VaultTree* tree = [] {
    auto* t = new VaultTree(Collator::ForLocale("root"));
    bench::FillVault(*t, kRecords);
    return t;
  }();
  return *tree;
}

// A find that walks every record and every field without a match: the worst
// case of Search and Find next.
void BM_FindNoMatch(benchmark::State& state, const char* text) {
  const VaultTree& tree = LargeVault();
  for (auto _ : state) {
    Node* found = FindFrom(tree, 0, text);
    if (found) state.SkipWithError("unexpected match");
    benchmark::DoNotOptimize(found);
  }
  state.counters["records"] = kRecords;
}
// A rare first byte: memchr skips most of each field.
BENCHMARK_CAPTURE(BM_FindNoMatch, rare_first_byte, "qqzz")->Unit(benchmark::kMillisecond);
// A first byte in every user name, and letters that occur everywhere.
BENCHMARK_CAPTURE(BM_FindNoMatch, common_first_byte, "@EXAMPLE.NET")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindNoMatch, common_letters, "mail.example.net")
    ->Unit(benchmark::kMillisecond);

// The same walk over 1,000 records, which stay in the cache between runs:
// the cost of the comparisons alone, without waiting for memory.
void BM_FindNoMatchInCache(benchmark::State& state) {
  static VaultTree* small = [] {
    auto* t = new VaultTree(Collator::ForLocale("root"));
    bench::FillVault(*t, 1000);
    return t;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(FindFrom(*small, 0, "mail.example.net"));
  state.counters["records"] = 1000;
}
BENCHMARK(BM_FindNoMatchInCache)->Unit(benchmark::kMicrosecond);

// Find next from the middle to the last record's title.
void BM_FindNextToLast(benchmark::State& state) {
  const VaultTree& tree = LargeVault();
  const Node* last = tree.AbsoluteNode(tree.Count() - 1);
  const std::string text = last->Text();
  const int start = tree.Count() / 2;
  for (auto _ : state) benchmark::DoNotOptimize(FindFrom(tree, start, text));
}
BENCHMARK(BM_FindNextToLast)->Unit(benchmark::kMillisecond);

void BM_ReportText(benchmark::State& state) {
  const VaultTree& tree = LargeVault();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = ReportText(tree);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReportText)->Unit(benchmark::kMillisecond);

// The whole export: build the text, create the file (0600), write, close.
void BM_CreateReport(benchmark::State& state) {
  const VaultTree& tree = LargeVault();
  char dir[] = "/tmp/murokey-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/Report.txt";
  for (auto _ : state) CreateReport(tree, path);
  ::unlink(path.c_str());
  ::rmdir(dir);
}
BENCHMARK(BM_CreateReport)->Unit(benchmark::kMillisecond);

void BM_PrintoutLines(benchmark::State& state) {
  const VaultTree& tree = LargeVault();
  for (auto _ : state) benchmark::DoNotOptimize(ReportLines(tree, ReportLayout::Printout));
}
BENCHMARK(BM_PrintoutLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
