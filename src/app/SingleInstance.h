// One running Murokey per user. Two copies would each keep the vault in
// memory and the one that exits last would write over the other's changes,
// so a second start only brings the running copy's window to the front and
// ends.
//
// The first copy holds a lock file (a copy that crashed leaves a stale lock,
// which the next start takes over because its process is gone) and listens
// on a local socket; a later copy connects and asks it to come to the front.
// Both live in the user's runtime folder ($XDG_RUNTIME_DIR, private to the
// user) under a name with the user id in it.
//
//   murokey::SingleInstance instance;
//   if (!instance.TryBecomePrimary()) {
//     instance.NotifyPrimary();
//     return 0;
//   }
//   QObject::connect(&instance, &murokey::SingleInstance::activateRequested,
//                    mainForm, [mainForm] { murokey::BringToFront(mainForm); });
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace murokey {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The per-user names in the user's runtime folder.
  explicit SingleInstance(QObject* parent = nullptr);
  // Names of our own choosing, for tests: folder/key.lock and folder/key.socket.
  SingleInstance(const QString& folder, const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other copy runs: this one holds the lock from now on and
  // answers later starts with activateRequested. False when another copy
  // holds it.
  bool TryBecomePrimary();

  // From a copy that is not the primary: asks the primary to come to the
  // front. True once the primary has confirmed; false when it does not answer
  // within the timeout (it may still be starting, or be stuck).
  bool NotifyPrimary(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  QString LockPath() const { return lockPath_; }
  QString ServerName() const { return serverName_; }

 signals:
  // A later start asked this copy to show its window.
  void activateRequested();

 private:
  void OnNewConnection();

  QString lockPath_;
  QString serverName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

// "murokey-<uid>": the names' stem, so that users never meet each other's copy.
QString SingleInstanceKey();

}  // namespace murokey
