#include "core/login/KeystrokeScript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string_view>

#include "core/login/VirtualKeys.h"
#include "platform/Keyboard.h"
#include "platform/MessageSink.h"

namespace murokey {
namespace {

struct KeyName {
  std::string_view name;
  std::uint8_t vk;
};

// Sorted by the bytes of the name, so a lookup is a binary search.
constexpr KeyName kKeyNames[] = {
    {"BACKSPACE", 8}, {"BKSP", 8},   {"BREAK", 3},   {"BS", 8},           {"CAPSLOCK", 20},
    {"CLEAR", 12},    {"DEL", 46},   {"DELETE", 46}, {"DOWN", 40},        {"END", 35},
    {"ENTER", 13},    {"ESC", 27},   {"ESCAPE", 27}, {"F1", 112},         {"F10", 121},
    {"F11", 122},     {"F12", 123},  {"F13", 124},   {"F14", 125},        {"F15", 126},
    {"F16", 127},     {"F2", 113},   {"F3", 114},    {"F4", 115},         {"F5", 116},
    {"F6", 117},      {"F7", 118},   {"F8", 119},    {"F9", 120},         {"HELP", 47},
    {"HOME", 36},     {"INS", 45},   {"LEFT", 37},   {"NUMLOCK", 144},    {"PGDN", 34},
    {"PGUP", 33},     {"PRTSC", 42}, {"RIGHT", 39},  {"SCROLLLOCK", 145}, {"TAB", 9},
    {"UP", 38},
};
static_assert(std::size(kKeyNames) == 41);
static_assert(std::is_sorted(std::begin(kKeyNames), std::end(kKeyNames),
                             [](const KeyName& a, const KeyName& b) { return a.name < b.name; }));

constexpr std::uint8_t kVkReturn = 13;
constexpr std::size_t kMaxBracedBytes = 20;
constexpr const char* kCaption = "SendKeys";

// The modifiers of a key: bits of SendKey's `modifiers`.
constexpr unsigned kWithShift = 1, kWithCtrl = 2, kWithAlt = 4;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the multibyte character of the current locale that starts at
// `s`, or 1 when the byte stands alone (ASCII, or not a valid sequence).
std::size_t CharacterLength(const char* s, std::size_t available, char32_t* codepoint) {
  if (static_cast<unsigned char>(*s) < 0x80) return 1;
  std::mbstate_t state{};
  wchar_t wc = 0;
  const std::size_t n = std::mbrtowc(&wc, s, available, &state);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n < 2) return 1;
  if (codepoint) *codepoint = static_cast<char32_t>(wc);
  return n;
}

// The platform's string-to-integer conversion: leading blanks, an optional
// sign, decimal digits, and the value must fit 32 signed bits.
std::int32_t ParseInteger(const std::string& text) {
  const auto fail = [&text]() {
    return ConvertError("'" + text + "' is not a valid integer value");
  };
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p == text.size()) throw fail();
  std::int64_t value = 0;
  for (; p < text.size(); ++p) {
    if (text[p] < '0' || text[p] > '9') throw fail();
    value = value * 10 + (text[p] - '0');
    if (value > std::int64_t{1} << 31) throw fail();
  }
  if (!negative && value > INT32_MAX) throw fail();
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Thrown inside a run when the guard refuses a key press.
struct Cancelled {};

class AlwaysAllow : public KeyGuard {
 public:
  bool MayPress() override { return true; }
};

// The state of one SendKeys call.
class ScriptRunner {
 public:
  ScriptRunner(bool wait, Keyboard& keyboard, MessageSink& sink, KeyGuard& guard)
      : wait_(wait), keyboard_(keyboard), sink_(sink), guard_(guard) {}

  bool Run(const char* s, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
      switch (s[i]) {
        case '(':
          group_ = true;
          ++i;
          break;
        case ')':
          group_ = false;
          ReleaseHeldModifiers();
          ++i;
          break;
        case '+':
          heldShift_ = true;
          EmitKeyEvent(kVkShift, false);
          ++i;
          break;
        case '^':
          heldCtrl_ = true;
          EmitKeyEvent(kVkCtrl, false);
          ++i;
          break;
        case '%':
          heldAlt_ = true;
          EmitKeyEvent(kVkAlt, false);
          ++i;
          break;
        case '~':
          SendNamedKey(kVkReturn, 1);
          ReleaseHeldModifiers();
          ++i;
          break;
        case '{':
          if (!BracedItem(s, length, i)) return false;
          break;
        default: i += PlainCharacter(s + i, length - i); break;
      }
    }
    ReleaseHeldModifiers();
    return true;
  }

  // Lifts every modifier this call left down: after an early stop, and after
  // a script that ends inside an open group.
  void ReleaseEverything() {
    group_ = heldShift_ = heldCtrl_ = heldAlt_ = false;
    if (shiftDown_) EmitKeyEvent(kVkShift, true);
    if (ctrlDown_) EmitKeyEvent(kVkCtrl, true);
    if (altDown_) EmitKeyEvent(kVkAlt, true);
  }

