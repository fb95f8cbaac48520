/*
 * Opens a keyboard-only RemoteDesktop session with three requests in order: CreateSession, then
 * SelectDevices and Start, which both need the session handle from the first. Any failure goes
 * through Fail, which closes what was opened and records why. Keysym then sends
 * NotifyKeyboardKeysym on that session, and OpenWithKeptPermission wraps Open to replace the
 * stored token.
 */
#include "portal/RemoteDesktopPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

#include "core/settings/Settings.h"
#include "portal/PortalRequest.h"

namespace murokey {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// A bit mask; the devices granted by Start are tested against this bit.
constexpr unsigned kKeyboard = 1;             // device types
constexpr unsigned kPersistUntilRevoked = 2;  // persist_mode
// persist_mode and restore_token came with version 2.
constexpr unsigned kPersistVersion = 2;

}  // namespace

RemoteDesktopPortal::RemoteDesktopPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

RemoteDesktopPortal::~RemoteDesktopPortal() { Close(); }

unsigned RemoteDesktopPortal::Version() const { return portal::InterfaceVersion(bus_, kInterface); }

// Closing first means IsOpen is false after every failure. Returning false lets each caller write
// return Fail(...).
bool RemoteDesktopPortal::Fail(const QString& why, bool refused) {
  Close();
  error_ = why.toStdString();
  refused_ = refused;
  return false;
}

bool RemoteDesktopPortal::Open(const std::string& restoreToken) {
  // Each Open starts from nothing: any earlier session is closed and the old error and refusal are
  // cleared.
  Close();
  error_.clear();
  refused_ = false;
  const unsigned version = Version();
  if (version == 0) return Fail(QStringLiteral("the desktop offers no RemoteDesktop portal"));

  QVariantMap sessionOptions;
  // This session token is separate from the handle_token that CallRequest adds for the request
  // path.
  sessionOptions.insert(QStringLiteral("session_handle_token"), portal::NewToken());
  const portal::Response created =
      portal::CallRequest(bus_, kInterface, QStringLiteral("CreateSession"), {}, sessionOptions,
                          portal::kAnswerTimeoutMs);
  if (!created.Done()) {
    return Fail(created.error.isEmpty() ? QStringLiteral("the portal made no session")
                                        : created.error);
  }
  session_ = portal::SessionHandle(created.results);
  if (session_.isEmpty()) return Fail(QStringLiteral("the portal named no session"));
  // The session is passed to the later methods as an object path, not as a string.
  const QVariant session = QVariant::fromValue(QDBusObjectPath(session_));

  QVariantMap devices;
  devices.insert(QStringLiteral("types"), QVariant::fromValue(kKeyboard));
  // On a version-1 portal neither persist_mode nor the restore token is sent.
  if (version >= kPersistVersion) {
    devices.insert(QStringLiteral("persist_mode"), QVariant::fromValue(kPersistUntilRevoked));
    if (!restoreToken.empty())
      devices.insert(QStringLiteral("restore_token"), QString::fromStdString(restoreToken));
  }
  const portal::Response selected =
      portal::CallRequest(bus_, kInterface, QStringLiteral("SelectDevices"), {session}, devices,
                          portal::kAnswerTimeoutMs);
  // Only an answer with code 1 counts as a refusal; a timeout or any other code does not.
  if (!selected.Done()) {
    return Fail(
        selected.error.isEmpty() ? QStringLiteral("the portal gave no keyboard") : selected.error,
        selected.answered && selected.code == 1);
  }

  // The desktop may ask the user here.
  const portal::Response started =
      portal::CallRequest(bus_, kInterface, QStringLiteral("Start"), {session, QString()}, {},
                          portal::kPersonTimeoutMs);
  // Start alone gets kPersonTimeoutMs; its empty string argument is the parent window. A refusal
  // gets its own message.
  if (!started.Done()) {
    if (started.answered && started.code == 1)
      return Fail(QStringLiteral("the desktop did not allow typing"), true);
    return Fail(started.error.isEmpty() ? QStringLiteral("the portal session did not start")
                                        : started.error);
  }
  // devices is a bit mask. Granted 3 has the keyboard bit and passes; 2, or a missing value read
  // as 0, fails as a refusal.
  const unsigned granted = started.results.value(QStringLiteral("devices")).toUInt();
  if ((granted & kKeyboard) == 0)
    return Fail(QStringLiteral("the desktop allowed no keyboard"), true);
  // Below version 2 the token is cleared, so OpenWithKeptPermission will replace a stored token
  // with an empty one.
  restoreToken_ =
      version >= kPersistVersion
          ? started.results.value(QStringLiteral("restore_token")).toString().toStdString()
          : std::string();
  return true;
}

bool RemoteDesktopPortal::Keysym(std::uint32_t keysym, bool press) {
  // After Close or a failed Open, no call is made.
  if (session_.isEmpty()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                     kInterface, QStringLiteral("NotifyKeyboardKeysym"));
  // The arguments are the session path, empty options, the keysym as an int32, and the state, 1
  // for press and 0 for release.
  call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap()
       << static_cast<int>(keysym) << static_cast<uint>(press ? 1 : 0);
  const QDBusMessage reply = bus_.call(call, QDBus::Block, portal::kAnswerTimeoutMs);
  // Any other reply, including a timeout error, stores the D-Bus error text; the session is left
  // open.
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  error_ = reply.errorMessage().toStdString();
  return false;
}

bool OpenWithKeptPermission(RemoteDesktopPortal& portal, Settings& settings,
                            const std::function<void()>& save) {
  // On failure the stored token is left unchanged.
  if (!portal.Open(settings.RemoteDesktopToken)) return false;
  // Each token serves one session; an empty one means the portal keeps
  // nothing, and the old one is of no use either.
  if (portal.RestoreToken() != settings.RemoteDesktopToken) {
    settings.RemoteDesktopToken = portal.RestoreToken();
    if (save) save();
  }
  return true;
}

void RemoteDesktopPortal::Close() {
  // CloseSession does nothing for an empty handle, so a repeated Close sends nothing more.
  portal::CloseSession(bus_, session_);
  session_.clear();
}

}  // namespace murokey
