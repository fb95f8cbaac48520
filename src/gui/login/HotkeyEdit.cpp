/*
 * Turns key presses into the 16-bit hotkey value and shows values as text. keyPressEvent maps the
 * Qt key to a Windows virtual key through VirtualKeyForQtKey, builds the value with MakeHotkey and
 * CompleteHotkey, stores it through SetHotKey and emits hotkeyChanged. While only modifiers are
 * held, the field shows them as a prefix. Releasing them or losing focus brings back the text of
 * the stored value_. kNamedKeys serves both directions: Qt key to virtual key for input, and
 * virtual key to name for display.
 */
#include "gui/login/HotkeyEdit.h"

#include <QKeyEvent>
#include <QStringList>

#include "core/login/QuickLogin.h"

namespace murokey {
namespace {

// Several Qt keys may share one vk, such as the unshifted and shifted symbol of a key, or Return
// and Enter. HotkeyText takes the first row with that vk, so both read alike.
struct NamedKey {
  int qtKey;
  unsigned vk;
  const char* name;
};

// Keys other than letters, digits and F-keys, with the names the field shows.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Backspace, 0x08, "Backspace"},
    {Qt::Key_Tab, 0x09, "Tab"},
    {Qt::Key_Clear, 0x0C, "Clear"},
    {Qt::Key_Return, 0x0D, "Enter"},
    {Qt::Key_Enter, 0x0D, "Enter"},
    {Qt::Key_Pause, 0x13, "Pause"},
    {Qt::Key_CapsLock, 0x14, "Caps Lock"},
    {Qt::Key_Escape, 0x1B, "Esc"},
    {Qt::Key_Space, 0x20, "Space"},
    {Qt::Key_PageUp, 0x21, "Page Up"},
    {Qt::Key_PageDown, 0x22, "Page Down"},
    {Qt::Key_End, 0x23, "End"},
    {Qt::Key_Home, 0x24, "Home"},
    {Qt::Key_Left, 0x25, "Left"},
    {Qt::Key_Up, 0x26, "Up"},
    {Qt::Key_Right, 0x27, "Right"},
    {Qt::Key_Down, 0x28, "Down"},
    {Qt::Key_Print, 0x2C, "Print Screen"},
    {Qt::Key_Insert, 0x2D, "Insert"},
    {Qt::Key_Delete, 0x2E, "Delete"},
    {Qt::Key_Help, 0x2F, "Help"},
    {Qt::Key_Menu, 0x5D, "Menu"},
    {Qt::Key_NumLock, 0x90, "Num Lock"},
    {Qt::Key_ScrollLock, 0x91, "Scroll Lock"},
    {Qt::Key_Semicolon, 0xBA, ";"},
    {Qt::Key_Colon, 0xBA, ";"},
    {Qt::Key_Equal, 0xBB, "="},
    {Qt::Key_Plus, 0xBB, "="},
    {Qt::Key_Comma, 0xBC, ","},
    {Qt::Key_Less, 0xBC, ","},
    {Qt::Key_Minus, 0xBD, "-"},
    {Qt::Key_Underscore, 0xBD, "-"},
    {Qt::Key_Period, 0xBE, "."},
    {Qt::Key_Greater, 0xBE, "."},
    {Qt::Key_Slash, 0xBF, "/"},
    {Qt::Key_Question, 0xBF, "/"},
    {Qt::Key_QuoteLeft, 0xC0, "`"},
    {Qt::Key_AsciiTilde, 0xC0, "`"},
    {Qt::Key_BracketLeft, 0xDB, "["},
    {Qt::Key_BraceLeft, 0xDB, "["},
    {Qt::Key_Backslash, 0xDC, "\\"},
    {Qt::Key_Bar, 0xDC, "\\"},
    {Qt::Key_BracketRight, 0xDD, "]"},
    {Qt::Key_BraceRight, 0xDD, "]"},
    {Qt::Key_Apostrophe, 0xDE, "'"},
    {Qt::Key_QuoteDbl, 0xDE, "'"},
};

// With Shift held, a US keyboard reports the digit keys as their symbols.
constexpr int kShiftedDigits[] = {Qt::Key_ParenRight,  Qt::Key_Exclam,    Qt::Key_At,
                                  Qt::Key_NumberSign,  Qt::Key_Dollar,    Qt::Key_Percent,
                                  Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                  Qt::Key_ParenLeft};

// A modifier key alone never forms a value; keyPressEvent only shows it.
bool IsModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
         key == Qt::Key_Super_R;
}

// Parts come in the fixed order Ctrl, Shift, Alt, joined by " + ". The result is empty when none
// is held, which callers test to choose between the prefix and the stored value.
QString ModifierPrefix(bool ctrl, bool shift, bool alt) {
  QStringList parts;
  if (ctrl) parts << QStringLiteral("Ctrl");
  if (shift) parts << QStringLiteral("Shift");
  if (alt) parts << QStringLiteral("Alt");
  return parts.join(QStringLiteral(" + "));
}

}  // namespace

HotkeyEdit::HotkeyEdit(QWidget* parent) : QLineEdit(parent) {
  // The field shows what was pressed; it never holds typed text or a menu.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setReadOnly(true);
  // Starts with no hotkey: SetHotKey(0) shows the none text without emitting hotkeyChanged.
  SetHotKey(0);
}

void HotkeyEdit::SetHotKey(std::uint16_t value) {
  value_ = value;
  setText(HotkeyText(value));
}

