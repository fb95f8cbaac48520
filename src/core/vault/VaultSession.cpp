#include "core/vault/VaultSession.h"

#include <algorithm>
#include <utility>

#include "core/vault/SecureMemory.h"

namespace murokey {

VaultSession::VaultSession(const VaultKey& key) : key_(key) { tree_.AddObserver(this); }

VaultSession::~VaultSession() {
  tree_.RemoveObserver(this);
  SecureClear(password_);
}

void VaultSession::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  for (VaultSessionObserver* observer : observers_) observer->ModifiedChanged(modified);
}

void VaultSession::Touch() {
  if (!loading_) SetModified(true);
}

void VaultSession::ChangePassword(const std::string& password) {
  SecureClear(password_);
  password_ = password;
  SetModified(true);
}

void VaultSession::SetFile(const std::string& path, const std::string& password) {
  SecureClear(password_);
  password_ = password;
  path_ = path;
  for (VaultSessionObserver* observer : observers_) observer->VaultAttached();
}

bool VaultSession::Open(const std::string& path, const std::string& password) {
  std::string document;
  if (!FileToXML(path, password, document, key_)) return false;
  {
    // Filling the tree from the file is no change of the user's.
    loading_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{loading_};
    // The moved document's clear text is wiped as it is consumed.
    LoadTree(std::move(document), tree_);
  }
  SetFile(path, password);
  SetModified(false);
  return true;
}

void VaultSession::Create(const std::string& path, const std::string& password) {
  SaveDB(tree_, path, password, key_);
  SetFile(path, password);
}

void VaultSession::Save() { SaveDB(tree_, path_, password_, key_); }

void VaultSession::Detach() {
  path_.clear();
  SecureClear(password_);
  for (VaultSessionObserver* observer : observers_) observer->VaultDetached();
}

void VaultSession::AddObserver(VaultSessionObserver* observer) { observers_.push_back(observer); }

void VaultSession::RemoveObserver(VaultSessionObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace murokey
