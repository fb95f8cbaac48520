// The GNOME quick-login shortcut: the button of the quick-login settings
// dialog writes a custom keyboard shortcut into GNOME's settings. The
// settings go through GSettings' keyfile backend into a private folder
// (main() points the backend there before anything opens it), with the
// schemas of gnome-settings-daemon installed on this machine.

// GLib has a field named "signals", a word Qt's headers define: GLib first.
// clang-format off
#include <gio/gio.h>
// clang-format on

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/login/QuickLogin.h"
#include "gui/login/GnomeShortcut.h"
#include "gui/login/HotkeyEdit.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "support/Controls.h"
#include "support/FakeDesktop.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace murokey {
namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListGroup = "org/gnome/settings-daemon/plugins/media-keys";
constexpr const char* kEntryGroup =
    "org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/murokey";
constexpr std::uint16_t kCtrlShiftF5 = kHotkeyCtrl | kHotkeyShift | 116;
constexpr std::uint16_t kCtrlAltShift = kHotkeyCtrl | kHotkeyAlt | 16;  // Shift as the key

// The private configuration folder of this process (set up in main()).
std::filesystem::path& ConfigHome() {
  static std::filesystem::path home;
  return home;
}

struct SettingsDeleter {
  void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using SettingsPtr = std::unique_ptr<GSettings, SettingsDeleter>;

// Fails, saying what to install, when the system lacks gnome-settings-daemon's
// schemas: without them nothing here can run.
::testing::AssertionResult SchemasInstalled() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  for (const char* id : {kListSchema, kEntrySchema}) {
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
    if (schema == nullptr) {
      return ::testing::AssertionFailure()
             << "the GSettings schema " << id
             << " is not installed; the package gnome-settings-daemon-common "
                "(scripts/packages.txt) provides it";
    }
    g_settings_schema_unref(schema);
  }
  return ::testing::AssertionSuccess();
}

SettingsPtr ListSettings() { return SettingsPtr(g_settings_new(kListSchema)); }
SettingsPtr EntrySettings() {
  return SettingsPtr(g_settings_new_with_path(kEntrySchema, kGnomeShortcutPath));
}

std::vector<std::string> Strings(gchar** strv) {
  std::vector<std::string> strings;
  for (gchar** s = strv; s != nullptr && *s != nullptr; ++s) strings.emplace_back(*s);
  g_strfreev(strv);
  return strings;
}

void SetList(const std::vector<std::string>& paths) {
  std::vector<const gchar*> strv;
  for (const std::string& path : paths) strv.push_back(path.c_str());
  strv.push_back(nullptr);
  ASSERT_TRUE(g_settings_set_strv(ListSettings().get(), "custom-keybindings", strv.data()));
  g_settings_sync();
}

// What the keyfile on disk holds for a key: the GVariant text the backend
// wrote, parsed; nullopt when the key is not there.
std::optional<std::vector<std::string>> StoredStrings(const char* group, const char* key) {
  const std::filesystem::path file = ConfigHome() / "glib-2.0" / "settings" / "keyfile";
  GKeyFile* keyfile = g_key_file_new();
  std::optional<std::vector<std::string>> result;
  if (g_key_file_load_from_file(keyfile, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* text = g_key_file_get_value(keyfile, group, key, nullptr)) {
      if (GVariant* value = g_variant_parse(nullptr, text, nullptr, nullptr, nullptr)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
          result = std::vector<std::string>{g_variant_get_string(value, nullptr)};
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
          result = Strings(g_variant_dup_strv(value, nullptr));
        }
        g_variant_unref(value);
      }
      g_free(text);
    }
  }
  g_key_file_free(keyfile);
  return result;
}
std::optional<std::string> StoredString(const char* key) {
  auto strings = StoredStrings(kEntryGroup, key);
  if (!strings || strings->size() != 1) return std::nullopt;
  return strings->front();
}

// Each case starts from GNOME's defaults: no custom shortcuts.
class GnomeShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SchemasInstalled());
    SettingsPtr entry = EntrySettings();
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry.get(), key);
    g_settings_reset(ListSettings().get(), "custom-keybindings");
    g_settings_sync();
  }

  // Shows the dialog with the given hotkey, clicks its GNOME button and
  // returns the boxes that told the user what happened.
  std::vector<test::ShownMessage> Click(std::uint16_t hotkey) {
    FakeDesktop desktop;
    QuickLoginSettingsDialog form(desktop);
    form.OfferGnomeShortcut();
    test::Control<HotkeyEdit>(form, "hotkeyEdit")->SetHotKey(hotkey);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form)) << "the dialog never appeared";
    auto* button = test::Control<QPushButton>(form, "gnomeShortcutButton");
    EXPECT_TRUE(button->isVisible());
    test::ScriptedMessages messages{test::ScriptedMessages::kFailUnscripted};
    QTest::mouseClick(button, Qt::LeftButton);
    return messages.Shown();
  }

  static std::string OwnCommand() {
    return GnomeShortcut::Command(QCoreApplication::applicationFilePath().toStdString());
  }
};

