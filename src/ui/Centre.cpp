/*
 * Places a window either at the middle of the primary screen's free area or over an owner window.
 * CentreOver first creates the platform window so it can set or clear the transient parent. It
 * then falls back to CentreOnDesktop when the owner is not shown, or otherwise clamps the centred
 * position into the owner's screen.
 */
#include "ui/Centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace murokey {

void CentreOnDesktop(QWidget& window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
}

void CentreOver(QWidget& window, const QWidget* owner) {
  const bool onScreen = owner && owner->isVisible() && !owner->isMinimized();
  // The platform window exists from here on, so it can take a transient parent.
  window.winId();
  if (QWindow* handle = window.windowHandle()) {
    handle->setTransientParent(onScreen ? owner->window()->windowHandle() : nullptr);
  }
  if (!onScreen) {
    CentreOnDesktop(window);
    return;
  }
  const QRect over = owner->window()->frameGeometry();
  QPoint topLeft = over.center() - window.rect().center();
  if (QScreen* screen = owner->window()->screen()) {
    const QRect area = screen->availableGeometry();
    // The std::max keeps each upper bound at or above the lower one, so std::clamp never gets an
    // inverted range and a window larger than the area is pinned to its left or top edge: area
    // 0..1919 with width 2000 gives max(0, -80) = 0.
    topLeft.setX(std::clamp(topLeft.x(), area.left(),
                            std::max(area.left(), area.right() + 1 - window.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(),
                            std::max(area.top(), area.bottom() + 1 - window.height())));
  }
  window.move(topLeft);
}

}  // namespace murokey
