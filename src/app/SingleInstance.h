// One running Murokey per user. Two copies would each keep the vault in
// memory and the one that exits last would write over the other's changes,
// so a later start only passes a request to the running copy and ends: a
// plain start (or `murokey --show`) brings its window to the front,
// `murokey --quick-login` makes it do the quick login for the window in
// front, as its hotkey does.
//
// The first copy holds a lock file (a copy that crashed leaves a stale lock,
// which the next start takes over because its process is gone) and listens
// on a local socket; a later copy connects and writes one line naming the
// request: "activate" (what every version has sent; an empty line means the
// same) or "quick-login". The running copy answers "ok" to a request it
// takes and closes the connection on anything else.
// Both files live in the user's runtime folder ($XDG_RUNTIME_DIR, private to
// the user) under a name with the user id in it, and a connection from
// another user is refused even so.
//
//   murokey::SingleInstance instance;
//   if (!instance.TryBecomePrimary()) {
//     instance.NotifyPrimary();
//     return 0;
//   }
//   QObject::connect(&instance, &murokey::SingleInstance::activateRequested,
//                    mainWindow, [mainWindow] { murokey::BringToFront(mainWindow); });
#pragma once

#include <sys/types.h>

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace murokey {

// What a later start asks the running copy for.
enum class InstanceRequest { kActivate, kQuickLogin };

// How a request went.
enum class RequestResult {
  kDone,        // the running copy took it
  kNoPrimary,   // no copy runs
  kUnanswered,  // a copy runs but did not take it in time (starting, stuck, or older)
};

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The per-user names in the user's runtime folder.
  explicit SingleInstance(QObject* parent = nullptr);
  // Names of our own choosing, for tests: folder/key.lock and folder/key.socket.
  SingleInstance(const QString& folder, const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other copy runs: this one holds the lock from now on and
  // answers later starts. False when another copy holds it.
  bool TryBecomePrimary();

  // From a copy that is not the primary: passes the request on. A copy that
  // holds the lock but does not listen yet (it is starting) is waited for
  // until the timeout; with no copy at all the answer comes at once.
  RequestResult Send(InstanceRequest request,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Send(kActivate): true once the primary has confirmed.
  bool NotifyPrimary(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // The user whose connections the primary answers; the process's own by
  // default. Tests set another to see a stranger turned away.
  void SetAcceptedUser(uid_t uid) { acceptedUser_ = uid; }

  QString LockPath() const { return lockPath_; }
  QString ServerName() const { return serverName_; }

 signals:
  // A later start asked this copy to show its window.
  void activateRequested();
  // A later start asked this copy to do the quick login for the window in
  // front.
  void quickLoginRequested();

 private:
  void OnNewConnection();
  // Whether a live process holds the lock (also one that is not this one's).
  bool LockHolderAlive() const;

  QString lockPath_;
  QString serverName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
  uid_t acceptedUser_;
};

// "murokey-<uid>": the names' stem, so that users never meet each other's copy.
QString SingleInstanceKey();

}  // namespace murokey
