#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "core/vault/RecordRules.h"
#include "core/vault/VaultFile.h"
#include "support/Locales.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::TempDir;

// "中文" and friends, written as UTF-8 bytes.
const std::string kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
const std::string kZhong = "\xE4\xB8\xAD";                 // 中
const std::string kGbkZhongWen = "\xD6\xD0\xCE\xC4";       // 中文 in GBK

TEST(CodePage, Utf8LocalePassesTextThroughAndCountsUtf8Bytes) {
  test::UseUtf8Locale();
  EXPECT_TRUE(SystemCodePageIsUtf8());
  EXPECT_EQ(ToUtf8(kZhongWen), kZhongWen);
  EXPECT_EQ(FromUtf8(kZhongWen), kZhongWen);
  // Bytes that are not UTF-8 cannot be written as XML: they are replaced.
  EXPECT_EQ(ToUtf8("a\xFF"
                   "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(FromUtf8("a\xC3"
                     "b"),
            "a?b");
  // Two Chinese characters are six bytes here, so they make a long enough password; one is not.
  EXPECT_EQ(CheckNewVaultPassword(kZhongWen, kZhongWen), PasswordCheck::Ok);
  EXPECT_EQ(CheckNewVaultPassword(kZhong, kZhong), PasswordCheck::TooShort);
}

TEST(CodePage, TheCLocaleIsReadAsUtf8) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(SystemCodeSet(), "UTF-8");
  EXPECT_EQ(FromUtf8(kZhongWen), kZhongWen);
}

// Code page 936: a GBK locale generated into the test's own folder.
class GbkCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::MakeLocale(dir_.path(), "zh_CN.GBK"), "");
    ASSERT_EQ(setenv("LOCPATH", dir_.path().c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.GBK"), nullptr)
        << "the generated GBK locale does not load";
    ASSERT_EQ(SystemCodeSet(), "GBK");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    unsetenv("LOCPATH");
  }
  TempDir dir_;
};

TEST_F(GbkCodePage, ByteLengthsFollowTheCodePage) {
  EXPECT_FALSE(SystemCodePageIsUtf8());
  const std::string local = FromUtf8(kZhongWen);
  EXPECT_EQ(local, kGbkZhongWen);
  EXPECT_EQ(ToUtf8(local), kZhongWen);
  // Two Chinese characters are four bytes: just long enough; one is two.
  EXPECT_EQ(CheckNewVaultPassword(local, local), PasswordCheck::Ok);
  EXPECT_EQ(CheckNewVaultPassword(FromUtf8(kZhong), FromUtf8(kZhong)), PasswordCheck::TooShort);
  EXPECT_EQ(CheckPasswordChange("old", "old", FromUtf8(kZhong) + "a", FromUtf8(kZhong) + "a"),
            PasswordCheck::TooShort);
  // Characters GBK cannot hold are lost on reading.
  EXPECT_EQ(FromUtf8("a\xF0\x9F\x98\x80"
                     "b"),
            "a?b");
  EXPECT_EQ(FromUtf8("\xE0\xB8\x81t\xE0\xB8\x81"), "?t?");  // nor is Thai
  // A GBK byte sequence cut short.
  EXPECT_EQ(ToUtf8("ab\xD6"), "ab\xEF\xBF\xBD");
}

TEST_F(GbkCodePage, KeyDigestOfAChinesePasswordDependsOnTheCodePage) {
  const VaultKey key = test::TestKey();
  const std::string password = kZhongWen + "123";
  const auto utf8Digest = VaultKeyDigest(password, key);  // the bytes a UTF-8 system holds
  const auto gbkDigest = VaultKeyDigest(FromUtf8(password), key);
  EXPECT_NE(utf8Digest, gbkDigest);

  // The document is UTF-8 whatever the code page; reading gives code page text back.
  VaultTree tree(test::RootCollator());
  Node* f = tree.AddFolder(FromUtf8(kZhongWen));
  tree.AddRecord(f, FromUtf8(kZhong), test::Item("", FromUtf8(kZhongWen), "", ""));
  const std::string document = BuildDocument(tree);
  EXPECT_NE(document.find("Name=\"" + kZhongWen + "\" Expand"), std::string::npos);
  const std::string path = dir_ / "v.vorq";
  SaveDB(tree, path, FromUtf8(password), key);
  VaultTree loaded(test::RootCollator());
  EXPECT_FALSE(OpenVault(path, password, loaded, key));  // UTF-8 bytes of the same password
  ASSERT_TRUE(OpenVault(path, FromUtf8(password), loaded, key));
  EXPECT_EQ(test::Dump(loaded), test::Dump(tree));
  EXPECT_EQ(loaded.TopLevel(0)->Text(), kGbkZhongWen);
}

