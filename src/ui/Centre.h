// Where a window appears: centred on the desktop's free area (the screen
// without panels), as every window of the program is.
#pragma once

class QWidget;

namespace murokey {

// Moves window so that its middle is the middle of the primary screen's
// available area. Nothing happens without a screen.
void CentreOnDesktop(QWidget& window);

}  // namespace murokey
