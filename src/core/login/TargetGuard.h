// The guard of a quick login: keys may go out only while the window the
// login was meant for holds the keyboard focus, and only until someone
// stops the run.
#pragma once

#include <functional>

#include "core/login/sndkey32.h"
#include "platform/Desktop.h"

namespace murokey {

class TargetGuard : public KeyGuard {
 public:
  // `desktop` must outlive the guard. `stopped`, when given, is asked
  // first: true stops the run for good (the program is ending).
  TargetGuard(Desktop& desktop, WindowId target, std::function<bool()> stopped = {})
      : desktop_(desktop), target_(target), stopped_(std::move(stopped)) {}

  // The focused top-level window is still the target (never 0).
  bool MayPress() override;

 private:
  Desktop& desktop_;
  WindowId target_;
  std::function<bool()> stopped_;
};

}  // namespace murokey
