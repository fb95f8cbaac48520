/*
 * A fixed-size tool window that builds a password from the chosen character classes and length.
 * The spin box and slider mirror each other's value. Generate builds the pool and reads the length
 * from the spin box's text. It then draws characters either from a digest gathered by the modal
 * mouse-collector dialog or from the freshly reseeded random source, and mixes case when asked.
 * Return or Enter reaching the window clicks Generate, and Escape closes it.
 */
#include "gui/tools/PasswordGeneratorWindow.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "core/text/CodePage.h"
#include "core/tools/PasswordGenerator.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "ui/Centre.h"
#include "ui/Icons.h"
#include "ui/Messages.h"

namespace murokey {

namespace {

// Sized in pixels, not points, so the text stays in step with the pixel geometry that Build
// hard-codes.
QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

// Places the box at x,y with its natural size; a width above zero then replaces only the width, as
// for the long mouse option.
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

// Delegates with SharedRandom(); the other constructor lets any Random be passed in instead.
PasswordGeneratorWindow::PasswordGeneratorWindow(RandomCollectorWindow& collector, QWidget* parent)
    : PasswordGeneratorWindow(collector, SharedRandom(), parent) {}

PasswordGeneratorWindow::PasswordGeneratorWindow(RandomCollectorWindow& collector, Random& random,
                                                 QWidget* parent)
    : QWidget(parent, Qt::Tool), collector_(collector), random_(random) {
  Build();
}

void PasswordGeneratorWindow::Build() {
  setObjectName(QStringLiteral("passwordGeneratorWindow"));
  setWindowTitle(tr("密码生成"));
  setFont(WindowFont());
  setFixedSize(388, 189);
  CentreOnDesktop(*this);

  lettersCheck_ = MakeCheckBox(QStringLiteral("lettersCheck"), tr("使用字母 ('A'..'Z')"), true, 16,
                               16, 0, this);
  signsCheck_ =
      MakeCheckBox(QStringLiteral("signsCheck"), tr("使用特殊字符"), false, 216, 16, 0, this);
  digitsCheck_ =
      MakeCheckBox(QStringLiteral("digitsCheck"), tr("使用数字 ('0'..'9')"), true, 16, 40, 0, this);
  mixedCaseCheck_ =
      MakeCheckBox(QStringLiteral("mixedCaseCheck"), tr("使用混合字符"), true, 216, 40, 0, this);
  mouseRandomCheck_ =
      MakeCheckBox(QStringLiteral("mouseRandomCheck"), tr("高级随机字符收集 (使用鼠标, 强烈推荐)"),
                   true, 16, 64, 361, this);

  lengthLabel_ = new QLabel(tr("长度:"), this);
  lengthLabel_->setObjectName(QStringLiteral("lengthLabel"));
  lengthLabel_->move(16, 96);
  lengthLabel_->adjustSize();

  lengthBox_ = new QSpinBox(this);
  lengthBox_->setObjectName(QStringLiteral("lengthBox"));
  lengthBox_->setGeometry(64, 88, 57, 22);
  lengthBox_->setRange(kMinPasswordLength, kMaxPasswordLength);
  lengthBox_->setValue(8);

  lengthSlider_ = new QSlider(Qt::Horizontal, this);
  lengthSlider_->setObjectName(QStringLiteral("lengthSlider"));
  lengthSlider_->setGeometry(128, 88, 249, 25);
  // The slider reaches down to 0 while the box stops at kMinPasswordLength. Sliding to 2 clamps
  // the box to its minimum, and if the box was already there it emits nothing, so the slider stays
  // below.
  lengthSlider_->setRange(0, kMaxPasswordLength);
  lengthSlider_->setValue(8);
  // Ticks and page steps come every 8 characters.
  lengthSlider_->setTickInterval(8);
  lengthSlider_->setTickPosition(QSlider::TicksBelow);
  lengthSlider_->setPageStep(8);

  generateButton_ = new QToolButton(this);
  generateButton_->setObjectName(QStringLiteral("generateButton"));
  generateButton_->setText(tr("生成"));
  generateButton_->setIcon(Icon(40));
  generateButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  generateButton_->setAutoRaise(false);
  // Like the toolbar buttons it copies, it never takes the focus, so a number
  // being typed into the length box stays as typed when it is clicked.
  generateButton_->setFocusPolicy(Qt::NoFocus);
  generateButton_->setGeometry(145, 120, 100, 28);

  outputLabel_ = new QLabel(tr("输出:"), this);
  outputLabel_->setObjectName(QStringLiteral("outputLabel"));
  outputEdit_ = new QLineEdit(this);
  outputEdit_->setObjectName(QStringLiteral("outputEdit"));
  outputEdit_->setGeometry(16, 158, 357, 21);
  outputEdit_->setReadOnly(true);
  // The read-only output's background is painted in the button colour of its own palette.
  QPalette face = outputEdit_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  outputEdit_->setPalette(face);
  outputLabel_->setBuddy(outputEdit_);
  outputLabel_->adjustSize();
  // The label is placed 2 pixels above the field's top at 158, so its position follows the font's
  // height.
  outputLabel_->move(16, 158 - outputLabel_->height() - 2);

  // Tab order runs from the output through the check boxes and the length box to the slider; the
  // generate button takes no focus, so it is not in it.
  setTabOrder(outputEdit_, lettersCheck_);
  setTabOrder(lettersCheck_, digitsCheck_);
  setTabOrder(digitsCheck_, mixedCaseCheck_);
  setTabOrder(mixedCaseCheck_, signsCheck_);
  setTabOrder(signsCheck_, lengthBox_);
  setTabOrder(lengthBox_, mouseRandomCheck_);
  setTabOrder(mouseRandomCheck_, lengthSlider_);

  // The spin box and the slider only signal when their value really changes,
  // which is what ends the feedback between the two.
  connect(lengthSlider_, &QSlider::valueChanged, this, &PasswordGeneratorWindow::LengthSliderMoved);
  connect(lengthBox_, &QSpinBox::valueChanged, this, &PasswordGeneratorWindow::LengthBoxChanged);
  connect(generateButton_, &QToolButton::clicked, this, &PasswordGeneratorWindow::Generate);
}

// Dragging the slider to 12 sets the box to 12. The box's signal then sets the slider to 12, which
// is no change and emits nothing.
void PasswordGeneratorWindow::LengthSliderMoved() {
  // The spin box clamps into 4..64 by itself.
  lengthBox_->setValue(lengthSlider_->value());
}

void PasswordGeneratorWindow::LengthBoxChanged() {
  // The slider clamps into 0..64 by itself.
  lengthSlider_->setValue(lengthBox_->value());
}

void PasswordGeneratorWindow::Generate() {
  const std::string pool =
      BuildPool(lettersCheck_->isChecked(), digitsCheck_->isChecked(), signsCheck_->isChecked());
  // With no class chosen, warns and leaves the output as it was; mixed case adds no class of its
  // own.
  if (pool.empty()) {
    Messages::Warning(tr("请至少选择一种字符类型!"), this);
    return;
  }
  // The text, not the value: a number still being typed counts as shown.
  const int length = PasswordLengthFromText(lengthBox_->cleanText().toStdString());

  std::string password;
  if (mouseRandomCheck_->isChecked()) {
    // The collector runs modal over this window; cancelling it leaves the previous output in
    // place.
    CentreOver(collector_, this);
    if (collector_.exec() != QDialog::Accepted) return;
    password = ChooseFromDigest(pool, collector_.CollectedDigest(), length);
  } else {
    // Reseeded before every draw on this path.
    random_.Reseed();
    password = ChooseFromRandom(pool, random_, length);
  }
  // Case mixing always uses random_, even when the characters came from the mouse digest.
  if (mixedCaseCheck_->isChecked()) murokey::MixCase(password, random_);
  outputEdit_->setText(QString::fromStdString(ToUtf8(password)));
}

void PasswordGeneratorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus goes to the length box only when nothing in the window holds it, so a window shown again
  // keeps its last focus.
  if (!focusWidget()) lengthBox_->setFocus(Qt::OtherFocusReason);
}

void PasswordGeneratorWindow::keyPressEvent(QKeyEvent* event) {
  // Keys reach the window when the control with the focus has no use for
  // them (the spin box and the read-only output pass Enter on).
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Keypad Enter carries KeypadModifier and is allowed; Return with Ctrl, Shift or Alt falls
      // through to the base class.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        generateButton_->click();
        return;
      }
      break;
    case Qt::Key_Escape:
      // Escape closes only without modifiers; a plain QWidget tool window has no Escape handling
      // of its own.
      if (event->modifiers() == Qt::NoModifier) {
        close();
        return;
      }
      break;
    default: break;
  }
  // Other keys, and these keys with other modifiers, go to QWidget, which passes them on to the
  // parent.
  QWidget::keyPressEvent(event);
}

}  // namespace murokey