 private:
  // A byte outside braces, or a whole multibyte character. Returns the bytes used.
  std::size_t PlainCharacter(const char* s, std::size_t available) {
    char32_t codepoint = 0;
    const std::size_t n = CharacterLength(s, available, &codepoint);
    if (n > 1) {
      if (TypeCharacter(codepoint)) {
        ReleaseHeldModifiers();
      } else {
        Show("Invalid KeyName");
      }
      return n;
    }
    if (TypeByte(static_cast<unsigned char>(*s), 1)) {
      ReleaseHeldModifiers();
    } else {
      Show("Invalid KeyName");
    }
    return 1;
  }

  // The key of byte c, `count` times; where the layout has no plain or Shift
  // key for an ASCII character, the keyboard types the character itself.
  // False when nothing could type it.
  bool TypeByte(unsigned char c, std::uint16_t count) {
    // Bytes beyond ASCII are characters of the code page, never keys.
    if (c < 0x80) {
      if (const std::optional<CharacterKey> key = keyboard_.KeyForCharacter(c)) {
        SendKey(key->keysym, key->shift ? kWithShift : 0, count);
        return true;
      }
    }
    if (c < 0x20 || c >= 0x7F) return false;
    for (unsigned n = 0; n < count; ++n) {
      if (!TypeCharacter(c)) return false;
    }
    return true;
  }

  bool TypeCharacter(char32_t c) {
    AskGuard();
    if (!keyboard_.TypeCharacter(c)) return false;
    AfterEvent();
    return true;
  }

  // The item starting with the "{" at s[i]; moves i past it. False: no "}".
  bool BracedItem(const char* s, std::size_t length, std::size_t& i) {
    if (i + 1 < length && s[i + 1] == '{') {
      TypeByte('{', 1);
      ReleaseHeldModifiers();
      i += 3;  // the byte after "{{" is skipped unseen
      return true;
    }
    std::string text;
    std::size_t j = i + 1;
    for (; j < length && s[j] != '}'; ++j) {
      if (text.size() < kMaxBracedBytes) text += AsciiUpper(s[j]);
    }
    if (j >= length) {
      Show("No Close");
      return false;
    }
    i = j + 1;
    if (i < length && s[i] == '}') {
      TypeByte('}', 1);
      ReleaseHeldModifiers();
      ++i;
      return true;
    }
    std::string name = text;
    std::uint16_t count = 1;
    if (const std::size_t space = text.find(' '); space != std::string::npos) {
      count = static_cast<std::uint16_t>(ParseInteger(text.substr(space + 1)));
      name = text.substr(0, space);
    }
    if (name.size() == 1) {
      // A byte without a key sends nothing and shows nothing here.
      if (TypeByte(static_cast<unsigned char>(name[0]), count)) ReleaseHeldModifiers();
      return true;
    }
    const std::uint16_t vk = LookUpKeyName(name);
    if (vk != kNoKey) {
      SendNamedKey(static_cast<std::uint8_t>(vk), count);
      ReleaseHeldModifiers();
    }
    return true;
  }

  // The key of a braced name (or Enter), `count` times.
  void SendNamedKey(std::uint8_t vk, std::uint16_t count) {
    if (vk == kVkNumLock) {
      // NumLock is switched through the lock state, never by an event.
      AskGuard();
      keyboard_.SetNumLock(!keyboard_.LockState().numLock);
      return;
    }
    SendKey(KeysymForVirtualKey(vk), 0, count);
  }

  // Presses and releases the key `count` times, with the modifiers
  // (kWith* bits) held around all the repeats.
  void SendKey(std::uint32_t keysym, unsigned modifiers, std::uint16_t count) {
    if (modifiers & kWithShift) EmitKeyEvent(kVkShift, false);
    if (modifiers & kWithCtrl) EmitKeyEvent(kVkCtrl, false);
    if (modifiers & kWithAlt) EmitKeyEvent(kVkAlt, false);
    for (unsigned n = 0; n < count; ++n) {
      EmitKeysym(keysym, false);
      EmitKeysym(keysym, true);
    }
    if (modifiers & kWithShift) EmitKeyEvent(kVkShift, true);
    if (modifiers & kWithCtrl) EmitKeyEvent(kVkCtrl, true);
    if (modifiers & kWithAlt) EmitKeyEvent(kVkAlt, true);
  }

  void ReleaseHeldModifiers() {
    if (group_) return;
    if (heldShift_) EmitKeyEvent(kVkShift, true);
    if (heldCtrl_) EmitKeyEvent(kVkCtrl, true);
    if (heldAlt_) EmitKeyEvent(kVkAlt, true);
    heldShift_ = heldCtrl_ = heldAlt_ = false;
  }

  std::uint16_t LookUpKeyName(const std::string& name) {
    const std::uint16_t vk = KeyNameToVirtualKey(name);
    if (vk == kNoKey) Show("Invalid Key Name");
    return vk;
  }

