// Where a window appears: centred on the desktop's free area (the screen
// without panels), or, for a dialog or tool window opened from another
// window, centred on that window, as desktop users expect.
#pragma once

class QWidget;

namespace murokey {

// Moves window so that its middle is the middle of the primary screen's
// available area. Nothing happens without a screen.
void CentreOnDesktop(QWidget& window);

// Moves window so that its middle is the middle of owner, kept inside the
// free area of owner's screen, and makes owner its transient parent, so the
// window manager keeps it above owner and treats it as owner's dialog. An
// owner that is not on the screen (null, hidden or minimised) leaves the
// window centred on the desktop, with no transient parent.
void CentreOver(QWidget& window, const QWidget* owner);

}  // namespace murokey
