// The main window: layout, selection and field editing, tree commands, drag
// and drop, default user name and vault reset.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "ProgramFixture.h"
#include "gui/mainwindow/TreeDragHelp.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "support/Controls.h"
#include "support/Process.h"
#include "ui/Icons.h"
#include "ui/ImageButton.h"
#include "ui/Jpeg.h"

namespace murokey::test {
namespace {

// Adds helpers to ProgramTest for these tests: open a vault from disk, select a node by a slash
// path such as "Mail/Gmail", find a row's rectangle in the tree, type any text, and read the five
// record buttons' image indexes.
class MainWindowTest : public ProgramTest {
 protected:
  // A vault open in the program, its main window shown and active.
  void OpenVault(const std::vector<FolderSpec>& folders) {
    // The vault goes to disk with password "pass1" before the program starts, so the program opens
    // it as a user would. One drag test reads v.vorq again to compare the unsaved tree with the
    // file.
    const std::string vault = PathIn("v.vorq");
    WriteVault(vault, "pass1", folders);
    StartAndOpen(vault, "pass1");
    ShowMain();
  }
  // Checks that the path exists before selecting it, so a mistyped path fails with its name.
  // ASSERT inside a void helper returns only from the helper, so the calling test goes on.
  void Select(const std::string& path) {
    Node* node = Find(path);
    ASSERT_TRUE(node) << path;
    Main().SelectNode(node);
  }
  // Gives the row's rectangle in viewport coordinates. The drag tests take its center as the point
  // where a record is dropped.
  QRect RectOf(const std::string& path) {
    return test::Control<VaultTreeView>(Main(), "vaultTree")
        ->visualRect(Main().Model().IndexOf(Find(path)));
  }
  // Types text into the focused widget, one key event per character; works
  // for any character (keyClicks does not take non-ASCII text).
  static void Type(QWidget* widget, const QString& text) {
    // Key_unknown with the character as the event text makes the widget insert that text. So 中, ü
    // or a plain letter each arrive as one key event.
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  // Order: visit address, copy user name, copy password, title hint, reveal. A selected record
  // gives even indexes (72, 36, 36, 54, 66). Otherwise each is one higher (73, 37, ...), the
  // greyed twin that the icon test below checks.
  std::vector<int> RecordButtonImages() {
    return {test::Control<ImageButton>(Main(), "visitAddressButton")->ImageIndex(),
            test::Control<ImageButton>(Main(), "copyUserNameButton")->ImageIndex(),
            test::Control<ImageButton>(Main(), "copyPasswordButton")->ImageIndex(),
            test::Control<ImageButton>(Main(), "titleHintButton")->ImageIndex(),
            test::Control<ImageButton>(Main(), "revealButton")->ImageIndex()};
  }
};

// Entries are title, URL, user name, password, note. The outline is Mail, Mail/Gmail,
// Mail/Outlook, Shops, Shops/Books. Gmail's note has two lines, so note edits start from a
// multi-line text.
const std::vector<FolderSpec> kVault = {
    {"Mail",
     {{"Gmail", "https://mail.google.com", "alice", "s3cret", "line one\nline two"},
      {"Outlook", "https://outlook.com", "al", "pw", ""}}},
    {"Shops", {{"Books", "http://books.example", "bob", "pw2", ""}}},
};

// Checks the fixed window geometry and the toolbar. The table lists the toolbar's actions in
// order, with nullptr rows for separators, so a new button needs a row at the same position. Every
// caption is Chinese, and every image index is even, the look of an enabled button.
TEST_F(MainWindowTest, WindowAndToolbarAreLaidOutAsDesigned) {
  StartAndCancel();
  EXPECT_EQ(Main().windowTitle(), QStringLiteral("Murokey 3.0"));
  EXPECT_EQ(Main().size(), QSize(470, 344));
  EXPECT_EQ(test::Control<VaultTreeView>(Main(), "vaultTree")->geometry(), QRect(10, 38, 209, 277));
  EXPECT_EQ(test::Control<QLabel>(Main(), "hintPane")->width(), 116);
  const struct {
    const char* name;
    const char* caption;
    int image;
  } buttons[] = {
      {"resetVaultButton", "清理数据库", 56},
      {"chooseVaultButton", "数据库路径", 50},
      {"changePasswordButton", "更改密码", 62},
      {"exportButton", "导出", 46},
      {"printButton", "打印", 10},
      {nullptr, nullptr, 0},
      {"newFolderButton", "新建文件夹 (F7)", 20},
      {"newRecordButton", "新建记录 (Ins)", 58},
      {"deleteButton", "删除选定 (Del)", 24},
      {"searchButton", "搜索", 52},
      {"findNextButton", "查找下一个", 64},
      {nullptr, nullptr, 0},
      {"quickLoginButton", "快速登录", 44},
      {"passwordGeneratorButton", "密码生成", 40},
      {"passwordMeterButton", "密码强度测试", 42},
      {"defaultUserNameButton", "默认用户名", 28},
      {nullptr, nullptr, 0},
      {"aboutButton", "关于", 16},
      {nullptr, nullptr, 0},
      {"exitButton", "退出", 32},
  };
  // 20 actions in all: 16 buttons and 4 separators. A button added or removed fails this size
  // check before the loop reports a wrong name.
  const QList<QAction*> actions = test::Control<QToolBar>(Main(), "toolbar")->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(buttons)));
  for (size_t i = 0; i < std::size(buttons); ++i) {
    SCOPED_TRACE(i);
    if (!buttons[i].name) {
      EXPECT_TRUE(actions[static_cast<qsizetype>(i)]->isSeparator());
      continue;
    }
    // widgetForAction returns the widget the toolbar placed for the action. qobject_cast returns
    // null if that widget is not an ImageButton, and the next line catches that.
    auto* button =
        qobject_cast<ImageButton*>(test::Control<QToolBar>(Main(), "toolbar")
                                       ->widgetForAction(actions[static_cast<qsizetype>(i)]));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->objectName(), QLatin1String(buttons[i].name));
    EXPECT_EQ(button->text(), QString::fromUtf8(buttons[i].caption));
    EXPECT_EQ(button->ImageIndex(), buttons[i].image);
  }
}

