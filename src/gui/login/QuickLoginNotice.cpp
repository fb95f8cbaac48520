#include "gui/login/QuickLoginNotice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "core/text/CodePage.h"

namespace murokey {
namespace {

// A note that goes away when clicked.
class NoteLabel : public QLabel {
 public:
  NoteLabel() {
    // A tool tip kind of window: the window manager neither decorates nor
    // focuses it, and showing it does not activate it.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMargin(10);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    setMaximumWidth(420);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { hide(); }
};

}  // namespace

QSystemTrayIcon* ProgramTrayIcon() {
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
    return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    for (QSystemTrayIcon* icon : window->findChildren<QSystemTrayIcon*>()) {
      if (icon->isVisible()) return icon;
    }
  }
  return nullptr;
}

QuickLoginNotice::QuickLoginNotice(TrayFinder tray) : tray_(std::move(tray)) {
  if (!tray_) tray_ = ProgramTrayIcon;
}

QuickLoginNotice::~QuickLoginNotice() = default;

QWidget* QuickLoginNotice::Note() const { return note_.get(); }

void QuickLoginNotice::Show(const std::string& text, const std::string& caption) {
  const QString title = QString::fromStdString(ToUtf8(caption));
  const QString body = QString::fromStdString(ToUtf8(text));
  if (QSystemTrayIcon* icon = tray_()) {
    icon->showMessage(title, body, QSystemTrayIcon::Information, lifetimeMs_);
    return;
  }
  if (!note_) {
    note_ = std::make_unique<NoteLabel>();
    timer_ = new QTimer(note_.get());
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, note_.get(), &QWidget::hide);
  }
  const QString block = title + QLatin1Char('\n') + body;
  note_->setText(note_->isVisible() ? note_->text() + QStringLiteral("\n\n") + block : block);
  note_->setWindowTitle(title);
  note_->adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    note_->move(area.right() - note_->width() - 16, area.bottom() - note_->height() - 16);
  }
  note_->show();
  timer_->start(lifetimeMs_);
}

}  // namespace murokey
