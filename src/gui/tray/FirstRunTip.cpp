/*
 * Draws a frameless, always-on-top red arrow with a bold white caption that never takes focus and
 * is shown at most once per flag. ArrowPicture paints ArrowOutline with a gradient, and the window
 * mask is cut from the same polygon, so the painting and the window's shape agree. ShowFirstTip
 * places the tip and installs it as an event filter on the main window. showEvent starts a
 * 3-second single-shot timer and hideEvent stops it. A Hide event from the watched top-level
 * window hides the tip at once.
 */
#include "gui/tray/FirstRunTip.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QTimer>

namespace murokey {

namespace {

// These sizes put the arrow's point at x 212, halfway down at y 34.
constexpr int kTipWidth = 212;
constexpr int kTipHeight = 68;
constexpr int kHideAfterMs = 3000;

// The arrow's outline in window coordinates: a shaft wide enough for the
// text, and a head whose point sits on the window's right edge, where it
// touches the main window.
QPolygon ArrowOutline() {
  // The shaft runs from y 16 to y 52, 36 pixels centred on 34. The head widens at x 150 to the
  // full height of 0 to 68 and narrows to the point at x 212.
  const int shaftTop = 16, shaftBottom = 52, headStart = 150;
  return QPolygon({{0, shaftTop},
                   {headStart, shaftTop},
                   {headStart, 0},
                   {kTipWidth, kTipHeight / 2},
                   {headStart, kTipHeight},
                   {headStart, shaftBottom},
                   {0, shaftBottom}});
}

class ArrowPicture : public QWidget {
 public:
  explicit ArrowPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addPolygon(ArrowOutline());
    // The polygon's last point differs from its first, so closing the subpath makes the outline
    // stroke draw the left edge too.
    path.closeSubpath();
    QLinearGradient fill(0, 0, 0, kTipHeight);
    fill.setColorAt(0, QColor(0xE8, 0x3A, 0x2E));
    fill.setColorAt(1, QColor(0xB4, 0x12, 0x12));
    painter.fillPath(path, fill);
    painter.setPen(QPen(QColor(0x7A, 0x0A, 0x0A), 1.5));
    painter.drawPath(path);
  }
};

}  // namespace

FirstRunTip::FirstRunTip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("firstRunTip"));
  // Only the arrow shows: a see-through ground where the desktop composites,
  // and a window shape cut to the arrow where it does not.
  setAttribute(Qt::WA_TranslucentBackground);
  // Together with WindowDoesNotAcceptFocus, showing the tip leaves the keyboard focus with the
  // main window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kTipWidth, kTipHeight);
  setMask(QRegion(ArrowOutline()));

  arrow_ = new ArrowPicture(this);
  arrow_->setObjectName(QStringLiteral("arrow"));
  arrow_->setGeometry(0, 0, kTipWidth, kTipHeight);

  hintLabel_ = new QLabel(tr("工具提示在这里出现"), this);
  hintLabel_->setObjectName(QStringLiteral("hintLabel"));
  QFont font = hintLabel_->font();
  font.setBold(true);
  font.setPointSize(12);
  hintLabel_->setFont(font);
  QPalette palette = hintLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  hintLabel_->setPalette(palette);
  hintLabel_->setAttribute(Qt::WA_TranslucentBackground);
  // At y 26 the caption sits inside the shaft (16 to 52), where the mask lets it show.
  hintLabel_->move(8, 26);
  hintLabel_->adjustSize();

  hideTimer_ = new QTimer(this);
  hideTimer_->setObjectName(QStringLiteral("hideTimer"));
  hideTimer_->setInterval(kHideAfterMs);
  hideTimer_->setSingleShot(true);
  connect(hideTimer_, &QTimer::timeout, this, &FirstRunTip::HideTimeUp);
}

void FirstRunTip::ShowFirstTip(QWidget* mainWindow, bool& firstTipFlag) {
  if (!firstTipFlag) return;
  // The flag is cleared before the tip shows, so every later call returns at once, even if the tip
  // was hidden early.
  firstTipFlag = false;
  const QRect main = mainWindow->frameGeometry();
  // With the main frame at left 500, top 100 and height 400, the tip goes to x 500 - 212 = 288 and
  // y 100 + 400 - 34 - 12 = 454, so its middle is at 488, 12 above the bottom at 500.
  move(main.left() - width(), main.top() + main.height() - height() / 2 - 12);
  mainWindow->installEventFilter(this);
  show();
  raise();
}

void FirstRunTip::MainWindowHidden() {
  // The visibility test makes further Hide events harmless, since the filter stays on the main
  // window after the tip is gone.
  if (isVisible()) hide();
}

void FirstRunTip::HideTimeUp() { hide(); }

void FirstRunTip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each show restarts the full 3000 ms count.
  hideTimer_->start();
}

void FirstRunTip::hideEvent(QHideEvent* event) {
  hideTimer_->stop();
  QWidget::hideEvent(event);
}

bool FirstRunTip::eventFilter(QObject* watched, QEvent* event) {
  // Only Hide events from a top-level widget count. The base result is returned, so the event
  // still reaches the main window.
  if (event->type() == QEvent::Hide && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow()) {
    MainWindowHidden();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace murokey