// Each even index in the list, which includes every toolbar and record-button image above, must
// have a 16×16 picture and a different picture at index + 1. Index 12 is a gap with no icon.
TEST_F(MainWindowTest, EveryImageIndexHasItsOwnPictureAndAGreyedTwin) {
  // Pixmaps need a QGuiApplication to exist, so the application is made before any icon is drawn.
  GuiApp();
  for (int even : {10, 16, 18, 20, 24, 26, 28, 30, 32, 36, 40, 42,
                   44, 46, 50, 52, 54, 56, 58, 62, 64, 66, 70, 72}) {
    SCOPED_TRACE(even);
    const QImage normal = IconPixmap(even).toImage();
    const QImage greyed = IconPixmap(even + 1).toImage();
    ASSERT_FALSE(normal.isNull());
    ASSERT_FALSE(greyed.isNull());
    EXPECT_EQ(normal.size(), QSize(16, 16));
    EXPECT_NE(normal, greyed);
    EXPECT_FALSE(Icon(even).isNull());
  }
  EXPECT_FALSE(HasIcon(12));
  EXPECT_TRUE(Icon(12).isNull());
}

// All four banners, Chinese and English, decode to 319×60. Bytes that are not a JPEG give a null
// image and set error, not a crash.
TEST_F(MainWindowTest, BannersDecodeWithLibjpeg) {
  GuiApp();
  for (const char* name : {"database", "password", "database-en", "password-en"}) {
    const QImage banner = Banner(QString::fromLatin1(name));
    EXPECT_EQ(banner.size(), QSize(319, 60)) << name;
  }
  QString error;
  EXPECT_TRUE(DecodeJpeg(QByteArray("not a jpeg at all"), &error).isNull());
  EXPECT_FALSE(error.isEmpty());
}

