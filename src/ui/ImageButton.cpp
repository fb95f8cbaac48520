/*
 * Tool buttons whose Normal and Disabled pictures come from IconPixmap at 16 and 32 pixels. The
 * three-argument constructor uses index | 1 as the disabled picture, and each change of index
 * rebuilds the icon. Hover entry and exit are passed on as signals after the base class has
 * handled them.
 */
#include "ui/ImageButton.h"

#include "ui/Icons.h"

namespace murokey {

ImageButton::ImageButton(const QString& caption, int imageIndex, QWidget* parent)
    : ImageButton(caption, imageIndex, imageIndex | 1, parent) {}

ImageButton::ImageButton(const QString& caption, int imageIndex, int disabledIndex, QWidget* parent)
    : QToolButton(parent), imageIndex_(imageIndex), disabledIndex_(disabledIndex) {
  setText(caption);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setAutoRaise(true);
  setIconSize(QSize(16, 16));
  setFocusPolicy(Qt::NoFocus);
  UpdateIcon();
}

void ImageButton::SetImageIndex(int index) {
  if (index == imageIndex_) return;
  // The record buttons flip between the two pictures of one pair.
  if ((disabledIndex_ | 1) == (imageIndex_ | 1)) disabledIndex_ = index | 1;
  imageIndex_ = index;
  UpdateIcon();
}

void ImageButton::UpdateIcon() {
  QIcon icon;
  for (int size : {16, 32}) {
    icon.addPixmap(IconPixmap(imageIndex_, size), QIcon::Normal);
    icon.addPixmap(IconPixmap(disabledIndex_, size), QIcon::Disabled);
  }
  setIcon(icon);
}

void ImageButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  emit MouseEntered();
}

void ImageButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  emit MouseLeft();
}

}  // namespace murokey
