// A CursorSource that answers each reading from a script; once the script
// is used up it keeps answering its last position (a cursor held still).
#pragma once

#include <deque>
#include <optional>

#include "core/tools/RandomCollector.h"

namespace murokey::test {

class ScriptedCursor : public CursorSource {
 public:
  // Both readings of one tick see this position.
  void Hold(int32_t x, int32_t y) {
    readings_.push_back(CursorPoint{x, y});
    readings_.push_back(CursorPoint{x, y});
  }
  void Reading(std::optional<CursorPoint> p) { readings_.push_back(p); }
  // From now on every reading is a new position (x counts up).
  void KeepMoving() { moving_ = true; }

  std::optional<CursorPoint> Position() override {
    ++reads;
    if (!readings_.empty()) {
      last_ = readings_.front();
      readings_.pop_front();
      return last_;
    }
    if (moving_) {
      last_ = CursorPoint{next_x_++, 100};
    }
    return last_;
  }

  int reads = 0;

 private:
  std::deque<std::optional<CursorPoint>> readings_;
  std::optional<CursorPoint> last_ = CursorPoint{0, 0};
  bool moving_ = false;
  int32_t next_x_ = 1000;
};

}  // namespace murokey::test
