// The quick-login dialogs, the hotkey controller and the record buttons,
// driven through their widgets against the fake desktop and keyboard.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "core/login/QuickLogin.h"
#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"
#include "gui/login/HotkeyEdit.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordActions.h"
#include "gui/login/RecordPickerDialog.h"
#include "platform/Hotkey.h"
#include "support/Controls.h"
#include "support/FakeDesktop.h"
#include "support/FakeKeyboard.h"
#include "support/ScopedEnvironment.h"
#include "ui/Translation.h"

namespace murokey {
namespace {

// Ctrl+Alt and the key of an unshifted ASCII character, whose keysym is
// the character itself.
constexpr KeyCombination CtrlAlt(char key) {
  // The key becomes the combination's 32-bit code unchanged, so CtrlAlt('f') carries 0x66. That is
  // the value the fake desktop logs as "register Ctrl+Alt+0x66 ok" further down.
  return {static_cast<std::uint32_t>(key), KeyModifiers::kCtrl | KeyModifiers::kAlt};
}

// Builds the record data that AddRecord takes. The URL defaults to empty because matching in these
// tests goes by record title, never by address.
std::unique_ptr<RecordData> Item(std::string name, std::string password, std::string url = "") {
  auto item = std::make_unique<RecordData>();
  item->URL = std::move(url);
  item->Name = std::move(name);
  item->Password = std::move(password);
  return item;
}

// A small vault: "1 Mail" with two records, "2 Empty" without, "3 Shop" with one.
struct SmallVault {
  // The tree orders names with the root-locale collator. That order decides which record a window
  // title matches first, for example "Account" before "Example Mail" in
  // EngineMessagesComeAfterTheLastKey.
  VaultTree tree{Collator::ForLocale("root")};
  // Pointers to the three records, kept so tests can select them in the picker and compare them
  // with what it reports.
  Node* mail;
  Node* work;
  Node* shop;
  SmallVault() {
    // "2 Empty" gets no record, so the picker must leave it out; f2 is therefore not kept.
    Node* f1 = tree.AddFolder("1 Mail");
    tree.AddFolder("2 Empty");
    Node* f3 = tree.AddFolder("3 Shop");
    // The passwords hold characters that are special in the picker's script: "a+b{c%d" composes to
    // "a{+}b{{}c{%}d". The keyboard still receives the raw characters.
    mail = tree.AddRecord(f1, "Example Mail", Item("alice", "a+b{c%d"));
    work = tree.AddRecord(f1, "Work", Item("bob", "pw(1)"));
    // "s~^x" composes to "s{~}{^}x" in the script and is typed as "s~^x".
    shop = tree.AddRecord(f3, "Shop", Item("carol", "s~^x"));
  }
};

// ---------------------------------------------------------------- QuickLoginSettingsDialog

TEST(QuickLoginSettingsDialogTest, LayoutAndTexts) {
  FakeDesktop desktop;
  QuickLoginSettingsDialog form(desktop);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("快速登录"));
  // Fixed client size; each geometry below is checked in absolute pixels, so a layout change shows
  // up here first.
  EXPECT_EQ(form.size(), QSize(392, 266));
  struct Expect {
    QWidget* widget;
    QRect geometry;
  };
  // The class name goes into the failure message, because several entries share a type and would
  // otherwise be hard to tell apart.
  for (const Expect& e : std::vector<Expect>{
           {test::Control<QCheckBox>(form, "hotkeyEnabledCheck"), {16, 62, 153, 17}},
           {test::Control<HotkeyEdit>(form, "hotkeyEdit"), {184, 60, 121, 21}},
           {test::Control<QCheckBox>(form, "autoSubmitCheck"), {16, 214, 177, 17}},
           {test::Control<QLabel>(form, "introLabel"), {16, 16, 364, 26}},
           {test::Control<QLabel>(form, "step4Text"), {16, 170, 358, 39}}})
    EXPECT_EQ(e.widget->geometry(), e.geometry) << e.widget->metaObject()->className();
  EXPECT_EQ(test::Control<QLabel>(form, "step1Label")->text(), QStringLiteral("第一步:"));
  EXPECT_EQ(test::Control<QLabel>(form, "step2Label")->text(), QStringLiteral("第二步:"));
  EXPECT_EQ(test::Control<QLabel>(form, "step3Label")->text(), QStringLiteral("第三步:"));
  EXPECT_EQ(test::Control<QLabel>(form, "step4Label")->text(), QStringLiteral("第四步:"));
  EXPECT_EQ(test::Control<QLabel>(form, "step2Text")->text(),
            QStringLiteral("为网络站点或程序创建包含登录数据的新记录 "));
  EXPECT_EQ(test::Control<QLabel>(form, "step3Text")->text(),
            QStringLiteral("记录标题必须包含在站点或程序标题 (不限制大小写)"));
  EXPECT_TRUE(test::Control<QLabel>(form, "step4Text")
                  ->text()
                  .startsWith(QStringLiteral("打开网页或程序, 设置\"用户名\"")));
  // Exactly two newlines, so the fourth step's text runs over three lines.
  EXPECT_EQ(test::Control<QLabel>(form, "step4Text")->text().count(QLatin1Char('\n')), 2);
  EXPECT_EQ(test::Control<QLabel>(form, "step1Label")->pos(), QPoint(16, 44));
  EXPECT_EQ(test::Control<QLabel>(form, "step4Label")->pos(), QPoint(16, 152));
  EXPECT_EQ(test::Control<QCheckBox>(form, "hotkeyEnabledCheck")->text(),
            QStringLiteral("启用自动登录热键"));
  EXPECT_EQ(test::Control<QCheckBox>(form, "autoSubmitCheck")->text(),
            QStringLiteral("自动提交登录表格"));
  EXPECT_EQ(test::Control<QDialogButtonBox>(form, "buttons")->button(QDialogButtonBox::Ok)->text(),
            QStringLiteral("确定"));
  EXPECT_EQ(
      test::Control<QDialogButtonBox>(form, "buttons")->button(QDialogButtonBox::Cancel)->text(),
      QStringLiteral("取消"));
  EXPECT_TRUE(
      test::Control<QDialogButtonBox>(form, "buttons")->button(QDialogButtonBox::Ok)->isDefault());
  // The editor shows the default hotkey in the "Ctrl + Alt + F" spelling used by every editor
  // check below.
  EXPECT_EQ(test::Control<HotkeyEdit>(form, "hotkeyEdit")->text(),
            QStringLiteral("Ctrl + Alt + F"));
}

TEST(QuickLoginSettingsDialogTest, FirstStartRegistersCtrlAltFAsTheFormsOneRegistration) {
  FakeDesktop desktop;
  {
    QuickLoginSettingsDialog form(desktop);
    // A nonzero handle means the form registered on construction; the fake desktop then holds
    // exactly that one combination.
    EXPECT_NE(form.Registration(), 0u);
    EXPECT_EQ(desktop.RegistrationCount(), 1u);
    EXPECT_TRUE(test::Control<QCheckBox>(form, "hotkeyEnabledCheck")->isChecked());
    EXPECT_TRUE(test::Control<QCheckBox>(form, "autoSubmitCheck")->isChecked());
    // 49222 is 0xC046. Going by the values in the editor cases, 0x4000 is Ctrl, 0x8000 is Alt and
    // the low byte 0x46 is 'F'.
    EXPECT_EQ(form.QuickLoginHotkey(), 49222);
    const auto* reg = desktop.Registered(form.Registration());
    ASSERT_NE(reg, nullptr);
    // The stored value uses an uppercase 'F', yet the desktop receives the lowercase keysym 'f'.
    EXPECT_EQ(*reg, CtrlAlt('f'));
  }
  // Destroying the form gives its registration back.
  EXPECT_FALSE(desktop.Press(CtrlAlt('f')));
  // Press returns false because no combination is registered any more, and the count confirms it.
  EXPECT_EQ(desktop.RegistrationCount(), 0u);
}

TEST(QuickLoginSettingsDialogTest, CheckBoxesDriveTheRegistration) {
  FakeDesktop desktop;
  QuickLoginSettingsDialog form(desktop);

  QTest::mouseClick(test::Control<QCheckBox>(form, "hotkeyEnabledCheck"),
                    Qt::LeftButton);  // untick: freed at once
  EXPECT_FALSE(test::Control<QCheckBox>(form, "hotkeyEnabledCheck")->isChecked());
  EXPECT_EQ(desktop.RegistrationCount(), 0u);

  desktop.ClearCalls();
  // With the hotkey off, toggling auto-submit still runs an unregister, but no register follows
  // it.
  QTest::mouseClick(test::Control<QCheckBox>(form, "autoSubmitCheck"),
                    Qt::LeftButton);  // while off: stays free
  EXPECT_EQ(desktop.RegistrationCount(), 0u);
  // ClearCalls above discards earlier history, so this list holds only the calls from this one
  // click.
  EXPECT_EQ(desktop.Calls(), std::vector<std::string>{"unregister"});

  QTest::mouseClick(test::Control<QCheckBox>(form, "hotkeyEnabledCheck"),
                    Qt::LeftButton);  // tick: registers the shown value
  ASSERT_NE(desktop.Registered(form.Registration()), nullptr);
  EXPECT_EQ(*desktop.Registered(form.Registration()), CtrlAlt('f'));

  desktop.ClearCalls();
  QTest::mouseClick(test::Control<QCheckBox>(form, "autoSubmitCheck"),
                    Qt::LeftButton);  // toggling re-registers
  EXPECT_EQ(desktop.Calls(), (std::vector<std::string>{"unregister", "register Ctrl+Alt+0x66 ok"}));
  // Press returning true proves the re-registered combination is live.
  EXPECT_TRUE(desktop.Press(CtrlAlt('f')));
}

TEST(QuickLoginSettingsDialogTest, TypingInTheEditorRegistersTheNewHotkeyAtOnce) {
  FakeDesktop desktop;
  QuickLoginSettingsDialog form(desktop);
  // The form must be shown so the editor can take focus and receive the simulated keys.
  form.show();
  test::Control<HotkeyEdit>(form, "hotkeyEdit")->setFocus();

  QTest::keyClick(test::Control<HotkeyEdit>(form, "hotkeyEdit"), Qt::Key_L,
                  Qt::ControlModifier | Qt::AltModifier);
  // 0xC04C is 0x4000 (Ctrl), plus 0x8000 (Alt), plus 0x4C, the code of 'L'.
  EXPECT_EQ(form.QuickLoginHotkey(), 0xC04C);
  EXPECT_EQ(test::Control<HotkeyEdit>(form, "hotkeyEdit")->text(),
            QStringLiteral("Ctrl + Alt + L"));
  // The old combination is gone and the new one answers. The swap happens on the keystroke, not on
  // OK.
  EXPECT_FALSE(desktop.Press(CtrlAlt('f')));
  EXPECT_TRUE(desktop.Press(CtrlAlt('l')));

  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::uint16_t value;
    QString text;
  };
  // Each case starts from the previous value. A bare K keeps the earlier Ctrl+Alt (0xC04B).
  // Shift+K adds 0x2000 to give 0xE04B. Ctrl+Shift+'!' is stored with its digit '1' (0x31), giving
  // 0x6031.
  const std::vector<Case> cases = {
      {Qt::Key_K, Qt::NoModifier, 0xC04B, "Ctrl + Alt + K"},             // completed
      {Qt::Key_K, Qt::ShiftModifier, 0xE04B, "Ctrl + Shift + Alt + K"},  // Shift alone
      {Qt::Key_F5, Qt::ControlModifier, 0x4074, "Ctrl + F5"},            // kept
      {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 0x6031, "Ctrl + Shift + 1"},
      {Qt::Key_Home, Qt::AltModifier, 0x8024, "Alt + Home"},
      {Qt::Key_7, Qt::ControlModifier | Qt::AltModifier, 0xC037, "Ctrl + Alt + 7"},
  };
  for (const Case& c : cases) {
    QTest::keyClick(test::Control<HotkeyEdit>(form, "hotkeyEdit"), c.key, c.mods);
    EXPECT_EQ(form.QuickLoginHotkey(), c.value) << c.text.toStdString();
    EXPECT_EQ(test::Control<HotkeyEdit>(form, "hotkeyEdit")->text(), c.text);
    const auto* reg = desktop.Registered(form.Registration());
    ASSERT_NE(reg, nullptr) << c.text.toStdString();
    // The registration equals HotkeyCombination of the new value, so the editor's encoding and the
    // desktop's agree for every case.
    EXPECT_EQ(*reg, HotkeyCombination(c.value));
  }

