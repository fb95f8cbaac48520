/*
 * Builds the fixed-size quick-login dialog and keeps the global hotkey registration in step with
 * its controls. The constructor lays out step labels, two check boxes, a hotkey editor and
 * OK/Cancel, wires user clicks and hotkey edits to slots, and ends with FormCreate, which
 * registers the editor's hotkey; the destructor frees it. Each change re-registers at once through
 * the shared HotkeyService, and registration_ holds the one handle the form owns. ApplySettings
 * and StoreSettings move the three quick-login values between Settings and the controls.
 */
#include "gui/login/LoginUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "core/login/QuickLogin.h"
#include "core/settings/Settings.h"
#include "gui/login/HotkeyEdit.h"
#include "platform/Hotkey.h"
#include "ui/Translation.h"

namespace murokey {
namespace {

// The client area's size in pixels; every control below is placed at absolute coordinates inside
// it.
constexpr int kClientWidth = 392;
constexpr int kClientHeight = 266;
// The button box fills the bottom strip: 266 - 36 puts its top at y = 230, across the full 392 px
// width.
constexpr int kButtonPanelHeight = 36;

// Step headings get bold red Tahoma 10; adjustSize after move fits the label to its text, so
// callers that need a set wrapping box call setGeometry afterwards.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, bool step = false) {
  auto* label = new QLabel(text, parent);
  if (step) {
    QFont font(QStringLiteral("Tahoma"), 10);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: red"));
  }
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TLoginForm::TLoginForm(HotkeyService& hotkeys, QWidget* parent)
    : QDialog(parent, Qt::Tool), hotkeys_(hotkeys) {
  setWindowTitle(tr("快速登录"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(kClientWidth, kClientHeight);

  Label1 = MakeLabel(this,
                     tr("这个实用功能可以将网络站点或 windows 程序填充登录表格.\n"
                        "它完全不受程序约束,所以它能被应用到任何浏览器."),
                     16, 16);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Overrides the text-fitted size with a fixed 364 x 26 box for the two-line introduction.
  Label1->setGeometry(16, 16, 364, 26);
  Label2 = MakeLabel(this, tr("第一步:"), 16, 44, true);
  Label2->setObjectName(QStringLiteral("Label2"));

  AutoLogin = new QCheckBox(tr("启用自动登录热键"), this);
  AutoLogin->setObjectName(QStringLiteral("AutoLogin"));
  AutoLogin->setGeometry(16, 62, 153, 17);
  // Ticked by default, so the registration FormCreate makes matches the box's state.
  AutoLogin->setChecked(true);

  LoginHotkey = new HotkeyEdit(this);
  LoginHotkey->setObjectName(QStringLiteral("LoginHotkey"));
  LoginHotkey->setGeometry(184, 60, 121, 21);
  // Must be set before FormCreate, which registers whatever the editor holds.
  LoginHotkey->SetHotKey(kDefaultQuickLoginHotkey);

  Label3 = MakeLabel(this, tr("第二步:"), 16, 80, true);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label4 = MakeLabel(this, tr("为网络站点或程序创建包含登录数据的新记录 "), 16, 98);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label6 = MakeLabel(this, tr("第三步:"), 16, 116, true);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label5 = MakeLabel(this, tr("记录标题必须包含在站点或程序标题 (不限制大小写)"), 16, 134);
  Label5->setObjectName(QStringLiteral("Label5"));
  Label7 = MakeLabel(this, tr("第四步:"), 16, 152, true);
  Label7->setObjectName(QStringLiteral("Label7"));
  Label8 = MakeLabel(this,
                     tr("打开网页或程序, 设置\"用户名\"部分然后点击自动登录\n"
                        "热键(可以更改).Murokey 将查找记录后自动登录\"输入\"\n"
                        "用户名和密码到登录表格."),
                     16, 170);
  Label8->setObjectName(QStringLiteral("Label8"));
  Label8->setGeometry(16, 170, 358, 39);

  AutoSubmit = new QCheckBox(tr("自动提交登录表格"), this);
  AutoSubmit->setObjectName(QStringLiteral("AutoSubmit"));
  AutoSubmit->setGeometry(16, 214, 177, 17);
  WidenForEnglish(*AutoSubmit);
  AutoSubmit->setChecked(true);

  RzDialogButtons1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  RzDialogButtons1->setObjectName(QStringLiteral("RzDialogButtons1"));
  RzDialogButtons1->setGeometry(0, kClientHeight - kButtonPanelHeight, kClientWidth,
                                kButtonPanelHeight);
  RzDialogButtons1->setContentsMargins(8, 0, 8, 0);
  RzDialogButtons1->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  RzDialogButtons1->button(QDialogButtonBox::Ok)->setDefault(true);
  RzDialogButtons1->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(RzDialogButtons1, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The tab chain visits AutoSubmit after the buttons, not in its place on screen.
  setTabOrder(AutoLogin, LoginHotkey);
  setTabOrder(LoginHotkey, RzDialogButtons1);
  setTabOrder(RzDialogButtons1, AutoSubmit);

  // clicked comes from the user only, so applying settings raises nothing.
  connect(AutoLogin, &QCheckBox::clicked, this, &TLoginForm::AutoLoginClick);
  // A click on AutoSubmit also re-runs the registration logic for AutoLogin's state; the
  // AutoSubmit value itself is only read through AutoSubmitChecked.
  connect(AutoSubmit, &QCheckBox::clicked, this, &TLoginForm::AutoLoginClick);
  connect(LoginHotkey, &HotkeyEdit::hotkeyChanged, this, &TLoginForm::LoginHotkeyChange);

  // Runs last because it reads LoginHotkey, which exists only from here on.
  FormCreate();
}

TLoginForm::~TLoginForm() { FormDestroy(); }

// Registers without looking at AutoLogin, which the constructor has just ticked.
void TLoginForm::FormCreate() { RegisterQuickLoginHotkey(LoginHotkey->HotKey()); }

void TLoginForm::FormDestroy() { Unregister(); }

void TLoginForm::Unregister() {
  hotkeys_.UnregisterHotkey(registration_);
  // Zero marks that no handle is held, which Registration() reports.
  registration_ = 0;
}

bool TLoginForm::RegisterQuickLoginHotkey(std::uint16_t value) {
  // The old combination is given back before the new one is asked for; if the service answers 0,
  // registration_ stays 0 and false is returned.
  Unregister();
  // The settings file and the editor hold the 16-bit value; the desktop is
  // handed the key combination it stands for.
  registration_ = hotkeys_.RegisterHotkey(HotkeyCombination(value));
  return registration_ != 0;
}

void TLoginForm::AutoLoginClick() {
  if (AutoLogin->isChecked())
    RegisterQuickLoginHotkey(LoginHotkey->HotKey());
  else
    Unregister();
}

void TLoginForm::LoginHotkeyChange() {
  Unregister();
  RegisterQuickLoginHotkey(LoginHotkey->HotKey());
}

bool TLoginForm::QuickLoginEnabled() const { return AutoLogin->isChecked(); }
std::uint16_t TLoginForm::QuickLoginHotkey() const { return LoginHotkey->HotKey(); }
bool TLoginForm::AutoSubmitChecked() const { return AutoSubmit->isChecked(); }

// setChecked raises no clicked, so the explicit AutoLoginClick at the end is the only step that
// registers or frees the hotkey, using the hotkey value already loaded.
void TLoginForm::ApplySettings(const Settings& settings) {
  AutoLogin->setChecked(settings.QuickLoginEnabled);
  LoginHotkey->SetHotKey(settings.QuickLoginHotkey);
  AutoSubmit->setChecked(settings.AutoSubmit);
  AutoLoginClick();
}

// Reads the controls as they stand, so values changed before a Cancel are written too.
void TLoginForm::StoreSettings(Settings& settings) const {
  settings.QuickLoginEnabled = QuickLoginEnabled();
  settings.QuickLoginHotkey = QuickLoginHotkey();
  settings.AutoSubmit = AutoSubmitChecked();
}

}  // namespace murokey
