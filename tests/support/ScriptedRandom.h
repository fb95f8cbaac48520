// A Random whose words are written by the test: the scripted words first,
// then the fallback word for ever. Reseed only counts. A fallback below
// 2^64 mod N makes Below(N) draw for ever: pick one that is not.
#pragma once

#include <cstdint>
#include <deque>

#include "core/tools/Random.h"

namespace murokey::test {

class ScriptedRandom : public Random {
 public:
  explicit ScriptedRandom(uint64_t fallback = 0) : fallback_(fallback) {}

  void Script(std::initializer_list<uint64_t> words) { words_.insert(words_.end(), words); }
  void SetFallback(uint64_t word) { fallback_ = word; }

  void Reseed() override { ++reseeds; }
  uint64_t Next64() override {
    ++draws;
    if (words_.empty()) return fallback_;
    const uint64_t w = words_.front();
    words_.pop_front();
    return w;
  }

  int reseeds = 0;
  int draws = 0;

 private:
  std::deque<uint64_t> words_;
  uint64_t fallback_;
};

// A real generator whose reseed goes back to a fixed seed, so two of them
// run through the same sequence.
class RepeatableRandom : public Xoshiro256 {
 public:
  explicit RepeatableRandom(uint64_t seed) : Xoshiro256(seed), seed_(seed) {}
  void Reseed() override { Seed(seed_); }

 private:
  uint64_t seed_;
};

}  // namespace murokey::test