  // A change with the hotkey switch off registers all the same.
  QTest::mouseClick(test::Control<QCheckBox>(form, "hotkeyEnabledCheck"), Qt::LeftButton);
  // Unticking freed the registration; the key press below registers one again even though the
  // checkbox stays off.
  EXPECT_EQ(desktop.RegistrationCount(), 0u);
  QTest::keyClick(test::Control<HotkeyEdit>(form, "hotkeyEdit"), Qt::Key_M,
                  Qt::ControlModifier | Qt::AltModifier);
  ASSERT_NE(desktop.Registered(form.Registration()), nullptr);
  EXPECT_EQ(*desktop.Registered(form.Registration()), CtrlAlt('m'));
}

TEST(QuickLoginSettingsDialogTest, ValueFromCodeRaisesNoChangeAndConflictsStaySilent) {
  FakeDesktop desktop;
  QuickLoginSettingsDialog form(desktop);
  int changes = 0;
  QObject::connect(test::Control<HotkeyEdit>(form, "hotkeyEdit"), &HotkeyEdit::hotkeyChanged,
                   [&] { ++changes; });
  desktop.ClearCalls();
  // SetHotKey from code emits no hotkeyChanged and makes no desktop calls. A value loaded from
  // settings therefore does not trigger a registration of its own.
  test::Control<HotkeyEdit>(form, "hotkeyEdit")->SetHotKey(0xC04C);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(desktop.Calls().empty());

  // Another program already holds Ctrl+Alt+P, so registering it fails.
  desktop.TakeCombination(CtrlAlt('p'));
  form.show();
  QTest::keyClick(test::Control<HotkeyEdit>(form, "hotkeyEdit"), Qt::Key_P,
                  Qt::ControlModifier | Qt::AltModifier);
  // A failed registration still counts as one change. The editor keeps the typed value and the
  // checkbox stays ticked.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(test::Control<HotkeyEdit>(form, "hotkeyEdit")->text(),
            QStringLiteral("Ctrl + Alt + P"));
  EXPECT_TRUE(test::Control<QCheckBox>(form, "hotkeyEnabledCheck")->isChecked());
  EXPECT_EQ(desktop.RegistrationCount(), 0u);
  // The failed attempt is logged as "taken", and no registration is left behind.
  EXPECT_EQ(desktop.Calls().back(), "register Ctrl+Alt+0x70 taken");
}