// Filling the fields from a selection is not an edit: Modified stays false whether a record or a
// folder is selected. A folder empties the fields, disables them and greys the record buttons
// again.
TEST_F(MainWindowTest, SelectionFillsAndEnablesTheFieldsOnlyForRecords) {
  OpenVault(kVault);
  EXPECT_FALSE(test::Control<QLineEdit>(Main(), "titleEdit")->isEnabled());
  EXPECT_EQ(RecordButtonImages(), (std::vector<int>{73, 37, 37, 55, 67}));

  Select("Mail/Gmail");
  for (QWidget* w : {static_cast<QWidget*>(test::Control<QLineEdit>(Main(), "titleEdit")),
                     static_cast<QWidget*>(test::Control<QLineEdit>(Main(), "addressEdit")),
                     static_cast<QWidget*>(test::Control<QLineEdit>(Main(), "userNameEdit")),
                     static_cast<QWidget*>(test::Control<QLineEdit>(Main(), "passwordEdit")),
                     static_cast<QWidget*>(test::Control<QPlainTextEdit>(Main(), "noteEdit")),
                     static_cast<QWidget*>(test::Control<QLabel>(Main(), "noteLabel"))})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "titleEdit")->text(), QStringLiteral("Gmail"));
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "addressEdit")->text(),
            QStringLiteral("https://mail.google.com"));
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "userNameEdit")->text(), QStringLiteral("alice"));
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "passwordEdit")->text(), QStringLiteral("s3cret"));
  // The stored password is in the field but shown masked.
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "passwordEdit")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(test::Control<QPlainTextEdit>(Main(), "noteEdit")->toPlainText(),
            QStringLiteral("line one\nline two"));
  EXPECT_EQ(RecordButtonImages(), (std::vector<int>{72, 36, 36, 54, 66}));
  EXPECT_TRUE(test::Control<ImageButton>(Main(), "visitAddressButton")->isEnabled());
  EXPECT_FALSE(Session().Modified());

  Select("Shops");
  EXPECT_FALSE(test::Control<QLineEdit>(Main(), "titleEdit")->isEnabled());
  EXPECT_FALSE(test::Control<QLabel>(Main(), "noteLabel")->isEnabled());
  EXPECT_TRUE(test::Control<QLineEdit>(Main(), "titleEdit")->text().isEmpty());
  EXPECT_TRUE(test::Control<QPlainTextEdit>(Main(), "noteEdit")->toPlainText().isEmpty());
  EXPECT_EQ(RecordButtonImages(), (std::vector<int>{73, 37, 37, 55, 67}));
  EXPECT_FALSE(Session().Modified());
}

// Each Field pairs an edit with a getter that reads the bytes stored in the record, and with the
// UTF-8 text expected after typing. The non-ASCII 中 shows that typed text reaches the record as
// UTF-8.
TEST_F(MainWindowTest, TypingInAFieldWritesTheRecordAndMarksTheVault) {
  OpenVault(kVault);
  Select("Mail/Gmail");
  Node* gmail = Find("Mail/Gmail");
  struct Field {
    QWidget* widget;
    std::function<std::string()> value;
    std::string expected;
  };
  const std::vector<Field> fields = {
      {test::Control<QLineEdit>(Main(), "addressEdit"),
       [&] { return std::string(gmail->Data()->URL.view()); }, "https://mail.google.com/中"},
      {test::Control<QLineEdit>(Main(), "userNameEdit"),
       [&] { return std::string(gmail->Data()->Name.view()); }, "alice中"},
      {test::Control<QLineEdit>(Main(), "passwordEdit"),
       [&] { return std::string(gmail->Data()->Password.view()); }, "s3cret中"},
      {test::Control<QPlainTextEdit>(Main(), "noteEdit"),
       [&] { return std::string(gmail->Data()->Note.view()); }, "line one\nline two中"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.widget->objectName().toStdString());
    // Modified is cleared before each field, so each field shows on its own that typing marks the
    // vault.
    Session().SetModified(false);
    f.widget->setFocus();
    // With the cursor at the end, typing appends. "alice" becomes "alice中", not "中alice".
    if (auto* edit = qobject_cast<QLineEdit*>(f.widget)) edit->end(false);
    if (auto* note = qobject_cast<QPlainTextEdit*>(f.widget)) note->moveCursor(QTextCursor::End);
    Type(f.widget, f.widget == test::Control<QLineEdit>(Main(), "addressEdit")
                       ? QStringLiteral("/中")
                       : QStringLiteral("中"));
    EXPECT_EQ(f.value(), f.expected);
    EXPECT_TRUE(Session().Modified());
  }
}

// With focus in the tree, setText on the address field is a change made by the program, not by the
// user. The record keeps its URL and the vault stays unmodified.
TEST_F(MainWindowTest, AChangeWithoutFocusIsNoEdit) {
  OpenVault(kVault);
  Select("Mail/Gmail");
  test::Control<VaultTreeView>(Main(), "vaultTree")->setFocus();
  test::Control<QLineEdit>(Main(), "addressEdit")->setText(QStringLiteral("changed elsewhere"));
  EXPECT_EQ(Find("Mail/Gmail")->Data()->URL, "https://mail.google.com");
  EXPECT_FALSE(Session().Modified());
}

// selectAll and then typing replace "Outlook" with "Aol". "Aol" sorts before "Gmail", so the same
// node moves to row 0 and stays selected.
TEST_F(MainWindowTest, TitleEditRenamesTheRecordAndResortsIt) {
  OpenVault(kVault);
  Select("Mail/Outlook");
  Node* record = Find("Mail/Outlook");
  test::Control<QLineEdit>(Main(), "titleEdit")->setFocus();
  test::Control<QLineEdit>(Main(), "titleEdit")->selectAll();
  QTest::keyClicks(test::Control<QLineEdit>(Main(), "titleEdit"), "Aol");
  EXPECT_EQ(record->Text(), "Aol");
  EXPECT_EQ(record->Row(), 0);
  EXPECT_EQ(Outline(Main().Vault()),
            (std::vector<std::string>{"Mail", "Mail/Aol", "Mail/Gmail", "Shops", "Shops/Books"}));
  EXPECT_EQ(Main().Selected(), record);
  EXPECT_EQ(Main().Model().data(Main().Model().IndexOf(record), Qt::DisplayRole).toString(),
            QStringLiteral("Aol"));
  EXPECT_TRUE(Session().Modified());
}

