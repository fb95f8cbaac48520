// Where quick login tells the user something — an engine message, a run
// stopped because the keys would have gone elsewhere — without taking the
// focus from the window the user is logging in to (a modal box would, and
// the rest of the login would land in it).
//
// A tray message when the program's tray icon shows on a desktop that has
// a tray; otherwise a small note in the bottom right corner of the screen
// that never takes the focus and goes away by itself after a while or when
// clicked. Messages that arrive while it shows are added to it.
//
// On Wayland a client cannot keep the compositor from focusing a new window
// of its own, nor place one: there the desktop's notification service
// (org.freedesktop.Notifications on the session bus: mako, dunst, the
// desktop's own) shows the message when there is one; otherwise the note is
// a popup of the program's window in front of the others (a popup takes no
// focus), in that window's bottom right corner; only with no window of the
// program showing is it a window of its own, which the compositor may focus.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/MessageSink.h"

class QLabel;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace murokey {

class QuickLoginNotice : public MessageSink {
 public:
  using TrayFinder = std::function<QSystemTrayIcon*()>;
  // `tray` finds the tray icon to speak through; by default the program's
  // own, found among its windows' children.
  explicit QuickLoginNotice(TrayFinder tray = {});
  ~QuickLoginNotice() override;

  // text and caption in the system code page.
  void Show(const std::string& text, const std::string& caption) override;

  // The note window while it exists (null when the tray took the messages).
  QWidget* Note() const;
  // How long a note stays (8 s unless set).
  void SetLifetime(int ms) { lifetimeMs_ = ms; }

 private:
  // Through the desktop's notification service (Wayland); false when there
  // is none.
  bool Notify(const QString& title, const QString& body);

  TrayFinder tray_;
  std::unique_ptr<QLabel> note_;
  unsigned notification_ = 0;  // the service's id of the last one, replaced by the next
  QTimer* timer_ = nullptr;
  int lifetimeMs_ = 8000;
};

// The program's tray icon when it is visible and the desktop has a tray
// that shows messages; null otherwise.
QSystemTrayIcon* ProgramTrayIcon();

}  // namespace murokey