TEST(QuickLoginSettingsDialogTest, SettingsRoundTripThroughTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("settings.xml")).toStdString();

  struct Case {
    bool enabled;
    std::uint16_t hotkey;
    bool submit;
  };
  // The three cases vary each field independently: off with Ctrl+Alt+L, on with Ctrl+F5 and no
  // submit, and on with the default hotkey and submit.
  for (const Case& c :
       std::vector<Case>{{false, 0xC04C, false}, {true, 0x4074, false}, {true, 49222, true}}) {
    FakeDesktop desktop;
    Settings written;
    {
      QuickLoginSettingsDialog form(desktop);
      Settings in;
      in.QuickLoginEnabled = c.enabled;
      in.QuickLoginHotkey = c.hotkey;
      in.AutoSubmit = c.submit;
      // ApplySettings drives the checkboxes and the editor, and through them the registration
      // checked just below.
      form.ApplySettings(in);
      EXPECT_EQ(test::Control<QCheckBox>(form, "hotkeyEnabledCheck")->isChecked(), c.enabled);
      EXPECT_EQ(test::Control<QCheckBox>(form, "autoSubmitCheck")->isChecked(), c.submit);
      EXPECT_EQ(test::Control<HotkeyEdit>(form, "hotkeyEdit")->HotKey(), c.hotkey);
      // The registration follows the restored values.
      const auto* reg = desktop.Registered(form.Registration());
      if (c.enabled) {
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(*reg, HotkeyCombination(c.hotkey));
      } else {
        EXPECT_EQ(desktop.RegistrationCount(), 0u);
      }
      // StoreSettings reads the values back from the widgets into a fresh Settings, which is then
      // written to the file.
      form.StoreSettings(written);
    }
    WriteSettings(path, written);
    Settings read;
    // The read target starts with the opposite flags and hotkey 1, which no case uses. Each field
    // therefore passes only if ReadSettings overwrote it from the file.
    read.QuickLoginEnabled = !c.enabled;
    read.QuickLoginHotkey = 1;
    read.AutoSubmit = !c.submit;
    ReadSettings(path, read);
    EXPECT_EQ(read.QuickLoginEnabled, c.enabled);
    EXPECT_EQ(read.QuickLoginHotkey, c.hotkey);
    EXPECT_EQ(read.AutoSubmit, c.submit);
  }
}

// --------------------------------------------------------------- RecordPickerDialog

TEST(RecordPickerDialogTest, OneGroupPerFolderWithRecords) {
  SmallVault v;
  QPixmap picture(16, 16);
  picture.fill(Qt::red);
  // The picture is what every record row below must show as its icon.
  RecordPickerDialog form{QIcon(picture)};
  EXPECT_EQ(form.windowTitle(), QStringLiteral("快速登录 - 手动选择"));
  EXPECT_EQ(form.size(), QSize(390, 264));
  // The dialog is kept above other windows, so it appears over the program whose window had no
  // match.
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(test::Control<QLabel>(form, "promptLabel")->text(),
            QStringLiteral("记录无法找到.请选择手动操作:"));
  EXPECT_EQ(test::Control<QTreeWidget>(form, "recordList")->geometry(), QRect(16, 24, 361, 205));
  // The OK text is compared exactly as the form sets it, including the trailing K.
  EXPECT_EQ(test::Control<QDialogButtonBox>(form, "buttons")->button(QDialogButtonBox::Ok)->text(),
            QStringLiteral("确定K"));

  // A stale list is replaced.
  VaultTree other(Collator::ForLocale("root"));
  other.AddRecord(other.AddFolder("Old"), "Old record", Item("x", "y"));
  // Filling twice checks that the second Fill drops the "Old" group rather than appending to it.
  form.Fill(other);
  form.Fill(v.tree);

  QTreeWidget* list = test::Control<QTreeWidget>(form, "recordList");
  // Two groups, not three: the folder without records gets no header.
  ASSERT_EQ(list->topLevelItemCount(), 2);
  std::vector<std::vector<std::string>> shown;
  for (int g = 0; g < list->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = list->topLevelItem(g);
    // Group headers are bold, expanded and unselectable. Only record rows can be selected, and
    // each of them carries the icon.
    EXPECT_FALSE(group->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(group->font(0).bold());
    EXPECT_TRUE(group->isExpanded());
    std::vector<std::string> column{group->text(0).toStdString()};
    for (int i = 0; i < group->childCount(); ++i) {
      column.push_back(group->child(i)->text(0).toStdString());
      EXPECT_TRUE(group->child(i)->flags() & Qt::ItemIsSelectable);
      EXPECT_FALSE(group->child(i)->icon(0).isNull());
    }
    shown.push_back(column);
  }
  // Folders and records appear in tree order, records under their own folder.
  EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"1 Mail", "Example Mail", "Work"},
                                                          {"3 Shop", "Shop"}}));
}

