// The keystroke script engine: turns a keystroke script into key events on
// whatever window has the keyboard focus.
//
// Script syntax, one byte at a time (8-bit text in the system code page):
//   + ^ %      hold Shift / Ctrl / Alt for the next key actually sent
//   ( )        keep the held modifiers down for every key up to ")"
//   ~          Enter
//   {NAME}     a named key ({TAB}, {ENTER}, {F5}, ...), {NAME N} repeats it
//   {c}        the one byte c, upper-cased: {+} {^} {%} {~} {(} {)} type
//              those characters, {a} a capital A
//   {{} {}}    an opening / closing brace
//   other      the byte itself, through the layout's character-to-key lookup
//
// A character of the code page that takes more than one byte (UTF-8 under a
// UTF-8 locale, a GBK double-byte character under code page 936) is typed as
// that one character where the keyboard can. Problems are reported through
// the message sink with the caption "SendKeys": "Invalid KeyName" (a byte or
// character the keyboard cannot type), "Invalid Key Name" (an unknown braced
// name), "No Close" (a "{" without "}", which stops the script).
//
// A character the layout has no plain or Shift key for ("@" on a German
// keyboard, a letter of another layout group) is handed to the keyboard as a
// character, like the multibyte ones; so are the brace escapes {{} and {}}
// and one-byte braced items, so "{" and "}" arrive whatever the layout.
//
// A KeyGuard, when given, is asked before the first key and before every key
// press; once it refuses, nothing more is pressed, every key the call holds
// down is released and SendKeys reports kCancelled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "platform/Keyboard.h"

namespace murokey {

class MessageSink;

// The repeat count of a braced item is not an integer: "'x' is not a valid
// integer value".
class ConvertError : public Error {
 public:
  using Error::Error;
};

enum class SendKeysResult {
  kStopped,    // empty script, or a "{" without "}" (the old false)
  kDone,       // processed to its end, also when some keys had no key (true)
  kCancelled,  // the guard refused a key; nothing after it was pressed
};

// Types `script` (up to its first zero byte). With `wait` the keyboard is
// asked after every event to let the program handle its own pending key
// events. Throws ConvertError for a repeat count that is no integer.
// Whatever way it returns or throws, no key it pressed is left down, and the
// keyboard has been told that typing ended (Keyboard::EndTyping).
SendKeysResult SendKeys(const std::string& script, bool wait, Keyboard& keyboard, MessageSink& sink,
                        KeyGuard& guard);
// The same without a guard: true for kDone, false for kStopped.
bool SendKeys(const std::string& script, bool wait, Keyboard& keyboard, MessageSink& sink);

inline constexpr std::uint16_t kNoKey = 0xFFFF;

// Virtual key of a braced key name ("TAB", "F5", ...; upper case, exact), or
// kNoKey when there is none. Shows nothing. The script language names keys
// by virtual key; the keyboard is handed their keysyms (VirtualKeys.h).
std::uint16_t KeyNameToVirtualKey(const std::string& name);

// Makes `text` type as written: wraps each of + ^ % ~ ( ) in braces and
// writes the braces themselves as {{} and {}}. Multibyte characters of the
// current locale are left whole, so a trail byte is never escaped.
std::string EscapeForSendKeys(std::string_view text);

// The characters `script` may type, in order, each once: plain bytes and
// multibyte characters outside braces, one-byte braced items (upper-cased)
// and the brace escapes. The hint that SendKeys gives Keyboard::BeginTyping.
std::u32string ScriptCharacters(const std::string& script);

}  // namespace murokey
