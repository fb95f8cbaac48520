#include "gui/tools/RandomCollectorUnit.h"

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

TRandomCollector::TRandomCollector(QWidget* parent)
    : QDialog(parent),
      ownCursor_(std::make_unique<QtCursor>()),
      collector_(*ownCursor_, SharedRandom()) {
  Build();
}

TRandomCollector::TRandomCollector(CursorSource& cursor, Random& random, QWidget* parent)
    : QDialog(parent), collector_(cursor, random) {
  Build();
}

TRandomCollector::~TRandomCollector() = default;

void TRandomCollector::Build() {
  setObjectName(QStringLiteral("RandomCollector"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(tr("自定义收藏"));
  setFont(WindowFont());
  setFixedSize(392, 95);
  CentreOnDesktop(*this);

  MainPanel = new QFrame(this);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  MainPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MainPanel->setLineWidth(1);
  MainPanel->setGeometry(0, 0, 392, 95);

  Label1 = new QLabel(tr("请移动你的鼠标数秒正在创建自定义数据..."), MainPanel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(23, 16);
  Label1->adjustSize();

  Progress = new QProgressBar(MainPanel);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setGeometry(16, 38, 361, 17);
  Progress->setRange(0, RandomCollector::kSampleGoal);
  Progress->setValue(0);
  Progress->setTextVisible(false);

  CancelButton = new QPushButton(tr("取消"), MainPanel);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setGeometry(158, 62, 75, 25);
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, &TRandomCollector::CancelButtonClick);

  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setTimerType(Qt::PreciseTimer);
  Timer->setInterval(RandomCollector::kFirstInterval);
  connect(Timer, &QTimer::timeout, this, &TRandomCollector::TimerTimer);
}

void TRandomCollector::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TRandomCollector::FormShow() {
  // Where it appears is the showing window's choice (the generator centres
  // it on itself); as made, it stands in the middle of the desktop.
  collector_.Start();
  Progress->setValue(0);
  Timer->start();  // with the interval the last tick chose
}

void TRandomCollector::TimerTimer() {
  const RandomCollector::Tick tick = collector_.OnTick();
  Timer->setInterval(collector_.Interval());
  if (tick == RandomCollector::Tick::Unchanged) return;
  Progress->setValue(collector_.SampleCount());
  if (tick == RandomCollector::Tick::Completed) {
    Timer->stop();
    accept();
  }
}

void TRandomCollector::CancelButtonClick() { reject(); }

void TRandomCollector::reject() {
  Timer->stop();
  QDialog::reject();
}

}  // namespace murokey
