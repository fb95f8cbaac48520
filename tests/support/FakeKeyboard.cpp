/*
 * Fakes a US keyboard. KeyForCharacter maps ASCII characters to a keysym plus Shift, while
 * SendKeyEvent and TypeCharacter append to one event list and track which keys are down. TypedText
 * replays that list with the same layout to rebuild the text a field would receive. The shared
 * tables kPunctuation and kShiftedDigits serve both directions, so mapping and replay agree.
 */
#include "support/FakeKeyboard.h"

#include <cstring>

namespace murokey {
namespace {

// The keysyms of <X11/keysymdef.h> the US layout needs beyond ASCII.
constexpr std::uint32_t kShiftL = 0xFFE1, kShiftR = 0xFFE2, kControlL = 0xFFE3, kControlR = 0xFFE4,
                        kAltL = 0xFFE9, kAltR = 0xFFEA, kBackSpace = 0xFF08, kTab = 0xFF09,
                        kReturn = 0xFF0D, kEscape = 0xFF1B;

// The punctuation keys of a US keyboard: the character without Shift (also
// the key's keysym) and with Shift.
struct PunctuationKey {
  // plain doubles as the keysym because ASCII punctuation keysyms equal their character codes.
  char plain, shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    {';', ':'}, {'=', '+'}, {',', '<'},  {'-', '_'}, {'.', '>'},  {'/', '?'},
    {'`', '~'}, {'[', '{'}, {'\\', '|'}, {']', '}'}, {'\'', '"'},
};
// Indexed by the digit: Shift+2 is kShiftedDigits[2], '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";  // Shift + 0 .. Shift + 9

// Encodes one code point as one to four bytes, e.g. U+4E2D becomes E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character the key of `keysym` types on a US keyboard, or 0.
char UsCharacter(std::uint32_t keysym, bool shift) {
  if (keysym >= 'a' && keysym <= 'z') return static_cast<char>(shift ? keysym - 'a' + 'A' : keysym);
  if (keysym >= '0' && keysym <= '9')
    return shift ? kShiftedDigits[keysym - '0'] : static_cast<char>(keysym);
  if (keysym == ' ') return ' ';
  if (keysym == kTab) return '\t';
  if (keysym == kReturn) return '\n';
  for (const PunctuationKey& k : kPunctuation) {
    if (static_cast<std::uint32_t>(k.plain) == keysym) return shift ? k.shifted : k.plain;
  }
  return 0;
}

}  // namespace

FakeKeyboard::FakeKeyboard() = default;

std::optional<CharacterKey> FakeKeyboard::KeyForCharacter(char32_t c) {
  // Removed characters are checked before any mapping, so removing 'A' hides only 'A' and leaves
  // 'a' typable.
  if (c == 0 || c >= 0x80) return std::nullopt;
  if (removed_.find(static_cast<char>(c)) != std::string::npos) return std::nullopt;
  if (c >= 'a' && c <= 'z') return CharacterKey{c, false};
  // An upper-case letter maps to its lower-case keysym with Shift: 'G' gives {'g', true}.
  if (c >= 'A' && c <= 'Z') return CharacterKey{c - 'A' + 'a', true};
  if (c >= '0' && c <= '9') return CharacterKey{c, false};
  if (c == ' ') return CharacterKey{' ', false};
  if (c == '\t') return CharacterKey{kTab, false};
  // Both CR and LF map to Return, so "\r" comes back from TypedText as "\n".
  if (c == '\r' || c == '\n') return CharacterKey{kReturn, false};
  if (c == '\b') return CharacterKey{kBackSpace, false};
  if (c == 0x1B) return CharacterKey{kEscape, false};
  // c == 0 was refused above; this matters because strchr would otherwise find the string's
  // terminator.
  if (const char* p = std::strchr(kShiftedDigits, static_cast<char>(c))) {
    // '@' sits at index 2, so it becomes keysym '2' with Shift.
    return CharacterKey{static_cast<std::uint32_t>('0' + (p - kShiftedDigits)), true};
  }
  for (const PunctuationKey& k : kPunctuation) {
    if (static_cast<char32_t>(k.plain) == c) return CharacterKey{c, false};
    if (static_cast<char32_t>(k.shifted) == c)
      return CharacterKey{static_cast<std::uint32_t>(k.plain), true};
  }
  return std::nullopt;
}

void FakeKeyboard::SendKeyEvent(std::uint32_t keysym, bool pressed) {
  // A character of 0 marks this as a key event for TypedText.
  events_.push_back({keysym, pressed, 0});
  if (pressed) {
    down_.insert(keysym);
  } else {
    down_.erase(keysym);
  }
}

void FakeKeyboard::SetNumLock(bool on) {
  locks_.numLock = on;
  ++numLockWrites_;
}

bool FakeKeyboard::TypeCharacter(char32_t codepoint) {
  if (!canTypeCharacters_) return false;
  // A typed character records keysym 0 and leaves down_ untouched.
  events_.push_back({0, false, codepoint});
  return true;
}

std::string FakeKeyboard::TypedText() const {
  std::string text;
  bool shift = false, ctrl = false, alt = false;
  // Modifiers are tracked from their own presses and releases. Characters from TypeCharacter are
  // appended whatever modifiers are down. Example: Shift down, '2' down, Shift up gives "@".
  for (const Event& e : events_) {
    if (e.character != 0) {
      AppendUtf8(text, e.character);
      continue;
    }
    const bool down = e.pressed;
    if (e.keysym == kShiftL || e.keysym == kShiftR)
      shift = down;
    else if (e.keysym == kControlL || e.keysym == kControlR)
      ctrl = down;
    else if (e.keysym == kAltL || e.keysym == kAltR)
      alt = down;
    else if (down && !ctrl && !alt) {
      // Releases and keys with no US character, such as BackSpace and Escape, add nothing.
      if (const char c = UsCharacter(e.keysym, shift)) text += c;
    }
  }
  return text;
}

}  // namespace murokey
