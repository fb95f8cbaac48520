// The rules of the mouse collector: one cursor sample per timer tick, kept
// only when the cursor has moved since the last kept sample; after 96 kept
// samples the SHA-512 of the samples and a random extra word becomes the
// collected digest that the password generator's mouse mode draws from.
//
// The window (RandomCollectorWindow) owns the timer and the progress bar and
// feeds ticks in here; the cursor sits behind CursorSource so the rules run
// without a mouse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/crypto/Sha512.h"
#include "core/tools/Random.h"

namespace murokey {

struct CursorPoint {
  int32_t x = 0;
  int32_t y = 0;
};

class CursorSource {
 public:
  virtual ~CursorSource() = default;
  // The cursor position in screen pixels, or nothing when the system will
  // not tell (a locked desktop, a display server that hides the pointer).
  virtual std::optional<CursorPoint> Position() = 0;
};

class RandomCollector {
 public:
  static constexpr int kSampleGoal = 96;
  static constexpr int kFirstInterval = 30;  // ms, until the first tick sets its own
  using Digest = std::array<uint8_t, 64>;

  enum class Tick {
    Unchanged,  // the cursor has not moved (or could not be read)
    Kept,       // one more sample
    Completed,  // the 96th sample: CollectedDigest() holds the new digest
  };

  RandomCollector(CursorSource& cursor, Random& random);

  // X from one reading in the high half, Y from the other widened with its
  // sign: a negative Y fills the high half with ones and hides X.
  static int64_t MakeSample(int32_t x, int32_t y);

  // A new collection from zero; reseeds the random generator.
  void Start();
  // One timer tick: picks the next interval, samples the cursor.
  Tick OnTick();

  int SampleCount() const { return sampleCount_; }
  // 1-based, as the samples are counted.
  int64_t Sample(int number) const { return samples_.at(number - 1); }
  int Interval() const { return interval_; }
  int32_t ExtraWord() const { return extraWord_; }
  // The digest of the last completed collection; a cancelled or unfinished
  // one leaves it as it was.
  const Digest& CollectedDigest() const { return digest_; }

 private:
  void Finish();

  CursorSource& cursor_;
  Random& random_;
  Sha512 hash_;
  std::array<int64_t, kSampleGoal> samples_{};
  int sampleCount_ = 0;
  int interval_ = kFirstInterval;
  int32_t extraWord_ = 0;
  Digest digest_{};
};

}  // namespace murokey
