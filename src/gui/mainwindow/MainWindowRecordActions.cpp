// The record action buttons beside the fields: title hint, visit the
// address, copy the user name, copy the password, show the password while
// the button is held. Each button's availability is the parity of its image
// index (ShowFields sets it); an odd index means the handler does nothing.
#include <QMimeData>
#include <chrono>

#include "gui/login/RecordActions.h"
#include "gui/login/SecretClipboard.h"
#include "gui/mainwindow/MainWindow.h"
#include "ui/ImageButton.h"
#include "ui/Messages.h"

namespace murokey {

void MainWindow::ShowTitleHint() {
  murokey::ShowTitleHint(titleHintButton_->ImageIndex(),
                         [this](const QString& text) { Messages::Information(text, this); });
}

void MainWindow::VisitAddress() {
  murokey::VisitAddress(visitAddressButton_->ImageIndex(), *addressEdit_);
}

// The password leaves the clipboard after the delay the user set; the user
// name only when the user asked for that too.
void MainWindow::CopyUserName() {
  murokey::CopyUserName(copyUserNameButton_->ImageIndex(), *userNameEdit_, [this](QMimeData* mime) {
    clipboard_->SetDelay(std::chrono::seconds(settings_.ClipboardClearDelay));
    clipboard_->Put(mime, settings_.ClearNameToo);
  });
}

void MainWindow::CopyPassword() {
  murokey::CopyPassword(copyPasswordButton_->ImageIndex(), *passwordEdit_, [this](QMimeData* mime) {
    clipboard_->SetDelay(std::chrono::seconds(settings_.ClipboardClearDelay));
    clipboard_->Put(mime, true);
  });
}

void MainWindow::RevealPassword() {
  murokey::RevealPassword(revealButton_->ImageIndex(), *passwordEdit_);
}

void MainWindow::HidePassword() { murokey::HidePassword(*passwordEdit_); }

}  // namespace murokey
