// Search and find next over the vault tree.
//
// A record matches when the search text occurs in its title, URL, user name,
// password or note, with ASCII letters compared without regard to case and
// every other byte compared exactly (the text is code-page bytes, so a
// Chinese character matches only itself). Folders never match, and an empty
// text matches nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace murokey {

class Node;
class VaultTree;

// True when haystack contains needle, folding only 'a'..'z' onto 'A'..'Z'.
// An empty needle is never contained. Allocates nothing.
bool ContainsIgnoringAsciiCase(std::string_view haystack, std::string_view needle);

// True when node is a record (has data) and one of its five fields contains
// text as above.
bool NodeMatches(const Node* node, const std::string& text);

// The first matching node at or after the absolute index start, walking the
// tree top to bottom with every node's children after it; null when none
// matches. Never wraps around to the top. A start below 0 counts as 0.
Node* FindFrom(const VaultTree& tree, int start, const std::string& text);

// Every matching node in the same order.
std::vector<Node*> FindAll(const VaultTree& tree, const std::string& text);

// Where a find next starts: just after the selected node, or at the top when
// nothing is selected.
int FindNextStart(const VaultTree& tree, const Node* selected);

}  // namespace murokey