// F7's command adds a top-level folder named 新建文件夹 and opens its in-place editor. After Return the
// delegate commits later, so the test waits. "Alpha" sorts before "Mail", which puts the same node
// at TopLevel(0).
TEST_F(MainWindowTest, NewFolderOpensItsLabelAndTheEditRenamesIt) {
  OpenVault(kVault);
  Main().NewFolder();
  Node* folder = Find("新建文件夹");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Kind(), NodeKind::kFolder);
  EXPECT_TRUE(Session().Modified());
  EXPECT_TRUE(test::Control<VaultTreeView>(Main(), "vaultTree")->Editing());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
  qobject_cast<QLineEdit*>(editor)->selectAll();
  QTest::keyClicks(editor, "Alpha");
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits the edit from the event loop.
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return !test::Control<VaultTreeView>(Main(), "vaultTree")->Editing(); }, 5000));
  EXPECT_EQ(Main().Vault().TopLevel(0)->Text(), "Alpha");
  EXPECT_EQ(Main().Vault().TopLevel(0), folder);
}

// A rename through the model's EditRole path also marks the vault and updates the title field.
// "Zmail" sorts after "Outlook", so Gmail moves from row 0 to row 1.
TEST_F(MainWindowTest, InPlaceRenameMarksTheVaultAndUpdatesTheTitleField) {
  OpenVault(kVault);
  Select("Mail/Gmail");
  Node* gmail = Find("Mail/Gmail");
  ASSERT_TRUE(
      Main().Model().setData(Main().Model().IndexOf(gmail), QStringLiteral("Zmail"), Qt::EditRole));
  EXPECT_TRUE(Session().Modified());
  EXPECT_EQ(gmail->Row(), 1);
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "titleEdit")->text(), QStringLiteral("Zmail"));
}

TEST_F(MainWindowTest, NewRecordTakesItsUrlFromTheFolderAndTheDefaultUserName) {
  OpenVault({{"FTP Accounts", {}},
             {"my ftp site", {}},
             {"local applications", {}},
             {"General Sites", {{"Existing", "", "", "", ""}}},
             {"Alpha", {}}});
  Prefs().DefaultName = "dora";
  const struct {
    const char* select;  // nullptr: nothing selected
    const char* folder;
    const char* url;
  } cases[] = {
      {"FTP Accounts", "FTP Accounts", "ftp://"},
      {"my ftp site", "my ftp site", "ftp://"},
      {"local applications", "local applications", "n/a"},
      {"General Sites/Existing", "General Sites", "http://"},
      {nullptr, "Alpha", "http://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Clears the current index first, so the nullptr case really has nothing selected and no
    // selection carries over from the previous case. With nothing selected the record lands in
    // "Alpha".
    test::Control<VaultTreeView>(Main(), "vaultTree")->setCurrentIndex(QModelIndex());
    if (c.select) Select(c.select);
    Session().SetModified(false);
    // The count before the command proves exactly one child is added to the expected folder.
    const int before = Find(c.folder)->ChildCount();
    Main().NewRecord();
    Node* record = Main().Selected();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Text(), "新建记录");
    EXPECT_EQ(record->Parent(), Find(c.folder));
    EXPECT_EQ(Find(c.folder)->ChildCount(), before + 1);
    EXPECT_EQ(record->Data()->URL, c.url);
    EXPECT_EQ(record->Data()->Name, "dora");
    EXPECT_EQ(test::Control<QLineEdit>(Main(), "addressEdit")->text(), QString::fromUtf8(c.url));
    EXPECT_TRUE(test::Control<QLineEdit>(Main(), "titleEdit")->hasFocus());
    EXPECT_TRUE(Session().Modified());
  }
}