TEST(RecordPickerDialogTest, OkOnlyWithASelectionAndItComposesTheEscapedScript) {
  SmallVault v;
  RecordPickerDialog form;
  form.Fill(v.tree);
  QPushButton* ok = test::Control<QDialogButtonBox>(form, "buttons")->button(QDialogButtonBox::Ok);
  // Until a record is selected, OK stays disabled, so the dialog cannot be accepted with nothing
  // chosen.
  EXPECT_FALSE(ok->isEnabled());

  // Clicking a group header selects nothing.
  form.show();
  QTreeWidget* list = test::Control<QTreeWidget>(form, "recordList");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(0)).center());
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(form.SelectedRecord(), nullptr);

  // Child 1 of the first group is "Work", because "Example Mail" sorts before it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(0)->child(1)).center());
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(form.SelectedRecord(), v.work);
  // Passing nullptr clears the selection and disables OK again.
  form.SelectRecord(nullptr);
  EXPECT_FALSE(ok->isEnabled());

  form.SelectRecord(v.shop);
  EXPECT_TRUE(ok->isEnabled());
  form.ComposeScript();
  // The script is the user name, then {TAB}, then the password with ~ and ^ wrapped in braces.
  EXPECT_EQ(form.SelectionScript(), "carol{TAB}s{~}{^}x");
  form.hide();

  // An empty vault: nothing to pick.
  VaultTree empty(Collator::ForLocale("root"));
  // A folder with no records yields no group at all, so the list ends up empty and OK stays off.
  empty.AddFolder("Lonely");
  form.Fill(empty);
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(ok->isEnabled());
}

// Runs the dialog modally and acts on it from inside its loop.
int ExecWith(QDialog& dialog, std::function<void()> act) {
  // A zero-delay timer runs only once exec's own event loop is spinning, so `act` works on the
  // open dialog. The dialog is the timer's context, so the call is dropped if the dialog goes away
  // first.
  QTimer::singleShot(0, &dialog, std::move(act));
  return dialog.exec();
}

TEST(RecordPickerDialogTest, EnterAcceptsEscCancelsDoubleClickAccepts) {
  SmallVault v;
  RecordPickerDialog form;
  form.Fill(v.tree);
  // The selection is made before exec; Return in the list then accepts with that record.
  form.SelectRecord(v.mail);
  EXPECT_EQ(
      ExecWith(
          form,
          [&] { QTest::keyClick(test::Control<QTreeWidget>(form, "recordList"), Qt::Key_Return); }),
      QDialog::Accepted);
  EXPECT_EQ(form.SelectionScript(), "alice{TAB}a{+}b{{}c{%}d");

  // Each round refills the list first, so every exec starts from a freshly filled list.
  form.Fill(v.tree);
  form.SelectRecord(v.work);
  EXPECT_EQ(
      ExecWith(
          form,
          [&] { QTest::keyClick(test::Control<QTreeWidget>(form, "recordList"), Qt::Key_Escape); }),
      QDialog::Rejected);
  // Rejecting leaves the script from the earlier accepted run in place.
  EXPECT_EQ(form.SelectionScript(), "alice{TAB}a{+}b{{}c{%}d");  // unchanged by Cancel

  form.Fill(v.tree);
  EXPECT_EQ(ExecWith(form,
                     [&] {
                       QTreeWidget* list = test::Control<QTreeWidget>(form, "recordList");
                       const QPoint at =
                           list->visualItemRect(list->topLevelItem(1)->child(0)).center();
                       // A plain click precedes the double click so the row is selected before the
                       // double click accepts it. Row 0 of group 1 is "Shop".
                       QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                       QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                     }),
            QDialog::Accepted);
  EXPECT_EQ(form.SelectionScript(), "carol{TAB}s{~}{^}x");
}

// ------------------------------------------------------ QuickLoginController

struct ControllerRig {
  SmallVault vault;
  FakeDesktop desktop;
  FakeKeyboard keyboard;
  RecordingMessageSink messages;
  // The settings form registers Ctrl+Alt+F when constructed, which is the combination PressHotkey
  // presses.
  QuickLoginSettingsDialog quickLoginSettings{desktop};
  RecordPickerDialog recordPicker;
  // Declared after everything it is given, so C++ builds the controller last and destroys it
  // first, while its collaborators still exist.
  QuickLoginController controller{vault.tree,         desktop,     keyboard, messages,
                                  quickLoginSettings, recordPicker};
  int dialogs = 0;
  ControllerRig() {
    // All three timing values are fixed here. KeysStillHeldAfterTheWaitCancelTheRun lowers the
    // second one on its own.
    controller.SetTiming(0, 1000, 1000);
    // Offscreen windows cannot take the focus from the fake desktop.
    controller.SetBringProgramToFront([](QWidget*) {});
    // After Attach, pressing the registered combination on the fake desktop starts a run.
    controller.Attach(desktop);
    QObject::connect(&controller, &QuickLoginController::selectionDialogShown,
                     [this] { ++dialogs; });
    // Window 7's title contains "Example Mail" and matches that record. "Some Editor" matches no
    // record, so focusing window 9 leads to the picker dialog.
    desktop.SetWindow(7, "Account Login - Example Mail");
    desktop.SetWindow(9, "Some Editor");
    // A dialog nobody answers fails the test instead of hanging it.
    QObject::connect(&controller, &QuickLoginController::selectionDialogShown, [this] {
      // The check is bound to the picker as context and only rejects if the dialog is still
      // visible five seconds after it was shown.
      QTimer::singleShot(5000, &recordPicker, [this] {
        if (recordPicker.isVisible()) {
          ADD_FAILURE() << "selection dialog left open";
          recordPicker.reject();
        }
      });
    });
  }
  // Presses the hotkey; `during` runs from the event loop once the run has
  // started. Returns when the run has ended.
  void PressHotkey(std::function<void()> during = {}) {
    ASSERT_TRUE(desktop.Press(CtrlAlt('f')));
    // Queued, so `during` runs only once control returns to the event loop inside the wait below,
    // which is after the run has begun.
    if (during) QTimer::singleShot(0, std::move(during));
    // started() spins the event loop once before Running() is read, so queued work gets its turn.
    // The wait gives up, failing the test, after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return started() && !controller.Running(); }, 10000));
  }
  bool started() {
    QCoreApplication::processEvents();
    return true;
  }
};

