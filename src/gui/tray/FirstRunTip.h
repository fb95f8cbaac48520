// TTipForm: the one-time tip, a red arrow left of the main window that
// points at its status bar, where the buttons' hints appear. It hides itself
// three seconds after it appears, and at once when the main window hides.
//
//   tipForm_ = new murokey::TTipForm();           // after the other windows
//   // in the main window's button-hover handler, after setting the hint:
//   tipForm_->ShowFirstTip(this, appState.FirstTip);
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace murokey {

class TTipForm : public QWidget {
  Q_OBJECT

 public:
  explicit TTipForm(QWidget* parent = nullptr);

  // Shows the tip once: when firstTipFlag is set, clears it and shows the
  // tip with its right edge on the main window's left edge and its middle
  // 12 pixels above the main window's bottom edge. Otherwise does nothing.
  void ShowFirstTip(QWidget* mainWindow, bool& firstTipFlag);

  // The main window is being hidden: the tip goes with it.
  void MainFormHide();
  void HideTimerTimer();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Controls, named by role (their object names too).
  QWidget* Image1;  // the arrow picture, filling the window
  QLabel* Label1;
  QTimer* HideTimer;
};

}  // namespace murokey
