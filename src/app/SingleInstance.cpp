#include "app/SingleInstance.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include "core/vault/Settings.h"
#include "core/vault/UserFolders.h"

namespace murokey {

namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr char kActivateReply[] = "ok\n";

QString RuntimeFolder() {
  // Private to the user, checked: a lock or socket in a folder that others
  // can write could be made by them first.
  try {
    return QString::fromStdString(UserRuntimeFolder());
  } catch (const std::exception& e) {
    // Still no shared folder: the program's own, which belongs to the user.
    qWarning("Murokey: %s", e.what());
    return QString::fromStdString(ProgramFolder());
  }
}

}  // namespace

QString SingleInstanceKey() { return QStringLiteral("murokey-%1").arg(getuid()); }

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(RuntimeFolder(), SingleInstanceKey(), parent) {}

SingleInstance::SingleInstance(const QString& folder, const QString& key, QObject* parent)
    : QObject(parent),
      lockPath_(QDir(folder).filePath(key + QStringLiteral(".lock"))),
      serverName_(QDir(folder).filePath(key + QStringLiteral(".socket"))) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();
  // QLockFile removes the lock file when it is destroyed while locked.
}

bool SingleInstance::TryBecomePrimary() {
  if (lock_ && lock_->isLocked()) return true;
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // The primary runs for hours: only a lock whose process is gone is stale,
  // never one that is merely old.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) return false;

  // Holding the lock, any socket left here belongs to a copy that crashed.
  QLocalServer::removeServer(serverName_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(serverName_)) {
    // Still the only copy; later starts just cannot reach it.
    qWarning("Murokey: cannot listen on %s: %s", qPrintable(serverName_),
             qPrintable(server_.errorString()));
  }
  return true;
}

bool SingleInstance::NotifyPrimary(std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout);
  QLocalSocket socket;
  // The primary takes the lock a moment before it listens, so a start right
  // after it may find no socket yet: try again until the deadline.
  for (;;) {
    socket.connectToServer(serverName_);
    if (socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 500)))) break;
    socket.abort();
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  socket.write(kActivateRequest);
  if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
      return false;
    }
  }
  return socket.readLine() == kActivateReply;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        // A request is one short line; anything longer is not ours.
        if (socket->bytesAvailable() > 64) socket->abort();
        return;
      }
      const bool activate = socket->readLine() == kActivateRequest;
      if (activate) {
        socket->write(kActivateReply);
        socket->flush();
      }
      socket->disconnectFromServer();
      if (activate) emit activateRequested();
    });
  }
}

}  // namespace murokey