TEST(QuickLoginController, TypesTheMatchingLoginIntoTheTargetWithOrWithoutEnter) {
  for (bool submit : {true, false}) {
    ControllerRig rig;
    test::Control<QCheckBox>(rig.quickLoginSettings, "autoSubmitCheck")->setChecked(submit);
    rig.desktop.SetForeground(7);
    // Modifiers stay reported as down for three polls; the run must wait until they are released
    // before typing.
    rig.desktop.HoldModifiersForPolls(3);
    rig.PressHotkey();
    // The keyboard gets the raw characters, with a tab between user name and password. The
    // trailing newline appears only when auto-submit is ticked.
    EXPECT_EQ(rig.keyboard.TypedText(), submit ? "alice\ta+b{c%d\n" : "alice\ta+b{c%d");
    // The target kept the focus: nothing to bring back.
    EXPECT_TRUE(rig.desktop.Activations().empty());
    EXPECT_EQ(rig.desktop.ForegroundWindow(), 7u);
    EXPECT_FALSE(rig.desktop.ModifiersHeld());  // the run waited them out
    // The hotkey's own letter was waited for too.
    EXPECT_NE(std::find(rig.desktop.KeysAsked().begin(), rig.desktop.KeysAsked().end(),
                        std::uint32_t{'f'}),
              rig.desktop.KeysAsked().end());
    EXPECT_EQ(rig.dialogs, 0);
    EXPECT_TRUE(rig.messages.Messages().empty());
  }
}

TEST(QuickLoginController, WithoutAMatchTheChosenRecordIsTyped) {
  ControllerRig rig;
  rig.desktop.SetForeground(9);
  QObject::connect(&rig.controller, &QuickLoginController::selectionDialogShown, [&] {
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(rig.recordPicker.isVisible());
      // A second press while the dialog is open is ignored.
      EXPECT_TRUE(rig.desktop.Press(CtrlAlt('f')));
      QCoreApplication::processEvents();
      rig.recordPicker.SelectRecord(rig.vault.shop);
      test::Control<QDialogButtonBox>(rig.recordPicker, "buttons")
          ->button(QDialogButtonBox::Ok)
          ->click();
    });
  });
  rig.PressHotkey();
  EXPECT_EQ(rig.dialogs, 1);
  EXPECT_EQ(rig.keyboard.TypedText(), "carol\ts~^x\n");
  // The picker took the focus, so the target window 9 is activated again before typing, exactly
  // once.
  EXPECT_EQ(rig.desktop.Activations(), std::vector<WindowId>{9});
}

TEST(QuickLoginController, CancelTypesNothing) {
  ControllerRig rig;
  rig.desktop.SetForeground(9);
  QObject::connect(&rig.controller, &QuickLoginController::selectionDialogShown, [&] {
    QTimer::singleShot(0, [&] {
      test::Control<QDialogButtonBox>(rig.recordPicker, "buttons")
          ->button(QDialogButtonBox::Cancel)
          ->click();
    });
  });
  rig.PressHotkey();
  EXPECT_EQ(rig.dialogs, 1);
  // Cancelling types nothing and does not reactivate the target either.
  EXPECT_TRUE(rig.keyboard.Events().empty());
  EXPECT_TRUE(rig.desktop.Activations().empty());
}

// The window matched at hotkey time is the only one that may get keys.
struct WrongWindowCase {
  const char* name;
  // Runs once the run has started (from the event loop, while the hotkey's
  // keys are still down), or at the focus query given.
  std::function<void(ControllerRig&)> meanwhile;
  // For values of 0 or more, `meanwhile` runs from OnFocusQuery when the query with that index
  // arrives.
  int atFocusQuery = -1;  // -1: while the hotkey is held
  std::string typed;      // what got through before the stop
  const char* notice;
};

TEST(QuickLoginController, NothingMoreIsTypedOnceTheTargetLosesTheFocus) {
  const WrongWindowCase cases[] = {
      {"target closed while the hotkey is held",
       [](ControllerRig& r) { r.desktop.RemoveWindow(7); }, -1, "", kQuickLoginTargetLost},
      {"focus moved to another window", [](ControllerRig& r) { r.desktop.SetForeground(9); }, -1,
       "", kQuickLoginTargetLost},
      {"focus moved to our own window", [](ControllerRig& r) { r.desktop.SetForeground(42); }, -1,
       "", kQuickLoginTargetLost},
      // Focus queries: 0 before typing, 1 before the first key, then one
      // before each press: 2 "a", 3 "l", 4 "i"... 7 the Tab.
      {"focus moved away in the middle of typing",
       [](ControllerRig& r) { r.desktop.SetForeground(9); }, 4, "al", kQuickLoginTargetLost},
      {"target closed in the middle of typing", [](ControllerRig& r) { r.desktop.RemoveWindow(7); },
       7, "alice", kQuickLoginTargetLost},
  };
  for (const WrongWindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerRig rig;
    // Window 42 stands for one of the program's own windows; SetOwnWindows identifies it by that
    // id.
    rig.desktop.SetWindow(42, "Murokey 3.0");
    rig.controller.SetOwnWindows([](WindowId w) { return w == 42; });
    rig.desktop.SetForeground(7);
    if (c.atFocusQuery >= 0) {
      // The callback receives each focus query's index, so the change lands at an exact point
      // between keys.
      rig.desktop.OnFocusQuery([&](int query) {
        if (query == c.atFocusQuery) c.meanwhile(rig);
      });
      rig.PressHotkey();
    } else {
      // Holding the modifiers for four polls keeps the run waiting, so `meanwhile` runs before the
      // first key.
      rig.desktop.HoldModifiersForPolls(4);
      rig.PressHotkey([&] { c.meanwhile(rig); });
    }
    EXPECT_EQ(rig.keyboard.TypedText(), c.typed);
    // Every key that went down came up again; no Enter followed.
    EXPECT_FALSE(rig.keyboard.AnyKeyDown());
    EXPECT_TRUE(rig.desktop.Activations().empty());
    // Every case produces exactly one notice, formatted as caption, colon, text.
    EXPECT_EQ(rig.messages.Messages(),
              std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " + FromUtf8(c.notice)});
  }
}

TEST(QuickLoginController, NeverTypesIntoTheProgramsOwnWindows) {
  ControllerRig rig;
  // The title even contains "Example Mail", yet the own-window check wins: nothing is typed, no
  // dialog opens, and only that notice is shown.
  rig.desktop.SetWindow(42, "Example Mail - Murokey 3.0");
  rig.controller.SetOwnWindows([](WindowId w) { return w == 42; });
  rig.desktop.SetForeground(42);
  rig.PressHotkey();
  EXPECT_TRUE(rig.keyboard.Events().empty());
  EXPECT_EQ(rig.dialogs, 0);
  EXPECT_EQ(rig.messages.Messages(), std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " +
                                                              FromUtf8(kQuickLoginOwnWindow)});
}

