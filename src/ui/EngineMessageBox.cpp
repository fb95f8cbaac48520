/*
 * Converts the engine's code-page text and caption to UTF-8 and hands them to the injected shower
 * if there is one, else to an ownerless modal box with one OK button.
 */
#include "ui/EngineMessageBox.h"

#include <QMessageBox>
#include <QString>

#include "core/vault/CodePage.h"

namespace murokey {

void EngineMessageBox::Show(const std::string& text, const std::string& caption) {
  const std::string textUtf8 = ToUtf8(text), captionUtf8 = ToUtf8(caption);
  if (show_) {
    show_(textUtf8, captionUtf8);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(captionUtf8),
                  QString::fromStdString(textUtf8), QMessageBox::Ok);
  box.exec();
}

}  // namespace murokey
