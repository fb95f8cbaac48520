// A session of the RemoteDesktop portal (org.freedesktop.portal.RemoteDesktop)
// with a keyboard only: the one way a program may type on GNOME's Wayland
// session. CreateSession, SelectDevices (types = keyboard, and, where the
// portal is version 2 or later, persist_mode = 2 with the restore token of
// the last session), Start; then keysyms, each call waited for, so they
// arrive in order and none is in flight when the session closes.
//
// Start may wait for a person (the desktop asks whether Murokey may control
// the keyboard); with a restore token the permission given once holds for
// later sessions, until the user withdraws it. Every Start hands out a new
// token, to be kept for the next session (RestoreToken).
#pragma once

#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace murokey {

struct Settings;

class RemoteDesktopPortal {
 public:
  // Speaks to the portal on `bus` (a test's private bus, or the session bus).
  explicit RemoteDesktopPortal(QDBusConnection bus = QDBusConnection::sessionBus());
  ~RemoteDesktopPortal();  // Close()
  RemoteDesktopPortal(const RemoteDesktopPortal&) = delete;
  RemoteDesktopPortal& operator=(const RemoteDesktopPortal&) = delete;

  // The interface's version, 0 when the portal does not offer it.
  unsigned Version() const;

  // Opens a session with a keyboard, reusing the permission that
  // `restoreToken` (empty: none) stands for. False, with Error() saying why,
  // when the portal is missing, the user refused, or the session came without
  // a keyboard; nothing is open then.
  bool Open(const std::string& restoreToken);
  bool IsOpen() const { return !session_.isEmpty(); }
  // The token Start handed out (empty when the portal keeps nothing).
  const std::string& RestoreToken() const { return restoreToken_; }
  // Whether the last Open failed because the user said no.
  bool Refused() const { return refused_; }
  const std::string& Error() const { return error_; }

  // Presses or releases the key of `keysym` (the portal finds it on the
  // user's layout) and waits until the portal has taken it. False when the
  // session is gone.
  bool Keysym(std::uint32_t keysym, bool press);

  void Close();

 private:
  bool Fail(const QString& why, bool refused = false);

  QDBusConnection bus_;
  QString session_;
  std::string restoreToken_;
  std::string error_;
  bool refused_ = false;
};

// Opens `portal`'s session with the permission kept in the settings
// (RemoteDesktopToken) and keeps the token the portal hands out instead,
// calling `save` when the kept token changed, so that the user is asked once.
bool OpenWithKeptPermission(RemoteDesktopPortal& portal, Settings& settings,
                            const std::function<void()>& save);

}  // namespace murokey
