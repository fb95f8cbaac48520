// murokey-cli end to end: the built binary, passwords on standard input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>

#include "support/VaultTestSupport.h"

extern char** environ;

namespace murokey {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// status stays -1 if the spawn fails. Otherwise it is the exit code, or 128 plus the signal
// number; for example, a kill by SIGKILL (9) gives 137.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class Cli : public ::testing::Test {
 protected:
  // Runs murokey-cli with args; stdin holds `input`. Output goes through files,
  // so nothing can block on a full pipe.
  Result Run(const std::vector<std::string>& args, const std::string& input) {
    // The same three files in dir_ are used on every Run. stdin is rewritten each time, and
    // O_TRUNC empties stdout and stderr.
    const std::string in = dir_ / ".stdin", out = dir_ / ".stdout", err = dir_ / ".stderr";
    WriteFile(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions open the files as descriptors 0, 1 and 2 in the child before the binary runs.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv = {MUROKEY_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // posix_spawn takes a null-terminated array of mutable char pointers. These point into argv's
    // strings, which outlive the call.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // The child runs under a UTF-8 locale whatever the test's environment is.
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
    // Copies the environment without any LC_ALL it already has, so the child sees only the LC_ALL
    // added above. rfind(..., 0) == 0 is a prefix test.
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("LC_ALL=", 0) != 0) env.push_back(*e);
    }
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = 0;
    Result r;
    // cargv[0] is used as a path, since posix_spawn does not search PATH. rc is the error number
    // itself, which is why strerror(rc) is used and not errno.
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << MUROKEY_CLI_PATH << ": " << std::strerror(rc);
      return r;
    }
    int status = 0;
    // Waits for the child to end, then reads both output files.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  TempDir dir_;
  // The space in the name checks that a path reaches the CLI as a single argument.
  const std::string vault_ = dir_ / "my vault.vorq";
};

#define EXPECT_OK(r) EXPECT_EQ((r).status, 0) << (r).err
// The do/while(0) makes the two checks a single statement, so the macro can follow an if.
#define EXPECT_FAILS_WITH(r, text)                                             \
  do {                                                                         \
    EXPECT_NE((r).status, 0);                                                  \
    EXPECT_NE((r).err.find(text), std::string::npos) << "stderr: " << (r).err; \
  } while (0)

// The six folders that a new vault lists. Forums comes before FTP Accounts, so the order is not
// plain byte order.
const std::string kBuiltInListing =
    "Business Sites\nForums\nFTP Accounts\nGeneral Sites\nLocal Applications\nWeb Mail Sites\n";

