#include "app/SingleInstance.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>

#include "core/files/UserFolders.h"
#include "core/settings/Settings.h"

namespace murokey {

namespace {

// Older copies know only this one line, so a plain start keeps sending it.
constexpr char kActivateRequest[] = "activate\n";
constexpr char kQuickLoginRequest[] = "quick-login\n";
constexpr char kReply[] = "ok\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 kLongestRequest = 64;

QString RuntimeFolder() {
  // Private to the user, checked: a lock or socket in a folder that others
  // can write could be made by them first.
  try {
    return QString::fromStdString(UserRuntimeFolder());
  } catch (const std::exception& e) {
    // Still no shared folder: the program's settings folder, which belongs
    // to the user.
    qWarning("Murokey: %s", e.what());
    const ProgramFolders folders = FindProgramFolders();
    MakePrivateFolders(folders.settings);
    return QString::fromStdString(folders.settings);
  }
}

}  // namespace

QString SingleInstanceKey() { return QStringLiteral("murokey-%1").arg(getuid()); }

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(RuntimeFolder(), SingleInstanceKey(), parent) {}

SingleInstance::SingleInstance(const QString& folder, const QString& key, QObject* parent)
    : QObject(parent),
      lockPath_(QDir(folder).filePath(key + QStringLiteral(".lock"))),
      serverName_(QDir(folder).filePath(key + QStringLiteral(".socket"))),
      acceptedUser_(geteuid()) {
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

RequestResult SingleInstance::Send(InstanceRequest request, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout);
  QLocalSocket socket;
  // The primary takes the lock a moment before it listens, so a start right
  // after it may find no socket yet: try again until the deadline, as long
  // as somebody holds the lock.
  for (;;) {
    socket.connectToServer(serverName_);
    if (socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 500)))) break;
    socket.abort();
    if (!LockHolderAlive()) return RequestResult::kNoPrimary;
    if (deadline.hasExpired()) return RequestResult::kUnanswered;
    QThread::msleep(50);
  }
  socket.write(request == InstanceRequest::kQuickLogin ? kQuickLoginRequest : kActivateRequest);
  if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
    return RequestResult::kUnanswered;
  }
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
      return RequestResult::kUnanswered;
    }
  }
  return socket.readLine() == kReply ? RequestResult::kDone : RequestResult::kUnanswered;
}

bool SingleInstance::NotifyPrimary(std::chrono::milliseconds timeout) {
  return Send(InstanceRequest::kActivate, timeout) == RequestResult::kDone;
}

bool SingleInstance::LockHolderAlive() const {
  if (lock_ && lock_->isLocked()) return true;
  qint64 pid = 0;
  QLockFile probe(lockPath_);
  if (!probe.getLockInfo(&pid, nullptr, nullptr) || pid <= 0) return false;
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The socket's folder and mode keep other users out already; the
    // peer's credentials make sure of it (a root-owned or shared runtime
    // folder, a socket made reachable by mistake).
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != acceptedUser_) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestRequest) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kLongestRequest + 1);
      const bool activate = line == kActivateRequest || line == "\n";
      const bool quickLogin = line == kQuickLoginRequest;
      if (activate || quickLogin) {
        socket->write(kReply);
        socket->flush();
      }
      socket->disconnectFromServer();
      if (activate) emit activateRequested();
      if (quickLogin) emit quickLoginRequested();
    });
  }
}

}  // namespace murokey
