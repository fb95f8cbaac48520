#include "reports/Search.h"

#include <array>
#include <cstring>

#include "vault/VaultTree.h"

namespace murokey {
namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] =
        static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

// Finds the first position at or after from where c (already folded) occurs
// in either case. Letters need two scans; memchr is fast enough that two of
// them still beat a byte loop by far.
inline const char* FindFolded(const char* from, const char* end, unsigned char c) {
  const size_t n = static_cast<size_t>(end - from);
  if (c >= 'A' && c <= 'Z') {
    const char* upper = static_cast<const char*>(std::memchr(from, c, n));
    const size_t lowerSpan = upper ? static_cast<size_t>(upper - from) : n;
    const char* lower = static_cast<const char*>(std::memchr(from, c - 'A' + 'a', lowerSpan));
    return lower ? lower : upper;
  }
  return static_cast<const char*>(std::memchr(from, c, n));
}

// needle is already folded and non-empty.
bool ContainsFolded(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  const char* p = haystack.data();
  // The last position where the whole needle still fits.
  const char* lastStart = haystack.data() + (haystack.size() - needle.size());
  while (p <= lastStart) {
    p = FindFolded(p, lastStart + 1, first);
    if (!p) return false;
    size_t i = 1;
    while (i < needle.size() && Fold(p[i]) == static_cast<unsigned char>(needle[i])) ++i;
    if (i == needle.size()) return true;
    ++p;
  }
  return false;
}

// The folded needle lives on the stack for the usual short texts, so a find
// over a large vault makes no allocation at all.
class FoldedText {
 public:
  explicit FoldedText(std::string_view text) {
    if (text.size() > small_.size()) {
      large_.resize(text.size());
      data_ = large_.data();
    } else {
      data_ = small_.data();
    }
    for (size_t i = 0; i < text.size(); ++i) data_[i] = static_cast<char>(Fold(text[i]));
    view_ = std::string_view(data_, text.size());
  }
  FoldedText(const FoldedText&) = delete;
  FoldedText& operator=(const FoldedText&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::array<char, 256> small_{};
  std::string large_;
  char* data_ = nullptr;
  std::string_view view_;
};

bool RecordContains(const Node* node, std::string_view folded) {
  const TItem* item = node->Data();
  if (!item) return false;
  return ContainsFolded(node->Text(), folded) || ContainsFolded(item->URL, folded) ||
         ContainsFolded(item->Name, folded) || ContainsFolded(item->Password, folded) ||
         ContainsFolded(item->Note, folded);
}

// Pre-order walk of node's subtree; index counts absolute positions.
Node* FindInSubtree(Node* node, int& index, int start, std::string_view folded) {
  if (index >= start && RecordContains(node, folded)) return node;
  ++index;
  for (int i = 0; i < node->ChildCount(); ++i) {
    if (Node* found = FindInSubtree(node->Child(i), index, start, folded)) return found;
  }
  return nullptr;
}

void CollectInSubtree(Node* node, std::string_view folded, std::vector<Node*>& found) {
  if (RecordContains(node, folded)) found.push_back(node);
  for (int i = 0; i < node->ChildCount(); ++i) CollectInSubtree(node->Child(i), folded, found);
}

}  // namespace

bool ContainsIgnoringAsciiCase(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  FoldedText folded(needle);
  return ContainsFolded(haystack, folded.view());
}

bool NodeMatches(const Node* node, const std::string& text) {
  if (!node || text.empty()) return false;
  FoldedText folded(text);
  return RecordContains(node, folded.view());
}

Node* FindFrom(const VaultTree& tree, int start, const std::string& text) {
  if (text.empty()) return nullptr;
  FoldedText folded(text);
  int index = 0;
  for (int i = 0; i < tree.TopLevelCount(); ++i) {
    if (Node* found = FindInSubtree(tree.TopLevel(i), index, start, folded.view())) return found;
  }
  return nullptr;
}

std::vector<Node*> FindAll(const VaultTree& tree, const std::string& text) {
  std::vector<Node*> found;
  if (text.empty()) return found;
  FoldedText folded(text);
  for (int i = 0; i < tree.TopLevelCount(); ++i) CollectInSubtree(tree.TopLevel(i), folded.view(), found);
  return found;
}

int FindNextStart(const VaultTree& tree, const Node* selected) {
  return selected ? tree.AbsoluteIndex(selected) + 1 : 0;
}

}  // namespace murokey
