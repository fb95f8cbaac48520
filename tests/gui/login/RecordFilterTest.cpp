// Type-to-filter in the selection dialog, in a real (offscreen) Qt window:
// what the user types into the dialog narrows the list to the records whose
// title or user name holds it, Enter picks the first one shown (or the one
// the arrow keys moved to), Esc cancels.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/vault/VaultTree.h"
#include "gui/login/RecordPickerDialog.h"
#include "support/Controls.h"

namespace murokey {
namespace {

std::unique_ptr<RecordData> Login(std::string name) {
  auto item = std::make_unique<RecordData>();
  item->Name = std::move(name);
  item->Password = "pw";
  return item;
}

// "Mail": Example Mail (alice), Work (bob); "Shops": Shop (carol),
// Bookshop (Dave).
struct PickerVault {
  VaultTree tree{Collator::ForLocale("root")};
  PickerVault() {
    Node* mail = tree.AddFolder("Mail");
    tree.AddRecord(mail, "Example Mail", Login("alice"));
    tree.AddRecord(mail, "Work", Login("bob"));
    Node* shops = tree.AddFolder("Shops");
    tree.AddRecord(shops, "Shop", Login("carol"));
    tree.AddRecord(shops, "Bookshop", Login("Dave"));
  }
};

// The items the list shows, in order: folders in brackets.
std::vector<std::string> Shown(QTreeWidget& list) {
  std::vector<std::string> shown;
  for (int g = 0; g < list.topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = list.topLevelItem(g);
    if (group->isHidden()) continue;
    shown.push_back("[" + group->text(0).toStdString() + "]");
    for (int i = 0; i < group->childCount(); ++i) {
      if (!group->child(i)->isHidden()) shown.push_back(group->child(i)->text(0).toStdString());
    }
  }
  return shown;
}

TEST(SelectForm, TypingFiltersByTitleOrUserAndEnterPicksTheFirstShown) {
  struct Case {
    const char* typed;
    std::vector<Qt::Key> keys;  // after the typing, before Enter
    std::vector<std::string> shown;
    const char* picked;  // the script Enter composes; null: nothing to pick
  };
  // The vault keeps each folder's records in order: Bookshop before Shop.
  const std::vector<std::string> withO{"[Mail]", "Work", "[Shops]", "Bookshop", "Shop"};
  const std::vector<Case> cases{
      {"mail", {}, {"[Mail]", "Example Mail"}, "alice{TAB}pw"},
      {"BOB", {}, {"[Mail]", "Work"}, "bob{TAB}pw"},  // by user name
      {"carol", {}, {"[Shops]", "Shop"}, "carol{TAB}pw"},
      {"SHOP", {}, {"[Shops]", "Bookshop", "Shop"}, "Dave{TAB}pw"},  // by title, any case
      {"o", {}, withO, "bob{TAB}pw"},
      // The arrows move among the records shown, over the folder rows, and
      // stop at the last.
      {"o", {Qt::Key_Down}, withO, "Dave{TAB}pw"},
      {"o", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, withO, "carol{TAB}pw"},
      {"o", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, withO, "Dave{TAB}pw"},
      {"zzz", {}, {}, nullptr},
  };
  PickerVault vault;
  RecordPickerDialog form;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    form.Fill(vault.tree);
    QTreeWidget* list = test::Control<QTreeWidget>(form, "recordList");
    auto* line = test::Control<QLineEdit>(form, "FilterEdit");
    std::vector<std::string> shown;
    bool focused = false;
    QTimer::singleShot(0, &form, [&] {
      // The line has the focus: the user just types.
      focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == line; }, 5000);
      QTest::keyClicks(line, QString::fromUtf8(c.typed));
      for (Qt::Key key : c.keys) QTest::keyClick(line, key);
      shown = Shown(*list);
      QTest::keyClick(line, Qt::Key_Return);
      // Nothing to pick: Enter leaves the dialog up, and Esc cancels it.
      if (form.isVisible()) QTest::keyClick(line, Qt::Key_Escape);
    });
    const int result = form.exec();
    EXPECT_TRUE(focused);
    EXPECT_EQ(shown, c.shown);
    if (c.picked) {
      EXPECT_EQ(result, QDialog::Accepted);
      EXPECT_EQ(form.SelectionScript(), c.picked);
    } else {
      EXPECT_EQ(result, QDialog::Rejected);
    }
  }
}

TEST(SelectForm, ARefillEmptiesTheFilterAndShowsEveryRecord) {
  PickerVault vault;
  RecordPickerDialog form;
  form.Fill(vault.tree);
  auto* line = test::Control<QLineEdit>(form, "FilterEdit");
  QTest::keyClicks(line, QStringLiteral("work"));
  QTreeWidget* list = test::Control<QTreeWidget>(form, "recordList");
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"[Mail]", "Work"}));
  // Emptying the line shows everything again and keeps the choice.
  line->clear();
  EXPECT_EQ(Shown(*list).size(), 6u);
  ASSERT_NE(form.SelectedRecord(), nullptr);
  EXPECT_EQ(form.SelectedRecord()->Text(), "Work");

  form.Fill(vault.tree);
  EXPECT_TRUE(line->text().isEmpty());
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"[Mail]", "Example Mail", "Work", "[Shops]",
                                                    "Bookshop", "Shop"}));
  EXPECT_EQ(form.SelectedRecord(), nullptr);
  // The filter line sits in the button row, clear of the list and the buttons.
  form.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(line->geometry().intersects(list->geometry()));
  for (QAbstractButton* button : test::Control<QDialogButtonBox>(form, "buttons")->buttons()) {
    EXPECT_FALSE(
        line->geometry().intersects(QRect(button->mapTo(&form, QPoint(0, 0)), button->size())))
        << button->text().toStdString();
  }
  form.hide();
}

}  // namespace
}  // namespace murokey
