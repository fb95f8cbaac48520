// The whole program with its vault in a shared folder where another user
// (made for the test) has been first: a link that user planted is refused
// and the message box names them, and a save blocked by their lock says
// whose lock it is and where; nothing is written, the edits stay.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "ProgramFixture.h"
#include "support/Controls.h"
#include "support/Process.h"
#include "support/TestUser.h"

namespace murokey::test {
namespace {

using namespace std::chrono_literals;

using SharedFolderProgramTest = ProgramTest;

bool Busy(const std::string& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return busy;
}

TEST_F(SharedFolderProgramTest, AnotherUsersLinkAndLockAreNamedInTheMessages) {
  RequireRootForUsers();
  ASSERT_NO_FATAL_FAILURE();
  TestUser planter("planter");
  const std::string owner = planter.Described();
  ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
  const std::string shared = PathIn("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string vault = shared + "/work.vorq";
  WriteVault(vault, "pass1", {{"Mail", {}}});
  const std::string before = FileBytes(vault);
  // The planter holds the vault's lock and has planted a link.
  const std::string lock = shared + "/.work.vorq.lock";
  ChildProcess holder(planter.Command({"flock", "--no-fork", lock, "sleep", "60"}));
  ASSERT_TRUE(WaitUntil([&] { return Busy(lock); }, 10s)) << holder.ErrorOutput();
  const std::string link = shared + "/notes.vorq";
  const std::string aim = PathIn("planted.desktop");
  ASSERT_EQ(planter.Run([&] { return ::symlink(aim.c_str(), link.c_str()) == 0 ? "" : "no"; }), "");

  StartAndOpen(vault, "pass1");
  Session().Tree().AddFolder("My edit");

  // A new vault at the planted link, from the toolbar's vault dialog.
  messages_.Clear();
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(link));
    Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass2"));
    Control<QLineEdit>(dialog, "confirmEdit")->setText(QStringLiteral("pass2"));
    Control<QPushButton>(dialog, "okButton")->click();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog closed on an error";
    Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Main().ChooseVault();
  ASSERT_FALSE(messages_.Texts().isEmpty());
  EXPECT_TRUE(messages_.Texts().front().contains(
      QString::fromStdString("\"" + link + "\" is a symbolic link made by another user, " + owner)))
      << messages_.Texts().front().toStdString();
  EXPECT_FALSE(std::filesystem::exists(aim));
  EXPECT_EQ(Session().Path(), vault);

  // The save at exit meets the planter's lock: the message says whose it is
  // and where; the edits are kept.
  messages_.Clear();
  messages_.Answer(MessageAnswer::Ok);
  messages_.Answer(MessageAnswer::No);  // do not drop the edits
  Main().Exit();
  ASSERT_EQ(messages_.Texts().size(), 2);
  EXPECT_TRUE(
      messages_.Texts()[0].contains(QString::fromStdString("is locked by another user, " + owner)))
      << messages_.Texts()[0].toStdString();
  EXPECT_TRUE(messages_.Texts()[0].contains(QString::fromStdString("\"" + lock + "\"")))
      << messages_.Texts()[0].toStdString();
  EXPECT_FALSE(Main().HasEnded());
  EXPECT_EQ(FileBytes(vault), before);

  // Let go: the same exit saves.
  holder.Terminate();
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  auto saved = ReadVault(vault, "pass1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(Outline(*saved), (std::vector<std::string>{"Mail", "My edit"}));
}

}  // namespace
}  // namespace murokey::test
