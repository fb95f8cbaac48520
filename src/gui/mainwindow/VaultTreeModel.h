// The tree view's item model over the core vault tree. It holds no copy of
// the vault: every question goes to the Node, and the tree's observer calls
// are turned into the model's change signals.
#pragma once

#include <QAbstractItemModel>

#include "core/vault/VaultTree.h"

namespace murokey {

class VaultTreeModel : public QAbstractItemModel, private TreeObserver {
  Q_OBJECT
 public:
  explicit VaultTreeModel(VaultTree& tree, QObject* parent = nullptr);
  ~VaultTreeModel() override;

  VaultTree& Tree() const { return tree_; }
  QModelIndex IndexOf(const Node* node) const;
  Node* NodeAt(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The user gave a node a new label in place.
  void LabelEdited(murokey::Node* node);
  // A node's expanded state changed in the core tree.
  void ExpandedChanged(const QModelIndex& index, bool expanded);

 private:
  void NodeAboutToBeInserted(Node* parent, int row) override;
  void NodeInserted(Node* node) override;
  void NodeAboutToBeRemoved(Node* node) override;
  void NodeRemoved(Node* parent, int row) override;
  void NodeAboutToMove(Node* node, Node* newParent, int newRow) override;
  void NodeMoved(Node* node) override;
  void NodeChanged(Node* node) override;
  void NodeExpandedChanged(Node* node) override;
  void AboutToReset() override;
  void ResetDone() override;

  VaultTree& tree_;
  bool moving_ = false;
};

}  // namespace murokey