  // The keyboard hears keysyms: the virtual keys of the script language end here.
  void EmitKeyEvent(std::uint8_t vk, bool release) {
    EmitKeysym(KeysymForVirtualKey(vk), release);
    if (vk == kVkShift) shiftDown_ = !release;
    if (vk == kVkCtrl) ctrlDown_ = !release;
    if (vk == kVkAlt) altDown_ = !release;
  }

  void EmitKeysym(std::uint32_t keysym, bool release) {
    if (!release) AskGuard();
    keyboard_.SendKeyEvent(keysym, !release);
    AfterEvent();
  }

  // Once refused, every later press is refused too without asking again.
  void AskGuard() {
    if (cancelled_ || !guard_.MayPress()) {
      cancelled_ = true;
      throw Cancelled{};
    }
  }

  void AfterEvent() {
    if (wait_) keyboard_.DrainOwnKeyEvents();
  }

  void Show(const char* text) { sink_.Show(text, kCaption); }

  const bool wait_;
  Keyboard& keyboard_;
  MessageSink& sink_;
  KeyGuard& guard_;
  bool cancelled_ = false;
  bool group_ = false;
  bool heldShift_ = false, heldCtrl_ = false, heldAlt_ = false;  // set by + ^ %
  bool shiftDown_ = false, ctrlDown_ = false, altDown_ = false;  // as last sent
};

}  // namespace

std::uint16_t KeyNameToVirtualKey(const std::string& name) {
  const auto it =
      std::lower_bound(std::begin(kKeyNames), std::end(kKeyNames), std::string_view(name),
                       [](const KeyName& k, std::string_view n) { return k.name < n; });
  if (it == std::end(kKeyNames) || it->name != name) return kNoKey;
  return it->vk;
}

SendKeysResult SendKeys(const std::string& script, bool wait, Keyboard& keyboard, MessageSink& sink,
                        KeyGuard& guard) {
  // The script ends at its first zero byte.
  const std::size_t length = std::min(script.find('\0'), script.size());
  if (length == 0) return SendKeysResult::kStopped;
  if (!guard.MayPress()) return SendKeysResult::kCancelled;
  ScriptRunner runner(wait, keyboard, sink, guard);
  // Whatever happens, the keys this call holds go up and the keyboard
  // undoes what it changed for typing; an error in doing so must not hide
  // the first one.
  const auto finish = [&] {
    try {
      runner.ReleaseEverything();
    } catch (...) {
    }
    keyboard.EndTyping();
  };
  keyboard.BeginTyping(ScriptCharacters(script.substr(0, length)));
  bool finished = false;
  try {
    finished = runner.Run(script.data(), length);
  } catch (const Cancelled&) {
    finish();
    return SendKeysResult::kCancelled;
  } catch (...) {
    try {
      finish();
    } catch (...) {
    }
    throw;
  }
  finish();
  return finished ? SendKeysResult::kDone : SendKeysResult::kStopped;
}

bool SendKeys(const std::string& script, bool wait, Keyboard& keyboard, MessageSink& sink) {
  AlwaysAllow always;
  return SendKeys(script, wait, keyboard, sink, always) == SendKeysResult::kDone;
}

std::u32string ScriptCharacters(const std::string& script) {
  std::u32string found;
  const auto add = [&found](char32_t c) {
    if (found.find(c) == std::u32string::npos) found += c;
  };
  const std::size_t length = std::min(script.find('\0'), script.size());
  std::size_t i = 0;
  while (i < length) {
    const char c = script[i];
    if (c == '(' || c == ')' || c == '+' || c == '^' || c == '%' || c == '~') {
      ++i;
    } else if (c == '{') {
      if (i + 1 < length && script[i + 1] == '{') {
        add('{');
        i += 3;
        continue;
      }
      const std::size_t close = script.find('}', i + 1);
      if (close == std::string::npos || close >= length) break;
      if (close + 1 < length && script[close + 1] == '}') {
        add('}');
        i = close + 2;
        continue;
      }
      const std::string name = script.substr(i + 1, std::min(close - i - 1, kMaxBracedBytes));
      const std::size_t nameEnd = std::min(name.find(' '), name.size());
      const auto byte = static_cast<unsigned char>(AsciiUpper(name.empty() ? '\0' : name[0]));
      if (nameEnd == 1 && byte >= 0x20 && byte < 0x7F) add(byte);
      i = close + 1;
    } else {
      char32_t codepoint = static_cast<unsigned char>(c);
      const std::size_t n = CharacterLength(script.data() + i, length - i, &codepoint);
      // A lone byte is a character only in ASCII; control bytes are keys.
      if (n > 1 || (codepoint >= 0x20 && codepoint < 0x7F)) add(codepoint);
      i += n;
    }
  }
  return found;
}

std::string EscapeForSendKeys(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharacterLength(text.data() + i, text.size() - i, nullptr);
    if (n > 1) {
      out.append(text.data() + i, n);
      i += n;
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '{': out += "{{}"; break;
      case '}': out += "{}}"; break;
      case '+':
      case '^':
      case '%':
      case '~':
      case '(':
      case ')':
        out += '{';
        out += c;
        out += '}';
        break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace murokey
