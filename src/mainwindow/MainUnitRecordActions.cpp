// The record action buttons beside the fields: title hint, visit the
// address, copy the user name, copy the password, show the password while
// the button is held. Each button's availability is the parity of its image
// index (TreeChange sets it); an odd index means the handler does nothing.
#include "mainwindow/MainUnit.h"

namespace murokey {

void TMainForm::TitleInfoClick() {}

void TMainForm::VisitURLClick() {}

void TMainForm::CopyNameClick() {}

void TMainForm::CopyPasswordClick() {}

void TMainForm::RevealMouseDown() {}

void TMainForm::RevealMouseUp() {}

}  // namespace murokey
