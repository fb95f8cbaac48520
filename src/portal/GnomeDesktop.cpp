/*
 * Reports only whether one of this application's windows has focus.
 */
#include "portal/GnomeDesktop.h"

#include <QGuiApplication>

namespace murokey {

WindowId GnomeDesktop::FocusedWindow() {
  return QGuiApplication::focusWindow() != nullptr ? kOwnWindow : kOtherWindow;
}

}  // namespace murokey
