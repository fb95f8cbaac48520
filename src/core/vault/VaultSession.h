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
#pragma once

#include <string>
#include <vector>

#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace murokey {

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
  bool PasswordIs(const std::string& candidate) const { return password_ == candidate; }
  // Replaces the master password of the open vault and marks the vault as
  // changed: the file takes it at the next save.
  void ChangePassword(const std::string& password);

  // Opens the vault file: decrypts it, loads it into the tree all or
  // nothing, makes it the session's file and password and clears the
  // modified state. Returns false (nothing changed) for a wrong password or
  // a file that is not a vault; throws VaultError when the file cannot be
  // read or its document cannot be loaded (nothing changed either).
  bool Open(const std::string& path, const std::string& password);

  // Writes the tree as it is into a new vault file under the password and
  // makes that the session's file and password. The modified state stays
  // as it is. Throws VaultError (the session's file stays as it was).
  void Create(const std::string& path, const std::string& password);

  // Writes the tree into the session's file under its password. Throws
  // VaultError when it cannot (the file on disk stays as it was).
  void Save();

  // Lets the file go: path and password are forgotten, the tree stays.
  void Detach();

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

  void SetFile(const std::string& path, const std::string& password);

  VaultKey key_;
  VaultTree tree_;
  std::string path_;
  std::string password_;
  bool modified_ = false;
  bool loading_ = false;  // an open fills the tree: no change of the user's
  std::vector<VaultSessionObserver*> observers_;
};

}  // namespace murokey
