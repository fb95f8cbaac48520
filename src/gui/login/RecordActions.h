// The five record buttons beside the main window's fields: a hint about
// record titles, open the record's address, copy the user name or the
// password, and show the password while the mouse button is held.
//
// A button's availability is the parity of its image index: even (its normal
// picture) when a record is selected, odd (the greyed picture) otherwise.
// Each action but RevealMouseUp does nothing for an odd index.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QUrl;

namespace murokey {

// The hint's text: five lines, the fourth empty.
QString TitleInfoText();
// Shows the hint as an information message (through `showInformation`,
// normally Messages::Information).
void TitleInfoClick(int imageIndex, const std::function<void(const QString&)>& showInformation);

// The address opened for a URL field's text: unchanged when it holds a colon
// anywhere, otherwise "http://" in front.
QString VisitTarget(const QString& urlText);
// Opens the target with the desktop's opener (QDesktopServices::openUrl by
// default; never a shell command line). A failure is not reported.
using UrlOpener = std::function<bool(const QUrl&)>;
void VisitURLClick(int imageIndex, const QLineEdit& urlEdit, const UrlOpener& opener = {});

// Put the field's text on the clipboard as plain text and leave the caret at
// the start, nothing selected. The password field keeps its mask.
void CopyNameClick(int imageIndex, QLineEdit& nameEdit);
void CopyPasswordClick(int imageIndex, QLineEdit& passwordEdit);

// The password is readable exactly while the mouse button is held on Reveal.
void RevealMouseDown(int imageIndex, QLineEdit& passwordEdit);
void RevealMouseUp(QLineEdit& passwordEdit);

}  // namespace murokey
