// Hears the desktop lock the screen, over D-Bus:
//   - logind's Lock signal on the object of this login session (system
//     bus): loginctl lock-session, and the lock most desktops ask for when
//     the lid closes or the machine suspends;
//   - ActiveChanged(true) of the screen saver (session bus), as KDE and
//     others send it on org.freedesktop.ScreenSaver and GNOME on
//     org.gnome.ScreenSaver.
// Either may be missing (no logind in a container, no screen saver service
// on a bare window manager); the watch then hears what there is.
#pragma once

#include <QObject>
#include <QString>

namespace murokey {

class ScreenLockWatch : public QObject {
  Q_OBJECT
 public:
  explicit ScreenLockWatch(QObject* parent = nullptr);

  // The session object whose Lock is heard, once logind has named it;
  // empty before that or without logind.
  const QString& SessionPath() const { return sessionPath_; }

 signals:
  void ScreenLocked();
  // logind named this session's object (for tests: the watch is complete).
  void SessionFound(const QString& path);

 private slots:
  void ScreenSaverActiveChanged(bool active);
  void SessionLock();

 private:
  void FindSession();

  QString sessionPath_;
};

}  // namespace murokey
