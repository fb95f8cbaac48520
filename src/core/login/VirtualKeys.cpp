#include "core/login/VirtualKeys.h"

namespace murokey {
namespace {

// The keysyms of <X11/keysymdef.h> (XK_...), XKB_KEY_... in xkbcommon.
constexpr std::uint32_t kNoSymbol = 0;
constexpr std::uint32_t kKeysymLowerA = 0x61, kKeysymDigit0 = 0x30, kKeysymKeypad0 = 0xFFB0,
                        kKeysymF1 = 0xFFBE;

}  // namespace

std::uint32_t KeysymForVirtualKey(std::uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return kKeysymLowerA + (vk - 'A');
  if (vk >= '0' && vk <= '9') return kKeysymDigit0 + (vk - '0');
  if (vk >= 96 && vk <= 105) return kKeysymKeypad0 + (vk - 96);
  if (vk >= 112 && vk <= 135) return kKeysymF1 + (vk - 112);  // F1 .. F24
  switch (vk) {
    case 3: return 0xFF6B;              // Break
    case 8: return 0xFF08;              // BackSpace
    case 9: return 0xFF09;              // Tab
    case 12: return 0xFF0B;             // Clear
    case 13: return 0xFF0D;             // Return
    case kVkShift: return 0xFFE1;       // Shift_L
    case kVkCtrl: return 0xFFE3;        // Control_L
    case kVkAlt: return 0xFFE9;         // Alt_L
    case 19: return 0xFF13;             // Pause
    case kVkCapsLock: return 0xFFE5;    // Caps_Lock
    case 27: return 0xFF1B;             // Escape
    case 32: return 0x0020;             // space
    case 33: return 0xFF55;             // Prior
    case 34: return 0xFF56;             // Next
    case 35: return 0xFF57;             // End
    case 36: return 0xFF50;             // Home
    case 37: return 0xFF51;             // Left
    case 38: return 0xFF52;             // Up
    case 39: return 0xFF53;             // Right
    case 40: return 0xFF54;             // Down
    case 41: return 0xFF60;             // Select
    case 42: return 0xFF61;             // Print (VK_PRINT)
    case 43: return 0xFF62;             // Execute
    case 44: return 0xFF61;             // Print (VK_SNAPSHOT)
    case 45: return 0xFF63;             // Insert
    case 46: return 0xFFFF;             // Delete
    case 47: return 0xFF6A;             // Help
    case 91: return 0xFFEB;             // Super_L
    case 92: return 0xFFEC;             // Super_R
    case 93: return 0xFF67;             // Menu
    case 106: return 0xFFAA;            // KP_Multiply
    case 107: return 0xFFAB;            // KP_Add
    case 108: return 0xFFAC;            // KP_Separator
    case 109: return 0xFFAD;            // KP_Subtract
    case 110: return 0xFFAE;            // KP_Decimal
    case 111: return 0xFFAF;            // KP_Divide
    case kVkNumLock: return 0xFF7F;     // Num_Lock
    case kVkScrollLock: return 0xFF14;  // Scroll_Lock
    case 160: return 0xFFE1;            // Shift_L
    case 161: return 0xFFE2;            // Shift_R
    case 162: return 0xFFE3;            // Control_L
    case 163: return 0xFFE4;            // Control_R
    case 164: return 0xFFE9;            // Alt_L
    case 165: return 0xFFEA;            // Alt_R
    case 186: return 0x003B;            // semicolon
    case 187: return 0x003D;            // equal
    case 188: return 0x002C;            // comma
    case 189: return 0x002D;            // minus
    case 190: return 0x002E;            // period
    case 191: return 0x002F;            // slash
    case 192: return 0x0060;            // grave
    case 219: return 0x005B;            // bracketleft
    case 220: return 0x005C;            // backslash
    case 221: return 0x005D;            // bracketright
    case 222: return 0x0027;            // apostrophe
    default: return kNoSymbol;
  }
}

bool IsModifierVirtualKey(std::uint8_t vk) {
  return vk == kVkShift || vk == kVkCtrl || vk == kVkAlt || vk == 91 || vk == 92 ||
         (vk >= 160 && vk <= 165);
}

}  // namespace murokey
