// A vault beside a copy of the program, with the settings file that makes
// the program open it: portable use, as the end-to-end tests start it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/settings/Settings.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace murokey::test {

// Saves `tree` as `folder`/v.vorq under the master password "master", and
// writes `folder`/settings.xml naming it as the vault last open.
inline void WritePortableVault(const std::filesystem::path& folder, const VaultTree& tree) {
  const std::string vault = (folder / "v.vorq").string();
  SaveDB(tree, vault, "master");
  Settings settings;
  settings.LastFile = vault;
  WriteSettings((folder / "settings.xml").string(), settings);
}

// The same with one record, "Example Mail" in the folder Web: alice / pw+1.
inline void WriteExampleMailVault(const std::filesystem::path& folder) {
  VaultTree tree;
  Node* web = tree.AddFolder("Web");
  auto item = std::make_unique<RecordData>();
  item->Name = "alice";
  item->Password = "pw+1";
  tree.AddRecord(web, "Example Mail", std::move(item));
  WritePortableVault(folder, tree);
}

}  // namespace murokey::test
