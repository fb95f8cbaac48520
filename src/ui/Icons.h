// The image list of the main window, addressed by index: the pictures of
// the node kinds, of the record buttons and their availability, of the
// toolbar and the tray menu. An odd index is the disabled (greyed) look of
// the even index before it.
//
// The pictures are our own, painted in code, so nothing is loaded from disk.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "core/vault/VaultTree.h"

namespace murokey {

// The pictures of the vault's nodes; the record's is also the program's.
inline constexpr int kFolderIcon = 18;
inline constexpr int kRecordIcon = 30;

// The icon index a view shows for a node of the kind.
constexpr int IconIndexFor(NodeKind kind) {
  return kind == NodeKind::kFolder ? kFolderIcon : kRecordIcon;
}

// The icon at index; a null icon for an index the program does not use.
QIcon Icon(int index);
// One picture of the icon at the given size (16 is the designed size).
QPixmap IconPixmap(int index, int size = 16);
// Whether the index names a picture.
bool HasIcon(int index);

}  // namespace murokey
