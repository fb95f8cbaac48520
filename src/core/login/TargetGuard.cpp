/*
 * Allows a key press only while unstopped, with a target, and that target still focused.
 */
#include "core/login/TargetGuard.h"

namespace murokey {

bool TargetGuard::MayPress() {
  if (stopped_ && stopped_()) return false;
  if (target_ == 0) return false;
  if (inOneStep_) return inOneStep_->MayPress();
  return desktop_.FocusedWindow() == target_;
}

}  // namespace murokey
