// The one in-memory vault: a tree of folder nodes and record nodes.
//
// Folders stand at the top level and carry no data; records are children of
// folders and own a RecordData. A node's kind (NodeKind) says which it is; the
// picture a view shows for a kind is the view's choice (ui/Icons.h). Siblings are always kept
// in the order of the locale-aware comparison of their texts: a node takes its
// sorted place when it is added, renamed or moved, so nothing ever needs a
// full re-sort. The Qt tree view shows this tree through an item model that
// listens to TreeObserver; it is not a second copy.
//
// All text is 8-bit text in the system code page (see CodePage.h).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/SecureMemory.h"
#include "core/text/Collator.h"

namespace murokey {

// What a node is. The vault file tells them apart by their place in it.
enum class NodeKind { kFolder, kRecord };

// The record payload. The record's title is its node's text, not a field here.
// The fields live in secret memory (SecureMemory.h) and are wiped when the
// record goes or a field changes; those of a loaded vault are views of the
// tree's loaded text rather than copies of it.
struct RecordData {
  SecretString URL;
  SecretString Name;
  SecretString Password;
  SecretString Note;
};

class Node {
 public:
  // Wipes the title (the fields wipe themselves): a closed vault leaves no
  // passwords behind in freed memory.
  ~Node();

  const std::string& Text() const { return text_; }
  NodeKind Kind() const { return kind_; }
  // The record's fields; null for folders.
  RecordData* Data() const { return hasData_ ? &data_ : nullptr; }
  bool HasData() const { return hasData_; }
  Node* Parent() const { return parent_; }
  // 0 for top-level nodes, 1 for their children, ...
  int Level() const;
  bool Expanded() const { return expanded_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Node* Child(int i) const { return children_[static_cast<size_t>(i)].get(); }
  // Position among its siblings (top-level nodes: among the roots).
  int Row() const { return row_; }

 private:
  friend class VaultTree;
  std::string text_;
  // Collation key of text_, made when first needed: a vault loaded in
  // sorted order needs none until something is inserted beside it.
  mutable std::string sortKey_;
  mutable bool keyValid_ = false;
  NodeKind kind_ = NodeKind::kFolder;
  // Held in the node itself (one allocation per record instead of two);
  // mutable because Data() hands out a writable RecordData, as an owned pointer would.
  mutable RecordData data_;
  bool hasData_ = false;
  Node* parent_ = nullptr;
  bool expanded_ = false;
  int row_ = 0;
  std::vector<std::unique_ptr<Node>> children_;
  int descendants_ = 0;  // nodes below this one, at any depth
};

// Told about every change, so a view can follow the tree. Rows are positions
// among siblings; parent is null for top-level nodes.
class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  virtual void NodeAboutToBeInserted(Node* parent, int row) {
    (void)parent;
    (void)row;
  }
  virtual void NodeInserted(Node* node) { (void)node; }
  virtual void NodeAboutToBeRemoved(Node* node) { (void)node; }
  virtual void NodeRemoved(Node* parent, int row) {
    (void)parent;
    (void)row;
  }
  // A node moves to newRow among newParent's children, where newRow counts
  // positions before the move (as QAbstractItemModel::beginMoveRows does).
  virtual void NodeAboutToMove(Node* node, Node* newParent, int newRow) {
    (void)node;
    (void)newParent;
    (void)newRow;
  }
  virtual void NodeMoved(Node* node) { (void)node; }
  // Text or kind changed.
  virtual void NodeChanged(Node* node) { (void)node; }
  // A record's fields (its RecordData) changed.
  virtual void NodeDataChanged(Node* node) { (void)node; }
  // A folder was expanded or collapsed: a matter of the view, not of the
  // vault's content, although it is saved with it.
  virtual void NodeExpandedChanged(Node* node) { (void)node; }
  virtual void AboutToReset() {}
  virtual void ResetDone() {}
};

class VaultTree {
 public:
  // Uses the collator for the user's locale (Collator::ForCurrentLocale()).
  VaultTree();
  explicit VaultTree(std::shared_ptr<const Collator> collator);
  ~VaultTree();
  VaultTree(const VaultTree&) = delete;
  VaultTree& operator=(const VaultTree&) = delete;

  // Observers are told of every change, in the order they were added; each
  // must be removed before it goes.
  void AddObserver(TreeObserver* observer);
  void RemoveObserver(TreeObserver* observer);

