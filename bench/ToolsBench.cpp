// The password tools: the strength meter's scoring, one completed mouse
// collection (96 ticks and the SHA-512 of 772 bytes), a 64-character plain
// password, and the unbiased draw beside the standard library's.
#include <benchmark/benchmark.h>
#include <random>
#include <string>

#include "core/tools/PasswordGenerator.h"
#include "core/tools/PasswordMeter.h"
#include "core/tools/Random.h"
#include "core/tools/RandomCollector.h"

namespace {

using namespace murokey;

// The text is drawn from the pool BuildPool(true, true, true) builds, at the length given by the
// argument (8, 64 or 4096), and the fixed seed gives the same text on every run; the bytes
// processed are that length times the iterations.
void BM_RatePassword(benchmark::State& state) {
  Xoshiro256 random(1);
  const std::string pool = BuildPool(true, true, true);
  std::string text = ChooseFromRandom(pool, random, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RatePassword(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RatePassword)->Arg(8)->Arg(64)->Arg(4096);

// Each Position call returns a point one step right of the previous one, with y fixed at 0; x_
// keeps counting across iterations and is never reset.
class MovingCursor : public CursorSource {
 public:
  std::optional<CursorPoint> Position() override { return CursorPoint{++x_, 0}; }

 private:
  int32_t x_ = 0;
};

void BM_CollectorCollection(benchmark::State& state) {
  MovingCursor cursor;
  Xoshiro256 random(2);
  RandomCollector collector(cursor, random);
  // Start re-arms the collector on every iteration, so each pass times one whole collection,
  // ticked in an empty loop until OnTick reports Completed.
  for (auto _ : state) {
    collector.Start();
    while (collector.OnTick() != RandomCollector::Tick::Completed) {
    }
    benchmark::DoNotOptimize(collector.CollectedDigest());
  }
}
BENCHMARK(BM_CollectorCollection);

void BM_PlainPassword64(benchmark::State& state) {
  Xoshiro256 random(3);
  PasswordOptions options;
  options.signs = true;
  options.length = 64;
  for (auto _ : state) benchmark::DoNotOptimize(GeneratePlainPassword(options, random));
}
BENCHMARK(BM_PlainPassword64);

// Both draws give a value in 0..49, Below(50) here and uniform_int_distribution(0, 49) below; they
// share the seed 4 but use different engines.
void BM_Below50_Xoshiro(benchmark::State& state) {
  Xoshiro256 random(4);
  for (auto _ : state) benchmark::DoNotOptimize(random.Below(50));
}
BENCHMARK(BM_Below50_Xoshiro);

void BM_Below50_Mt19937_64(benchmark::State& state) {
  std::mt19937_64 engine(4);
  std::uniform_int_distribution<uint64_t> below(0, 49);
  for (auto _ : state) benchmark::DoNotOptimize(below(engine));
}
BENCHMARK(BM_Below50_Mt19937_64);

}  // namespace

BENCHMARK_MAIN();
