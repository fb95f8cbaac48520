// Locales the tests need but a machine may not have generated (GBK, GB18030),
// made with localedef into a test's own folder and loaded through LOCPATH.
//
//   ASSERT_EQ(test::MakeLocale(dir.path(), "zh_CN.GBK"), "");
//   setenv("LOCPATH", dir.path().c_str(), 1);
//   setlocale(LC_ALL, "zh_CN.GBK");
#pragma once

#include <string>

namespace murokey::test {

// Makes the locale `name` (language "." character set, as in "zh_CN.GBK")
// in folder. Returns an empty string, or why the locale could not be made.
std::string MakeLocale(const std::string& folder, const std::string& name);

}  // namespace murokey::test
