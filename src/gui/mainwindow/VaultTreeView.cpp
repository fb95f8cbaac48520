/*
 * A tree view that keeps each node's expanded state in step with the core tree in both directions
 * and hands drags and key presses to callbacks set by its owner. Expanding or collapsing in the
 * view writes the state to the node. The model's ExpandedChanged signal, a reset and newly
 * inserted rows bring the view back to the node's state. A drag carries only a marker MIME type,
 * and the callbacks decide whether it starts, where it may drop and what the drop does.
 */
#include "gui/mainwindow/VaultTreeView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "gui/mainwindow/TreeDragHelp.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "ui/Icons.h"

namespace murokey {

VaultTreeView::VaultTreeView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setIndentation(19);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  // TreeDragHelp scrolls one node per drag-over event itself.
  setAutoScroll(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setExpandsOnDoubleClick(true);

  // The core tree keeps each folder's expanded state; it is saved with the
  // vault, so the view writes every change of it back.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    // Writes only when the node differs, so a change that came from the core tree and was followed
    // by the view is not written back a second time.
    if (Node* node = VaultModel() ? VaultModel()->NodeAt(index) : nullptr)
      if (!node->Expanded()) VaultModel()->Tree().SetExpanded(node, true);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (Node* node = VaultModel() ? VaultModel()->NodeAt(index) : nullptr)
      if (node->Expanded()) VaultModel()->Tree().SetExpanded(node, false);
  });
}

VaultTreeModel* VaultTreeView::VaultModel() const { return qobject_cast<VaultTreeModel*>(model()); }

void VaultTreeView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  if (auto* vault = VaultModel()) {
    connect(vault, &VaultTreeModel::ExpandedChanged, this, &VaultTreeView::FollowExpandedState);
    connect(vault, &QAbstractItemModel::modelReset, this, &VaultTreeView::ApplyExpandedState);
    // Inserted or moved rows arrive collapsed; opening those whose node is marked expanded keeps
    // the saved state.
    connect(vault, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
              for (int row = first; row <= last; ++row) {
                const QModelIndex index = VaultModel()->index(row, 0, parent);
                Node* node = VaultModel()->NodeAt(index);
                if (node && node->Expanded()) setExpanded(index, true);
              }
            });
    // Applied at once, since the model may already hold a tree when it is attached.
    ApplyExpandedState();
  }
}

void VaultTreeView::FollowExpandedState(const QModelIndex& index, bool expanded) {
  if (isExpanded(index) != expanded) setExpanded(index, expanded);
}

void VaultTreeView::ApplyExpandedState() {
  VaultTreeModel* vault = VaultModel();
  if (!vault) return;
  // Only folders have children worth expanding; records are leaves, so the
  // walk stays cheap for large vaults.
  std::function<void(const Node*)> walk = [&](const Node* node) {
    if (node->ChildCount() == 0) return;
    if (node->Expanded()) setExpanded(vault->IndexOf(node), true);
    for (int i = 0; i < node->ChildCount(); ++i)
      if (node->Child(i)->ChildCount() > 0) walk(node->Child(i));
  };
  for (int i = 0; i < vault->Tree().TopLevelCount(); ++i) walk(vault->Tree().TopLevel(i));
}

const char* VaultTreeView::DragMimeType() { return "application/x-murokey-node"; }

void VaultTreeView::startDrag(Qt::DropActions) {
  // With onStartDrag unset, every drag starts.
  if (onStartDrag && !onStartDrag()) return;
  auto* mime = new QMimeData;
  // The data is empty: the type alone marks the drag as coming from this view for dragEnterEvent.
  mime->setData(DragMimeType(), QByteArray());
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(IconPixmap(30));
  // exec blocks until the drag is over, so onDragEnd runs once afterwards, whether the node was
  // dropped, refused or the drag was cancelled.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
  if (onDragEnd) onDragEnd();
}

void VaultTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Only this view's own drags with the marker type are let in; anything else is refused on entry.
  if (event->source() == this && event->mimeData()->hasFormat(DragMimeType()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void VaultTreeView::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Without onDragOver, every position is refused.
  if (onDragOver && onDragOver(event->source(), pos))
    event->acceptProposedAction();
  else
    event->ignore();
}

void VaultTreeView::dropEvent(QDropEvent* event) {
  if (onDragDrop) onDragDrop(event->source(), event->position().toPoint());
  // The drop is accepted whatever the handler did with it.
  event->acceptProposedAction();
}

void VaultTreeView::keyPressEvent(QKeyEvent* event) {
  // The handler sees every key first; the base class still handles it afterwards, so navigation
  // and edit keys keep working.
  if (onKeyDown) onKeyDown(event->key(), event->modifiers());
  QTreeView::keyPressEvent(event);
}

}  // namespace murokey
