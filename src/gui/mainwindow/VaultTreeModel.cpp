#include "gui/mainwindow/VaultTreeModel.h"

#include <algorithm>

#include "ui/Icons.h"
#include "ui/QtText.h"

namespace murokey {

VaultTreeModel::VaultTreeModel(VaultTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
  tree_.AddObserver(this);
}

VaultTreeModel::~VaultTreeModel() { tree_.RemoveObserver(this); }

namespace {

// An index carries its node's address with the node's level (capped at 3) in
// the low bits, which the nodes' alignment leaves free. The view asks for the
// flags of every visible row at each relayout; knowing the level from the
// index spares it a visit to every node (a cache miss each, in a large vault).
constexpr quintptr kLevelBits = 3;
static_assert(alignof(Node) > kLevelBits);

quintptr Tag(const Node* node, int level) {
  return reinterpret_cast<quintptr>(node) | static_cast<quintptr>(std::min(level, 3));
}

int LevelOf(const QModelIndex& index) { return static_cast<int>(index.internalId() & kLevelBits); }

}  // namespace

QModelIndex VaultTreeModel::IndexOf(const Node* node) const {
  if (!node) return {};
  return createIndex(node->Row(), 0, Tag(node, node->Level()));
}

Node* VaultTreeModel::NodeAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return reinterpret_cast<Node*>(index.internalId() & ~kLevelBits);
}

QModelIndex VaultTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    if (row >= tree_.TopLevelCount()) return {};
    return createIndex(row, 0, Tag(tree_.TopLevel(row), 0));
  }
  Node* p = NodeAt(parent);
  if (row >= p->ChildCount()) return {};
  return createIndex(row, 0, Tag(p->Child(row), LevelOf(parent) + 1));
}

QModelIndex VaultTreeModel::parent(const QModelIndex& child) const {
  Node* node = NodeAt(child);
  if (!node || !node->Parent()) return {};
  return IndexOf(node->Parent());
}

int VaultTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return tree_.TopLevelCount();
  return NodeAt(parent)->ChildCount();
}

int VaultTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool VaultTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant VaultTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeAt(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return ToQString(node->Text());
    case Qt::DecorationRole: return Icon(IconIndexFor(node->Kind()));
    default: return {};
  }
}

bool VaultTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  Node* node = NodeAt(index);
  if (!node || role != Qt::EditRole) return false;
  const std::string text = FromQString(value.toString());
  if (text == node->Text()) return true;
  tree_.SetText(node, text);
  emit LabelEdited(node);
  return true;
}

Qt::ItemFlags VaultTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  // Folders stand at the top level and take drops; records, their children,
  // are what moves between folders. (Only records are ever dropped, so no
  // folder stands below the top level.)
  if (LevelOf(index) == 0)
    f |= Qt::ItemIsDropEnabled;
  else
    f |= Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
  return f;
}

void VaultTreeModel::NodeAboutToBeInserted(Node* parent, int row) {
  beginInsertRows(IndexOf(parent), row, row);
}

void VaultTreeModel::NodeInserted(Node*) { endInsertRows(); }

void VaultTreeModel::NodeAboutToBeRemoved(Node* node) {
  beginRemoveRows(IndexOf(node->Parent()), node->Row(), node->Row());
}

void VaultTreeModel::NodeRemoved(Node*, int) { endRemoveRows(); }

void VaultTreeModel::NodeAboutToMove(Node* node, Node* newParent, int newRow) {
  // Qt refuses moves that leave the node where it is; then there is nothing
  // to tell the views.
  moving_ =
      beginMoveRows(IndexOf(node->Parent()), node->Row(), node->Row(), IndexOf(newParent), newRow);
}

void VaultTreeModel::NodeMoved(Node*) {
  if (moving_) endMoveRows();
  moving_ = false;
}

void VaultTreeModel::NodeChanged(Node* node) {
  const QModelIndex index = IndexOf(node);
  emit dataChanged(index, index);
}

void VaultTreeModel::NodeExpandedChanged(Node* node) {
  emit ExpandedChanged(IndexOf(node), node->Expanded());
}

void VaultTreeModel::AboutToReset() { beginResetModel(); }

void VaultTreeModel::ResetDone() { endResetModel(); }

}  // namespace murokey
