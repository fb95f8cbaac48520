#include "core/reports/Search.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/vault/VaultTree.h"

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

// True when the bytes at p, folded, equal needle (already folded) from its
// second byte on; the caller has checked the first.
inline bool RestMatches(const char* p, std::string_view needle) {
  for (size_t i = 1; i < needle.size(); ++i) {
    if (Fold(p[i]) != static_cast<unsigned char>(needle[i])) return false;
  }
  return true;
}

// needle is already folded and non-empty.
//
// Fields are short (a few dozen bytes), so per-call set-up such as memchr's
// costs more than the scan itself. Candidates for the first byte are found
// with one comparison per byte: OR-ing 0x20 maps exactly the two cases of a
// letter onto its lower case, and leaves other bytes compared as they are.
// Sixteen bytes are tested at a time where the platform has SSE2.
bool ContainsFolded(std::string_view haystack, std::string_view needle) {
  const size_t n = haystack.size();
  const size_t m = needle.size();
  if (m > n) return false;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  const unsigned char orMask = (first >= 'A' && first <= 'Z') ? 0x20 : 0x00;
  const unsigned char target = first | orMask;
  const char* h = haystack.data();
  const size_t last = n - m;  // the last position where the needle still fits
  size_t i = 0;
#ifdef __SSE2__
  const __m128i mask = _mm_set1_epi8(static_cast<char>(orMask));
  const __m128i want = _mm_set1_epi8(static_cast<char>(target));
  for (; i + 16 <= n && i <= last; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    unsigned bits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, mask), want)));
    while (bits != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
      if (at > last) return false;
      if (RestMatches(h + at, needle)) return true;
      bits &= bits - 1;
    }
  }
#endif
  for (; i <= last; ++i) {
    if ((static_cast<unsigned char>(h[i]) | orMask) == target && RestMatches(h + i, needle)) {
      return true;
    }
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

// A large vault is not in the cache, and each record is a chain of separate
// blocks (node, item, field texts). Compared one after the other, every text
// would be a wait of its own; asked for together and ahead of time, the
// waits overlap.
inline void PrefetchFields(const Node* node) {
  if (const RecordData* item = node->Data()) {
    __builtin_prefetch(node->Text().data());
    __builtin_prefetch(item->URL.data());
    __builtin_prefetch(item->Name.data());
    __builtin_prefetch(item->Password.data());
    __builtin_prefetch(item->Note.data());
  }
}

bool RecordContains(const Node* node, std::string_view folded) {
  const RecordData* item = node->Data();
  if (!item) return false;
  PrefetchFields(node);
  return ContainsFolded(node->Text(), folded) || ContainsFolded(item->URL, folded) ||
         ContainsFolded(item->Name, folded) || ContainsFolded(item->Password, folded) ||
         ContainsFolded(item->Note, folded);
}

// Pre-order walk of node's subtree; index counts absolute positions.
Node* FindInSubtree(Node* node, int& index, int start, std::string_view folded) {
  if (index >= start && RecordContains(node, folded)) return node;
  ++index;
  const int count = node->ChildCount();
  for (int i = 0; i < count; ++i) {
    // The next records' nodes and items are asked for ahead as well.
    if (i + 2 < count) __builtin_prefetch(node->Child(i + 2));
    if (i + 1 < count) __builtin_prefetch(node->Child(i + 1)->Data());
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
  for (int i = 0; i < tree.TopLevelCount(); ++i)
    CollectInSubtree(tree.TopLevel(i), folded.view(), found);
  return found;
}

int FindNextStart(const VaultTree& tree, const Node* selected) {
  return selected ? tree.AbsoluteIndex(selected) + 1 : 0;
}

}  // namespace murokey