// File names under the two Chinese locales that are not UTF-8, each made
// by localedef into the test's own folder.
class ChineseFileNames : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string name = std::string("zh_CN.") + GetParam();
    ASSERT_EQ(test::MakeLocale(locales_.path(), name), "");
    env_.Set("LOCPATH", locales_.path());
    env_.Set("G_FILENAME_ENCODING", std::nullopt);
    env_.Set("G_BROKEN_FILENAMES", std::nullopt);
    ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr) << name << " does not load";
    ASSERT_EQ(SystemCodeSet(), GetParam());
  }
  void TearDown() override { std::setlocale(LC_ALL, "C.UTF-8"); }

  TempDir locales_;
  test::ScopedEnvironment env_;
  TempDir dir_;
};

TEST_P(ChineseFileNames, TypedPathsBecomeTheFileNamesTheDesktopWrites) {
  const std::string utf8Path = "/home/" + kZhongWen + "/db.vorq";
  const std::string typed = FromUtf8(utf8Path);  // the code page's bytes
  EXPECT_EQ(typed, "/home/" + kGbkZhongWen + "/db.vorq");
  struct Case {
    std::optional<std::string> filenameEncoding, broken;
    std::string fileName;
  };
  const Case cases[] = {
      // Qt and GLib write UTF-8 names whatever the locale.
      {std::nullopt, std::nullopt, utf8Path},
      {"UTF-8", std::nullopt, utf8Path},
      // Asked for the locale's code set: the code page's bytes as they are.
      {"@locale", std::nullopt, typed},
      {"@locale,UTF-8", std::nullopt, typed},
      {std::nullopt, "1", typed},
      // Another code set named first.
      {"GB18030,UTF-8", std::nullopt, typed},
      {"", std::nullopt, utf8Path},
  };
  for (const Case& c : cases) {
    env_.Set("G_FILENAME_ENCODING", c.filenameEncoding);
    env_.Set("G_BROKEN_FILENAMES", c.broken);
    EXPECT_EQ(ToFileName(typed), c.fileName) << c.filenameEncoding.value_or("(unset)");
    EXPECT_EQ(FromFileName(c.fileName), typed) << c.filenameEncoding.value_or("(unset)");
  }

  // A character outside GBK: GB18030 holds it in four bytes and it reaches
  // the file name whole; GBK cannot hold it, so it never gets that far.
  env_.Set("G_FILENAME_ENCODING", std::nullopt);
  env_.Set("G_BROKEN_FILENAMES", std::nullopt);
  const std::string outside = "\xF0\xA0\x80\x80";  // U+20000
  const bool gb18030 = std::string(GetParam()) == "GB18030";
  EXPECT_EQ(FromUtf8(outside), gb18030 ? "\x95\x32\x82\x36" : "?");
  if (gb18030) {
    EXPECT_EQ(ToFileName(FromUtf8(outside)), outside);
  }
}

// The lookup is the same under both locales; GBK's locale is quicker to make.
class ChineseVaultFileNames : public ChineseFileNames {};

TEST_P(ChineseVaultFileNames, ATypedChinesePathFindsTheVaultWhicheverWayItsNameWasWritten) {
  const ProgramFolders folders = {dir_ / "conf/", dir_ / "data/", false};
  const std::string typed = dir_.path() + "/" + FromUtf8(kZhongWen) + ".vorq";
  const std::string utf8Name = dir_ / (kZhongWen + ".vorq");
  const std::string localName = dir_ / (kGbkZhongWen + ".vorq");
  // Neither exists: a new vault gets the name the desktop's programs read.
  EXPECT_EQ(VaultFileName(typed, folders), utf8Name);
  test::WriteFile(localName, "x");
  EXPECT_EQ(VaultFileName(typed, folders), localName);
  test::WriteFile(utf8Name, "x");
  EXPECT_EQ(VaultFileName(typed, folders), utf8Name);

  // Relative and home paths resolve after the conversion.
  env_.Set("HOME", dir_ / "home");
  EXPECT_EQ(VaultFileName("~/" + FromUtf8(kZhongWen), folders), dir_ / ("home/" + kZhongWen));
  EXPECT_EQ(VaultFileName(FromUtf8(kZhongWen), folders), dir_ / ("data/" + kZhongWen));
}

INSTANTIATE_TEST_SUITE_P(Locales, ChineseFileNames, ::testing::Values("GBK", "GB18030"));
INSTANTIATE_TEST_SUITE_P(Locales, ChineseVaultFileNames, ::testing::Values("GBK"));

