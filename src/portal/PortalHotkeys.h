// The quick-login hotkey as a shortcut of the GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), where the desktop lets no
// program grab a key (KDE Plasma on Wayland). One session for the run, one
// shortcut "quick-login" in it, bound with the user's hotkey as the
// preferred trigger; the desktop has the last word, and the user can change
// the key in the desktop's own settings (System Settings, Shortcuts).
//
// A press of the shortcut (Activated) is reported as a press of the hotkey;
// the shortcut counts as held until the portal says it was let go
// (Deactivated), so quick login waits for that before it types.
//
// Registering only asks for a bind; it is made from the event loop, once,
// after the registrations of the start-up have settled.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <string>

#include "platform/Hotkey.h"

namespace murokey {

class PortalHotkeys : public QObject, public HotkeyService {
  Q_OBJECT
 public:
  // The shortcut's identifier within our session.
  static constexpr char kShortcutId[] = "quick-login";

  explicit PortalHotkeys(QDBusConnection bus = QDBusConnection::sessionBus());
  ~PortalHotkeys() override;

  // Whether the portal on `bus` offers GlobalShortcuts (its version is 1 or
  // later).
  static bool Offered(const QDBusConnection& bus = QDBusConnection::sessionBus());

  // The trigger in the portal's notation (modifiers CTRL, ALT, SHIFT, LOGO,
  // then the key's keysym name: "CTRL+ALT+f"), empty for a combination
  // without a key.
  static QString Trigger(const KeyCombination& combination);

  // Asks for the shortcut with this trigger; a handle unless the
  // combination has no trigger. Whether the desktop took it shows only in
  // its settings.
  HotkeyHandle RegisterHotkey(const KeyCombination& combination) override;
  // Presses are ignored from now on (the portal cannot unbind).
  void UnregisterHotkey(HotkeyHandle handle) override;

  // Between the shortcut's Activated and its Deactivated.
  bool Held() const { return held_; }
  // The trigger last bound, and why the last bind failed (empty: it did not).
  const QString& BoundTrigger() const { return bound_; }
  const std::string& Error() const { return error_; }

  // Binds now what was asked for, if not bound yet.
  void BindNow();

 signals:
  // A bind was made (or failed: Error()).
  void bindDone();
  // The shortcut was pressed (true) or let go (false).
  void heldChanged(bool held);

 public slots:
  // The portal's signals Activated and Deactivated (session, shortcut id,
  // timestamp, options); public for QtDBus's slot lookup.
  void OnActivated(const QDBusMessage& signal);
  void OnDeactivated(const QDBusMessage& signal);

 private:
  // Whether a signal is about our shortcut in our session.
  bool Ours(const QDBusMessage& signal) const;
  bool OpenSession();

  QDBusConnection bus_;
  QString session_;
  QString wanted_, bound_;
  HotkeyHandle handle_ = 0;
  HotkeyHandle lastHandle_ = 0;
  bool registered_ = false;
  bool pending_ = false;
  bool held_ = false;
  std::string error_;
};

}  // namespace murokey
