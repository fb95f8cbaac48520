// The record action buttons beside the fields: title hint, visit the
// address, copy the user name, copy the password, show the password while
// the button is held. Each button's availability is the parity of its image
// index (TreeChange sets it); an odd index means the handler does nothing.
#include "gui/login/RecordActions.h"
#include "gui/mainwindow/MainUnit.h"
#include "ui/ImageButton.h"
#include "ui/Messages.h"

namespace murokey {

void TMainForm::TitleInfoClick() {
  murokey::TitleInfoClick(TitleInfo->ImageIndex(),
                          [this](const QString& text) { Messages::Information(text, this); });
}

void TMainForm::VisitURLClick() { murokey::VisitURLClick(VisitURL->ImageIndex(), *URLEdit); }

void TMainForm::CopyNameClick() { murokey::CopyNameClick(CopyName->ImageIndex(), *NameEdit); }

void TMainForm::CopyPasswordClick() {
  murokey::CopyPasswordClick(CopyPassword->ImageIndex(), *PasswordEdit);
}

void TMainForm::RevealMouseDown() { murokey::RevealMouseDown(Reveal->ImageIndex(), *PasswordEdit); }

void TMainForm::RevealMouseUp() { murokey::RevealMouseUp(*PasswordEdit); }

}  // namespace murokey
