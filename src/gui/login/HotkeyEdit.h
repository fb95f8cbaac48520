// The hotkey editor of the quick-login settings: the user presses a key
// combination and the field shows it. It holds the combination as the 16-bit
// hotkey value (Windows virtual key in the low 13 bits, 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt). A combination without a modifier, or with Shift
// alone, is completed with Ctrl+Alt. Backspace or Delete alone clear it.
#pragma once

#include <QLineEdit>
#include <cstdint>

namespace murokey {

class HotkeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit HotkeyEdit(QWidget* parent = nullptr);

  std::uint16_t HotKey() const { return value_; }
  // Sets the value from the program: no hotkeyChanged.
  void SetHotKey(std::uint16_t value);

  // The Windows virtual key of a Qt key, or 0 when there is none.
  static unsigned VirtualKeyForQtKey(int qtKey);
  // How a value reads in the field: "Ctrl + Alt + F"; "无" for none.
  static QString HotkeyText(std::uint16_t value);

 signals:
  // The user entered a new combination.
  void hotkeyChanged(std::uint16_t value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowModifiers(Qt::KeyboardModifiers modifiers);

  std::uint16_t value_ = 0;
};

}  // namespace murokey