// Ins in the tree makes a record and moves focus to the title field. The typed "Bücher" replaces
// the whole placeholder title 新建记录, and the record sorts after "Books".
TEST_F(MainWindowTest, TypingAfterInsReplacesTheNewRecordsTitle) {
  OpenVault(kVault);
  Select("Shops");
  auto* tree = test::Control<VaultTreeView>(Main(), "vaultTree");
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Insert);
  Node* record = Main().Selected();
  ASSERT_TRUE(record && record->HasData());
  ASSERT_EQ(QApplication::focusWidget(), test::Control<QLineEdit>(Main(), "titleEdit"));
  Type(QApplication::focusWidget(), QStringLiteral("Bücher"));
  EXPECT_EQ(record->Text(), "Bücher");
  EXPECT_EQ(Outline(Main().Vault()),
            (std::vector<std::string>{"Mail", "Mail/Gmail", "Mail/Outlook", "Shops", "Shops/Books",
                                      "Shops/Bücher"}));
}

// The note comes from another system, with CR LF line ends and a UTF-8 no-break space (C2 A0).
// Edits must append without rewriting those bytes.
TEST_F(MainWindowTest, EditingANoteKeepsItsLineEndsAndEverythingElseInIt) {
  // Written on another system: CR LF line ends and a no-break space.
  OpenVault({{"Mail",
              {{"Gmail", "", "", "",
                "PIN\xC2\xA0"
                "1234\r\nline two\r\n"}}}});
  Select("Mail/Gmail");
  Node* gmail = Find("Mail/Gmail");
  auto* note = test::Control<QPlainTextEdit>(Main(), "noteEdit");
  note->setFocus();
  note->moveCursor(QTextCursor::End);
  Type(note, QStringLiteral("x"));
  // The literal is split after \xA0 because a hex escape would otherwise swallow the following
  // digits "1234".
  EXPECT_EQ(gmail->Data()->Note,
            "PIN\xC2\xA0"
            "1234\r\nline two\r\nx");
  // Return in a CR LF note stores "\r\n", so the line ends in the note stay the same.
  QTest::keyClick(note, Qt::Key_Return);
  Type(note, QStringLiteral("y"));
  EXPECT_EQ(gmail->Data()->Note,
            "PIN\xC2\xA0"
            "1234\r\nline two\r\nx\r\ny");
  // An LF note stays LF.
  Select("Mail");
  // The note is changed while Mail is selected, so selecting Gmail again loads "a\nb" into the
  // field. Return there then adds a bare "\n".
  gmail->Data()->Note = "a\nb";
  Select("Mail/Gmail");
  note->setFocus();
  note->moveCursor(QTextCursor::End);
  QTest::keyClick(note, Qt::Key_Return);
  EXPECT_EQ(gmail->Data()->Note, "a\nb\n");
}

// With no folder to hold it, NewRecord adds nothing and does not mark the vault.
TEST_F(MainWindowTest, NewRecordInAnEmptyTreeDoesNothing) {
  OpenVault({});
  Main().NewRecord();
  EXPECT_EQ(Main().Vault().Count(), 0);
  EXPECT_FALSE(Session().Modified());
}

// After "No" nothing is deleted. After "Yes" the Mail folder goes with both its records. Both
// times the same question is asked, with Yes and No buttons.
TEST_F(MainWindowTest, DeleteAsksFirstAndTakesAFolderWithItsRecords) {
  OpenVault(kVault);
  Select("Mail");
  messages_.Answer(MessageAnswer::No);
  Main().DeleteSelected();
  EXPECT_TRUE(Find("Mail/Gmail"));
  EXPECT_FALSE(Session().Modified());
  messages_.Answer(MessageAnswer::Yes);
  Main().DeleteSelected();
  EXPECT_EQ(Outline(Main().Vault()), (std::vector<std::string>{"Shops", "Shops/Books"}));
  EXPECT_TRUE(Session().Modified());
  ASSERT_EQ(messages_.Shown().size(), 2u);
  for (const ShownMessage& m : messages_.Shown()) {
    EXPECT_EQ(m.text, QStringLiteral("请确认项目删除."));
    EXPECT_EQ(m.kind, MessageKind::Confirm);
    EXPECT_EQ(m.buttons, MessageButtons::YesNo);
  }
}

// Ins, Delete and F7 pressed in the tree run the new record, delete and new folder commands.
// Delete still asks first, so the answer is set to Yes beforehand.
TEST_F(MainWindowTest, TreeKeysRunTheCommands) {
  OpenVault(kVault);
  Select("Shops");
  test::Control<VaultTreeView>(Main(), "vaultTree")->setFocus();
  QTest::keyClick(test::Control<VaultTreeView>(Main(), "vaultTree"), Qt::Key_Insert);
  EXPECT_TRUE(Find("Shops/新建记录"));
  Select("Shops/Books");
  test::Control<VaultTreeView>(Main(), "vaultTree")->setFocus();
  messages_.Answer(MessageAnswer::Yes);
  QTest::keyClick(test::Control<VaultTreeView>(Main(), "vaultTree"), Qt::Key_Delete);
  EXPECT_FALSE(Find("Shops/Books"));
  test::Control<VaultTreeView>(Main(), "vaultTree")->setFocus();
  QTest::keyClick(test::Control<VaultTreeView>(Main(), "vaultTree"), Qt::Key_F7);
  EXPECT_TRUE(Find("新建文件夹"));
}

