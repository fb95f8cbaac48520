// PasswordMeterWindow: the tool window where a typed password is scored from 0 to
// 16 at every change, shown as a coloured bar and a level caption. Created
// once and shown without being modal; the text stays between showings.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QKeyEvent;
class QShowEvent;
class QLineEdit;
class QProgressBar;

namespace murokey {

class PasswordMeterWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PasswordMeterWindow(QWidget* parent = nullptr);

  // The colour the bar is drawn in; invalid while it has its default colour.
  QColor MeterColor() const { return meterColor_; }

 public slots:
  void ScorePassword();

 protected:
  // Esc closes the window.
  void keyPressEvent(QKeyEvent* event) override;
  // The keyboard starts in the password field.
  void showEvent(QShowEvent* event) override;

 private:
  void SetMeterColor(const QColor& color);

  QColor meterColor_;

  // Controls, named by role; their object names are these without the "_".
  QLabel* passwordLabel_;
  QLineEdit* passwordEdit_;
  QLabel* levelLabel_;
  QProgressBar* strengthBar_;
};

}  // namespace murokey
