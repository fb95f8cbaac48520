// FirstRunTip: the one-time tip, a red arrow left of the main window that
// points at its status bar, where the buttons' hints appear. It hides itself
// three seconds after it appears, and at once when the main window hides.
//
//   tip_ = new murokey::FirstRunTip();           // after the other windows
//   // in the main window's button-hover handler, after setting the hint:
//   tip_->ShowFirstTip(this, appState.FirstTip);
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace murokey {

class FirstRunTip : public QWidget {
  Q_OBJECT

 public:
  explicit FirstRunTip(QWidget* parent = nullptr);

  // Shows the tip once: when firstTipFlag is set, clears it and shows the
  // tip with its right edge on the main window's left edge and its middle
  // 12 pixels above the main window's bottom edge. Otherwise does nothing.
  void ShowFirstTip(QWidget* mainWindow, bool& firstTipFlag);

  // The main window is being hidden: the tip goes with it.
  void MainWindowHidden();
  void HideTimeUp();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Controls, named by role; their object names are these without the "_".
  QWidget* arrow_;  // the arrow picture, filling the window
  QLabel* hintLabel_;
  QTimer* hideTimer_;
};

}  // namespace murokey
