// Loads arbitrary bytes as a vault document. A load either fails with a
// VaultError and leaves the tree alone, or succeeds; then the document the
// tree writes must load again to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace {

const std::shared_ptr<const murokey::Collator>& RootCollator() {
  static const auto collator = murokey::Collator::ForLocale("root");
  return collator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace murokey;
  const std::string document(reinterpret_cast<const char*>(data), size);
  VaultTree tree(RootCollator());
  Node* guard = tree.AddFolder("guard");
  try {
    LoadTree(document, tree);
  } catch (const VaultError&) {
    // All or nothing: the tree still holds exactly what it held.
    if (tree.Count() != 1 || tree.TopLevel(0) != guard) std::abort();
    return 0;
  }
  if (tree.RecordCount() != tree.Count() - tree.TopLevelCount()) std::abort();
  const std::string written = BuildDocument(tree);
  VaultTree again(RootCollator());
  LoadTree(written, again);  // a VaultError here escapes and is reported as a crash
  if (BuildDocument(again) != written) std::abort();
  return 0;
}