// A drag holds a node of the tree: whatever takes that node away (deleting
// its folder, opening a vault or resetting it) must leave no pointer to it.
TEST_F(MainWindowTest, ADraggedRecordThatLeavesTheTreeIsForgotten) {
  // Each case pairs the dragged record with a way to remove it: deleting its parent folder, or
  // clearing the whole vault. Either way Dragged() must become null.
  OpenVault(kVault);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"Mail/Gmail", [&] { Main().Vault().Delete(Find("Mail")); }},
      {"Shops/Books", [&] { Main().Vault().Clear(); }},
  };
  for (const auto& [record, remove] : cases) {
    Select(record);
    ASSERT_TRUE(Main().StartRecordDrag());
    ASSERT_EQ(Main().Dragged(), Find(record));
    remove();
    EXPECT_EQ(Main().Dragged(), nullptr) << record;
  }
}

// A drop onto a record, or onto empty space below the rows, is refused. A drop onto a folder moves
// Gmail there, after Books in sort order. It expands the target in both the node and the view, and
// marks the vault.
TEST_F(MainWindowTest, DraggingARecordOntoAnotherFolderMovesItThere) {
  OpenVault(kVault);
  Select("Mail/Gmail");
  ASSERT_TRUE(Main().StartRecordDrag());
  EXPECT_EQ(Main().Dragged(), Find("Mail/Gmail"));
  QTreeView* tree = test::Control<VaultTreeView>(Main(), "vaultTree");
  // Onto a record or onto empty space: refused.
  EXPECT_FALSE(Main().CanDropRecordAt(tree, RectOf("Mail/Outlook").center()));
  // Three pixels above the viewport's bottom is below the last row of this short tree, so no node
  // is under the point.
  EXPECT_FALSE(Main().CanDropRecordAt(tree, QPoint(5, tree->viewport()->height() - 3)));
  const QPoint onto = RectOf("Shops").center();
  EXPECT_TRUE(Main().CanDropRecordAt(tree, onto));
  Main().DropRecordAt(tree, onto);
  EXPECT_EQ(Outline(Main().Vault()), (std::vector<std::string>{"Mail", "Mail/Outlook", "Shops",
                                                               "Shops/Books", "Shops/Gmail"}));
  EXPECT_TRUE(Find("Shops")->Expanded());
  EXPECT_TRUE(tree->isExpanded(Main().Model().IndexOf(Find("Shops"))));
  EXPECT_TRUE(Session().Modified());
}

// A folder cannot start a drag, and a drop with no drag in progress changes nothing. Books dropped
// onto the record Gmail stays put: the outline still equals the one in the saved file, and the
// vault is unmodified.
TEST_F(MainWindowTest, FoldersCannotBeDraggedAndDropsOntoRecordsChangeNothing) {
  OpenVault(kVault);
  QTreeView* tree = test::Control<VaultTreeView>(Main(), "vaultTree");
  tree->expandAll();
  Select("Shops");
  EXPECT_FALSE(Main().StartRecordDrag());
  EXPECT_FALSE(Main().CanDropRecordAt(tree, RectOf("Mail").center()));
  Main().DropRecordAt(tree, RectOf("Mail").center());

  Select("Shops/Books");
  ASSERT_TRUE(Main().StartRecordDrag());
  Main().DropRecordAt(tree, RectOf("Mail/Gmail").center());
  EXPECT_EQ(Outline(Main().Vault()), Outline(*ReadVault(PathIn("v.vorq"), "pass1")));
  EXPECT_FALSE(Session().Modified());
}

