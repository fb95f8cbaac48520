#include "gui/tray/TipUnit.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QTimer>

namespace murokey {

namespace {

constexpr int kTipWidth = 212;
constexpr int kTipHeight = 68;
constexpr int kHideAfterMs = 3000;

// The arrow's outline in window coordinates: a shaft wide enough for the
// text, and a head whose point sits on the window's right edge, where it
// touches the main window.
QPolygon ArrowOutline() {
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

TTipForm::TTipForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("TipForm"));
  // Only the arrow shows: a see-through ground where the desktop composites,
  // and a window shape cut to the arrow where it does not.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kTipWidth, kTipHeight);
  setMask(QRegion(ArrowOutline()));

  Image1 = new ArrowPicture(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, kTipWidth, kTipHeight);

  Label1 = new QLabel(tr("工具提示在这里出现"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont font = Label1->font();
  font.setBold(true);
  font.setPointSize(12);
  Label1->setFont(font);
  QPalette palette = Label1->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  Label1->setPalette(palette);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->move(8, 26);
  Label1->adjustSize();

  HideTimer = new QTimer(this);
  HideTimer->setObjectName(QStringLiteral("HideTimer"));
  HideTimer->setInterval(kHideAfterMs);
  HideTimer->setSingleShot(true);
  connect(HideTimer, &QTimer::timeout, this, &TTipForm::HideTimerTimer);
}

void TTipForm::ShowFirstTip(QWidget* mainWindow, bool& firstTipFlag) {
  if (!firstTipFlag) return;
  firstTipFlag = false;
  const QRect main = mainWindow->frameGeometry();
  move(main.left() - width(), main.top() + main.height() - height() / 2 - 12);
  mainWindow->installEventFilter(this);
  show();
  raise();
}

void TTipForm::MainFormHide() {
  if (isVisible()) hide();
}

void TTipForm::HideTimerTimer() { hide(); }

void TTipForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  HideTimer->start();
}

void TTipForm::hideEvent(QHideEvent* event) {
  HideTimer->stop();
  QWidget::hideEvent(event);
}

bool TTipForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow()) {
    MainFormHide();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace murokey
