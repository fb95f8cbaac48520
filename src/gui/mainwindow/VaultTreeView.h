// The main window's tree view. It hands drags and key presses to the main
// window's handlers (StartRecordDrag, CanDropRecordAt, DropRecordAt, TreeKeyPressed),
// which pass them on to TreeDragHelp and the tree commands.
#pragma once

#include <QTreeView>
#include <functional>

namespace murokey {

class VaultTreeModel;

class VaultTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit VaultTreeView(QWidget* parent = nullptr);

  VaultTreeModel* VaultModel() const;
  // A label is being edited in place.
  bool Editing() const { return state() == EditingState; }
  void setModel(QAbstractItemModel* model) override;

  // Returns false to refuse the drag.
  std::function<bool()> onStartDrag;
  // pos is in viewport coordinates; returns whether a drop there is accepted.
  std::function<bool(QObject* source, QPoint pos)> onDragOver;
  std::function<void(QObject* source, QPoint pos)> onDragDrop;
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> onKeyDown;
  // The drag started here has ended, wherever it was dropped.
  std::function<void()> onDragEnd;

  // The MIME type of a drag inside the tree; the dragged node itself is
  // remembered by TreeDragHelp.
  static const char* DragMimeType();

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FollowExpandedState(const QModelIndex& index, bool expanded);
  void ApplyExpandedState();
};

}  // namespace murokey