TEST_F(Cli, CreateListAddShowRemove) {
  // "abc" is too short and leaves no file behind; "abcd" is accepted. A second create must fail
  // and leave the first vault unchanged.
  EXPECT_FAILS_WITH(Run({"create", vault_}, "abc\n"), "too short");
  EXPECT_FALSE(std::filesystem::exists(vault_));
  EXPECT_OK(Run({"create", vault_}, "abcd\n"));
  const std::string created = ReadFile(vault_);
  EXPECT_FAILS_WITH(Run({"create", vault_}, "abcd\n"), "already exists");
  EXPECT_EQ(ReadFile(vault_), created);

  Result ls = Run({"ls", vault_}, "abcd\n");
  EXPECT_OK(ls);
  EXPECT_EQ(ls.out, kBuiltInListing);

  // The title mixes quotes, CJK text and XML special characters. The note carries a newline, given
  // as an argument.
  const std::string title = "Bob's \"mail\" 邮箱 <&>";
  EXPECT_OK(Run({"add", vault_, "Web Mail Sites", title, "--user", "bob", "--note", "two\nlines"},
                "abcd\nrecord pw \"x\"\n"));
  EXPECT_OK(Run({"add", vault_, "FTP Accounts", "files"}, "abcd\n"));
  EXPECT_OK(Run({"add", vault_, "Local Applications", "editor", "--url", "/usr/bin/vi"}, "abcd\n"));
  EXPECT_OK(Run({"mkdir", vault_, "中文 文件夹"}, "abcd\n"));
  EXPECT_OK(Run({"add", vault_, "中文 文件夹", "记录"}, "abcd\nzz\n"));
  EXPECT_FAILS_WITH(Run({"mkdir", vault_, "Forums"}, "abcd\n"), "already exists");
  EXPECT_FAILS_WITH(Run({"add", vault_, "No Such Folder", "x"}, "abcd\n"), "No Such Folder");

  ls = Run({"ls", vault_}, "abcd\n");
  EXPECT_OK(ls);
  // ls prints each folder name, then its records indented by two spaces. The new CJK folder comes
  // last.
  EXPECT_EQ(
      ls.out,
      "Business Sites\nForums\nFTP Accounts\n  files\nGeneral Sites\nLocal Applications\n  editor\n"
      "Web Mail Sites\n  " +
          title + "\n中文 文件夹\n  记录\n");

  Result show = Run({"show", vault_, "Web Mail Sites", title}, "abcd\n");
  EXPECT_OK(show);
  EXPECT_EQ(show.out,
            "Title: " + title +
                "\nURL: http://\nName: bob\nPassword: record pw \"x\"\nNote: two\nlines\n");
  show = Run({"show", vault_, "FTP Accounts", "files"}, "abcd\n");
  EXPECT_NE(show.out.find("URL: ftp://\n"), std::string::npos) << show.out;
  show = Run({"show", vault_, "Local Applications", "editor"}, "abcd\n");
  EXPECT_NE(show.out.find("URL: /usr/bin/vi\n"), std::string::npos) << show.out;
  EXPECT_FAILS_WITH(Run({"show", vault_, "Forums", "nothing"}, "abcd\n"), "nothing");

  EXPECT_OK(Run({"rm", vault_, "Web Mail Sites", title}, "abcd\n"));
  // rm with only a folder name removes the folder and its record.
  EXPECT_OK(Run({"rm", vault_, "中文 文件夹"}, "abcd\n"));
  ls = Run({"ls", vault_}, "abcd\n");
  EXPECT_EQ(ls.out,
            "Business Sites\nForums\nFTP Accounts\n  files\nGeneral Sites\nLocal Applications\n"
            "  editor\nWeb Mail Sites\n");
}

TEST_F(Cli, WrongPasswordSaysSoAndChangesNothing) {
  ASSERT_EQ(Run({"create", vault_}, "right pw\n").status, 0);
  const std::string before = ReadFile(vault_);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ls", vault_},
                                               {"show", vault_, "Forums", "x"},
                                               {"add", vault_, "Forums", "x"},
                                               {"rm", vault_, "Forums"},
                                               {"mkdir", vault_, "New"},
                                               {"passwd", vault_},
                                               {"xml", vault_}}) {
    // The second input line is for the commands that ask for a new password. Each command must
    // fail on the wrong password and print nothing to stdout.
    Result r = Run(args, "wrong pw\nnew password\n");
    EXPECT_FAILS_WITH(r, "wrong master password");
    EXPECT_EQ(r.out, "") << args[0];
  }
  EXPECT_EQ(ReadFile(vault_), before);
  // Empty stdin gives "no master password". A missing vault is named in the error.
  EXPECT_FAILS_WITH(Run({"ls", vault_}, ""), "no master password");
  EXPECT_FAILS_WITH(Run({"ls", dir_ / "missing.vorq"}, "x\n"), "missing.vorq");
}

