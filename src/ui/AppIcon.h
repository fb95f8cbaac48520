// The program's own icon (a key on a blue ground), for the tray and the
// windows. It is drawn from the same SVG that is installed into the icon
// theme, built into the program, so the tray shows it without an icon theme
// or an image plugin.
#pragma once

#include <QIcon>

namespace murokey {

QIcon AppIcon();

}  // namespace murokey
