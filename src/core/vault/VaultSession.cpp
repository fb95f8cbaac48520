#include "core/vault/VaultSession.h"

#include <algorithm>
#include <utility>

#include "core/files/AtomicFile.h"
#include "core/files/SecureMemory.h"

namespace murokey {

VaultSession::VaultSession(const VaultKey& key) : key_(key) { tree_.AddObserver(this); }

VaultSession::~VaultSession() { tree_.RemoveObserver(this); }

void VaultSession::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  for (VaultSessionObserver* observer : observers_) observer->ModifiedChanged(modified);
}

void VaultSession::Touch() {
  if (!loading_) SetModified(true);
}

void VaultSession::ChangePassword(std::string_view password) {
  password_.Wipe();
  password_.assign(password.data(), password.size());
  SetModified(true);
}

void VaultSession::SetFile(const std::string& path, std::string_view password) {
  password_.Wipe();
  password_.assign(password.data(), password.size());
  path_ = path;
  for (VaultSessionObserver* observer : observers_) observer->VaultAttached();
}

bool VaultSession::Open(const std::string& path, std::string_view password) {
  VaultFileStamp stamp;
  {
    // Filling the tree from the file is no change of the user's.
    loading_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{loading_};
    // All or nothing: the tree changes only when the whole document loaded.
    if (!OpenVault(path, password, tree_, key_, stamp)) return false;
  }
  stamp_ = stamp;
  readOnlyReason_ = WhyNotWritable(path);
  SetFile(path, password);
  SetModified(false);
  return true;
}

VaultLocation VaultSession::LocationOf(const std::string& path, const char* failure) const {
  // The lock held for this path was taken in the folder it resolved to;
  // the save goes there too, not to wherever the path leads by now.
  if (heldLock_ && heldLock_->Vault().Path() == path) return heldLock_->Vault().Duplicate();
  try {
    return VaultLocation::Resolve(path);
  } catch (const FileError& e) {
    throw VaultError(failure + ("\"" + path + "\": " + WhyNotResolved(e)));
  }
}

std::optional<VaultLock> VaultSession::LockFor(const VaultLocation& where) {
  if (heldLock_) {
    if (!heldLock_->Vault().SameAs(where)) {
      throw VaultError("Cannot save \"" + where.Path() + "\": the lock held is another vault's");
    }
    return std::nullopt;
  }
  return VaultLock(where);
}

void VaultSession::HoldLock(const std::string& path, std::chrono::milliseconds wait) {
  heldLock_.reset();
  heldLock_.emplace(path, wait);
}

void VaultSession::HoldLock(const VaultLocation& where, std::chrono::milliseconds wait) {
  heldLock_.reset();
  heldLock_.emplace(where, wait);
}

void VaultSession::Create(const std::string& path, std::string_view password) {
  // Resolved once: the lock, the check that nothing is there, the new file
  // and its stamp all are in the folder found now.
  const VaultLocation where = LocationOf(path, "Cannot create the vault ");
  const std::optional<VaultLock> lock = LockFor(where);
  if (StampOf(where).exists) {
    throw VaultError("Cannot create the vault \"" + path + "\": a file of that name exists now");
  }
  SaveDB(tree_, where, password, key_);
  stamp_ = StampOf(where);
  readOnlyReason_.clear();
  SetFile(path, password);
}

void VaultSession::Save(SaveMode mode) {
  if (path_.empty()) throw VaultError("Cannot save: no vault file belongs to the tree");
  const VaultLocation where = LocationOf(path_, "Cannot save the vault ");
  const std::string why = WhyNotWritable(where);
  if (!why.empty()) throw VaultError("Cannot save the vault \"" + path_ + "\": " + why);
  const std::optional<VaultLock> lock = LockFor(where);
  if (mode == SaveMode::IfUnchanged && StampOf(where) != stamp_) {
    throw VaultChangedError("The vault \"" + path_ +
                            "\" was changed by another program since it was opened");
  }
  SaveDB(tree_, where, password_.view(), key_);
  stamp_ = StampOf(where);
  readOnlyReason_.clear();
}

bool VaultSession::ChangedOnDisk() const {
  if (path_.empty()) return false;
  try {
    return StampOf(path_) != stamp_;
  } catch (const VaultError&) {
    return true;  // no longer a file that can be read: certainly not ours
  }
}

bool VaultSession::Reload() {
  if (path_.empty()) return false;
  const std::string path = path_;
  const SecretString password = password_;
  return Open(path, password.view());
}

void VaultSession::Detach() {
  path_.clear();
  password_.Wipe();
  stamp_ = {};
  readOnlyReason_.clear();
  for (VaultSessionObserver* observer : observers_) observer->VaultDetached();
}

void VaultSession::Close() {
  {
    // Emptying the tree is no change of the user's.
    loading_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{loading_};
    tree_.Clear();
  }
  Detach();
  SetModified(false);
}

void VaultSession::AddObserver(VaultSessionObserver* observer) { observers_.push_back(observer); }

void VaultSession::RemoveObserver(VaultSessionObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace murokey
