// The interface's language from the user's environment.
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "core/text/Language.h"

namespace murokey {
namespace {

// One environment to test. Its name becomes the test's name through the generator at
// instantiation.
struct LanguageCase {
  const char* name;
  // Variables absent from the map read as unset.
  std::map<std::string, std::string> environment;
  UiLanguage expected;
};

// The same environments the window program is started under in the X11
// tests, where Qt reads them.
const LanguageCase kCases[] = {
    {"AmericanEnglish", {{"LANG", "en_US.UTF-8"}}, UiLanguage::English},
    {"BritishEnglishWithoutCodeSet", {{"LANG", "en_GB"}}, UiLanguage::English},
    {"LanguageListBeforeAChineseLocale",
     {{"LANGUAGE", "en:zh"}, {"LANG", "zh_CN.UTF-8"}},
     UiLanguage::English},
    {"Chinese", {{"LANG", "zh_CN.UTF-8"}}, UiLanguage::Source},
    {"TraditionalChinese", {{"LANG", "zh_TW.UTF-8"}}, UiLanguage::Source},
    {"ChineseListedFirst", {{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, UiLanguage::Source},
    {"German", {{"LANG", "de_DE.UTF-8"}}, UiLanguage::Source},
    {"FrenchWithEnglishAsSecondChoice",
     {{"LANGUAGE", "fr:en"}, {"LANG", "fr_FR.UTF-8"}},
     UiLanguage::English},
    {"OnlyALanguageTheProgramLacks",
     {{"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}},
     UiLanguage::Source},
    {"EmptyLanguageListIsIgnored",
     {{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}},
     UiLanguage::English},
    {"CLocale", {{"LANG", "C"}}, UiLanguage::Source},
    {"PosixLocale", {{"LANG", "POSIX"}}, UiLanguage::Source},
    {"CUtf8Locale", {{"LANG", "C.UTF-8"}}, UiLanguage::Source},
    {"NothingSet", {}, UiLanguage::Source},
    // gettext ignores LANGUAGE in the C locale, though Qt would list it.
    {"LanguageListInTheCLocale", {{"LANGUAGE", "en"}, {"LANG", "C"}}, UiLanguage::Source},
    {"LcAllOverLang", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, UiLanguage::Source},
    {"LcMessagesOverLang",
     {{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}},
     UiLanguage::Source},
    {"EnglishMessagesInAChineseLocale",
     {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}},
     UiLanguage::English},
    {"LcAllOverLcMessages",
     {{"LC_ALL", "en_AU.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
     UiLanguage::English},
};

// Runs once for each entry of kCases.
class LanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, ChosenFromTheEnvironment) {
  const LanguageCase& c = GetParam();
  // Returns nullptr for a variable that is not in the map. Otherwise it returns a pointer into the
  // map's string, which lives as long as the static kCases.
  const GetEnv getenv = [&c](const char* name) -> const char* {
    const auto found = c.environment.find(name);
    return found == c.environment.end() ? nullptr : found->second.c_str();
  };
  // Each case fixes the order of precedence: LC_ALL over LC_MESSAGES over LANG. LANGUAGE is
  // honoured only outside the C and POSIX locales, and it is ignored when empty.
  EXPECT_EQ(EnvironmentUiLanguage(getenv), c.expected);
}

// Googletest needs parameter names that are unique and made of letters, digits and underscores,
// which every name in kCases is.
INSTANTIATE_TEST_SUITE_P(Environments, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The lists as Qt gives them (BCP 47 names, likely scripts added).
TEST(Language, QtsListsOfLanguages) {
  // The first language in the list decides, so English listed before Chinese gives English even
  // under a Chinese locale.
  EXPECT_EQ(ChooseUiLanguage({"en-US", "en-Latn-US", "en"}, "en_US.UTF-8"), UiLanguage::English);
  EXPECT_EQ(
      ChooseUiLanguage({"en", "en-Latn-US", "en-US", "zh", "zh-Hans-CN", "zh-CN"}, "zh_CN.UTF-8"),
      UiLanguage::English);
  EXPECT_EQ(ChooseUiLanguage({"zh-CN", "zh-Hans-CN", "zh"}, "zh_CN.UTF-8"), UiLanguage::Source);
  EXPECT_EQ(ChooseUiLanguage({"C"}, "C"), UiLanguage::Source);
  // A C locale gives Source even when the list asks for English, as in LanguageListInTheCLocale.
  EXPECT_EQ(ChooseUiLanguage({"en-US"}, "C.UTF-8"), UiLanguage::Source);
  // Both the language names and the locale match without regard to case.
  EXPECT_EQ(ChooseUiLanguage({"EN"}, "EN_us"), UiLanguage::English);
}

}  // namespace
}  // namespace murokey
