/*
 * Keeps the vault's folders and records as a tree of owned nodes, each sibling list sorted by its
 * collator's sort key and each node knowing its parent, its row and how many nodes lie below it.
 * Every change goes through the tree so that those rows and counts stay right and observers hear
 * an about-to notice before the change and a done notice after it. Bulk loading appends nodes
 * unsorted and silently, then FinishBulk sorts everything under reset notices, or AbandonBulk
 * undoes the views and empties the tree. The preorder index, AbsoluteNode and AbsoluteIndex, is
 * worked out from the descendant counts.
 */
#include "core/vault/VaultTree.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/files/SecureMemory.h"
#include "core/text/CodePage.h"

namespace murokey {

// Text and cached key are wiped as each node goes, so deleting a subtree wipes every name in it.
Node::~Node() {
  SecureClear(text_);
  SecureClear(sortKey_);
}

namespace {

const char* const kBuiltInFolders[] = {"Business Sites",     "Forums",
                                       "FTP Accounts",       "General Sites",
                                       "Local Applications", "Web Mail Sites"};
// UTF-8 literals; converted to the code page when they are added.
const char* const kResetFolders[] = {"商务网站", "论坛",         "FTP 帐号",
                                     "一般网站", "本地应用程序", "电子邮件"};

}  // namespace

// Counts ancestors: a top-level node is at level 0, its child at level 1.
int Node::Level() const {
  int level = 0;
  for (const Node* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

VaultTree::VaultTree() : VaultTree(Collator::ForCurrentLocale()) {}

// Sorting, keys and every insert need a collator, so a null one is refused here rather than at
// first use.
VaultTree::VaultTree(std::shared_ptr<const Collator> collator) : collator_(std::move(collator)) {
  if (!collator_) throw std::invalid_argument("VaultTree needs a collator");
}

VaultTree::~VaultTree() = default;

std::vector<std::unique_ptr<Node>>& VaultTree::SiblingsOf(Node* parent) {
  return parent != nullptr ? parent->children_ : roots_;
}

// The row at which a node with this key goes: after every sibling whose key is
// less than or equal to it. skip (if among the siblings) is treated as absent,
// and the row returned counts positions without it.
int VaultTree::SortedRow(const std::vector<std::unique_ptr<Node>>& siblings, const std::string& key,
                         const Node* skip) const {
  // Example: keys [a,b,c,d] with skip at row 1 renamed to "e": hi is 3, mid 1 reads row 2, mid 2
  // reads row 3, both are at most "e", so 3 is returned.
  const int skipRow = (skip != nullptr) ? skip->row_ : -1;
  int lo = 0;
  int hi = static_cast<int>(siblings.size()) - (skip != nullptr ? 1 : 0);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int real = (skipRow >= 0 && mid >= skipRow) ? mid + 1 : mid;
    // Using <= puts the node after its equals, so siblings with equal keys keep the order they
    // arrived in.
    if (KeyOf(siblings[static_cast<size_t>(real)].get()) <= key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void VaultTree::Renumber(std::vector<std::unique_ptr<Node>>& siblings, int from) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < siblings.size(); ++i) {
    siblings[i]->row_ = static_cast<int>(i);
  }
}

// The delta reaches every ancestor, not only the parent, because each node's count covers its
// whole subtree; total_ counts all nodes.
void VaultTree::AdjustCounts(Node* parent, int delta) {
  for (Node* p = parent; p != nullptr; p = p->parent_) p->descendants_ += delta;
  total_ += delta;
}

Node* VaultTree::Insert(Node* parent, std::unique_ptr<Node> node) {
  auto& siblings = SiblingsOf(parent);
  const int row = SortedRow(siblings, KeyOf(node.get()), nullptr);
  Notify(&TreeObserver::NodeAboutToBeInserted, parent, row);
  Node* raw = node.get();
  raw->parent_ = parent;
  siblings.insert(siblings.begin() + row, std::move(node));
  Renumber(siblings, row);
  // A node that already has children brings them in too, so the subtree's full size is added.
  AdjustCounts(parent, 1 + raw->descendants_);
  Notify(&TreeObserver::NodeInserted, raw);
  return raw;
}

std::unique_ptr<Node> VaultTree::MakeNode(std::string_view text, NodeKind kind,
                                          std::unique_ptr<RecordData> item) const {
  auto node = std::make_unique<Node>();
  node->text_.assign(text);
  node->kind_ = kind;
  if (item) {
    node->data_ = std::move(*item);
    node->hasData_ = true;
  }
  return node;
}

Node* VaultTree::AddNode(Node* parent, const std::string& text, NodeKind kind,
                         std::unique_ptr<RecordData> item) {
  return Insert(parent, MakeNode(text, kind, std::move(item)));
}

Node* VaultTree::AddFolder(const std::string& text) {
  return AddNode(nullptr, text, NodeKind::kFolder);
}

Node* VaultTree::AddRecord(Node* folder, const std::string& title,
                           std::unique_ptr<RecordData> item) {
  // A record always gets data, even an empty one, so Data() and SetField work on it.
  if (!item) item = std::make_unique<RecordData>();
  return AddNode(folder, title, NodeKind::kRecord, std::move(item));
}

void VaultTree::SetText(Node* node, const std::string& text) {
  node->text_ = text;
  // The cached key belongs to the old text; it is dropped before SortedRow asks for the new one.
  node->keyValid_ = false;
  auto& siblings = SiblingsOf(node->parent_);
  const int from = node->row_;
  const int to = SortedRow(siblings, KeyOf(node), node);
  if (to != from) {
    // The about-to-move notice counts rows with the node still in place, so a move down names the
    // row after the target.
    Notify(&TreeObserver::NodeAboutToMove, node, node->parent_, to > from ? to + 1 : to);
    auto first = siblings.begin();
    if (to > from) {
      std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
      std::rotate(first + to, first + from, first + from + 1);
    }
    Renumber(siblings, std::min(from, to));
    Notify(&TreeObserver::NodeMoved, node);
  }
  // Sent even when the node stays in its row, since its text changed all the same.
  Notify(&TreeObserver::NodeChanged, node);
}

void VaultTree::SetExpanded(Node* node, bool expanded) {
  if (node->expanded_ == expanded) return;
  node->expanded_ = expanded;
  Notify(&TreeObserver::NodeExpandedChanged, node);
}

void VaultTree::SetField(Node* node, SecretString RecordData::*field, std::string_view value) {
  RecordData* item = node->Data();
  // No notice for a node without data or for an unchanged value, so a session is not marked
  // modified by rewriting the same text.
  if (item == nullptr || item->*field == value) return;
  item->*field = value;
  Notify(&TreeObserver::NodeDataChanged, node);
}

void VaultTree::AddObserver(TreeObserver* observer) { observers_.push_back(observer); }

void VaultTree::RemoveObserver(TreeObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Sends no notices and leaves parent_ as it was: Delete and Move notify around it, and Move sets
// the new parent.
std::unique_ptr<Node> VaultTree::Detach(Node* node) {
  auto& siblings = SiblingsOf(node->parent_);
  const int row = node->row_;
  std::unique_ptr<Node> owned = std::move(siblings[static_cast<size_t>(row)]);
  siblings.erase(siblings.begin() + row);
  Renumber(siblings, row);
  AdjustCounts(node->parent_, -(1 + node->descendants_));
  return owned;
}

void VaultTree::Delete(Node* node) {
  if (node == nullptr) return;
  Node* parent = node->parent_;
  // Parent and row are taken before Detach, which renumbers the siblings; the removed notice needs
  // where the node was.
  const int row = node->row_;
  Notify(&TreeObserver::NodeAboutToBeRemoved, node);
  std::unique_ptr<Node> owned = Detach(node);
  Notify(&TreeObserver::NodeRemoved, parent, row);
  // owned goes out of scope here: the node, its children and their records' data.
}

void VaultTree::Clear() {
  Notify(&TreeObserver::AboutToReset);
  // The nodes go before the kept text, as in TakeFrom, since record fields may be views into that
  // text.
  roots_.clear();
  kept_.clear();
  total_ = 0;
  Notify(&TreeObserver::ResetDone);
}

bool VaultTree::Move(Node* node, Node* newParent) {
  if (node == nullptr) return false;
  // A node cannot go under itself or one of its own descendants; that would cut the subtree off
  // from the roots.
  for (const Node* p = newParent; p != nullptr; p = p->parent_) {
    if (p == node) return false;
  }
  if (newParent == node->parent_) return true;  // already at its sorted place there
  auto& target = SiblingsOf(newParent);
  // The row is found in the target list before Detach, which only changes the old list, so it
  // still holds afterwards.
  const int row = SortedRow(target, KeyOf(node), nullptr);
  Notify(&TreeObserver::NodeAboutToMove, node, newParent, row);
  std::unique_ptr<Node> owned = Detach(node);
  owned->parent_ = newParent;
  target.insert(target.begin() + row, std::move(owned));
  Renumber(target, row);
  AdjustCounts(newParent, 1 + node->descendants_);
  Notify(&TreeObserver::NodeMoved, node);
  return true;
}

// Our old nodes and kept text are freed by the moves; the other tree is left empty with a zero
// count.
void VaultTree::TakeFrom(VaultTree& other) {
  if (&other == this) return;
  Notify(&TreeObserver::AboutToReset);
  // Our old nodes go before the text they view.
  roots_ = std::move(other.roots_);
  other.roots_.clear();
  kept_ = std::move(other.kept_);
  other.kept_.clear();
  total_ = other.total_;
  other.total_ = 0;
  // Same collator object means same keys, so the moved tree is already in order and needs no
  // resort.
  if (other.collator_ != collator_) {
    // Keys made by another collator do not compare with ours.
    for (Node* n = roots_.empty() ? nullptr : roots_.front().get(); n != nullptr; n = Next(n)) {
      n->keyValid_ = false;
      n->sortKey_.clear();
    }
    SortAll();
  }
  Notify(&TreeObserver::ResetDone);
}

void VaultTree::KeepText(SecretString&& text) {
  // Each kept text is owned through a pointer, so it stays at one address however kept_ grows.
  kept_.push_back(std::make_unique<SecretString>(std::move(text)));
}

Node* VaultTree::AppendRecordViewing(Node* folder, std::string_view title,
                                     const std::span<char> (&fields)[4]) {
  // Bulk loading: no sort and no notices; FinishBulk or AbandonBulk must follow.
  Node* record = AppendUnsorted(folder, title, NodeKind::kRecord);
  record->hasData_ = true;
  // Fields are filled in this order: URL, Name, Password, Note, matching the four spans.
  SecretString RecordData::*const members[] = {&RecordData::URL, &RecordData::Name,
                                               &RecordData::Password, &RecordData::Note};
  for (int k = 0; k < 4; ++k)
    (record->data_.*members[k]).SetView(fields[k].data(), fields[k].size());
  return record;
}

Node* VaultTree::AppendUnsorted(Node* parent, std::string_view text, NodeKind kind,
                                std::unique_ptr<RecordData> item) {
  auto& siblings = SiblingsOf(parent);
  std::unique_ptr<Node> node = MakeNode(text, kind, std::move(item));
  Node* raw = node.get();
  raw->parent_ = parent;
  // Appended last, so its row is the old size; the count grows by one because a new node has no
  // children.
  raw->row_ = static_cast<int>(siblings.size());
  siblings.push_back(std::move(node));
  AdjustCounts(parent, 1);
  return raw;
}

const std::string& VaultTree::KeyOf(const Node* node) const {
  // The key is made once and cached in the node until its text changes or the collator does.
  if (!node->keyValid_) {
    node->sortKey_ = collator_->SortKey(node->text_);
    node->keyValid_ = true;
  }
  return node->sortKey_;
}

void VaultTree::SortSiblings(std::vector<std::unique_ptr<Node>>& siblings) {
  // A vault written by this program comes back in sorted order: comparing
  // neighbours finds that without making a single key.
  bool sorted = true;
  for (size_t i = 1; i < siblings.size() && sorted; ++i) {
    const Node* a = siblings[i - 1].get();
    const Node* b = siblings[i].get();
    // Cached keys are compared when both exist; otherwise the collator compares texts, so an
    // already sorted list makes no keys.
    sorted = (a->keyValid_ && b->keyValid_) ? a->sortKey_ <= b->sortKey_
                                            : collator_->Compare(a->text_, b->text_) <= 0;
  }
  if (!sorted) {
    // Sorting (key, position) pairs touches far less memory than following
    // every comparison into the nodes; the position keeps equal keys in order.
    std::vector<std::pair<std::string_view, size_t>> order;
    order.reserve(siblings.size());
    for (size_t i = 0; i < siblings.size(); ++i) order.emplace_back(KeyOf(siblings[i].get()), i);
    // The views point at keys inside the nodes, which stay put while the owning pointers are moved
    // around.
    std::sort(order.begin(), order.end());
    std::vector<std::unique_ptr<Node>> placed;
    placed.reserve(siblings.size());
    for (const auto& entry : order) placed.push_back(std::move(siblings[entry.second]));
    siblings.swap(placed);
  }
  // Rows are renumbered whether or not anything moved, since bulk appends and TakeFrom both rely
  // on it.
  Renumber(siblings, 0);
  for (auto& child : siblings) {
    if (!child->children_.empty()) SortSiblings(child->children_);
  }
}

void VaultTree::SortAll() { SortSiblings(roots_); }

void VaultTree::AbandonBulk() {
  SecretString RecordData::*const members[] = {&RecordData::URL, &RecordData::Name,
                                               &RecordData::Password, &RecordData::Note};
  for (Node* n = roots_.empty() ? nullptr : roots_.front().get(); n != nullptr; n = Next(n)) {
    if (!n->hasData_) continue;
    // Each record's fields let go of the viewed buffers before Clear frees the nodes and the kept
    // text.
    for (SecretString RecordData::*member : members) (n->data_.*member).Unview();
  }
  Clear();
}

void VaultTree::FinishBulk() {
  // Bulk appends sent no notices, so observers hear one reset for the whole load.
  Notify(&TreeObserver::AboutToReset);
  SortAll();
  Notify(&TreeObserver::ResetDone);
}

void VaultTree::AddBuiltInFolders() {
  for (const char* name : kBuiltInFolders) AddFolder(name);
}

void VaultTree::AddResetFolders() {
  // The names are UTF-8 literals and FromUtf8 turns them into the tree's code page before adding.
  for (const char* name : kResetFolders) AddFolder(FromUtf8(name));
}

int VaultTree::Count() const { return total_; }

Node* VaultTree::AbsoluteNode(int index) const {
  if (index < 0 || index >= total_) return nullptr;
  const std::vector<std::unique_ptr<Node>>* siblings = &roots_;
  int below = total_;  // nodes in the sibling lists' subtrees
  for (;;) {
    // Leaves only: the index is the row.
    if (below == static_cast<int>(siblings->size())) {
      return (*siblings)[static_cast<size_t>(index)].get();
    }
    bool descended = false;
    for (const auto& child : *siblings) {
      if (index == 0) return child.get();
      --index;
      if (index < child->descendants_) {
        below = child->descendants_;
        siblings = &child->children_;
        descended = true;
        break;
      }
      index -= child->descendants_;
    }
    // Only reached if descendant counts do not match the real children.
    if (!descended) return nullptr;
  }
}

int VaultTree::AbsoluteIndex(const Node* node) const {
  if (node == nullptr) return -1;
  int index = 0;
  for (const Node* n = node; n != nullptr; n = n->parent_) {
    const Node* parent = n->parent_;
    const auto& siblings = parent != nullptr ? parent->children_ : roots_;
    const int below = parent != nullptr ? parent->descendants_ : total_;
    // Same example, for y: row 1 plus 1 for A is 2; at the roots A is row 0, so nothing more is
    // added.
    if (below == static_cast<int>(siblings.size())) {
      index += n->row_;
    } else {
      for (int i = 0; i < n->row_; ++i) index += 1 + siblings[static_cast<size_t>(i)]->descendants_;
    }
    if (parent != nullptr) index += 1;
  }
  return index;
}

Node* VaultTree::Next(const Node* node) const {
  if (node == nullptr) return nullptr;
  // Preorder: a node's first child comes next, otherwise the next sibling of the nearest ancestor
  // that has one.
  if (!node->children_.empty()) return node->children_.front().get();
  for (const Node* n = node; n != nullptr; n = n->parent_) {
    const auto& siblings = n->parent_ != nullptr ? n->parent_->children_ : roots_;
    if (static_cast<size_t>(n->row_) + 1 < siblings.size()) {
      return siblings[static_cast<size_t>(n->row_) + 1].get();
    }
  }
  return nullptr;
}

// Example: with roots A and B and two children under A, total 4 minus 2 roots gives 2.
int VaultTree::RecordCount() const {
  // Every node but a top-level one is the direct child of exactly one node.
  return total_ - static_cast<int>(roots_.size());
}

}  // namespace murokey
