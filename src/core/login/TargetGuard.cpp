#include "core/login/TargetGuard.h"

namespace murokey {

bool TargetGuard::MayPress() {
  if (stopped_ && stopped_()) return false;
  return target_ != 0 && desktop_.FocusedWindow() == target_;
}

}  // namespace murokey
