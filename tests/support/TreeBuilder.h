// Vault trees for the search and report tests, written as tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/vault/VaultTree.h"

namespace murokey::test {

struct RecordRow {
  std::string title, url, name, password, note;
};

struct FolderRow {
  std::string name;
  std::vector<RecordRow> records;
};

// The root collation, so the order does not depend on the test machine's locale.
inline std::unique_ptr<VaultTree> MakeTree(const std::vector<FolderRow>& folders) {
  auto tree = std::make_unique<VaultTree>(Collator::ForLocale("root"));
  for (const FolderRow& f : folders) {
    Node* folder = tree->AddFolder(f.name);
    for (const RecordRow& r : f.records) {
      auto item = std::make_unique<RecordData>();
      item->URL = r.url;
      item->Name = r.name;
      item->Password = r.password;
      item->Note = r.note;
      tree->AddRecord(folder, r.title, std::move(item));
    }
  }
  return tree;
}

// The node with this text (first in absolute order), or null.
inline Node* NodeNamed(const VaultTree& tree, const std::string& text) {
  for (int i = 0; i < tree.Count(); ++i) {
    if (tree.AbsoluteNode(i)->Text() == text) return tree.AbsoluteNode(i);
  }
  return nullptr;
}

}  // namespace murokey::test