TEST(QuickLoginController, ALoginTheDesktopCannotTypeWholeIsNotTypedAtAll) {
  // "Example Mail" holds alice / a+b{c%d.
  struct Case {
    std::u32string untypable;
    const char* notice;
  };
  // "l" appears only in the user name, and "{" only in the password. With "e{" both fail, and only
  // the user name's notice is shown.
  for (const Case& c :
       {Case{U"l", kQuickLoginUntypableName}, Case{U"{", kQuickLoginUntypablePassword},
        Case{U"e{", kQuickLoginUntypableName}}) {
    ControllerRig rig;
    rig.keyboard.SetUntypable(c.untypable);
    rig.desktop.SetForeground(7);
    rig.PressHotkey();
    // The check happens before any key is sent, so not even the part that could be typed gets
    // through.
    EXPECT_TRUE(rig.keyboard.Events().empty()) << rig.keyboard.TypedText();
    EXPECT_EQ(rig.messages.Messages(),
              std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " + FromUtf8(c.notice)});
  }
  // The record chosen in the dialog is checked the same way.
  ControllerRig rig;
  // "~" appears in Shop's password "s~^x", so the dialog's choice is rejected before any typing.
  rig.keyboard.SetUntypable(U"~");
  rig.desktop.SetForeground(9);
  QObject::connect(&rig.controller, &QuickLoginController::selectionDialogShown, [&] {
    QTimer::singleShot(0, [&] {
      rig.recordPicker.SelectRecord(rig.vault.shop);
      test::Control<QDialogButtonBox>(rig.recordPicker, "buttons")
          ->button(QDialogButtonBox::Ok)
          ->click();
    });
  });
  rig.PressHotkey();
  EXPECT_TRUE(rig.keyboard.Events().empty()) << rig.keyboard.TypedText();
  EXPECT_EQ(rig.messages.Messages(),
            std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " +
                                     FromUtf8(kQuickLoginUntypablePassword)});
}

TEST(QuickLoginController, NoticesSpeakTheInterfacesLanguage) {
  ASSERT_TRUE(UseUiLanguage(UiLanguage::English));
  struct Restore {
    // The destructor switches the language back even when the ASSERT above or a later check ends
    // the test early.
    ~Restore() { UseUiLanguage(UiLanguage::Source); }
  } restore;
  ControllerRig rig;
  rig.desktop.SetWindow(42, "Example Mail - Murokey 3.0");
  rig.controller.SetOwnWindows([](WindowId w) { return w == 42; });
  rig.desktop.SetForeground(42);
  rig.PressHotkey();
  EXPECT_EQ(rig.messages.Messages(),
            std::vector<std::string>{"Quick Login: Quick login does not type into Murokey's own "
                                     "windows."});
}

TEST(QuickLoginController, KeysStillHeldAfterTheWaitCancelTheRun) {
  ControllerRig rig;
  // With the second timing value cut to 60 and the modifiers held for a million polls, the run
  // stops waiting and reports kQuickLoginKeysHeld without typing.
  rig.controller.SetTiming(0, 60, 1000);
  rig.desktop.SetForeground(7);
  rig.desktop.HoldModifiersForPolls(1000000);
  rig.PressHotkey();
  EXPECT_TRUE(rig.keyboard.Events().empty());
  EXPECT_EQ(rig.messages.Messages(), std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " +
                                                              FromUtf8(kQuickLoginKeysHeld)});
}

TEST(QuickLoginController, AfterTheDialogATargetThatCannotComeBackGetsNothing) {
  ControllerRig rig;
  rig.desktop.SetForeground(9);
  QObject::connect(&rig.controller, &QuickLoginController::selectionDialogShown, [&] {
    QTimer::singleShot(0, [&] {
      // Window 9 is gone by the time OK is clicked, so the run cannot bring it back and reports
      // the target as lost.
      rig.desktop.RemoveWindow(9);  // closed while the user chose
      rig.recordPicker.SelectRecord(rig.vault.shop);
      test::Control<QDialogButtonBox>(rig.recordPicker, "buttons")
          ->button(QDialogButtonBox::Ok)
          ->click();
    });
  });
  rig.PressHotkey();
  EXPECT_TRUE(rig.keyboard.Events().empty());
  EXPECT_EQ(rig.messages.Messages(), std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " +
                                                              FromUtf8(kQuickLoginTargetLost)});
}

TEST(QuickLoginController, StopEndsTypingAtTheNextKeyWithoutANotice) {
  ControllerRig rig;
  rig.desktop.SetForeground(7);
  // Stopped while the "l" is being let through: the "i" is not.
  rig.desktop.OnFocusQuery([&](int query) {
    // By the focus-query numbering of NothingMoreIsTypedOnceTheTargetLosesTheFocus, query 3 comes
    // before the "l". Stop still lets that key finish and then ends the run with no notice.
    if (query == 3) rig.controller.Stop();
  });
  rig.PressHotkey();
  EXPECT_EQ(rig.keyboard.TypedText(), "al");
  EXPECT_EQ(rig.keyboard.Undos(), 1);
  // Every begin has a matching end, so stopping midway leaves no bracket open on the keyboard.
  EXPECT_EQ(rig.keyboard.Ends(), rig.keyboard.Begins());
  EXPECT_TRUE(rig.messages.Messages().empty());
}

