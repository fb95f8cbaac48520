/*
 * Presents a VaultTree to Qt views as a single-column item model. Each index carries its Node
 * pointer, so NodeAt is a cast and IndexOf rebuilds an index from the node's own Row. The model is
 * the tree's observer for its whole life. The tree's paired notices (about to insert, remove, move
 * or reset, then done) become Qt's matching begin and end calls, which must stay paired for views
 * to keep valid indexes. Label edits go back through the tree and are announced with LabelEdited.
 */
#include "mainwindow/VaultTreeModel.h"

#include "mainwindow/Icons.h"
#include "mainwindow/QtText.h"

namespace murokey {

VaultTreeModel::VaultTreeModel(VaultTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
  tree_.SetObserver(this);
}

// Unregistering keeps the tree from calling a destroyed model.
VaultTreeModel::~VaultTreeModel() { tree_.SetObserver(nullptr); }

QModelIndex VaultTreeModel::IndexOf(const Node* node) const {
  if (!node) return {};
  return createIndex(node->Row(), 0, const_cast<Node*>(node));
}

Node* VaultTreeModel::NodeAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return static_cast<Node*>(index.internalPointer());
}

QModelIndex VaultTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    if (row >= tree_.TopLevelCount()) return {};
    return createIndex(row, 0, tree_.TopLevel(row));
  }
  Node* p = NodeAt(parent);
  if (row >= p->ChildCount()) return {};
  return createIndex(row, 0, p->Child(row));
}

QModelIndex VaultTreeModel::parent(const QModelIndex& child) const {
  Node* node = NodeAt(child);
  // A node with no Parent() is top-level, and its parent index is the invalid root.
  if (!node || !node->Parent()) return {};
  return IndexOf(node->Parent());
}

int VaultTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as Qt expects of a tree model.
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return tree_.TopLevelCount();
  return NodeAt(parent)->ChildCount();
}

int VaultTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool VaultTreeModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant VaultTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeAt(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ToQString(node->Text());
    case Qt::DecorationRole:
      return Icon(node->ImageIndex());
    default:
      return {};
  }
}

bool VaultTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  Node* node = NodeAt(index);
  if (!node || role != Qt::EditRole) return false;
  const std::string text = FromQString(value.toString());
  // Unchanged text counts as accepted without touching the tree or emitting LabelEdited.
  if (text == node->Text()) return true;
  tree_.SetText(node, text);
  emit LabelEdited(node);
  return true;
}

Qt::ItemFlags VaultTreeModel::flags(const QModelIndex& index) const {
  const Node* node = NodeAt(index);
  if (!node) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  // Records are what moves between folders; folders stay at the top level,
  // where saving reaches them.
  if (node->HasData()) f |= Qt::ItemIsDragEnabled;
  if (node->Level() == 0) f |= Qt::ItemIsDropEnabled;
  return f;
}

void VaultTreeModel::NodeAboutToBeInserted(Node* parent, int row) {
  beginInsertRows(IndexOf(parent), row, row);
}

void VaultTreeModel::NodeInserted(Node*) { endInsertRows(); }

void VaultTreeModel::NodeAboutToBeRemoved(Node* node) {
  // The row is read before removal, while the node still sits under its parent.
  beginRemoveRows(IndexOf(node->Parent()), node->Row(), node->Row());
}

void VaultTreeModel::NodeRemoved(Node*, int) { endRemoveRows(); }

void VaultTreeModel::NodeAboutToMove(Node* node, Node* newParent, int newRow) {
  // Qt refuses moves that leave the node where it is; then there is nothing
  // to tell the views.
  moving_ = beginMoveRows(IndexOf(node->Parent()), node->Row(), node->Row(), IndexOf(newParent),
                          newRow);
}

// For example, a node at row 2 moved within its parent to row 2 or 3 stays put. beginMoveRows
// returns false, so no endMoveRows may follow. The flag is cleared for the next move.
void VaultTreeModel::NodeMoved(Node*) {
  if (moving_) endMoveRows();
  moving_ = false;
}

void VaultTreeModel::NodeChanged(Node* node) {
  const QModelIndex index = IndexOf(node);
  emit dataChanged(index, index);
  // Views also learn the expanded state here, since the model has no data role for it.
  emit ExpandedChanged(index, node->Expanded());
}

void VaultTreeModel::AboutToReset() { beginResetModel(); }

void VaultTreeModel::ResetDone() { endResetModel(); }

}  // namespace murokey
