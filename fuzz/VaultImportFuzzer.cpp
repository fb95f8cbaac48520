// Imports arbitrary bytes as a hand-written vault document. An import either
// fails with a VaultError and leaves the tree alone, or keeps everything:
// the document the tree writes imports again to the very same document.
#include <clocale>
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // UTF-8 as the code page, so that every character can be kept.
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace murokey;
  const std::string document(reinterpret_cast<const char*>(data), size);
  VaultTree tree(RootCollator());
  Node* guard = tree.AddFolder("guard");
  try {
    ImportTree(document, tree);
  } catch (const VaultError&) {
    if (tree.Count() != 1 || tree.TopLevel(0) != guard) std::abort();
    return 0;
  }
  const std::string written = BuildDocument(tree);
  VaultTree again(RootCollator());
  ImportTree(written, again);  // a VaultError here escapes and is reported as a crash
  if (BuildDocument(again) != written) std::abort();
  return 0;
}
