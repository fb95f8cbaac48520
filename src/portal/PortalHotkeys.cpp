/*
 * Binds the quick-login hotkey through the desktop's GlobalShortcuts portal over D-Bus and turns
 * the portal's Activated and Deactivated signals into presses and changes of the held state.
 * RegisterHotkey only records the wanted trigger and schedules BindNow for the next event-loop
 * turn, so several registrations in a row end in a single bind. BindNow opens the shortcut session
 * once, then asks BindShortcuts for the one shortcut and remembers which trigger was bound.
 * Signals count only when they name this session and shortcut id. UnregisterHotkey clears the
 * local registration but sends nothing to the portal.
 */
#include "portal/PortalHotkeys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QList>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include "portal/PortalRequest.h"

namespace murokey {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of BindShortcuts' list: (s id, a{sv} properties).
struct Shortcut {
  QString id;
  QVariantMap properties;
};

}  // namespace
}  // namespace murokey

Q_DECLARE_METATYPE(murokey::Shortcut)

namespace murokey {
namespace {

// Writes the (s a{sv}) structure that BindShortcuts expects for each entry.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

PortalHotkeys::PortalHotkeys(QDBusConnection bus) : bus_(std::move(bus)) {
  // Both the struct and its list must be registered before QVariant::fromValue can marshal them in
  // BindNow.
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<QList<Shortcut>>();
  bus_.connect(QLatin1String(portal::kService), QLatin1String(portal::kPath), kInterface,
               QStringLiteral("Activated"), this, SLOT(OnActivated(QDBusMessage)));
  bus_.connect(QLatin1String(portal::kService), QLatin1String(portal::kPath), kInterface,
               QStringLiteral("Deactivated"), this, SLOT(OnDeactivated(QDBusMessage)));
}

PortalHotkeys::~PortalHotkeys() { portal::CloseSession(bus_, session_); }

bool PortalHotkeys::Offered(const QDBusConnection& bus) {
  return portal::InterfaceVersion(bus, kInterface) >= 1;
}

// Builds the portal's trigger text with modifiers in a fixed order: Ctrl, Shift and the keysym for
// a give "CTRL+SHIFT+a". It returns empty for keysym 0 or a keysym with no name.
QString PortalHotkeys::Trigger(const KeyCombination& combination) {
  char name[64] = {};
  if (combination.keysym == 0 || xkb_keysym_get_name(combination.keysym, name, sizeof name) <= 0)
    return {};
  QString trigger;
  if (HasModifiers(combination.modifiers, KeyModifiers::kCtrl)) trigger += QStringLiteral("CTRL+");
  if (HasModifiers(combination.modifiers, KeyModifiers::kAlt)) trigger += QStringLiteral("ALT+");
  if (HasModifiers(combination.modifiers, KeyModifiers::kShift))
    trigger += QStringLiteral("SHIFT+");
  if (HasModifiers(combination.modifiers, KeyModifiers::kSuper)) trigger += QStringLiteral("LOGO+");
  return trigger + QString::fromLatin1(name);
}

HotkeyHandle PortalHotkeys::RegisterHotkey(const KeyCombination& combination) {
  const QString trigger = Trigger(combination);
  if (trigger.isEmpty()) return 0;
  // Every call hands out a new handle, so Unregister with an earlier handle no longer matches and
  // does nothing.
  handle_ = ++lastHandle_;
  registered_ = true;
  wanted_ = trigger;
  // The start-up registers the default and then the saved hotkey: one bind.
  if (!pending_) {
    pending_ = true;
    QTimer::singleShot(0, this, &PortalHotkeys::BindNow);
  }
  return handle_;
}

void PortalHotkeys::UnregisterHotkey(HotkeyHandle handle) {
  if (handle != 0 && handle == handle_) {
    registered_ = false;
    held_ = false;
  }
}

bool PortalHotkeys::OpenSession() {
  // The session is created once and reused by every later bind.
  if (!session_.isEmpty()) return true;
  QVariantMap options;
  options.insert(QStringLiteral("session_handle_token"), portal::NewToken());
  const portal::Response created = portal::CallRequest(
      bus_, kInterface, QStringLiteral("CreateSession"), {}, options, portal::kAnswerTimeoutMs);
  session_ = created.Done() ? portal::SessionHandle(created.results) : QString();
  if (session_.isEmpty()) {
    error_ = created.error.isEmpty() ? "the portal made no shortcut session"
                                     : created.error.toStdString();
    return false;
  }
  return true;
}

void PortalHotkeys::BindNow() {
  pending_ = false;
  // When the registration was dropped, nothing is wanted, or the trigger is already bound, it
  // returns before bindDone is emitted.
  if (!registered_ || wanted_.isEmpty() || wanted_ == bound_) return;
  // error_ reports only the latest bind attempt.
  error_.clear();
  if (OpenSession()) {
    Shortcut shortcut{QLatin1String(kShortcutId), {}};
    shortcut.properties.insert(QStringLiteral("description"), tr("快速登录"));
    shortcut.properties.insert(QStringLiteral("preferred_trigger"), wanted_);
    const portal::Response bound =
        portal::CallRequest(bus_, kInterface, QStringLiteral("BindShortcuts"),
                            {QVariant::fromValue(QDBusObjectPath(session_)),
                             QVariant::fromValue(QList<Shortcut>{shortcut}), QString()},
                            {}, portal::kPersonTimeoutMs);
    if (bound.Done()) {
      // bound_ is updated only on success, so a failed trigger is tried again by the next bind.
      bound_ = wanted_;
    } else {
      error_ = bound.error.isEmpty() ? "the desktop did not bind the shortcut"
                                     : bound.error.toStdString();
    }
  }
  emit bindDone();
}

bool PortalHotkeys::Ours(const QDBusMessage& signal) const {
  const QVariantList args = signal.arguments();
  // The first two signal arguments are the session path and the shortcut id.
  return !session_.isEmpty() && args.size() >= 2 &&
         qdbus_cast<QDBusObjectPath>(args.at(0)).path() == session_ &&
         args.at(1).toString() == QLatin1String(kShortcutId);
}

void PortalHotkeys::OnActivated(const QDBusMessage& signal) {
  if (!Ours(signal) || !registered_) return;
  held_ = true;
  emit heldChanged(true);
  NotifyPressed(handle_);
}

void PortalHotkeys::OnDeactivated(const QDBusMessage& signal) {
  // Unregister clears held_, so a release arriving after it emits nothing.
  if (!Ours(signal) || !held_) return;
  held_ = false;
  emit heldChanged(false);
}

}  // namespace murokey
