/*
 * Builds the password meter tool window and rescores the typed text on every edit. The constructor
 * lays out the field, the caption and a bar ranging 0 to 16, then ties textChanged to
 * ScorePassword. ScorePassword converts the text to the code page, rates it, and pushes the score,
 * colour and caption to the widgets. SetMeterColor keeps meterColor_ and the bar's style sheet in
 * step, and an invalid colour means the palette highlight. Showing the window focuses the field; a
 * bare Esc closes it.
 */
#include "gui/tools/PasswordMeterWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

#include "core/text/CodePage.h"
#include "core/tools/PasswordMeter.h"
#include "ui/Centre.h"

namespace murokey {

PasswordMeterWindow::PasswordMeterWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("passwordMeterWindow"));
  setWindowTitle(tr("密码测试"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(392, 101);
  CentreOnDesktop(*this);

  passwordLabel_ = new QLabel(tr("输入要测试的密码:"), this);
  passwordLabel_->setObjectName(QStringLiteral("passwordLabel"));
  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setObjectName(QStringLiteral("passwordEdit"));
  passwordEdit_->setGeometry(16, 24, 361, 21);
  passwordEdit_->setEchoMode(QLineEdit::Normal);
  passwordLabel_->setBuddy(passwordEdit_);
  passwordLabel_->adjustSize();
  // The label is sized first so that its height is known, then set 2 pixels above the field's top
  // at y 24; a 13-pixel label lands at y 9.
  passwordLabel_->move(16, 24 - passwordLabel_->height() - 2);

  levelLabel_ = new QLabel(tr("安全级别: 无"), this);
  levelLabel_->setObjectName(QStringLiteral("levelLabel"));
  levelLabel_->setGeometry(16, 48, 361, 14);

  strengthBar_ = new QProgressBar(this);
  strengthBar_->setObjectName(QStringLiteral("strengthBar"));
  strengthBar_->setGeometry(16, 64, 361, 21);
  strengthBar_->setRange(0, 16);
  strengthBar_->setValue(0);
  strengthBar_->setTextVisible(false);
  // Starting with an invalid QColor makes MeterColor() report invalid and draws the chunk in the
  // palette highlight until a rating brings a colour.
  SetMeterColor(QColor());

  connect(passwordEdit_, &QLineEdit::textChanged, this, &PasswordMeterWindow::ScorePassword);
}

void PasswordMeterWindow::ScorePassword() {
  // Scored over the code page's bytes, as the rest of the program counts text.
  const StrengthRating rating = RatePassword(FromUtf8(passwordEdit_->text().toStdString()));
  strengthBar_->setValue(rating.score);
  // A rating without a colour leaves the last colour set, so the bar keeps that colour while the
  // score and caption change.
  if (rating.color) SetMeterColor(QColor::fromRgb(*rating.color));
  levelLabel_->setText(QString::fromStdString(ToUtf8(rating.caption)));
}

void PasswordMeterWindow::SetMeterColor(const QColor& color) {
  meterColor_ = color;
  // A style sheet, because not every widget style takes the bar colour from
  // the palette. The trough keeps the button face either way.
  QString sheet = QStringLiteral(
      "QProgressBar { background-color: palette(button); border: 1px solid palette(mid); }");
  if (color.isValid()) {
    // QColor::name() gives the "#rrggbb" form that the style sheet reads.
    sheet += QStringLiteral(" QProgressBar::chunk { background-color: %1; }").arg(color.name());
  } else {
    sheet += QStringLiteral(" QProgressBar::chunk { background-color: palette(highlight); }");
  }
  strengthBar_->setStyleSheet(sheet);
}

void PasswordMeterWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  passwordEdit_->setFocus(Qt::OtherFocusReason);
}

void PasswordMeterWindow::keyPressEvent(QKeyEvent* event) {
  // Only Esc with no modifiers closes; every other key goes to the default QWidget handling.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace murokey