TEST_F(MainWindowTest, DragOverScrollsOneNodePerEventAtTheEdges) {
  std::vector<RecordSpec> many;
  // 60 records r100 to r159. The three-digit numbers make text order equal number order. The
  // folder spec's true opens Big so the rows overflow the view.
  for (int i = 0; i < 60; ++i) many.push_back({"r" + std::to_string(100 + i), "", "", "", ""});
  OpenVault({{"Big", many, true}});
  QTreeView* tree = test::Control<VaultTreeView>(Main(), "vaultTree");
  Select("Big/r100");
  ASSERT_TRUE(Main().StartRecordDrag());
  QScrollBar* bar = tree->verticalScrollBar();
  // Room for at least a few steps, so the values checked below are not cut short by the scroll
  // bar's maximum.
  ASSERT_GT(bar->maximum(), 3);
  const int rowHeight = RectOf("Big").height();
  // Half a row above the bottom edge. Each drag-over there scrolls by one, so two calls take the
  // value from 0 to 2.
  const QPoint bottom(20, tree->viewport()->height() - rowHeight / 2);
  EXPECT_EQ(bar->value(), 0);
  Main().CanDropRecordAt(tree, bottom);
  EXPECT_EQ(bar->value(), 1);
  Main().CanDropRecordAt(tree, bottom);
  EXPECT_EQ(bar->value(), 2);
  // In the middle nothing scrolls.
  Main().CanDropRecordAt(tree, QPoint(20, tree->viewport()->height() / 2));
  EXPECT_EQ(bar->value(), 2);
  // At the top, three calls go 2 → 1 → 0 → 0. The third stays at 0 because the scroll bar's
  // minimum holds it.
  const QPoint top(20, rowHeight / 2);
  Main().CanDropRecordAt(tree, top);
  EXPECT_EQ(bar->value(), 1);
  Main().CanDropRecordAt(tree, top);
  Main().CanDropRecordAt(tree, top);
  EXPECT_EQ(bar->value(), 0);
}

// Cancel (nullopt) keeps "old". An empty string is an answer, not a cancel, and clears the name.
// Each box opens with the current name, so the second also shows "old". The default name is a
// setting, so the vault stays unmodified.
TEST_F(MainWindowTest, DefaultUserNameInputBoxKeepsOnCancelAndTakesOnOk) {
  StartAndCancel();
  Prefs().DefaultName = "old";
  messages_.Input(std::nullopt);
  Main().SetDefaultUserName();
  EXPECT_EQ(Prefs().DefaultName, "old");
  messages_.Input(QStringLiteral("新名字"));
  Main().SetDefaultUserName();
  EXPECT_EQ(Prefs().DefaultName, "新名字");
  messages_.Input(QString());
  Main().SetDefaultUserName();
  EXPECT_EQ(Prefs().DefaultName, "");
  ASSERT_EQ(messages_.Inputs().size(), 3u);
  EXPECT_EQ(messages_.Inputs()[0].caption, QStringLiteral("默认用户名"));
  EXPECT_EQ(messages_.Inputs()[0].prompt, QStringLiteral("用户名:"));
  EXPECT_EQ(messages_.Inputs()[0].text, QStringLiteral("old"));
  EXPECT_EQ(messages_.Inputs()[1].text, QStringLiteral("old"));
  EXPECT_FALSE(Session().Modified());
}

// Focus leaving the user name field of the vault's only record asks whether that name should
// become the default. "No" leaves the default empty and "Yes" stores "bob".
TEST_F(MainWindowTest, LeavingTheNameOfTheOnlyRecordOffersItAsDefault) {
  OpenVault({{"Mail", {{"Gmail", "", "", "", ""}}}});
  Select("Mail/Gmail");
  const QString question = QStringLiteral("你确定要设置 \"bob\" 为默认用户名?");
  test::Control<QLineEdit>(Main(), "userNameEdit")->setFocus();
  QTest::keyClicks(test::Control<QLineEdit>(Main(), "userNameEdit"), "bob");
  messages_.Answer(MessageAnswer::No);
  test::Control<QLineEdit>(Main(), "addressEdit")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(messages_.Texts(), QStringList{question});
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Confirm);
  EXPECT_EQ(Prefs().DefaultName, "");

  test::Control<QLineEdit>(Main(), "userNameEdit")->setFocus(Qt::TabFocusReason);
  messages_.Answer(MessageAnswer::Yes);
  test::Control<QLineEdit>(Main(), "addressEdit")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(messages_.Texts(), (QStringList{question, question}));
  EXPECT_EQ(Prefs().DefaultName, "bob");

  // With a default set, or with a second record, nothing is asked.
  test::Control<QLineEdit>(Main(), "userNameEdit")->setFocus(Qt::TabFocusReason);
  test::Control<QLineEdit>(Main(), "addressEdit")->setFocus(Qt::TabFocusReason);
  Prefs().DefaultName.clear();
  Main().NewRecord();
  Select("Mail/Gmail");
  test::Control<QLineEdit>(Main(), "userNameEdit")->setFocus(Qt::TabFocusReason);
  test::Control<QLineEdit>(Main(), "addressEdit")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(messages_.Shown().size(), 2u);
}

