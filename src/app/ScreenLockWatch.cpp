#include "app/ScreenLockWatch.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <cstdlib>

namespace murokey {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");

// Whether a session bus is there to be joined. Without one the D-Bus
// library would start a bus of its own through dbus-launch, which outlives
// the program; a program that merely listens has no reason to.
bool SessionBusKnown() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime + "/bus"));
}

}  // namespace

ScreenLockWatch::ScreenLockWatch(QObject* parent) : QObject(parent) {
  QDBusConnection session =
      SessionBusKnown() ? QDBusConnection::sessionBus() : QDBusConnection(QString());
  if (session.isConnected()) {
    // Any sender and any object path: screen savers differ in where they
    // speak from, and a false lock costs only a password.
    for (const QString& interface :
         {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")}) {
      session.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this,
                      SLOT(ScreenSaverActiveChanged(bool)));
    }
  }
  FindSession();
}

void ScreenLockWatch::FindSession() {
  QDBusConnection system = QDBusConnection::systemBus();
  if (!system.isConnected()) return;
  // The session of this process, asked without waiting: a logind that is
  // slow to answer must not hold up the start.
  QDBusMessage call;
  const char* id = std::getenv("XDG_SESSION_ID");
  if (id != nullptr && *id != '\0') {
    call = QDBusMessage::createMethodCall(kLogin, kLoginManagerPath, kLoginManager,
                                          QStringLiteral("GetSession"));
    call << QString::fromLocal8Bit(id);
  } else {
    call = QDBusMessage::createMethodCall(kLogin, kLoginManagerPath, kLoginManager,
                                          QStringLiteral("GetSessionByPID"));
    call << static_cast<quint32>(::getpid());
  }
  auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (reply.isError()) return;  // no logind, or no session of ours
            sessionPath_ = reply.value().path();
            QDBusConnection::systemBus().connect(kLogin, sessionPath_, kLoginSession,
                                                 QStringLiteral("Lock"), this, SLOT(SessionLock()));
            emit SessionFound(sessionPath_);
          });
}

void ScreenLockWatch::ScreenSaverActiveChanged(bool active) {
  if (active) emit ScreenLocked();
}

void ScreenLockWatch::SessionLock() { emit ScreenLocked(); }

}  // namespace murokey
