// One stretch of typing that the test holds open until it has seen the
// target receive everything, as the quick-login controller holds one open
// around a login and its Enter.
//
// Characters that no key of the layout has are typed on spare keycodes, which
// the keyboard empties again when the stretch ends. A target that answers
// _NET_WM_PING tells the keyboard when it has read its keys; one that does not
// (xterm, Tk, keytarget) is given a fixed settle time, and a target that a
// busy machine holds up for longer reads the emptied keycodes and gets
// nothing. The test knows when the target is done, from its output: it ends
// the stretch then, so what it checks does not depend on the machine's load.
//
//   {
//     TypingStretch stretch(keyboard, script);
//     SendKeys(script, true, keyboard, sink);
//     target.WaitForOutput(...);
//   }  // the spare keycodes are given back here
#pragma once

#include <string>

#include "core/login/KeystrokeScript.h"
#include "platform/Keyboard.h"

namespace murokey::test {

class TypingStretch {
 public:
  TypingStretch(Keyboard& keyboard, const std::string& script) : keyboard_(keyboard) {
    keyboard_.BeginTyping(ScriptCharacters(script));
  }
  ~TypingStretch() { keyboard_.EndTyping(); }
  TypingStretch(const TypingStretch&) = delete;
  TypingStretch& operator=(const TypingStretch&) = delete;

 private:
  Keyboard& keyboard_;
};

}  // namespace murokey::test
