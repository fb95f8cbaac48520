#include "support/FakeKeyboard.h"

#include <cstring>

namespace murokey {
namespace {

constexpr std::uint8_t kVkShift = 16, kVkCtrl = 17, kVkAlt = 18;

// The punctuation of a US keyboard: the character without Shift, with Shift,
// and the key's virtual key.
struct PunctuationKey {
  char plain, shifted;
  std::uint8_t vk;
};
constexpr PunctuationKey kPunctuation[] = {
    {';', ':', 0xBA},  {'=', '+', 0xBB}, {',', '<', 0xBC},  {'-', '_', 0xBD},
    {'.', '>', 0xBE},  {'/', '?', 0xBF}, {'`', '~', 0xC0},  {'[', '{', 0xDB},
    {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";  // Shift + 0 .. Shift + 9

// Set-1 scan codes of a US PC keyboard.
unsigned UsScanCode(std::uint8_t vk) {
  static constexpr char kRow1[] = "QWERTYUIOP", kRow2[] = "ASDFGHJKL", kRow3[] = "ZXCVBNM";
  if (vk >= 'A' && vk <= 'Z') {
    if (const char* p = std::strchr(kRow1, vk)) return 0x10 + static_cast<unsigned>(p - kRow1);
    if (const char* p = std::strchr(kRow2, vk)) return 0x1E + static_cast<unsigned>(p - kRow2);
    if (const char* p = std::strchr(kRow3, vk)) return 0x2C + static_cast<unsigned>(p - kRow3);
  }
  if (vk >= '1' && vk <= '9') return 0x02u + (vk - '1');
  if (vk >= 112 && vk <= 121) return 0x3Bu + (vk - 112);  // F1 .. F10
  if (vk >= 124 && vk <= 127) return 0x64u + (vk - 124);  // F13 .. F16
  switch (vk) {
    case '0': return 0x0B;
    case 3: return 0x46;   // Break
    case 8: return 0x0E;   // Backspace
    case 9: return 0x0F;   // Tab
    case 12: return 0x4C;  // Clear
    case 13: return 0x1C;  // Enter
    case kVkShift: return 0x2A;
    case kVkCtrl: return 0x1D;
    case kVkAlt: return 0x38;
    case 20: return 0x3A;   // CapsLock
    case 27: return 0x01;   // Escape
    case 32: return 0x39;   // Space
    case 33: return 0x49;   // Page Up
    case 34: return 0x51;   // Page Down
    case 35: return 0x4F;   // End
    case 36: return 0x47;   // Home
    case 37: return 0x4B;   // Left
    case 38: return 0x48;   // Up
    case 39: return 0x4D;   // Right
    case 40: return 0x50;   // Down
    case 45: return 0x52;   // Insert
    case 46: return 0x53;   // Delete
    case 122: return 0x57;  // F11
    case 123: return 0x58;  // F12
    case 144: return 0x45;  // NumLock
    case 145: return 0x46;  // ScrollLock
    case 0xBA: return 0x27;
    case 0xBB: return 0x0D;
    case 0xBC: return 0x33;
    case 0xBD: return 0x0C;
    case 0xBE: return 0x34;
    case 0xBF: return 0x35;
    case 0xC0: return 0x29;
    case 0xDB: return 0x1A;
    case 0xDC: return 0x2B;
    case 0xDD: return 0x1B;
    case 0xDE: return 0x28;
    default: return 0;
  }
}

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

// The character a key types on a US keyboard, or 0.
char UsCharacter(std::uint8_t vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
  if (vk == 32) return ' ';
  if (vk == 9) return '\t';
  if (vk == 13) return '\n';
  for (const PunctuationKey& k : kPunctuation) {
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  }
  return 0;
}

}  // namespace

FakeKeyboard::FakeKeyboard() = default;

std::uint16_t FakeKeyboard::KeyForCharacter(unsigned char c) {
  if (c != 0 && removed_.find(static_cast<char>(c)) != std::string::npos) return kNoKey;
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(kKeyCodeShift | c);
  if (c >= '0' && c <= '9') return c;
  if (c == ' ') return 32;
  if (c == '\t') return 9;
  if (c == '\r' || c == '\n') return 13;
  if (c == '\b') return 8;
  if (c == 0x1B) return 27;
  if (c == 0) return kNoKey;
  if (const char* p = std::strchr(kShiftedDigits, c)) {
    return static_cast<std::uint16_t>(kKeyCodeShift | ('0' + (p - kShiftedDigits)));
  }
  for (const PunctuationKey& k : kPunctuation) {
    if (k.plain == static_cast<char>(c)) return k.vk;
    if (k.shifted == static_cast<char>(c)) return static_cast<std::uint16_t>(kKeyCodeShift | k.vk);
  }
  return kNoKey;
}

unsigned FakeKeyboard::ScanCodeForKey(std::uint8_t vk) { return UsScanCode(vk); }

void FakeKeyboard::SendKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  events_.push_back({vk, scan, flags, 0});
  if (flags & kKeyEventKeyUp) {
    state_[vk] = static_cast<std::uint8_t>(state_[vk] & 0x7F);
  } else {
    state_[vk] = static_cast<std::uint8_t>(state_[vk] | 0x80);
  }
}

bool FakeKeyboard::KeyToggled(std::uint8_t vk) { return (state_[vk] & 1) != 0; }

KeyboardState FakeKeyboard::GetKeyboardState() { return state_; }

void FakeKeyboard::SetKeyboardState(const KeyboardState& state) {
  state_ = state;
  ++stateWrites_;
}

bool FakeKeyboard::TypeCharacter(char32_t codepoint) {
  if (!canTypeCharacters_) return false;
  events_.push_back({0, 0, 0, codepoint});
  return true;
}

std::string FakeKeyboard::TypedText() const {
  std::string text;
  bool shift = false, ctrl = false, alt = false;
  for (const Event& e : events_) {
    if (e.character != 0) {
      AppendUtf8(text, e.character);
      continue;
    }
    const bool down = (e.flags & kKeyEventKeyUp) == 0;
    if (e.vk == kVkShift)
      shift = down;
    else if (e.vk == kVkCtrl)
      ctrl = down;
    else if (e.vk == kVkAlt)
      alt = down;
    else if (down && !ctrl && !alt) {
      if (const char c = UsCharacter(e.vk, shift)) text += c;
    }
  }
  return text;
}

}  // namespace murokey