TEST_F(Cli, PasswdXmlAndImportXml) {
  ASSERT_EQ(Run({"create", vault_}, "old pw\n").status, 0);
  ASSERT_EQ(Run({"add", vault_, "Forums", "board", "--user", "me"}, "old pw\nsecret\n").status, 0);

  EXPECT_FAILS_WITH(Run({"passwd", vault_}, "old pw\nabc\n"), "too short");
  EXPECT_OK(Run({"passwd", vault_}, "old pw\nnew pw\n"));
  EXPECT_FAILS_WITH(Run({"ls", vault_}, "old pw\n"), "wrong master password");

  Result xml = Run({"xml", vault_}, "new pw\n");
  EXPECT_OK(xml);
  // xml joins lines with CRLF and ends without a newline. Empty folders are self-closed, Expand is
  // written as False or True, and record attributes come in a fixed order.
  const std::string expected =
      "<Vorq>\r\n"
      "  <Folder Name=\"Business Sites\" Expand=\"False\"/>\r\n"
      "  <Folder Name=\"Forums\" Expand=\"False\"><Record Title=\"board\" URL=\"http://\" "
      "Name=\"me\" "
      "Password=\"secret\" Note=\"\"/></Folder>\r\n"
      "  <Folder Name=\"FTP Accounts\" Expand=\"False\"/>\r\n"
      "  <Folder Name=\"General Sites\" Expand=\"False\"/>\r\n"
      "  <Folder Name=\"Local Applications\" Expand=\"False\"/>\r\n"
      "  <Folder Name=\"Web Mail Sites\" Expand=\"False\"/>\r\n"
      "</Vorq>";
  EXPECT_EQ(xml.out, expected);

  // Import into a new vault: new-vault rules for the password.
  const std::string doc = dir_ / "doc.xml";
  // Expand="1" comes back as True and missing record attributes come back empty. Folder A is
  // listed before Z in the output.
  WriteFile(doc,
            "<Vorq><Folder Name=\"Z\" Expand=\"1\"><Record Title=\"t\" Password=\"p\"/></Folder>"
            "<Folder Name=\"A\"/></Vorq>");
  const std::string copy = dir_ / "copy.vorq";
  // A new target follows the new-vault password rule, and a refused import creates nothing.
  EXPECT_FAILS_WITH(Run({"import-xml", copy, doc}, "abc\n"), "too short");
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_OK(Run({"import-xml", copy, doc}, "copy pw\n"));
  xml = Run({"xml", copy}, "copy pw\n");
  EXPECT_EQ(
      xml.out,
      "<Vorq>\r\n  <Folder Name=\"A\" Expand=\"False\"/>\r\n  <Folder Name=\"Z\" Expand=\"True\">"
      "<Record Title=\"t\" URL=\"\" Name=\"\" Password=\"p\" Note=\"\"/></Folder>\r\n</Vorq>");

  // Replacing an existing vault needs its password; a bad document changes nothing.
  const std::string exported = dir_ / "exported.xml";
  WriteFile(exported, expected);
  const std::string before = ReadFile(copy);
  // Replacing copy.vorq needs copy.vorq's own password; "new pw" belongs to the other vault.
  EXPECT_FAILS_WITH(Run({"import-xml", copy, exported}, "new pw\n"), "wrong master password");
  WriteFile(dir_ / "bad.xml", "<Vorq><Folder Name=\"x\" Expand=\"maybe\"/></Vorq>");
  // In this document "<Vorq>" takes columns 1-6, "<Folder" 7-13, ` Name="x"` 14-22 and ` Expand=`
  // 23-30. The quote is at 31, so column 32 is the "m" of maybe.
  EXPECT_FAILS_WITH(Run({"import-xml", copy, dir_ / "bad.xml"}, "copy pw\n"),
                    "line 1, column 32: the Expand value");
  EXPECT_EQ(ReadFile(copy), before);
  // Importing the exported text and exporting again gives the same bytes.
  EXPECT_OK(Run({"import-xml", copy, exported}, "copy pw\n"));
  xml = Run({"xml", copy}, "copy pw\n");
  EXPECT_EQ(xml.out, expected);
}

}  // namespace
}  // namespace murokey
