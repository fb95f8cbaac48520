// What the two vault dialogs (vault selection, password change) share: a
// 316 x 236 tool window with a banner picture at the top, masked password
// fields with their labels above them, and OK/Cancel at the bottom.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace murokey {

class VaultDialog : public QDialog {
  Q_OBJECT
 public:
  // Shows the dialog modally, centred on owner when that window is on the
  // screen (the main window, when the dialog is opened from it), else on the
  // desktop.
  int ShowModal(const QWidget* owner = nullptr);

 public slots:
  // Runs at every showing: empties the password fields and puts the focus
  // where typing starts.
  virtual void PrepareFields() = 0;

 protected:
  // objectName and caption of the window; banner names the JPEG picture.
  VaultDialog(const QString& objectName, const QString& caption, const QString& banner);

  // A field that masks its text with "*".
  QLineEdit* MaskedEdit(const char* name, QRect place);
  QLabel* LabelAbove(const QString& text, QWidget* edit);
  void showEvent(QShowEvent* event) override;

  // Controls, named by role; their object names are these without the "_".
  QLabel* banner_;
  QDialogButtonBox* buttons_;
  QPushButton* okButton_;      // "确定", the default button
  QPushButton* cancelButton_;  // "取消" (and Esc): reject()
};

}  // namespace murokey
