// The open vault: the tree, the file it belongs to, the master password it
// is encrypted under, and whether the tree holds changes the file does not.
// The program's windows and murokey-cli both work through one of these, so
// the rules of opening, creating and saving live in one place.
//
// The modified state follows the tree itself: every change the tree reports
// (a node added, removed, renamed or moved, a record's field edited, a reset)
// raises it; expanding or collapsing a folder does not. Nothing lowers it
// but a successful open.
//
//   VaultSession session;
//   if (!session.Open(path, password)) ...wrong password...
//   session.Tree().AddFolder("Mail");      // Modified() is true from here on
//   session.Save();
//
// Other writers: a save resolves the vault's path once (VaultLocation.h),
// holds the vault's lock (VaultLock.h) in that folder while it writes, and
// refuses to replace a file that another program has changed since this
// session read or wrote it (VaultChangedError): the caller asks
// the user, then reloads or saves with SaveMode::Overwrite. A vault that
// cannot be written (mode 0444, a read-only folder) opens read-only: every
// save says why it cannot.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/files/SecureMemory.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultLock.h"
#include "core/vault/VaultTree.h"

namespace murokey {

// Save() found the file changed on disk by another program since this
// session read or wrote it; nothing was written.
class VaultChangedError : public VaultError {
 public:
  using VaultError::VaultError;
};

enum class SaveMode {
  IfUnchanged,  // refuse (VaultChangedError) when another program changed the file
  Overwrite,    // the user has chosen to replace the other program's version
};

// Told what happens to the session; every method has an empty default.
class VaultSessionObserver {
 public:
  virtual ~VaultSessionObserver() = default;
  // A vault file was opened or created: Path() names it now.
  virtual void VaultAttached() {}
  // The vault file was let go: the tree stays, no file belongs to it.
  virtual void VaultDetached() {}
  virtual void ModifiedChanged(bool modified) { (void)modified; }
};

class VaultSession : private TreeObserver {
 public:
  explicit VaultSession(const VaultKey& key = VaultKey::Default());
  ~VaultSession() override;
  VaultSession(const VaultSession&) = delete;
  VaultSession& operator=(const VaultSession&) = delete;

  // The one tree; the object stays the same for the whole session, an open
  // replaces its content.
  VaultTree& Tree() { return tree_; }
  const VaultTree& Tree() const { return tree_; }

  // The vault file the tree belongs to; empty when there is none.
  const std::string& Path() const { return path_; }
  bool HasVault() const { return !path_.empty(); }

  // Whether the tree holds changes the vault file does not.
  bool Modified() const { return modified_; }
  void SetModified(bool modified);

  // The master password, compared byte for byte.
  bool PasswordIs(std::string_view candidate) const { return password_.view() == candidate; }
  // Replaces the master password of the open vault and marks the vault as
  // changed: the file takes it at the next save.
  void ChangePassword(std::string_view password);

  // Opens the vault file: decrypts it, loads it into the tree all or
  // nothing, makes it the session's file and password and clears the
  // modified state. Returns false (nothing changed) for a wrong password or
  // a file that is not a vault; throws VaultError when the file cannot be
  // read or its document cannot be loaded (nothing changed either).
  bool Open(const std::string& path, std::string_view password);

  // Writes the tree as it is into a new vault file under the password and
  // makes that the session's file and password. The modified state stays
  // as it is. Throws VaultError (the session's file stays as it was), also
  // when a file appeared at path meanwhile: it is never overwritten.
  void Create(const std::string& path, std::string_view password);

  // Writes the tree into the session's file under its password, holding
  // the vault's lock. Throws VaultError when it cannot (the file on disk
  // stays as it was): read-only (the message says why), the lock busy, or
  // VaultChangedError when another program changed the file and mode is
  // IfUnchanged.
  void Save(SaveMode mode = SaveMode::IfUnchanged);

  // Whether another program has replaced or changed the session's file
  // since this session read or wrote it (a file that is gone counts).
  bool ChangedOnDisk() const;
  // Opens the session's file again with its password: the other program's
  // version replaces the tree. False when that password no longer opens it.
  bool Reload();

  // Why the session's file cannot be saved, as found when it was opened;
  // empty when it can.
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }
  bool ReadOnly() const { return !readOnlyReason_.empty(); }

  // Holds the lock of the vault at path until ReleaseLock(), so that a
  // read, an edit and a save happen as one step (murokey-cli). Waits up to
  // `wait` for another holder; throws VaultLockError.
  void HoldLock(const std::string& path, std::chrono::milliseconds wait = std::chrono::seconds(5));
  // The same for a location resolved before: saves of its path then go to
  // that folder.
  void HoldLock(const VaultLocation& where,
                std::chrono::milliseconds wait = std::chrono::seconds(5));
  void ReleaseLock() { heldLock_.reset(); }

  // Lets the file go: path and password are forgotten, the tree stays.
  void Detach();
  // Locks the vault away: the tree is emptied (every record's fields wiped
  // as its node goes), the file let go and the password wiped; nothing is
  // left modified. Unsaved edits are lost: save first.
  void Close();

  void AddObserver(VaultSessionObserver* observer);
  void RemoveObserver(VaultSessionObserver* observer);

 private:
  // TreeObserver: any change of content marks the vault as changed.
  void NodeInserted(Node*) override { Touch(); }
  void NodeRemoved(Node*, int) override { Touch(); }
  void NodeMoved(Node*) override { Touch(); }
  void NodeChanged(Node*) override { Touch(); }
  void NodeDataChanged(Node*) override { Touch(); }
  void ResetDone() override { Touch(); }
  void Touch();

  void SetFile(const std::string& path, std::string_view password);
  // Where a save of path goes: resolved now, or where the lock held for it
  // was taken. Throws VaultError starting with failure.
  VaultLocation LocationOf(const std::string& path, const char* failure) const;
  // The lock for a write there: the one held, or a new one.
  std::optional<VaultLock> LockFor(const VaultLocation& where);

  VaultKey key_;
  VaultTree tree_;
  std::string path_;
  SecretString password_;
  VaultFileStamp stamp_;        // the file as last read or written
  std::string readOnlyReason_;  // why it cannot be written, found at open
  std::optional<VaultLock> heldLock_;
  bool modified_ = false;
  bool loading_ = false;  // an open fills the tree: no change of the user's
  std::vector<VaultSessionObserver*> observers_;
};

}  // namespace murokey
