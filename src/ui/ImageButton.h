// A tool button that shows one picture of the icon table and remembers its
// index. The record action buttons keep their availability in the index's
// parity (even: available, odd: not), and the toolbar buttons carry their
// normal and disabled pictures.
#pragma once

#include <QToolButton>

namespace murokey {

class ImageButton : public QToolButton {
  Q_OBJECT
 public:
  // caption is the button's text; the toolbar and the record buttons show it
  // as their hover hint in the status bar rather than beside the picture.
  ImageButton(const QString& caption, int imageIndex, QWidget* parent = nullptr);
  // disabledIndex: the picture shown while the button is switched off.
  ImageButton(const QString& caption, int imageIndex, int disabledIndex, QWidget* parent);

  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  // Available, for the record buttons: the image index is even.
  bool Available() const { return imageIndex_ % 2 == 0; }

 signals:
  void MouseEntered();
  void MouseLeft();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void UpdateIcon();
  int imageIndex_;
  int disabledIndex_;
};

}  // namespace murokey
