#include "ui/Centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace murokey {

void CentreOnDesktop(QWidget& window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
}

}  // namespace murokey
