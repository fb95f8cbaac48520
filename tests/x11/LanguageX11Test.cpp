// The built program picks its language as a user's desktop sets it: started
// under each locale setting, its first window, the vault dialog, is titled
// in English or in the texts as written. Qt reads the environment here, so
// this is the language choice end to end (the unit table checks the rule).
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "x11/ProgramX11Fixture.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::RunClient;

class LanguageX11Test : public test::ProgramX11Fixture {
 protected:
  // The title of the program's first window when started with only these
  // language settings.
  std::string FirstWindowTitle(const std::vector<std::pair<const char*, const char*>>& settings) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
      environment_.Set(name, std::nullopt);
    for (const auto& [name, value] : settings) environment_.Set(name, std::string(value));
    ChildProcess program({Program()});
    const std::string window = WaitForWindow(program.Pid(), "");
    if (window.empty()) return "(no window: " + program.ErrorOutput() + ")";
    const auto name = RunClient({"xdotool", "getwindowname", window});
    return name.out.substr(0, name.out.find('\n'));
  }

 private:
  test::ScopedEnvironment environment_;
};

TEST_F(LanguageX11Test, TheVaultDialogSpeaksTheUsersLanguage) {
  const std::string english = "Select Vault";
  const std::string source =
      "\xE6\x95\xB0\xE6\x8D\xAE\xE5\xBA\x93\xE9\x80\x89\xE6\x8B\xA9";  // 数据库选择
  const struct {
    std::vector<std::pair<const char*, const char*>> settings;
    const std::string& title;
  } cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, english},
      {{{"LANG", "en_GB"}}, english},
      {{{"LANGUAGE", "en:zh"}, {"LANG", "zh_CN.UTF-8"}}, english},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, english},
      {{{"LANG", "zh_CN.UTF-8"}}, source},
      {{{"LANG", "de_DE.UTF-8"}}, source},
      {{{"LANG", "C"}}, source},
      {{{"LANG", "POSIX"}}, source},
      {{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, source},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, source},
  };
  for (const auto& c : cases) {
    std::string settings;
    for (const auto& [name, value] : c.settings) settings += std::string(name) + "=" + value + " ";
    EXPECT_EQ(FirstWindowTitle(c.settings), c.title) << settings;
  }
}

}  // namespace
}  // namespace murokey
