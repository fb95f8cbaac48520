// murokey-cli against other writers and hostile files, as real processes:
// concurrent changes all land, a held lock is waited for and then reported,
// odd files are refused at once and nothing is written where it should not.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

#include "core/vault/VaultFile.h"
#include "core/vault/VaultLock.h"
#include "support/Process.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::ReadFile;
using test::RunClient;
using test::TempDir;
using test::WriteFile;

// Each test gets a new temporary folder and a vault in it, made through the CLI with the master
// password "master". SetUp fails the test if that create does not exit 0.
class CliSafety : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Cli({"create", vault_}, "master\n").exitStatus, 0); }
  static test::ClientResult Cli(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), MUROKEY_CLI_PATH);
    return RunClient(args, 30s, input);
  }
  TempDir dir_;
  // vault_ is declared after dir_, so it is initialized after dir_. Its path is built from dir_,
  // so this order must be kept.
  const std::string vault_ = dir_ / "v.vorq";
};

TEST_F(CliSafety, EightConcurrentAddsAllLand) {
  constexpr int kWriters = 8;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int i = 0; i < kWriters; ++i) {
    // All eight children are started before any of them is waited on, so their adds overlap. Each
    // child reads the master password and then its own record password.
    writers.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{MUROKEY_CLI_PATH, "add", vault_, "Forums",
                                 "record " + std::to_string(i)},
        "master\npassword " + std::to_string(i) + "\n"));
  }
  // Holds the listing line that ls should show for each writer that exited 0. For example, writer
  // 3 adds "  record 3\n", with the two-space indent ls gives a record under its folder.
  std::vector<std::string> reported;
  for (int i = 0; i < kWriters; ++i) {
    // An empty result means the writer did not end within 30 seconds, and the test stops there.
    const std::optional<int> status = writers[i]->Wait(30s);
    ASSERT_TRUE(status.has_value()) << "writer " << i << " did not end";
    if (*status == 0)
      reported.push_back("  record " + std::to_string(i) + "\n");
    else
      ADD_FAILURE() << "writer " << i << ": " << writers[i]->ErrorOutput();
  }
  const auto ls = Cli({"ls", vault_}, "master\n");
  ASSERT_EQ(ls.exitStatus, 0) << ls.err;
  // Only writers that reported success are looked for in the listing. A failed writer is counted
  // by ADD_FAILURE and again by the size check below.
  for (const std::string& line : reported) {
    EXPECT_NE(ls.out.find(line), std::string::npos) << line << " reported success but is lost:\n"
                                                    << ls.out;
  }
  EXPECT_EQ(reported.size(), static_cast<size_t>(kWriters));
}

TEST_F(CliSafety, AHeldLockIsWaitedForThenReportedAndTheProcessCannotDumpCore) {
  const std::string before = ReadFile(vault_);
  std::optional<int> status;
  {
    // The lock is held by this process until the end of the block, so the child's add cannot get
    // it.
    VaultLock held(vault_);
    ChildProcess writer({MUROKEY_CLI_PATH, "add", vault_, "Forums", "x"}, "master\npw\n");
    // While it waits for the lock, the process has a core size limit of 0.
    std::string limits;
    // Polls the child's /proc limits file for up to 3 seconds. The core file row must show 0 for
    // both the soft limit and the hard limit. `limits` keeps the last text read, for the failure
    // message.
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          std::ifstream in("/proc/" + std::to_string(writer.Pid()) + "/limits");
          std::stringstream text;
          text << in.rdbuf();
          limits = text.str();
          return limits.find("Max core file size") != std::string::npos &&
                 limits.find("Max core file size        0                    0") !=
                     std::string::npos;
        },
        3s))
        << limits;
    // The lock is still held here, so the writer must give up on its own within 20 seconds and
    // exit 1.
    status = writer.Wait(20s);
    ASSERT_TRUE(status.has_value()) << "the writer did not give up";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(writer.ErrorOutput().find("is being changed by another program"), std::string::npos)
        << writer.ErrorOutput();
  }
  // Runs after the lock's scope has ended: the refused add must have left the vault byte for byte
  // as it was.
  EXPECT_EQ(ReadFile(vault_), before);
  // Released: the same command goes through.
  EXPECT_EQ(Cli({"add", vault_, "Forums", "x"}, "master\npw\n").exitStatus, 0);
}

