// The record action buttons beside the fields: title hint, visit the
// address, copy the user name, copy the password, show the password while
// the button is held. Each button's availability is the parity of its image
// index (TreeChange sets it); an odd index means the handler does nothing.
#include <QMimeData>
#include <chrono>

#include "gui/login/RecordActions.h"
#include "gui/login/SecretClipboard.h"
#include "gui/mainwindow/MainUnit.h"
#include "ui/ImageButton.h"
#include "ui/Messages.h"

namespace murokey {

void TMainForm::TitleInfoClick() {
  murokey::TitleInfoClick(TitleInfo->ImageIndex(),
                          [this](const QString& text) { Messages::Information(text, this); });
}

void TMainForm::VisitURLClick() { murokey::VisitURLClick(VisitURL->ImageIndex(), *URLEdit); }

// The password leaves the clipboard after the delay the user set; the user
// name only when the user asked for that too.
void TMainForm::CopyNameClick() {
  murokey::CopyNameClick(CopyName->ImageIndex(), *NameEdit, [this](QMimeData* mime) {
    clipboard_->SetDelay(std::chrono::seconds(settings_.ClipboardClearDelay));
    clipboard_->Put(mime, settings_.ClearNameToo);
  });
}

void TMainForm::CopyPasswordClick() {
  murokey::CopyPasswordClick(CopyPassword->ImageIndex(), *PasswordEdit, [this](QMimeData* mime) {
    clipboard_->SetDelay(std::chrono::seconds(settings_.ClipboardClearDelay));
    clipboard_->Put(mime, true);
  });
}

void TMainForm::RevealMouseDown() { murokey::RevealMouseDown(Reveal->ImageIndex(), *PasswordEdit); }

void TMainForm::RevealMouseUp() { murokey::RevealMouseUp(*PasswordEdit); }

}  // namespace murokey
