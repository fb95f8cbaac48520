/*
 * Shows a frameless dialog that samples the cursor on a timer into a RandomCollector until the
 * collector reports completion, then accepts. Both constructors lead to Build. The default one
 * owns a QtCursor and uses SharedRandom, while the test one borrows both. A show from the program
 * restarts the collector, clears the bar and starts the timer. Each tick asks the collector for
 * the outcome and the next interval, sets the bar to the sample count, and stops and accepts on
 * Completed. Cancel, Esc and close all pass through reject, which stops the timer first.
 */
#include "gui/tools/RandomCollectorWindow.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "ui/Centre.h"

namespace murokey {

namespace {

class QtCursor : public CursorSource {
 public:
  // Qt always answers (with the last known position when the display server
  // keeps the pointer to itself); such a still answer adds no samples.
  std::optional<CursorPoint> Position() override {
    // Never returns nullopt: the position Qt reports is always passed on.
    const QPoint p = QCursor::pos();
    return CursorPoint{p.x(), p.y()};
  }
};

QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

}  // namespace

RandomCollectorWindow::RandomCollectorWindow(QWidget* parent)
    : QDialog(parent),
      ownCursor_(std::make_unique<QtCursor>()),
      collector_(*ownCursor_, SharedRandom()) {
  Build();
}

RandomCollectorWindow::RandomCollectorWindow(CursorSource& cursor, Random& random, QWidget* parent)
    : QDialog(parent), collector_(cursor, random) {
  Build();
}

RandomCollectorWindow::~RandomCollectorWindow() = default;

void RandomCollectorWindow::Build() {
  setObjectName(QStringLiteral("randomCollectorWindow"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(tr("自定义收藏"));
  setFont(WindowFont());
  setFixedSize(392, 95);
  CentreOnDesktop(*this);

  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("panel"));
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setLineWidth(1);
  panel_->setGeometry(0, 0, 392, 95);

  promptLabel_ = new QLabel(tr("请移动你的鼠标数秒正在创建自定义数据..."), panel_);
  promptLabel_->setObjectName(QStringLiteral("promptLabel"));
  promptLabel_->move(23, 16);
  promptLabel_->adjustSize();

  progressBar_ = new QProgressBar(panel_);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setGeometry(16, 38, 361, 17);
  // The bar is measured in samples, so SampleCount can be set on it directly.
  progressBar_->setRange(0, RandomCollector::kSampleGoal);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);

  cancelButton_ = new QPushButton(tr("取消"), panel_);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  cancelButton_->setGeometry(158, 62, 75, 25);
  // Without auto-default, Enter does not press Cancel just because the button has focus.
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &RandomCollectorWindow::Cancel);

  sampleTimer_ = new QTimer(this);
  sampleTimer_->setObjectName(QStringLiteral("sampleTimer"));
  sampleTimer_->setTimerType(Qt::PreciseTimer);
  sampleTimer_->setInterval(RandomCollector::kFirstInterval);
  connect(sampleTimer_, &QTimer::timeout, this, &RandomCollectorWindow::SampleCursor);
}

void RandomCollectorWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show made by the program starts a new collection; a show the window system sends keeps
  // the samples gathered so far.
  if (!event->spontaneous()) StartCollecting();
}

void RandomCollectorWindow::StartCollecting() {
  // Where it appears is the showing window's choice (the generator centres
  // it on itself); as made, it stands in the middle of the desktop.
  collector_.Start();
  progressBar_->setValue(0);
  sampleTimer_->start();  // with the interval the last tick chose
}

void RandomCollectorWindow::SampleCursor() {
  const RandomCollector::Tick tick = collector_.OnTick();
  // The interval is reread after every tick, Unchanged ones included, so the next timeout always
  // uses the collector's latest choice.
  sampleTimer_->setInterval(collector_.Interval());
  if (tick == RandomCollector::Tick::Unchanged) return;
  progressBar_->setValue(collector_.SampleCount());
  if (tick == RandomCollector::Tick::Completed) {
    // The timer stops before accept so that no further tick samples into a finished collector.
    sampleTimer_->stop();
    accept();
  }
}

void RandomCollectorWindow::Cancel() { reject(); }

void RandomCollectorWindow::reject() {
  // Stopping before QDialog::reject ends exec means no tick runs after a cancel; the collector's
  // digest is left as it was.
  sampleTimer_->stop();
  QDialog::reject();
}

}  // namespace murokey
