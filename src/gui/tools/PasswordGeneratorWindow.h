// PasswordGeneratorWindow: the tool window that makes a password of 4 to 64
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
class RandomCollectorWindow;

class PasswordGeneratorWindow : public QWidget {
  Q_OBJECT

 public:
  // Draws from the process-wide random generator.
  explicit PasswordGeneratorWindow(RandomCollectorWindow& collector, QWidget* parent = nullptr);
  // For tests: the generator to draw from (the collector should share it).
  PasswordGeneratorWindow(RandomCollectorWindow& collector, Random& random,
                          QWidget* parent = nullptr);

 public slots:
  void Generate();
  void LengthSliderMoved();
  void LengthBoxChanged();

 protected:
  // Enter generates, as the window's one action; Esc closes the window.
  void keyPressEvent(QKeyEvent* event) override;
  // The keyboard starts in the length box.
  void showEvent(QShowEvent* event) override;

 private:
  void Build();

  RandomCollectorWindow& collector_;
  Random& random_;

  // Controls, named by role; their object names are these without the "_".
  QCheckBox* lettersCheck_;
  QCheckBox* signsCheck_;
  QCheckBox* digitsCheck_;
  QCheckBox* mixedCaseCheck_;
  QCheckBox* mouseRandomCheck_;
  QLabel* lengthLabel_;
  QSpinBox* lengthBox_;
  QSlider* lengthSlider_;
  QToolButton* generateButton_;
  QLabel* outputLabel_;
  QLineEdit* outputEdit_;
};

}  // namespace murokey
