// Writers of one vault take turns: an advisory lock (flock) held from
// reading the vault to replacing it, so that two programs that change the
// same vault at the same time cannot each save over the other's change.
//
// The lock is a file of its own beside the vault, ".<vault name>.lock" in
// the folder of the vault's real file (symbolic links followed, as a save
// follows them, VaultLocation.h). Not the vault itself: a save replaces the vault by
// renaming a new file over it, and a lock on the old file would then guard
// nothing. Not a per-user runtime folder either: every program that can
// write the vault can also reach its folder, whatever its environment
// (a murokey-cli run from cron or over ssh without XDG_RUNTIME_DIR, another
// user sharing the folder, another machine on a network file system where
// flock is passed to the server), so all of them meet at the same lock.
// The lock file is never removed: removing it while another process waits
// on it would let a third take a second, unrelated lock.
#pragma once

#include <chrono>
#include <string>

#include "core/vault/VaultFile.h"
#include "core/vault/VaultLocation.h"

namespace murokey {

// Raised when the lock cannot be had: busy past the wait, or the lock file
// cannot be made. The message is meant for the user.
class VaultLockError : public VaultError {
 public:
  using VaultError::VaultError;
};

class VaultLock {
 public:
  // The lock file of the vault at vaultPath.
  static std::string LockPathFor(const std::string& vaultPath);

  // Takes the lock of the vault at vaultPath, waiting up to `wait` while
  // another process holds it. Throws VaultLockError; when another user's
  // lock file or process is in the way, the message names that user.
  explicit VaultLock(const std::string& vaultPath,
                     std::chrono::milliseconds wait = std::chrono::seconds(5));
  // The same for a vault whose location is resolved already: the lock file
  // is made in that very folder.
  explicit VaultLock(const VaultLocation& vault,
                     std::chrono::milliseconds wait = std::chrono::seconds(5));
  ~VaultLock();  // releases it
  VaultLock(VaultLock&& other) noexcept;
  VaultLock& operator=(VaultLock&& other) noexcept;
  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;

  const std::string& LockPath() const { return lockPath_; }
  // Where the vault is that the lock was taken for.
  const VaultLocation& Vault() const { return vault_; }

 private:
  void Take(std::chrono::milliseconds wait);
  void OpenLockFile();

  VaultLocation vault_;
  std::string lockName_;  // in vault_'s folder
  std::string lockPath_;  // for messages
  int fd_ = -1;
};

}  // namespace murokey