// Engine messages wait until typing has stopped; one message per caption.
TEST(QuickLoginController, EngineMessagesComeAfterTheLastKey) {
  ControllerRig rig;
  // Window 7's title "Account Login - Example Mail" contains "Account", so this record is the
  // match. The two control bytes in its user name are dropped from the typed text.
  rig.vault.tree.AddRecord(rig.vault.tree.TopLevel(0), "Account", Item("d\x01v\x02", "{XYZ}"));
  rig.desktop.SetForeground(7);
  // Each message is stored together with the number of keyboard events sent so far. Equality with
  // the final count proves the message came after the last key.
  struct EventCountingSink : MessageSink {
    FakeKeyboard* keyboard;
    std::vector<std::pair<std::string, std::size_t>> shown;
    void Show(const std::string& text, const std::string& caption) override {
      shown.emplace_back(caption + ": " + text, keyboard->Events().size());
    }
  } sink;
  sink.keyboard = &rig.keyboard;
  QuickLoginController controller(rig.vault.tree, rig.desktop, rig.keyboard, sink,
                                  rig.quickLoginSettings, rig.recordPicker);
  // DoQuickLogin is called directly, without the hotkey. This second controller uses the counting
  // sink, not the rig's own.
  controller.DoQuickLogin();
  // "Account" sorts before "Example Mail"; its password is escaped, so
  // typed as written.
  EXPECT_EQ(rig.keyboard.TypedText(), "dv\t{XYZ}\n");
  ASSERT_EQ(sink.shown.size(), 1u);
  // Both invalid characters report under the same caption, so they are joined with a newline into
  // a single message.
  EXPECT_EQ(sink.shown[0].first, "SendKeys: Invalid KeyName\nInvalid KeyName");
  EXPECT_EQ(sink.shown[0].second, rig.keyboard.Events().size());
}

TEST(QuickLoginController, WithoutASinkMessagesShowInANoteThatTakesNoFocus) {
  // A user name the US keyboard cannot type makes the engine speak.
  VaultTree tree(Collator::ForLocale("root"));
  tree.AddRecord(tree.AddFolder("F"), "Mail", Item("\x01", "pw"));
  FakeDesktop desktop;
  desktop.SetWindow(3, "Mail");
  desktop.SetForeground(3);
  FakeKeyboard keyboard;
  QuickLoginSettingsDialog quickLoginSettings(desktop);
  test::Control<QCheckBox>(quickLoginSettings, "autoSubmitCheck")->setChecked(false);
  RecordPickerDialog recordPicker;
  // This constructor takes no message sink; engine messages then go to the note checked below.
  QuickLoginController controller(tree, desktop, keyboard, quickLoginSettings, recordPicker);
  controller.SetTiming(0, 100, 100);
  std::vector<QString> boxes;
  QTimer poll;
  // Any modal message box is recorded and accepted, so a box would fail the check below instead of
  // blocking DoQuickLogin.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text());
      box->accept();
    }
  });
  poll.start(10);
  controller.DoQuickLogin();
  EXPECT_TRUE(boxes.empty());
  // The control byte is dropped, leaving only the tab and the password. No newline follows,
  // because auto-submit was unticked above.
  EXPECT_EQ(keyboard.TypedText(), "\tpw");
  // The note: on screen, not modal, not active, not taking the focus.
  QWidget* note = nullptr;
  // The note is found as a visible top-level label whose text mentions the engine's message.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* label = qobject_cast<QLabel*>(w);
        label && label->isVisible() && label->text().contains("KeyName"))
      note = label;
  }
  ASSERT_NE(note, nullptr);
  // Here the caption and the text are separated by a newline, not by ": " as in the sink's format.
  EXPECT_EQ(qobject_cast<QLabel*>(note)->text(), QStringLiteral("SendKeys\nInvalid KeyName"));
  EXPECT_FALSE(note->isModal());
  EXPECT_TRUE(note->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(note->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

// ------------------------------------------------------------ record actions

struct RecordFields {
  QLineEdit title, url, name, password;
  RecordFields() {
    url.setText("example.com/login");
    name.setText("alice");
    password.setText("s3cr+t");
    // Masked from the start, so the copy and reveal tests can check that the mask comes back or
    // stays.
    password.setEchoMode(QLineEdit::Password);
  }
};

TEST(RecordActions, TitleInfoShowsTheFiveLineHint) {
  std::vector<QString> shown;
  // With 55 the callback is not called; with 54 it is called exactly once, with the whole hint as
  // a single string.
  ShowTitleHint(55, [&](const QString& text) { shown.push_back(text); });
  EXPECT_TRUE(shown.empty());
  ShowTitleHint(54, [&](const QString& text) { shown.push_back(text); });
  ASSERT_EQ(shown.size(), 1u);
  const QStringList lines = shown[0].split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[3].isEmpty());
  EXPECT_EQ(lines[0],
            QStringLiteral("使用快速登录功能,记录标题必须包含在网页标题或程序标题.Murokey 能在"));
  EXPECT_EQ(
      lines[2],
      QStringLiteral("将会记录任何像\"Gmail\"的记录标题.它将不会区分大小写.例如 Gmail = gMail."));
  EXPECT_EQ(lines[4], QStringLiteral("更多信息请点击位于工具栏的 \"快速登录\"按钮."));
  // Lines are separated by '\n' alone; no '\r' appears in the text.
  EXPECT_FALSE(shown[0].contains(QLatin1Char('\r')));
}

TEST(RecordActions, VisitUrlAddsHttpOnlyWithoutAColon) {
  struct Case {
    QString text, opened;
  };
  for (const Case& c : std::vector<Case>{{"example.com/login", "http://example.com/login"},
                                         {"https://example.com", "https://example.com"},
                                         {"ftp://files.example.com", "ftp://files.example.com"},
                                         {"mailto:a@example.com", "mailto:a@example.com"},
                                         {"", "http://"}}) {
    EXPECT_EQ(VisitTarget(c.text), QUrl(c.opened, QUrl::TolerantMode));
    QLineEdit url(c.text);
    std::vector<QString> opened;
    // The opener records what it is given and reports success, so no real browser is launched.
    const UrlOpener opener = [&](const QUrl& u) {
      opened.push_back(u.toString());
      return true;
    };
    // With 73 the opener is not called; with 72 it is called once with the same target VisitTarget
    // gives.
    VisitAddress(73, url, opener);
    EXPECT_TRUE(opened.empty());
    VisitAddress(72, url, opener);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QUrl(opened[0]), QUrl(c.opened, QUrl::TolerantMode)) << c.text.toStdString();
  }
}