TEST_F(GnomeShortcutTest, FreshListGetsTheEntryWithNameCommandAndBinding) {
  const auto shown = Click(kDefaultQuickLoginHotkey);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MessageKind::Information);
  EXPECT_TRUE(shown[0].text.contains(QStringLiteral("<Control><Alt>f")))
      << shown[0].text.toStdString();
  EXPECT_TRUE(shown[0].text.contains(QString::fromStdString(OwnCommand())))
      << shown[0].text.toStdString();

  // Through GSettings, as GNOME reads it.
  EXPECT_EQ(Strings(g_settings_get_strv(ListSettings().get(), "custom-keybindings")),
            std::vector<std::string>{kGnomeShortcutPath});
  SettingsPtr entry = EntrySettings();
  for (const auto& [key, expected] :
       std::vector<std::pair<const char*, std::string>>{{"name", "Murokey quick login"},
                                                        {"command", OwnCommand()},
                                                        {"binding", "<Control><Alt>f"}}) {
    gchar* value = g_settings_get_string(entry.get(), key);
    EXPECT_EQ(std::string(value), expected) << key;
    g_free(value);
    // And on disk.
    EXPECT_EQ(StoredString(key), expected) << key;
  }
  EXPECT_EQ(StoredStrings(kListGroup, "custom-keybindings"),
            std::vector<std::string>{kGnomeShortcutPath});
  // The command starts this very program.
  gchar** argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(OwnCommand().c_str(), nullptr, &argv, nullptr));
  EXPECT_EQ(Strings(argv),
            (std::vector<std::string>{QCoreApplication::applicationFilePath().toStdString(),
                                      "--quick-login"}));
}

TEST_F(GnomeShortcutTest, KeepsOtherShortcutsAndListsItsOwnOnce) {
  const std::vector<std::string> others = {
      "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/",
      "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/"};
  SetList(others);
  std::vector<std::string> expected = others;
  expected.emplace_back(kGnomeShortcutPath);
  // A second click (with another hotkey) changes the entry, not the list.
  for (const std::uint16_t hotkey : {kDefaultQuickLoginHotkey, kCtrlShiftF5}) {
    const auto shown = Click(hotkey);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Information) << shown[0].text.toStdString();
    EXPECT_EQ(Strings(g_settings_get_strv(ListSettings().get(), "custom-keybindings")), expected);
    EXPECT_EQ(StoredStrings(kListGroup, "custom-keybindings"), expected);
  }
  EXPECT_EQ(StoredString("binding"), "<Control><Shift>F5");
}

TEST_F(GnomeShortcutTest, HotkeyWithoutAKeyGivesAnErrorAndWritesNothing) {
  const auto shown = Click(kCtrlAltShift);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MessageKind::Error);
  EXPECT_TRUE(shown[0].text.contains(QStringLiteral("GNOME"))) << shown[0].text.toStdString();
  EXPECT_TRUE(Strings(g_settings_get_strv(ListSettings().get(), "custom-keybindings")).empty());
  EXPECT_EQ(StoredString("binding"), std::nullopt);
}

TEST(GnomeShortcutNotation, AcceleratorsAndCommands) {
  struct Accelerator {
    std::uint16_t hotkey;
    const char* expected;
  };
  for (const Accelerator& c : std::vector<Accelerator>{
           {kDefaultQuickLoginHotkey, "<Control><Alt>f"},
           {kCtrlShiftF5, "<Control><Shift>F5"},
           {kHotkeyCtrl | kHotkeyAlt | kHotkeyShift | '1', "<Control><Shift><Alt>1"},
           {kHotkeyAlt | 13, "<Alt>Return"},
           {kHotkeyCtrl | 36, "<Control>Home"},
           {kHotkeyCtrl | kHotkeyAlt | 189, "<Control><Alt>minus"},
           {kHotkeyCtrl | 0, ""},
           {kCtrlAltShift, ""}})
    EXPECT_EQ(GnomeShortcut::Accelerator(c.hotkey), c.expected) << c.hotkey;

  struct Command {
    const char* executable;
    const char* expected;
  };
  for (const Command& c : std::vector<Command>{
           {"/usr/bin/murokey", "/usr/bin/murokey --quick-login"},
           {"/opt/my apps/murokey", "'/opt/my apps/murokey' --quick-login"},
           {"/home/o'neil/bin/murokey", "'/home/o'\\''neil/bin/murokey' --quick-login"},
           {"/tmp/a\"b/murokey", "'/tmp/a\"b/murokey' --quick-login"}}) {
    const std::string command = GnomeShortcut::Command(c.executable);
    EXPECT_EQ(command, c.expected);
    // GNOME splits it back into the program and its one argument.
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr)) << command;
    EXPECT_EQ(Strings(argv), (std::vector<std::string>{c.executable, "--quick-login"}));
  }
}

TEST(GnomeShortcutButton, ShownOnlyWhereGnomesSchemasAre) {
  ASSERT_TRUE(SchemasInstalled());
  FakeDesktop desktop;
  test::TempDir empty;
  struct Case {
    std::string schemaDir;
    bool offered;
  };
  for (const Case& c : std::vector<Case>{{empty.path(), false}, {"", true}}) {
    QuickLoginSettingsDialog form(desktop);
    form.OfferGnomeShortcut(c.schemaDir);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form)) << "the dialog never appeared";
    auto* button = form.findChild<QPushButton*>(QStringLiteral("gnomeShortcutButton"));
    EXPECT_EQ(button != nullptr, c.offered) << "schemas from \"" << c.schemaDir << "\"";
    if (button != nullptr) {
      EXPECT_TRUE(button->isVisible());
      EXPECT_EQ(button->text(), QStringLiteral("设置 GNOME 快捷键"));
    }
    EXPECT_EQ(GnomeShortcut(c.schemaDir).Available(), c.offered);
  }
  // Without its schemas a click writes nothing and says why.
  EXPECT_EQ(GnomeShortcut(empty.path()).Write(kDefaultQuickLoginHotkey, "/usr/bin/murokey"),
            GnomeShortcutResult::kNoSchema);
}

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery lists the tests without a display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // GNOME's settings of this process go to a keyfile in a private folder,
  // never to the user's own: set before GLib reads either variable.
  murokey::test::TempDir config;
  murokey::ConfigHome() = config.path();
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