// Qt numbers A-Z, 0-9 and F1-F24 in runs, so the offset into the run gives the vk: Key_F5 gives
// 0x70 + 4 = 0x74. A shifted digit symbol maps back through its index in kShiftedDigits, so
// Key_Exclam at index 1 gives '1'. The named table comes last, and 0 means no match.
unsigned HotkeyEdit::VirtualKeyForQtKey(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    return 'A' + static_cast<unsigned>(qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return '0' + static_cast<unsigned>(qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return 0x70 + static_cast<unsigned>(qtKey - Qt::Key_F1);
  for (int digit = 0; digit < 10; ++digit)
    if (kShiftedDigits[digit] == qtKey) return '0' + static_cast<unsigned>(digit);
  for (const NamedKey& key : kNamedKeys)
    if (key.qtKey == qtKey) return key.vk;
  return 0;
}

// A vk of 0 means no hotkey, whatever the modifier bits. 0x70-0x87 read F1-F24, and 0x60-0x69 read
// Num 0-Num 9. A vk found in no table reads as two-digit lowercase hex, so 0x0A reads "0x0a". Ctrl
// and Alt with vk 'F' read "Ctrl + Alt + F".
QString HotkeyEdit::HotkeyText(std::uint16_t value) {
  const HotkeyParts parts = SplitHotkey(value);
  if (parts.vk == 0) return tr("无");
  QString key;
  if ((parts.vk >= 'A' && parts.vk <= 'Z') || (parts.vk >= '0' && parts.vk <= '9')) {
    key = QChar(static_cast<char16_t>(parts.vk));
  } else if (parts.vk >= 0x70 && parts.vk <= 0x87) {
    key = QStringLiteral("F%1").arg(parts.vk - 0x70 + 1);
  } else if (parts.vk >= 0x60 && parts.vk <= 0x69) {
    key = QStringLiteral("Num %1").arg(parts.vk - 0x60);
  } else {
    for (const NamedKey& named : kNamedKeys) {
      if (named.vk == parts.vk) {
        key = QString::fromLatin1(named.name);
        break;
      }
    }
    if (key.isEmpty()) key = QStringLiteral("0x%1").arg(parts.vk, 2, 16, QLatin1Char('0'));
  }
  const QString prefix = ModifierPrefix(parts.ctrl, parts.shift, parts.alt);
  return prefix.isEmpty() ? key : prefix + QStringLiteral(" + ") + key;
}

// Accepting ShortcutOverride keeps window and application shortcuts from taking a combination
// while it is being entered.
bool HotkeyEdit::event(QEvent* e) {
  // Tab and Backtab keep moving the focus; every other key is the editor's.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
      e->accept();
      return true;
    }
  }
  return QLineEdit::event(e);
}

// The steps run in order. A lone modifier only updates the display. Unmodified Esc, Enter or Tab
// is ignored so that it reaches the dialog. Unmodified Backspace or Delete clears. Any other key
// without a vk is swallowed without change. Otherwise the vk and flags are completed by
// CompleteHotkey, so F alone becomes Ctrl+Alt+F.
void HotkeyEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (IsModifierKey(key)) {
    ShowModifiers(mods);
    return;
  }
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier,
             alt = mods & Qt::AltModifier;
  // Esc, Enter and Tab alone belong to the dialog.
  if (!ctrl && !shift && !alt &&
      (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
       key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
    event->ignore();
    return;
  }
  std::uint16_t value = 0;
  // With any modifier held, Backspace or Delete is an ordinary key, so Ctrl+Delete becomes a
  // hotkey with vk 0x2E.
  if (!(!ctrl && !shift && !alt && (key == Qt::Key_Backspace || key == Qt::Key_Delete))) {
    const unsigned vk = VirtualKeyForQtKey(key);
    if (vk == 0) {
      event->accept();
      return;  // a key without a virtual-key equivalent: keep the old value
    }
    value = CompleteHotkey(MakeHotkey(HotkeyParts{vk, shift, ctrl, alt}));
  }
  // hotkeyChanged is emitted on every stored press, even when the value equals the old one.
  event->accept();
  SetHotKey(value);
  emit hotkeyChanged(value);
}

void HotkeyEdit::keyReleaseEvent(QKeyEvent* event) {
  // Releasing the modifiers without a key shows the stored value again.
  if (IsModifierKey(event->key()) && event->modifiers() == Qt::NoModifier)
    setText(HotkeyText(value_));
  // Accepted in every case, so key releases do not go on to the parent widget.
  event->accept();
}

// A half-entered combination, shown as a modifier prefix, is dropped on leaving: the field reads
// the stored value again.
void HotkeyEdit::focusOutEvent(QFocusEvent* event) {
  setText(HotkeyText(value_));
  QLineEdit::focusOutEvent(event);
}

// With Ctrl and Alt held, the field reads "Ctrl + Alt + " while waiting for the key. Modifiers
// other than these three give an empty prefix, so the stored value shows.
void HotkeyEdit::ShowModifiers(Qt::KeyboardModifiers mods) {
  const QString prefix =
      ModifierPrefix(mods & Qt::ControlModifier, mods & Qt::ShiftModifier, mods & Qt::AltModifier);
  setText(prefix.isEmpty() ? HotkeyText(value_) : prefix + QStringLiteral(" + "));
}

}  // namespace murokey