TEST(RecordActions, LocalPathsOpenAsFilesAndOtherAddressesAsWebAddresses) {
  test::ScopedEnvironment env;
  // A space in HOME shows that "~" expands to the home folder and that the space is encoded as
  // %20.
  env.Set("HOME", "/home/li lei");
  // With both GLib filename variables unset, GLib treats file names as UTF-8 until
  // G_FILENAME_ENCODING is set further down.
  env.Set("G_FILENAME_ENCODING", std::nullopt);
  env.Set("G_BROKEN_FILENAMES", std::nullopt);
  struct Case {
    QString text;
    QByteArray opened;  // fully encoded
  };
  const Case cases[] = {
      // Local paths: files, handed to the desktop's opener.
      {"/usr/share/doc", "file:///usr/share/doc"},
      {"  /usr/share/doc/  ", "file:///usr/share/doc/"},
      {"~/notes.txt", "file:///home/li%20lei/notes.txt"},
      {"~", "file:///home/li%20lei"},
      {"/tmp/a b#1?.txt", "file:///tmp/a%20b%231%3F.txt"},
      {QStringLiteral("/tmp/说明.txt"), "file:///tmp/%E8%AF%B4%E6%98%8E.txt"},
      {"/usr/bin/xterm", "file:///usr/bin/xterm"},  // opened by its handler, not run
      {"file:///etc/hosts", "file:///etc/hosts"},
      {"FILE:/etc/hosts", "file:///etc/hosts"},
      // Addresses with a scheme stay as they are.
      {"https://example.com/a?b=c", "https://example.com/a?b=c"},
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"tel:5551234", "tel:5551234"},
      // Web addresses without one get http://.
      {"example.com", "http://example.com"},
      {"example.com/a:b", "http://example.com/a:b"},
      {"example.com:8080/login", "http://example.com:8080/login"},
      {"localhost:8080", "http://localhost:8080"},
      {"192.168.1.1:81?x", "http://192.168.1.1:81?x"},
      {"n/a", "http://n/a"},
      {"", "http://"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisitTarget(c.text).toEncoded(), c.opened) << c.text.toStdString();
  }

  // A file name that is not UTF-8 is kept byte for byte.
  env.Set("G_FILENAME_ENCODING", "ISO-8859-1");
  // Under ISO-8859-1, é is the single byte 0xE9, so the URI holds %E9 rather than UTF-8's two
  // bytes.
  EXPECT_EQ(VisitTarget(QStringLiteral("/tmp/é")).toEncoded(), QByteArray("file:///tmp/%E9"));
}

TEST(RecordActions, CopiesPutPlainTextOnTheClipboardAndKeepTheMask) {
  RecordFields f;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard starts with known text, so a call that copies nothing shows up as "before"
  // remaining.
  clipboard->setText("before");

  // With 37 neither copy happens; with 36 each copy replaces the clipboard text.
  CopyUserName(37, f.name);
  CopyPassword(37, f.password);
  EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

  CopyUserName(36, f.name);
  EXPECT_EQ(clipboard->text(), QStringLiteral("alice"));
  EXPECT_FALSE(f.name.hasSelectedText());
  EXPECT_EQ(f.name.cursorPosition(), 0);

  CopyPassword(36, f.password);
  EXPECT_EQ(clipboard->text(), QStringLiteral("s3cr+t"));
  // The password is copied in plain text, but the field stays masked, with no selection left and
  // the cursor at 0.
  EXPECT_EQ(f.password.echoMode(), QLineEdit::Password);
  EXPECT_FALSE(f.password.hasSelectedText());
  EXPECT_EQ(f.password.cursorPosition(), 0);
}

TEST(RecordActions, RevealShowsThePasswordOnlyWhileHeld) {
  RecordFields f;
  // With 67 nothing changes; with 66 the field shows plain text until HidePassword masks it again.
  RevealPassword(67, f.password);
  EXPECT_EQ(f.password.echoMode(), QLineEdit::Password);
  HidePassword(f.password);
  EXPECT_EQ(f.password.echoMode(), QLineEdit::Password);

  RevealPassword(66, f.password);
  EXPECT_EQ(f.password.echoMode(), QLineEdit::Normal);
  HidePassword(f.password);
  EXPECT_EQ(f.password.echoMode(), QLineEdit::Password);
}

// A locked vault: the run asks for the master password first (the vault
// dialog takes the focus meanwhile); opened, the login goes to the window
// that was in front, brought back; left locked, nothing is typed.
TEST(QuickLoginController, ALockedVaultAsksForItsPasswordFirst) {
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "opened" : "left locked");
    ControllerRig rig;
    rig.desktop.SetForeground(7);
    bool locked = true;
    int asked = 0;
    // The first function reports whether the vault is locked. The second asks for the password and
    // returns whether it opened, moving the focus to window 9 as the real dialog would.
    rig.controller.SetVaultLock([&] { return locked; },
                                [&] {
                                  ++asked;
                                  rig.desktop.SetForeground(9);  // the dialog had the focus
                                  locked = !opens;
                                  return opens;
                                });
    rig.PressHotkey();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.keyboard.TypedText(), opens ? "alice\ta+b{c%d\n" : "");
    // Once opened, window 7 (the window in front at the press) is activated again before typing.
    // When the vault stays locked, nothing is activated.
    EXPECT_EQ(rig.desktop.Activations(),
              opens ? std::vector<WindowId>{7} : std::vector<WindowId>{});
    EXPECT_TRUE(rig.messages.Messages().empty());
    // Open: no more asking.
    if (opens) {
      // The vault is now unlocked, so a second press types again without asking a second time.
      rig.PressHotkey();
      EXPECT_EQ(asked, 1);
    }
  }
}

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery lists the tests without a display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Widgets need this QApplication. It is built only after the listing check and lives until
  // RUN_ALL_TESTS returns.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
