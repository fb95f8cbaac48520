/*
 * Builds the quick-login settings dialog at fixed pixel positions and keeps its one hotkey
 * registration with the HotkeyService in step with the controls. The constructor lays out the
 * labels, the two check boxes, the HotkeyEdit and the button box, wires user clicks and hotkey
 * edits to the registration slots, then registers the hotkey the editor shows; the destructor
 * gives the registration back. Every new registration goes through RegisterQuickLoginHotkey, which
 * frees the old handle first, so registration_ holds at most one handle at a time. ApplySettings
 * and StoreSettings move the three values between Settings and the controls, and
 * OfferGnomeShortcut can add a button that writes a GNOME shortcut for the shown hotkey.
 */
#include "gui/login/QuickLoginSettingsDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "core/login/QuickLogin.h"
#include "core/settings/Settings.h"
#include "gui/login/GnomeShortcut.h"
#include "gui/login/HotkeyEdit.h"
#include "platform/Hotkey.h"
#include "ui/Messages.h"
#include "ui/Translation.h"

namespace murokey {
namespace {

constexpr int kClientWidth = 392;
constexpr int kClientHeight = 266;
constexpr int kButtonPanelHeight = 36;

// Places a label at (left, top) and sizes it to its text; the parent owns it as a Qt child. Step
// labels get bold 10-point Tahoma in red. Callers that need a wrapped multi-line box set the
// geometry afterwards.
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

QuickLoginSettingsDialog::QuickLoginSettingsDialog(HotkeyService& hotkeys, QWidget* parent)
    : QDialog(parent, Qt::Tool), hotkeys_(hotkeys) {
  setWindowTitle(tr("快速登录"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(kClientWidth, kClientHeight);

  introLabel_ = MakeLabel(this,
                          tr("这个实用功能可以将网络站点或 windows 程序填充登录表格.\n"
                             "它完全不受程序约束,所以它能被应用到任何浏览器."),
                          16, 16);
  introLabel_->setObjectName(QStringLiteral("introLabel"));
  // Replaces the size adjustSize gave, so the two-line text gets a fixed box instead of one sized
  // to its longest line.
  introLabel_->setGeometry(16, 16, 364, 26);
  step1Label_ = MakeLabel(this, tr("第一步:"), 16, 44, true);
  step1Label_->setObjectName(QStringLiteral("step1Label"));

  hotkeyEnabledCheck_ = new QCheckBox(tr("启用自动登录热键"), this);
  hotkeyEnabledCheck_->setObjectName(QStringLiteral("hotkeyEnabledCheck"));
  hotkeyEnabledCheck_->setGeometry(16, 62, 153, 17);
  // Ticked from the start to match the constructor, which registers the hotkey at the end without
  // looking at this box.
  hotkeyEnabledCheck_->setChecked(true);

  hotkeyEdit_ = new HotkeyEdit(this);
  hotkeyEdit_->setObjectName(QStringLiteral("hotkeyEdit"));
  hotkeyEdit_->setGeometry(184, 60, 121, 21);
  // Must be set before TakeHotkey below, which reads the editor's value to register it.
  hotkeyEdit_->SetHotKey(kDefaultQuickLoginHotkey);

  step2Label_ = MakeLabel(this, tr("第二步:"), 16, 80, true);
  step2Label_->setObjectName(QStringLiteral("step2Label"));
  step2Text_ = MakeLabel(this, tr("为网络站点或程序创建包含登录数据的新记录 "), 16, 98);
  step2Text_->setObjectName(QStringLiteral("step2Text"));
  step3Label_ = MakeLabel(this, tr("第三步:"), 16, 116, true);
  step3Label_->setObjectName(QStringLiteral("step3Label"));
  step3Text_ = MakeLabel(this, tr("记录标题必须包含在站点或程序标题 (不限制大小写)"), 16, 134);
  step3Text_->setObjectName(QStringLiteral("step3Text"));
  step4Label_ = MakeLabel(this, tr("第四步:"), 16, 152, true);
  step4Label_->setObjectName(QStringLiteral("step4Label"));
  step4Text_ = MakeLabel(this,
                         tr("打开网页或程序, 设置\"用户名\"部分然后点击自动登录\n"
                            "热键(可以更改).Murokey 将查找记录后自动登录\"输入\"\n"
                            "用户名和密码到登录表格."),
                         16, 170);
  step4Text_->setObjectName(QStringLiteral("step4Text"));
  step4Text_->setGeometry(16, 170, 358, 39);

  autoSubmitCheck_ = new QCheckBox(tr("自动提交登录表格"), this);
  autoSubmitCheck_->setObjectName(QStringLiteral("autoSubmitCheck"));
  autoSubmitCheck_->setGeometry(16, 214, 177, 17);
  WidenForEnglish(*autoSubmitCheck_);
  autoSubmitCheck_->setChecked(true);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->setObjectName(QStringLiteral("buttons"));
  // The button box fills a full-width strip at the bottom: y = 266 − 36 = 230, height 36.
  buttons_->setGeometry(0, kClientHeight - kButtonPanelHeight, kClientWidth, kButtonPanelHeight);
  buttons_->setContentsMargins(8, 0, 8, 0);
  buttons_->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons_->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  setTabOrder(hotkeyEnabledCheck_, hotkeyEdit_);
  setTabOrder(hotkeyEdit_, buttons_);
  setTabOrder(buttons_, autoSubmitCheck_);

  // clicked comes from the user only, so applying settings raises nothing.
  connect(hotkeyEnabledCheck_, &QCheckBox::clicked, this,
          &QuickLoginSettingsDialog::UpdateHotkeyRegistration);
  connect(autoSubmitCheck_, &QCheckBox::clicked, this,
          &QuickLoginSettingsDialog::UpdateHotkeyRegistration);
  // Not gated by the check box: a new hotkey is registered even while the box is unticked.
  connect(hotkeyEdit_, &HotkeyEdit::hotkeyChanged, this, &QuickLoginSettingsDialog::HotkeyChanged);

  // Runs last so the editor already holds the default hotkey it registers.
  TakeHotkey();
}

QuickLoginSettingsDialog::~QuickLoginSettingsDialog() { GiveHotkeyBack(); }

void QuickLoginSettingsDialog::OfferGnomeShortcut(const std::string& schemaDir) {
  // A second call does nothing once the button exists, so the dialog has at most one such button.
  if (gnomeShortcutButton_ != nullptr) return;
  auto shortcut = std::make_unique<GnomeShortcut>(schemaDir);
  // When GNOME's settings are not there, the helper is dropped and no button is added;
  // gnomeShortcut_ stays null, and a later call tries again.
  if (!shortcut->Available()) return;
  gnomeShortcut_ = std::move(shortcut);
  // ActionRole puts the button in the row beside OK and Cancel without making it accept or reject
  // the dialog.
  gnomeShortcutButton_ = buttons_->addButton(tr("设置 GNOME 快捷键"), QDialogButtonBox::ActionRole);
  gnomeShortcutButton_->setObjectName(QStringLiteral("gnomeShortcutButton"));
  connect(gnomeShortcutButton_, &QPushButton::clicked, this,
          &QuickLoginSettingsDialog::SetUpGnomeShortcut);
}

void QuickLoginSettingsDialog::SetUpGnomeShortcut() {
  if (!gnomeShortcut_) return;
  // Uses the value shown in the editor, whether or not it is ticked or registered.
  const std::uint16_t hotkey = hotkeyEdit_->HotKey();
  const std::string executable = QCoreApplication::applicationFilePath().toStdString();
  // Each listed result ends in exactly one message; the switch has no default, so any other result
  // shows nothing.
  switch (gnomeShortcut_->Write(hotkey, executable)) {
    case GnomeShortcutResult::kWritten:
      Messages::Information(
          tr("已设置 GNOME 快捷键 %1 (%2), 它运行:\n%3")
              .arg(hotkeyEdit_->text(), QString::fromStdString(GnomeShortcut::Accelerator(hotkey)),
                   QString::fromStdString(GnomeShortcut::Command(executable))),
          this);
      return;
    case GnomeShortcutResult::kNoSchema:
      Messages::Error(tr("无法设置 GNOME 快捷键: 找不到 GNOME 的键盘快捷键设置 "
                         "(gnome-settings-daemon)."),
                      this);
      return;
    case GnomeShortcutResult::kNoKey:
      Messages::Error(
          tr("无法设置 GNOME 快捷键: 热键 %1 没有 GNOME 可以使用的按键.").arg(hotkeyEdit_->text()),
          this);
      return;
    case GnomeShortcutResult::kNotWritable:
      Messages::Error(tr("无法设置 GNOME 快捷键: GNOME 的设置不允许更改自定义快捷键."), this);
      return;
  }
}

void QuickLoginSettingsDialog::TakeHotkey() { RegisterQuickLoginHotkey(hotkeyEdit_->HotKey()); }

void QuickLoginSettingsDialog::GiveHotkeyBack() { Unregister(); }

void QuickLoginSettingsDialog::Unregister() {
  // Clearing the handle afterwards keeps Registration() reporting that none is held.
  hotkeys_.UnregisterHotkey(registration_);
  registration_ = 0;
}

bool QuickLoginSettingsDialog::RegisterQuickLoginHotkey(std::uint16_t value) {
  // The old combination is freed first, so a failed new registration leaves the dialog holding
  // nothing.
  Unregister();
  // The settings file and the editor hold the 16-bit value; the desktop is
  // handed the key combination it stands for.
  registration_ = hotkeys_.RegisterHotkey(HotkeyCombination(value));
  // 0 is the service's no-handle value, as Registration() also reports.
  return registration_ != 0;
}

void QuickLoginSettingsDialog::UpdateHotkeyRegistration() {
  // clicked fires after the state has changed, so isChecked here is the new state.
  if (hotkeyEnabledCheck_->isChecked())
    RegisterQuickLoginHotkey(hotkeyEdit_->HotKey());
  else
    Unregister();
}

void QuickLoginSettingsDialog::HotkeyChanged() {
  Unregister();
  RegisterQuickLoginHotkey(hotkeyEdit_->HotKey());
}

bool QuickLoginSettingsDialog::QuickLoginEnabled() const {
  return hotkeyEnabledCheck_->isChecked();
}
std::uint16_t QuickLoginSettingsDialog::QuickLoginHotkey() const { return hotkeyEdit_->HotKey(); }
bool QuickLoginSettingsDialog::AutoSubmitChecked() const { return autoSubmitCheck_->isChecked(); }

void QuickLoginSettingsDialog::ApplySettings(const Settings& settings) {
  // setChecked does not emit clicked, so these three lines register nothing; the single
  // UpdateHotkeyRegistration call below does it. For example, settings with QuickLoginEnabled
  // false free the handle the constructor took.
  hotkeyEnabledCheck_->setChecked(settings.QuickLoginEnabled);
  hotkeyEdit_->SetHotKey(settings.QuickLoginHotkey);
  autoSubmitCheck_->setChecked(settings.AutoSubmit);
  UpdateHotkeyRegistration();
}

// Reads only the controls, so a hotkey that could not be registered is stored all the same.
void QuickLoginSettingsDialog::StoreSettings(Settings& settings) const {
  settings.QuickLoginEnabled = QuickLoginEnabled();
  settings.QuickLoginHotkey = QuickLoginHotkey();
  settings.AutoSubmit = AutoSubmitChecked();
}

}  // namespace murokey
