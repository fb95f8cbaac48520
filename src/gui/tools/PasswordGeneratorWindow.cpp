#include "gui/tools/PasswordGeneratorUnit.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "core/tools/PasswordGenerator.h"
#include "core/vault/CodePage.h"
#include "gui/tools/RandomCollectorUnit.h"
#include "ui/Centre.h"
#include "ui/Icons.h"
#include "ui/Messages.h"

namespace murokey {

namespace {

QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& caption, bool checked, int x, int y,
                        int width, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  box->move(x, y);
  box->adjustSize();
  if (width > 0) box->resize(width, box->height());
  return box;
}

}  // namespace

TPasswordGenerator::TPasswordGenerator(TRandomCollector& collector, QWidget* parent)
    : TPasswordGenerator(collector, SharedRandom(), parent) {}

TPasswordGenerator::TPasswordGenerator(TRandomCollector& collector, Random& random, QWidget* parent)
    : QWidget(parent, Qt::Tool), collector_(collector), random_(random) {
  Build();
}

void TPasswordGenerator::Build() {
  setObjectName(QStringLiteral("PasswordGenerator"));
  setWindowTitle(tr("密码生成"));
  setFont(WindowFont());
  setFixedSize(388, 189);
  CentreOnDesktop(*this);

  Letters =
      MakeCheckBox(QStringLiteral("Letters"), tr("使用字母 ('A'..'Z')"), true, 16, 16, 0, this);
  Signs = MakeCheckBox(QStringLiteral("Signs"), tr("使用特殊字符"), false, 216, 16, 0, this);
  Numbers =
      MakeCheckBox(QStringLiteral("Numbers"), tr("使用数字 ('0'..'9')"), true, 16, 40, 0, this);
  MixCase = MakeCheckBox(QStringLiteral("MixCase"), tr("使用混合字符"), true, 216, 40, 0, this);
  SafeMode = MakeCheckBox(QStringLiteral("SafeMode"), tr("高级随机字符收集 (使用鼠标, 强烈推荐)"),
                          true, 16, 64, 361, this);

  Label1 = new QLabel(tr("长度:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(16, 96);
  Label1->adjustSize();

  OutputLength = new QSpinBox(this);
  OutputLength->setObjectName(QStringLiteral("OutputLength"));
  OutputLength->setGeometry(64, 88, 57, 22);
  OutputLength->setRange(kMinPasswordLength, kMaxPasswordLength);
  OutputLength->setValue(8);

  LengthBar = new QSlider(Qt::Horizontal, this);
  LengthBar->setObjectName(QStringLiteral("LengthBar"));
  LengthBar->setGeometry(128, 88, 249, 25);
  LengthBar->setRange(0, kMaxPasswordLength);
  LengthBar->setValue(8);
  LengthBar->setTickInterval(8);
  LengthBar->setTickPosition(QSlider::TicksBelow);
  LengthBar->setPageStep(8);

  GenerateButton = new QToolButton(this);
  GenerateButton->setObjectName(QStringLiteral("GenerateButton"));
  GenerateButton->setText(tr("生成"));
  GenerateButton->setIcon(Icon(40));
  GenerateButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  GenerateButton->setAutoRaise(false);
  // Like the toolbar buttons it copies, it never takes the focus, so a number
  // being typed into the length box stays as typed when it is clicked.
  GenerateButton->setFocusPolicy(Qt::NoFocus);
  GenerateButton->setGeometry(145, 120, 100, 28);

  OutputLabel = new QLabel(tr("输出:"), this);
  OutputLabel->setObjectName(QStringLiteral("OutputLabel"));
  OutputEdit = new QLineEdit(this);
  OutputEdit->setObjectName(QStringLiteral("OutputEdit"));
  OutputEdit->setGeometry(16, 158, 357, 21);
  OutputEdit->setReadOnly(true);
  QPalette face = OutputEdit->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  OutputEdit->setPalette(face);
  OutputLabel->setBuddy(OutputEdit);
  OutputLabel->adjustSize();
  OutputLabel->move(16, 158 - OutputLabel->height() - 2);

  setTabOrder(OutputEdit, Letters);
  setTabOrder(Letters, Numbers);
  setTabOrder(Numbers, MixCase);
  setTabOrder(MixCase, Signs);
  setTabOrder(Signs, OutputLength);
  setTabOrder(OutputLength, SafeMode);
  setTabOrder(SafeMode, LengthBar);

  // The spin box and the slider only signal when their value really changes,
  // which is what ends the feedback between the two.
  connect(LengthBar, &QSlider::valueChanged, this, &TPasswordGenerator::LengthBarChange);
  connect(OutputLength, &QSpinBox::valueChanged, this, &TPasswordGenerator::OutputLengthChange);
  connect(GenerateButton, &QToolButton::clicked, this, &TPasswordGenerator::GenerateButtonClick);
}

void TPasswordGenerator::LengthBarChange() {
  // The spin box clamps into 4..64 by itself.
  OutputLength->setValue(LengthBar->value());
}

void TPasswordGenerator::OutputLengthChange() {
  // The slider clamps into 0..64 by itself.
  LengthBar->setValue(OutputLength->value());
}

void TPasswordGenerator::GenerateButtonClick() {
  const std::string pool =
      BuildPool(Letters->isChecked(), Numbers->isChecked(), Signs->isChecked());
  if (pool.empty()) {
    Messages::Warning(tr("请至少选择一种字符类型!"), this);
    return;
  }
  // The text, not the value: a number still being typed counts as shown.
  const int length = PasswordLengthFromText(OutputLength->cleanText().toStdString());

  std::string password;
  if (SafeMode->isChecked()) {
    CentreOver(collector_, this);
    if (collector_.exec() != QDialog::Accepted) return;
    password = ChooseFromDigest(pool, collector_.CollectedDigest(), length);
  } else {
    random_.Reseed();
    password = ChooseFromRandom(pool, random_, length);
  }
  if (MixCase->isChecked()) murokey::MixCase(password, random_);
  OutputEdit->setText(QString::fromStdString(ToUtf8(password)));
}

void TPasswordGenerator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!focusWidget()) OutputLength->setFocus(Qt::OtherFocusReason);
}

void TPasswordGenerator::keyPressEvent(QKeyEvent* event) {
  // Keys reach the window when the control with the focus has no use for
  // them (the spin box and the read-only output pass Enter on).
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        GenerateButton->click();
        return;
      }
      break;
    case Qt::Key_Escape:
      if (event->modifiers() == Qt::NoModifier) {
        close();
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace murokey
