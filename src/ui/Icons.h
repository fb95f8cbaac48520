// The image list of the main window, addressed by the same numbers the rest
// of the program uses (a node's kind, a record button's availability). An odd
// index is the disabled (greyed) look of the even index before it.
//
// The pictures are our own, painted in code, so nothing is loaded from disk.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace murokey {

// The icon at index; a null icon for an index the program does not use.
QIcon Icon(int index);
// One picture of the icon at the given size (16 is the designed size).
QPixmap IconPixmap(int index, int size = 16);
// Whether the index names a picture.
bool HasIcon(int index);

}  // namespace murokey
