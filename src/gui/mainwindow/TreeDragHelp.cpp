/*
 * Tracks one drag of a node inside a single tree view. DragStart records the view's current node.
 * DragOver updates the hovered node and scrolls by one row near the edges. Drop moves the dragged
 * node under the node at the drop point through the core tree. As an observer of that tree, it
 * clears both remembered nodes when either of them, or any ancestor, is about to be removed, or
 * when the tree resets.
 */
#include "gui/mainwindow/TreeDragHelp.h"

#include <QTreeView>

#include "gui/mainwindow/VaultTreeModel.h"

namespace murokey {

namespace {

VaultTreeModel* ModelOf(QTreeView* tree) {
  return tree ? qobject_cast<VaultTreeModel*>(tree->model()) : nullptr;
}

// The tree when the drag runs inside it: the same tree is target and source.
QTreeView* SameTree(QWidget* target, QObject* source) {
  auto* tree = qobject_cast<QTreeView*>(target);
  if (!tree) {
    // Drag events arrive at the viewport; the tree is its parent.
    tree = target ? qobject_cast<QTreeView*>(target->parentWidget()) : nullptr;
  }
  // A drag that comes from anywhere but this tree or its viewport gives null, so DragOver and Drop
  // then do nothing.
  if (!tree || (source != tree && source != tree->viewport())) return nullptr;
  return tree;
}

}  // namespace

TreeDragHelp::TreeDragHelp(VaultTree& tree) : tree_(tree) { tree_.AddObserver(this); }

TreeDragHelp::~TreeDragHelp() { tree_.RemoveObserver(this); }

void TreeDragHelp::NodeAboutToBeRemoved(Node* node) {
  // The node goes with everything below it.
  for (Node* n : {dragged_, hovered_}) {
    // Climbs from each remembered node through its parents, so removing a folder also forgets a
    // record inside it; a null node skips the climb.
    for (const Node* p = n; p != nullptr; p = p->Parent()) {
      if (p == node) {
        Forget();
        return;
      }
    }
  }
}

void TreeDragHelp::DragStart(QTreeView* tree) {
  VaultTreeModel* model = ModelOf(tree);
  dragged_ = model ? model->NodeAt(tree->currentIndex()) : nullptr;
  hovered_ = nullptr;
}

void TreeDragHelp::DragOver(QWidget* target, QObject* source, QPoint pos) {
  QTreeView* tree = SameTree(target, source);
  VaultTreeModel* model = ModelOf(tree);
  if (!model) return;
  const QModelIndex under = tree->indexAt(pos);
  if (!under.isValid()) return;
  hovered_ = model->NodeAt(under);
  // The row at the viewport's top left decides the scrolling: hovering on it scrolls one row up,
  // and hovering within 8 pixels of the bottom edge makes the row after it the new top.
  const QModelIndex top = tree->indexAt(QPoint(1, 1));
  if (under == top) {
    const QModelIndex above = tree->indexAbove(top);
    if (above.isValid()) tree->scrollTo(above, QAbstractItemView::PositionAtTop);
    return;
  }
  if (tree->visualRect(under).bottom() > tree->viewport()->height() - 8) {
    const QModelIndex below = tree->indexBelow(top);
    if (below.isValid()) tree->scrollTo(below, QAbstractItemView::PositionAtTop);
  }
}

bool TreeDragHelp::Drop(QWidget* target, QObject* source, QPoint pos) {
  QTreeView* tree = SameTree(target, source);
  VaultTreeModel* model = ModelOf(tree);
  if (!model || !dragged_) return false;
  const QModelIndex under = tree->indexAt(pos);
  Node* onto = model->NodeAt(under);
  Node* node = dragged_;
  // Forgotten before any check, so a refused drop still ends the drag.
  Forget();
  // Dropping onto empty space, onto the node itself, or onto its present parent changes nothing
  // and returns false.
  if (!onto || onto == node || node->Parent() == onto) return false;
  if (!tree_.Move(node, onto)) return false;
  tree->expand(model->IndexOf(onto));
  return true;
}

void TreeDragHelp::Forget() {
  dragged_ = nullptr;
  hovered_ = nullptr;
}

}  // namespace murokey
