#include "gui/tools/PasswordMeterUnit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

#include "core/tools/PasswordMeter.h"
#include "core/vault/CodePage.h"
#include "ui/Centre.h"

namespace murokey {

TPasswordMeter::TPasswordMeter(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("PasswordMeter"));
  setWindowTitle(tr("密码测试"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(392, 101);
  CentreOnDesktop(*this);

  InputLabel = new QLabel(tr("输入要测试的密码:"), this);
  InputLabel->setObjectName(QStringLiteral("InputLabel"));
  InputEdit = new QLineEdit(this);
  InputEdit->setObjectName(QStringLiteral("InputEdit"));
  InputEdit->setGeometry(16, 24, 361, 21);
  InputEdit->setEchoMode(QLineEdit::Normal);
  InputLabel->setBuddy(InputEdit);
  InputLabel->adjustSize();
  InputLabel->move(16, 24 - InputLabel->height() - 2);

  Level = new QLabel(tr("安全级别: 无"), this);
  Level->setObjectName(QStringLiteral("Level"));
  Level->setGeometry(16, 48, 361, 14);

  Meter = new QProgressBar(this);
  Meter->setObjectName(QStringLiteral("Meter"));
  Meter->setGeometry(16, 64, 361, 21);
  Meter->setRange(0, 16);
  Meter->setValue(0);
  Meter->setTextVisible(false);
  SetMeterColor(QColor());

  connect(InputEdit, &QLineEdit::textChanged, this, &TPasswordMeter::InputEditChange);
}

void TPasswordMeter::InputEditChange() {
  // Scored over the code page's bytes, as the rest of the program counts text.
  const StrengthRating rating = RatePassword(FromUtf8(InputEdit->text().toStdString()));
  Meter->setValue(rating.score);
  if (rating.color) SetMeterColor(QColor::fromRgb(*rating.color));
  Level->setText(QString::fromStdString(ToUtf8(rating.caption)));
}

void TPasswordMeter::SetMeterColor(const QColor& color) {
  meterColor_ = color;
  // A style sheet, because not every widget style takes the bar colour from
  // the palette. The trough keeps the button face either way.
  QString sheet = QStringLiteral(
      "QProgressBar { background-color: palette(button); border: 1px solid palette(mid); }");
  if (color.isValid()) {
    sheet += QStringLiteral(" QProgressBar::chunk { background-color: %1; }").arg(color.name());
  } else {
    sheet += QStringLiteral(" QProgressBar::chunk { background-color: palette(highlight); }");
  }
  Meter->setStyleSheet(sheet);
}

void TPasswordMeter::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  InputEdit->setFocus(Qt::OtherFocusReason);
}

void TPasswordMeter::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace murokey
