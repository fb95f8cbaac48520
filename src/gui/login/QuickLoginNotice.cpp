/*
 * Tells the user a quick-login message without taking the focus from the window being typed into.
 * Show tries a visible tray icon's balloon first, then on Wayland a desktop notification over the
 * session D-Bus, and otherwise a frameless note near the bottom-right of a program window or the
 * primary screen. The note is created once and reused: a message arriving while it is visible is
 * appended, and a single-shot timer hides it lifetimeMs_ after the latest one. The D-Bus
 * notification's id is kept so the next message replaces it.
 */
#include "gui/login/QuickLoginNotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include "core/text/CodePage.h"

namespace murokey {
namespace {

// A note that goes away when clicked.
class NoteLabel : public QLabel {
 public:
  // Plain text keeps record or error text from being read as markup; word wrap with a 420 px cap
  // keeps long messages narrow.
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
  // Any mouse press dismisses the note early; the timer would hide it otherwise.
  void mousePressEvent(QMouseEvent*) override { hide(); }
};

}  // namespace

// Null when there is no tray or it cannot show messages; else the first visible icon found among
// the top-level widgets' children.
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

namespace {

bool OnWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

// The program's window a note can be a popup of: a visible ordinary window,
// the active one first.
QWidget* PopupParent(const QWidget* note) {
  // The note itself can be active, so it is excluded.
  if (QWidget* active = QApplication::activeWindow(); active && active != note) return active;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != note && window->isVisible() && !window->isMinimized() &&
        (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog)) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace

bool QuickLoginNotice::Notify(const QString& title, const QString& body) {
  static const QString kService = QStringLiteral("org.freedesktop.Notifications");
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Fails fast, letting Show fall back to the note, when there is no session bus or no
  // notification service.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
    return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                     kService, QStringLiteral("Notify"));
  // Arguments follow the freedesktop Notify call: app name, id to replace, empty icon, summary,
  // body, no actions, no hints, expiry in ms.
  call << QStringLiteral("Murokey") << notification_ << QString() << title << body << QStringList()
       << QVariantMap() << lifetimeMs_;
  // Blocks for at most 2000 ms; a missing or invalid reply counts as not shown.
  const QDBusReply<unsigned> reply = bus.call(call, QDBus::Block, 2000);
  if (!reply.isValid()) return false;
  notification_ = reply.value();
  return true;
}

QuickLoginNotice::QuickLoginNotice(TrayFinder tray) : tray_(std::move(tray)) {
  // An empty finder falls back to ProgramTrayIcon.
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
  if (OnWayland() && Notify(title, body)) return;
  if (!note_) {
    note_ = std::make_unique<NoteLabel>();
    // Parented to the note, so it is destroyed with it.
    timer_ = new QTimer(note_.get());
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, note_.get(), &QWidget::hide);
  }
  const QString block = title + QLatin1Char('\n') + body;
  // A second message within the lifetime shows both, separated by a blank line.
  note_->setText(note_->isVisible() ? note_->text() + QStringLiteral("\n\n") + block : block);
  note_->setWindowTitle(title);
  note_->adjustSize();
  // On Wayland a window cannot place itself on the screen, so a newly shown note becomes a
  // transient of a program window and is placed relative to it.
  QWidget* parent = OnWayland() && !note_->isVisible() ? PopupParent(note_.get()) : nullptr;
  if (parent) {
    // A popup of that window, placed in its coordinates.
    note_->winId();
    note_->windowHandle()->setTransientParent(parent->windowHandle());
    const QRect frame = parent->geometry();
    // Inset 16 px from the parent's bottom-right corner.
    note_->move(frame.right() - note_->width() - 16, frame.bottom() - note_->height() - 16);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Drops a transient parent left from an earlier popup, so the note is placed by screen
    // coordinates.
    if (OnWayland() && !note_->isVisible() && note_->windowHandle())
      note_->windowHandle()->setTransientParent(nullptr);
    const QRect area = screen->availableGeometry();
    note_->move(area.right() - note_->width() - 16, area.bottom() - note_->height() - 16);
  }
  note_->show();
  // Restarted on each message, so the lifetime counts from the latest one.
  timer_->start(lifetimeMs_);
}

}  // namespace murokey