TEST(FileNames, UnderAUtf8LocaleNamesPassThrough) {
  test::UseUtf8Locale();
  test::ScopedEnvironment env;
  env.Set("G_FILENAME_ENCODING", std::nullopt);
  env.Set("G_BROKEN_FILENAMES", std::nullopt);
  EXPECT_EQ(FileNameCodeSet(), "UTF-8");
  EXPECT_EQ(ToFileName("/x/" + kZhongWen), "/x/" + kZhongWen);
  EXPECT_EQ(FromFileName("/x/\xFF"), "/x/\xFF");  // even bytes that are not UTF-8
}

TEST(RecordRules, NewRecordUrlFollowsTheFolderName) {
  test::UseUtf8Locale();
  const std::pair<std::string, std::string> cases[] = {
      {"FTP Accounts", "ftp://"},
      {"my ftp stuff", "ftp://"},
      {"FTP \xE5\xB8\x90\xE5\x8F\xB7", "ftp://"},  // FTP 帐号
      {"Local Applications", "n/a"},
      {"LOCAL applications", "n/a"},
      {"Local Applications 2", "http://"},
      {"Web Mail Sites", "http://"},
      {"", "http://"},
      {"\xE6\x9C\xAC\xE5\x9C\xB0\xE5\xBA\x94\xE7\x94\xA8\xE7\xA8\x8B\xE5\xBA\x8F", "http://"},
  };
  for (const auto& [folder, url] : cases) EXPECT_EQ(NewRecordUrl(folder), url) << folder;
  EXPECT_EQ(AsciiUpper("aBz\xC3\xA9-ftp"), "ABZ\xC3\xA9-FTP");
}

TEST(RecordRules, EditingANoteKeepsItsLineEnds) {
  struct Case {
    const char* before;
    const char* edited;  // as the text field gives it back: "\n" only
    const char* kept;
  };
  const Case cases[] = {
      // A CR LF note stays CR LF wherever it is edited, new lines included.
      {"one\r\ntwo", "one\ntwo!", "one\r\ntwo!"},
      {"one\r\ntwo", "one!\ntwo", "one!\r\ntwo"},
      {"one\r\ntwo", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"one\r\ntwo", "one\nnew\ntwo", "one\r\nnew\r\ntwo"},
      {"one\r\ntwo\r\n", "o\nne\ntwo\n", "o\r\nne\r\ntwo\r\n"},
      {"one\r\ntwo", "onetwo", "onetwo"},
      // LF and CR notes keep theirs.
      {"one\ntwo", "one\ntwo\nthree", "one\ntwo\nthree"},
      {"one\rtwo", "one\ntwo\n", "one\rtwo\r"},
      // A note with mixed ends: untouched lines keep their own, new lines
      // take the most common.
      {"a\nb\r\nc\r\nd", "a\nb\nc\nd!", "a\nb\r\nc\r\nd!"},
      {"a\nb\r\nc\r\nd", "a\nb\nx\nc\nd", "a\nb\r\nx\r\nc\r\nd"},
      {"a\r\nb\nc", "a\nb\nc\n", "a\r\nb\nc\r\n"},  // a tie: the first seen
      // Without any line end yet: LF.
      {"", "a\nb", "a\nb"},
      {"one", "one\n", "one\n"},
      // Blank lines are lines like any other.
      {"\r\n\r\n", "\n\nx", "\r\n\r\nx"},
      {"a\r\n\r\nb", "a\n\n\nb", "a\r\n\r\n\r\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepLineEnds(c.before, c.edited), c.kept)
        << ::testing::PrintToString(c.before) << " edited to "
        << ::testing::PrintToString(c.edited);
  }
}

TEST(RecordRules, PasswordChecksRunInOrder) {
  struct Case {
    const char* typedOld;
    const char* newPw;
    const char* confirm;
    PasswordCheck expected;
  };
  const Case cases[] = {
      {"wrong", "abc", "abd", PasswordCheck::WrongOld},  // reported even with other faults
      {"master", "abc", "abd", PasswordCheck::Mismatch},
      {"master", "abc", "abc", PasswordCheck::TooShort},
      {"master", "abcd", "abcd", PasswordCheck::Ok},
      {"master", "master", "master", PasswordCheck::Ok},  // the same password again is fine
      {"Master", "abcd", "abcd", PasswordCheck::WrongOld},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckPasswordChange(c.typedOld, "master", c.newPw, c.confirm), c.expected)
        << c.typedOld;
  }
  EXPECT_EQ(CheckNewVaultPassword("ab", "abc"), PasswordCheck::Mismatch);
  EXPECT_EQ(CheckNewVaultPassword("abc", "abc"), PasswordCheck::TooShort);
  EXPECT_EQ(CheckNewVaultPassword("", ""), PasswordCheck::TooShort);
  EXPECT_EQ(CheckNewVaultPassword("abcd", "abcd"), PasswordCheck::Ok);
}

}  // namespace
}  // namespace murokey
