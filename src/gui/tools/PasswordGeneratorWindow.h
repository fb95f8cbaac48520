// TPasswordGenerator: the tool window that makes a password of 4 to 64
// characters from the chosen pools, in mouse mode from the digest of the
// random collector, else from the general-purpose generator. Created once and
// shown without being modal; closing only hides it, so its settings and last
// output stay.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QKeyEvent;
class QShowEvent;
class QToolButton;

namespace murokey {

class Random;
class TRandomCollector;

class TPasswordGenerator : public QWidget {
  Q_OBJECT

 public:
  // Draws from the process-wide random generator.
  explicit TPasswordGenerator(TRandomCollector& collector, QWidget* parent = nullptr);
  // For tests: the generator to draw from (the collector should share it).
  TPasswordGenerator(TRandomCollector& collector, Random& random, QWidget* parent = nullptr);

 public slots:
  void GenerateButtonClick();
  void LengthBarChange();
  void OutputLengthChange();

 protected:
  // Enter generates, as the window's one action; Esc closes the window.
  void keyPressEvent(QKeyEvent* event) override;
  // The keyboard starts in the length box.
  void showEvent(QShowEvent* event) override;

 private:
  void Build();

  TRandomCollector& collector_;
  Random& random_;

  // Controls, named by role (their object names too).
  QCheckBox* Letters;
  QCheckBox* Signs;
  QCheckBox* Numbers;
  QCheckBox* MixCase;
  QCheckBox* SafeMode;
  QLabel* Label1;
  QSpinBox* OutputLength;
  QSlider* LengthBar;
  QToolButton* GenerateButton;
  QLabel* OutputLabel;
  QLineEdit* OutputEdit;
};

}  // namespace murokey
