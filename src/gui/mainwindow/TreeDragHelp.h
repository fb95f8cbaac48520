// Moving records between folders by drag and drop in the main window's tree.
// Only one drag runs at a time, so the dragged node and the last node under
// the mouse are kept once for the whole program.
#pragma once

#include <QPoint>

class QObject;
class QTreeView;
class QWidget;

namespace murokey {

class Node;

namespace TreeDragHelp {

// Remembers the tree's selected node as the dragged node and forgets the
// hovered one.
void DragStart(QTreeView* tree);
// Scrolls the tree by at most one node when the mouse is held at its top or
// bottom edge; pos is in the viewport's coordinates.
void DragOver(QWidget* target, QObject* source, QPoint pos);
// Moves the dragged node, with its children, under the node at pos; the
// target shows expanded. Returns whether the node changed its parent.
bool Drop(QWidget* target, QObject* source, QPoint pos);

Node* Dragged();
Node* Hovered();
// Forgets both nodes (the tree is about to lose them).
void Forget();

}  // namespace TreeDragHelp

}  // namespace murokey
