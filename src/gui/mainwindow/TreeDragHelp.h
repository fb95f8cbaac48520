// Moving records between folders by drag and drop in the main window's tree:
// which node is dragged, which one the mouse is over, and the drop itself.
// It follows the tree, so a node that goes away (deleted, or the whole tree
// replaced by an open or a reset) is forgotten, never left dangling.
#pragma once

#include <QPoint>

#include "core/vault/VaultTree.h"

class QObject;
class QTreeView;
class QWidget;

namespace murokey {

class TreeDragHelp : private TreeObserver {
 public:
  // tree must outlive this object.
  explicit TreeDragHelp(VaultTree& tree);
  ~TreeDragHelp() override;
  TreeDragHelp(const TreeDragHelp&) = delete;
  TreeDragHelp& operator=(const TreeDragHelp&) = delete;

  // Remembers the view's selected node as the dragged node and forgets the
  // hovered one.
  void DragStart(QTreeView* view);
  // Scrolls the view by at most one node when the mouse is held at its top
  // or bottom edge; pos is in the viewport's coordinates.
  void DragOver(QWidget* target, QObject* source, QPoint pos);
  // Moves the dragged node, with its children, under the node at pos; the
  // target shows expanded. Returns whether the node changed its parent.
  bool Drop(QWidget* target, QObject* source, QPoint pos);

  Node* Dragged() const { return dragged_; }
  Node* Hovered() const { return hovered_; }
  // Forgets both nodes (the drag ended).
  void Forget();

 private:
  void NodeAboutToBeRemoved(Node* node) override;
  void AboutToReset() override { Forget(); }

  VaultTree& tree_;
  Node* dragged_ = nullptr;
  Node* hovered_ = nullptr;
};

}  // namespace murokey