  // Adds a node under parent (null: top level) at its sorted place.
  Node* AddFolder(const std::string& text);
  Node* AddRecord(Node* folder, const std::string& title, std::unique_ptr<RecordData> item);
  // General form: any kind, optional data.
  Node* AddNode(Node* parent, const std::string& text, NodeKind kind,
                std::unique_ptr<RecordData> item = nullptr);

  // Changes the text and moves the node to its sorted place.
  void SetText(Node* node, const std::string& text);
  void SetExpanded(Node* node, bool expanded);
  // Sets one field of a record's RecordData (&RecordData::URL, ...); nothing for a
  // folder. Field edits go through here so that observers hear of them.
  void SetField(Node* node, SecretString RecordData::*field, std::string_view value);

  // Deletes the node with all its children, releasing their records' data.
  void Delete(Node* node);
  // Deletes every node.
  void Clear();
  // Moves node (with its children) under newParent (null: top level), at its
  // sorted place. Moving a node onto itself or into its own subtree does nothing
  // and returns false.
  bool Move(Node* node, Node* newParent);

  // Replaces the whole content by other's nodes (other is left empty); one
  // reset notification. Used to swap in a completely loaded vault.
  void TakeFrom(VaultTree& other);

  // Bulk building of a fresh tree (the vault load): AppendUnsorted adds at
  // the end of the siblings without sorting and without notifications;
  // FinishBulk then sorts every sibling list once (stable, so equal texts keep
  // their order) and sends one reset. Nothing else may run in between.
  Node* AppendUnsorted(Node* parent, std::string_view text, NodeKind kind,
                       std::unique_ptr<RecordData> item = nullptr);
  // The vault load's record: its four fields (URL, Name, Password, Note)
  // are views of bytes in text handed to KeepText, not copies.
  Node* AppendRecordViewing(Node* folder, std::string_view title,
                            const std::span<char> (&fields)[4]);
  // Keeps loaded text in the tree for as long as the tree's nodes may view
  // it (until Clear or the tree's content is replaced).
  void KeepText(SecretString&& text);
  void FinishBulk();
  // Drops every node and all kept text, but leaves the text that fields
  // view outside the kept text unwiped: for a load that gives up half way
  // and hands its text, as it was, to another reader.
  void AbandonBulk();

  // The six folders a new tree starts with.
  void AddBuiltInFolders();
  // The six folders of the vault reset.
  void AddResetFolders();

  int TopLevelCount() const { return static_cast<int>(roots_.size()); }
  Node* TopLevel(int i) const { return roots_[static_cast<size_t>(i)].get(); }

  // Absolute order: top to bottom with every node's children following it.
  int Count() const;
  Node* AbsoluteNode(int index) const;
  int AbsoluteIndex(const Node* node) const;
  // The node after this one in absolute order, or null.
  Node* Next(const Node* node) const;

  // Sum over all nodes of their direct children.
  int RecordCount() const;

  const Collator& collator() const { return *collator_; }
  const std::shared_ptr<const Collator>& SharedCollator() const { return collator_; }

 private:
  std::vector<std::unique_ptr<Node>>& SiblingsOf(Node* parent);
  int SortedRow(const std::vector<std::unique_ptr<Node>>& siblings, const std::string& key,
                const Node* skip) const;
  void Renumber(std::vector<std::unique_ptr<Node>>& siblings, int from);
  void AdjustCounts(Node* parent, int delta);
  std::unique_ptr<Node> MakeNode(std::string_view text, NodeKind kind,
                                 std::unique_ptr<RecordData> item) const;
  Node* Insert(Node* parent, std::unique_ptr<Node> node);
  std::unique_ptr<Node> Detach(Node* node);
  void SortSiblings(std::vector<std::unique_ptr<Node>>& siblings);
  const std::string& KeyOf(const Node* node) const;
  void SortAll();

  std::shared_ptr<const Collator> collator_;
  // Loaded text the nodes' fields view; declared before the nodes so that
  // the nodes go (wiping their views) first.
  std::vector<std::unique_ptr<SecretString>> kept_;
  std::vector<std::unique_ptr<Node>> roots_;
  template <class... Params, class... Args>
  void Notify(void (TreeObserver::*event)(Params...), Args... args) {
    for (TreeObserver* observer : observers_) (observer->*event)(args...);
  }

  std::vector<TreeObserver*> observers_;
  int total_ = 0;  // all nodes
};

}  // namespace murokey
