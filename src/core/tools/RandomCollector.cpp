#include "core/tools/RandomCollector.h"

#include <cstring>

namespace murokey {

namespace {

void PutLittleEndian(uint64_t value, int bytes, uint8_t* out) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

RandomCollector::RandomCollector(CursorSource& cursor, Random& random)
    : cursor_(cursor), random_(random) {}

int64_t RandomCollector::MakeSample(int32_t x, int32_t y) {
  const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32;
  const uint64_t low = static_cast<uint64_t>(static_cast<int64_t>(y));
  return static_cast<int64_t>(high | low);
}

void RandomCollector::Start() {
  sampleCount_ = 0;
  random_.Reseed();
}

RandomCollector::Tick RandomCollector::OnTick() {
  interval_ = 10 + static_cast<int>(random_.Below(40));
  if (sampleCount_ >= kSampleGoal) return Tick::Unchanged;

  // Two readings, X from the first and Y from the second. A refused reading
  // counts as a cursor that has not moved: the collection waits for the
  // system to answer again instead of filling up with made-up positions.
  const std::optional<CursorPoint> first = cursor_.Position();
  const std::optional<CursorPoint> second = cursor_.Position();
  if (!first || !second) return Tick::Unchanged;
  const int64_t sample = MakeSample(first->x, second->y);

  if (sampleCount_ > 0 && sample == samples_[sampleCount_ - 1]) return Tick::Unchanged;
  samples_[sampleCount_++] = sample;
  if (sampleCount_ < kSampleGoal) return Tick::Kept;
  Finish();
  return Tick::Completed;
}

void RandomCollector::Finish() {
  uint8_t bytes[kSampleGoal * 8];
  for (int i = 0; i < kSampleGoal; ++i) {
    PutLittleEndian(static_cast<uint64_t>(samples_[i]), 8, bytes + 8 * i);
  }
  hash_.Init();
  hash_.Update(bytes);
  extraWord_ = static_cast<int32_t>(random_.Below(2147483647));
  uint8_t extra[4];
  PutLittleEndian(static_cast<uint32_t>(extraWord_), 4, extra);
  hash_.Update(extra);
  hash_.Final(digest_);
  std::memset(bytes, 0, sizeof bytes);
}

}  // namespace murokey