TEST_F(CliSafety, HostileVaultPathsAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.vorq").c_str(), 0600), 0);
  // A document nested 300000 elements deep inside one folder, written to deep.vorq with the
  // password "master". The CLI therefore gets past the password and fails in the parse.
  std::string deep = "<Vorq><Folder Name=\"f\">";
  for (int i = 0; i < 300000; ++i) deep += "<x>";
  for (int i = 0; i < 300000; ++i) deep += "</x>";
  deep += "</Folder></Vorq>";
  XMLToFile(deep, dir_ / "deep.vorq", "master");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"ls", dir_ / "fifo.vorq"}, "it is a FIFO"},
      {{"add", dir_ / "fifo.vorq", "Forums", "x"}, "it is a FIFO"},
      {{"ls", dir_.path()}, "it is a folder"},
      {{"ls", dir_ / "deep.vorq"}, "nested too deeply: line 1, column "},
      {{"export", dir_ / "deep.vorq", dir_ / "report.txt"}, "nested too deeply"},
  };
  for (const Case& c : cases) {
    const auto r = Cli(c.args, "master\npw\n");
    EXPECT_EQ(r.exitStatus, 1) << c.args[0] << " " << c.args[1]
                               << (r.exitStatus == -1 ? ": hung" : "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The export of the deep vault must fail without leaving a report file behind.
  EXPECT_FALSE(std::ifstream(dir_ / "report.txt").good());
}

TEST_F(CliSafety, AReadOnlyVaultIsExplainedAndLeftAsItIs) {
  // The vault is made read-only before the snapshot. The second input line answers the
  // new-password prompt of passwd.
  ASSERT_EQ(::chmod(vault_.c_str(), 0444), 0);
  const std::string before = ReadFile(vault_);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", vault_, "Forums", "x"},
        {"mkdir", vault_, "New"},
        {"rm", vault_, "Forums"},
        {"passwd", vault_}}) {
    const auto r = Cli(args, "master\nnew master\n");
    EXPECT_EQ(r.exitStatus, 1) << args[0];
    EXPECT_NE(r.err.find("the file is read-only"), std::string::npos) << r.err;
  }
  // After the refusals, both the content and the permission bits must be unchanged.
  EXPECT_EQ(ReadFile(vault_), before);
  struct stat st {};
  ASSERT_EQ(::stat(vault_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(Cli({"ls", vault_}, "master\n").exitStatus, 0);  // reading is fine
}

TEST_F(CliSafety, ExportNeverWritesThroughALink) {
  const std::string victim = dir_ / "victim";
  WriteFile(victim, "keep");
  // report.txt is a symbolic link to victim. The export must refuse it, and victim must keep
  // "keep".
  ASSERT_EQ(::symlink(victim.c_str(), (dir_ / "report.txt").c_str()), 0);
  const auto r = Cli({"export", vault_, dir_ / "report.txt"}, "master\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("it is a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(victim), "keep");
}

TEST_F(CliSafety, ImportRefusesLossWithTheReasonAndPosition) {
  const std::string doc = dir_ / "doc.xml";
  WriteFile(doc, "<Vorq>\n  <Record Title=\"stray\" Password=\"p\"/>\n</Vorq>");
  const auto r = Cli({"import-xml", dir_ / "new.vorq", doc}, "new master\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("line 2, column 3: a Record outside a Folder"), std::string::npos) << r.err;
  // A refused import must not create the new vault.
  EXPECT_FALSE(std::ifstream(dir_ / "new.vorq").good());
  ASSERT_EQ(::mkfifo((dir_ / "doc.fifo").c_str(), 0600), 0);
  const auto f = Cli({"import-xml", dir_ / "new.vorq", dir_ / "doc.fifo"}, "new master\n");
  EXPECT_EQ(f.exitStatus, 1) << (f.exitStatus == -1 ? "hung on the FIFO" : "");
  EXPECT_NE(f.err.find("it is a FIFO"), std::string::npos) << f.err;
}

}  // namespace
}  // namespace murokey