TEST_F(MainWindowTest, ResetReplacesEverythingWithTheSixTranslatedFolders) {
  OpenVault(kVault);
  messages_.Answer(MessageAnswer::No);
  Main().ResetVault();
  EXPECT_TRUE(Find("Mail/Gmail"));
  EXPECT_FALSE(Session().Modified());
  messages_.Answer(MessageAnswer::Yes);
  Main().ResetVault();
  EXPECT_EQ(messages_.Texts(), (QStringList{QStringLiteral("请确认数据库清理."),
                                            QStringLiteral("请确认数据库清理.")}));
  EXPECT_EQ(Main().Vault().TopLevelCount(), 6);
  EXPECT_EQ(Main().Vault().RecordCount(), 0);
  for (const char* name : {"商务网站", "论坛", "FTP 帐号", "一般网站", "本地应用程序", "电子邮件"})
    EXPECT_TRUE(Find(name)) << name;
  EXPECT_TRUE(Session().Modified());
  EXPECT_EQ(Session().Path(), PathIn("v.vorq"));
  EXPECT_FALSE(test::Control<QLineEdit>(Main(), "titleEdit")->isEnabled());

  Select("FTP 帐号");
  Main().NewRecord();
  EXPECT_EQ(Main().Selected()->Data()->URL, "ftp://");
}

// Entering a button shows its caption in the hint pane, and leaving clears it. That holds for
// toolbar buttons and the record's reveal button alike.
TEST_F(MainWindowTest, HoverShowsTheCaptionInTheHintPane) {
  StartAndCancel();
  ShowMain();
  for (ImageButton* button : {test::Control<ImageButton>(Main(), "deleteButton"),
                              test::Control<ImageButton>(Main(), "newFolderButton"),
                              test::Control<ImageButton>(Main(), "exitButton"),
                              test::Control<ImageButton>(Main(), "revealButton")}) {
    SCOPED_TRACE(button->objectName().toStdString());
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(test::Control<QLabel>(Main(), "hintPane")->text(), button->text());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(test::Control<QLabel>(Main(), "hintPane")->text().isEmpty());
  }
  // In this state, entering the change-password button leaves the hint pane empty.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(test::Control<ImageButton>(Main(), "changePasswordButton"), &enter);
  EXPECT_TRUE(test::Control<QLabel>(Main(), "hintPane")->text().isEmpty());
}

// The About box and --version of both programs show the one version the
// build names (project(VERSION)); the main window's title keeps its text.
TEST_F(MainWindowTest, AboutBoxAndVersionOptionsShowTheProjectsVersion) {
  // The version comes from the build. The About text starts with it, while the window title keeps
  // "Murokey 3.0".
  const std::string version = MUROKEY_PROJECT_VERSION;
  StartAndCancel();
  Main().ShowAbout();
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Information);
  const QString versionLine =
      QStringLiteral("Murokey version %1 (16.02.2007)\n\n").arg(QString::fromStdString(version));
  EXPECT_TRUE(messages_.Shown()[0].text.startsWith(versionLine))
      << messages_.Shown()[0].text.toStdString();
  EXPECT_EQ(Main().windowTitle(), QStringLiteral("Murokey 3.0"));

  // Each program prints its own file name, a space, the version and a newline, and exits with
  // status 0.
  for (const char* program : {MUROKEY_PROGRAM_PATH, MUROKEY_CLI_PATH}) {
    SCOPED_TRACE(program);
    const ClientResult shown = RunClient({program, "--version"}, 30s);
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    const std::string name = std::filesystem::path(program).filename().string();
    EXPECT_EQ(shown.out, name + " " + version + "\n");
  }
}

// Reopening drops unsaved edits, once the user has said to drop them.
TEST_F(MainWindowTest, ReopeningTheOpenVaultDropsUnsavedChanges) {
  // Deleting Mail after "Yes" leaves unsaved changes. The later "No" answers the save question, so
  // reopening reads the file again and Mail/Gmail returns.
  OpenVault(kVault);
  messages_.Answer(MessageAnswer::Yes);
  Select("Mail");
  Main().DeleteSelected();
  ASSERT_TRUE(Session().Modified());
  messages_.Answer(MessageAnswer::No);  // save first? no: drop them
  // The dialog's handler is registered before ChooseVault shows it. The password field must start
  // empty, so the open vault's password is not offered again.
  OnModal<OpenVaultDialog>([](OpenVaultDialog& dialog) {
    EXPECT_TRUE(test::Control<QLineEdit>(dialog, "passwordEdit")->text().isEmpty());
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Main().ChooseVault();
  EXPECT_TRUE(Find("Mail/Gmail"));
  EXPECT_FALSE(Session().Modified());
  EXPECT_FALSE(test::Control<QLineEdit>(Main(), "titleEdit")->isEnabled());
}

}  // namespace
}  // namespace murokey::test
