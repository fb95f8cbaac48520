// The five record buttons beside the main window's fields: a hint about
// record titles, open the record's address, copy the user name or the
// password, and show the password while the mouse button is held.
//
// A button's availability is the parity of its image index: even (its normal
// picture) when a record is selected, odd (the greyed picture) otherwise.
// Each action but HidePassword does nothing for an odd index.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QMimeData;
class QUrl;

namespace murokey {

// The hint's text: five lines, the fourth empty.
QString TitleHintText();
// Shows the hint as an information message (through `showInformation`,
// normally Messages::Information).
void ShowTitleHint(int imageIndex, const std::function<void(const QString&)>& showInformation);

// The address opened for a URL field's text (spaces around it ignored):
// - a local path ("/usr/share/doc", "~/notes.txt", "~") becomes a file: URL
//   of that file, its name in the bytes the file system holds;
// - an address with a scheme ("https:", "file:", "mailto:") stays as it is;
// - anything else is a web address and gets "http://" in front, also a host
//   with a port ("example.com:8080") and an empty field ("http://" alone).
QUrl VisitTarget(const QString& urlText);
// Opens the target with the desktop's opener (QDesktopServices::openUrl by
// default, which hands files to xdg-open or the desktop's portal): a local
// program is shown or opened with its handler, never run by us, and no shell
// command line is built. A failure is not reported.
using UrlOpener = std::function<bool(const QUrl&)>;
void VisitAddress(int imageIndex, const QLineEdit& urlEdit, const UrlOpener& opener = {});

// Put the field's text on the clipboard as plain text and leave the caret at
// the start, nothing selected. The password field keeps its mask, and the
// password goes with the MIME type x-kde-passwordManagerHint holding
// "secret", which tells clipboard managers to keep it out of their history.
// `put` takes the data to the clipboard (by default straight to
// QClipboard; the main window hands it to its SecretClipboard).
using ClipboardPut = std::function<void(QMimeData*)>;
void CopyUserName(int imageIndex, QLineEdit& nameEdit, const ClipboardPut& put = {});
void CopyPassword(int imageIndex, QLineEdit& passwordEdit, const ClipboardPut& put = {});

// The password is readable exactly while the mouse button is held on the reveal button.
void RevealPassword(int imageIndex, QLineEdit& passwordEdit);
void HidePassword(QLineEdit& passwordEdit);

}  // namespace murokey
