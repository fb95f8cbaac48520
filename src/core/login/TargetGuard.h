// The guard of a quick login: keys may go out only while the window the
// login was meant for holds the keyboard focus, and only until someone
// stops the run. Where the keyboard can check the focus and press in one
// step (Keyboard::FocusGuard), it does; otherwise the desktop is asked just
// before each press.
#pragma once

#include <functional>
#include <memory>

#include "core/login/KeystrokeScript.h"
#include "platform/Desktop.h"

namespace murokey {

class TargetGuard : public KeyGuard {
 public:
  // `desktop` and `keyboard` must outlive the guard. `stopped`, when given,
  // is asked first: true stops the run for good (the program is ending).
  TargetGuard(Desktop& desktop, Keyboard& keyboard, WindowId target,
              std::function<bool()> stopped = {})
      : desktop_(desktop),
        target_(target),
        stopped_(std::move(stopped)),
        inOneStep_(target != 0 ? keyboard.FocusGuard(target) : nullptr) {}

  // The focused top-level window is still the target (never 0).
  bool MayPress() override;

 private:
  Desktop& desktop_;
  WindowId target_;
  std::function<bool()> stopped_;
  std::unique_ptr<KeyGuard> inOneStep_;
};

}  // namespace murokey
