#include "ui/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace murokey {

QIcon AppIcon() {
  QIcon result;
  QSvgRenderer renderer(QStringLiteral(":/murokey/murokey.svg"));
  if (!renderer.isValid()) return result;
  // Rendered at the sizes trays and window managers ask for, so no size is
  // scaled from a blurry neighbour.
  for (int size : {16, 22, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    result.addPixmap(pixmap);
  }
  return result;
}

}  // namespace murokey
