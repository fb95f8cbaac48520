#include "gui/mainwindow/TreeDragHelp.h"

#include <QTreeView>

#include "gui/mainwindow/VaultTreeModel.h"

namespace murokey::TreeDragHelp {

namespace {

Node* dragged = nullptr;
Node* hovered = nullptr;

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
  if (!tree || (source != tree && source != tree->viewport())) return nullptr;
  return tree;
}

}  // namespace

void DragStart(QTreeView* tree) {
  VaultTreeModel* model = ModelOf(tree);
  dragged = model ? model->NodeAt(tree->currentIndex()) : nullptr;
  hovered = nullptr;
}

void DragOver(QWidget* target, QObject* source, QPoint pos) {
  QTreeView* tree = SameTree(target, source);
  VaultTreeModel* model = ModelOf(tree);
  if (!model) return;
  const QModelIndex under = tree->indexAt(pos);
  if (!under.isValid()) return;
  hovered = model->NodeAt(under);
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

bool Drop(QWidget* target, QObject* source, QPoint pos) {
  QTreeView* tree = SameTree(target, source);
  VaultTreeModel* model = ModelOf(tree);
  if (!model || !dragged) return false;
  const QModelIndex under = tree->indexAt(pos);
  Node* onto = model->NodeAt(under);
  Node* node = dragged;
  dragged = nullptr;
  hovered = nullptr;
  if (!onto || onto == node || node->Parent() == onto) return false;
  if (!model->Tree().Move(node, onto)) return false;
  tree->expand(model->IndexOf(onto));
  return true;
}

Node* Dragged() { return dragged; }
Node* Hovered() { return hovered; }

void Forget() {
  dragged = nullptr;
  hovered = nullptr;
}

}  // namespace murokey::TreeDragHelp
