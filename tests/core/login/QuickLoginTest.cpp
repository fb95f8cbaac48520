// Quick login's rules without a window: matching a window title to a record,
// the login script, and the hotkey value.
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/login/KeystrokeScript.h"
#include "core/login/QuickLogin.h"
#include "core/vault/VaultTree.h"
#include "platform/Hotkey.h"
#include "support/FakeKeyboard.h"

namespace murokey {
namespace {

std::unique_ptr<RecordData> Item(std::string name, std::string password) {
  auto item = std::make_unique<RecordData>();
  item->Name = std::move(name);
  item->Password = std::move(password);
  return item;
}

// Folders and their record titles, in the order given (names chosen so that
// the sorted order is the given one).
struct VaultFixture {
  VaultTree tree{Collator::ForLocale("root")};
  Node* Add(const std::string& folder, const std::string& title) {
    Node* f = nullptr;
    for (int i = 0; i < tree.TopLevelCount(); ++i)
      if (tree.TopLevel(i)->Text() == folder) f = tree.TopLevel(i);
    if (!f) f = tree.AddFolder(folder);
    return tree.AddRecord(f, title, Item("user-" + title, "pw-" + title));
  }
};

std::string MatchTitle(const VaultTree& tree, const std::string& windowTitle) {
  const Node* n = FindQuickLoginRecord(tree, windowTitle);
  return n ? n->Text() : "<none>";
}

TEST(QuickLoginMatch, FirstRecordInTreeOrderWinsIgnoringAsciiCase) {
  VaultFixture v;
  v.Add("1 First", "mail");
  v.Add("2 Second", "Example Mail");
  EXPECT_EQ(MatchTitle(v.tree, "Account Login - Example Mail"), "mail");

  VaultFixture swapped;
  swapped.Add("1 First", "Example Mail");
  swapped.Add("2 Second", "mail");
  EXPECT_EQ(MatchTitle(swapped.tree, "Account Login - Example Mail"), "Example Mail");
}

TEST(QuickLoginMatch, Table) {
  struct Case {
    std::string record;
    std::string window;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"gMail", "Inbox - GMAIL - Browser", true},
      {"inbox - gmail - browser!", "Inbox - Gmail - Browser", false},  // longer than the title
      {"", "Anything", false},                                         // empty never matches
      {"", "", false},
      {"x", "", false},
      {"Login", "Login", true},                                 // whole title
      {"n - B", "Login - Browser", true},                       // spans words
      {"Caf\xC3\xA9", "Caf\xC3\xA9 Login", true},               // non-ASCII: exact bytes
      {"CAF\xC3\x89", "caf\xC3\xA9 login", false},              // É is not é: no folding
      {"caf\xC3\xA9", "CAF\xC3\xA9 LOGIN", true},               // ASCII part folds
      {"\xD6\xD0\xCE\xC4", "GBK \xD6\xD0\xCE\xC4 page", true},  // GBK bytes
      {"\xD6\xD0\xCE\xC4", "GBK \xD6\xD0\xCE\xE4 page", false},
      {"ab", "xa", false},  // first byte only at the end
  };
  for (const Case& c : cases) {
    VaultFixture v;
    v.Add("Folder", c.record);
    EXPECT_EQ(FindQuickLoginRecord(v.tree, c.window) != nullptr, c.matches)
        << "record '" << c.record << "' in window '" << c.window << "'";
  }
}

TEST(QuickLoginMatch, RecordsOfEveryFolderAreSearchedInOrder) {
  VaultFixture v;
  v.Add("1 A", "alpha");
  v.Add("1 A", "beta");
  v.tree.AddFolder("2 Empty");
  v.Add("3 C", "gamma");
  v.Add("3 C", "alp");
  EXPECT_EQ(MatchTitle(v.tree, "gamma beta"), "beta");
  EXPECT_EQ(MatchTitle(v.tree, "GAMMA"), "gamma");
  EXPECT_EQ(MatchTitle(v.tree, "alpine"), "alp");
  EXPECT_EQ(MatchTitle(v.tree, "nothing here"), "<none>");
  EXPECT_EQ(MatchTitle(VaultTree(Collator::ForLocale("root")), "gamma"), "<none>");
}

TEST(QuickLoginMatch, WindowTitleIsCutAt1023BytesAndAtZero) {
  const std::string head(1015, '.');
  VaultFixture v;
  v.Add("F", "TAILWORD");  // bytes 1015..1022 of the title: still inside
  EXPECT_EQ(MatchTitle(v.tree, head + "tailword"), "TAILWORD");
  EXPECT_EQ(QuickLoginWindowTitle(head + "tailwordX").size(), 1023u);

  VaultFixture past;
  past.Add("F", "TAILWORDX");  // its last byte is the 1024th of the title
  EXPECT_EQ(MatchTitle(past.tree, head + "tailwordX"), "<none>");

  EXPECT_EQ(QuickLoginWindowTitle(std::string("Mail\0Secret", 11)), "Mail");
  VaultFixture zero;
  zero.Add("F", "Secret");
  EXPECT_EQ(MatchTitle(zero.tree, std::string("Mail\0Secret", 11)), "<none>");
}

TEST(QuickLoginScript, FieldsAreEscapedSoTheyAreTypedAsWritten) {
  struct Case {
    std::string name, password, typed;
  };
  const std::vector<Case> cases = {
      {"alice", "a+b{c%d", "alice\ta+b{c%d"},
      {"bob", "x^(y)~z}", "bob\tx^(y)~z}"},
      {"", "only-pw", "\tonly-pw"},
      {"only-name", "", "only-name\t"},
      {"Mixed Case", "P@ss W0rd!", "Mixed Case\tP@ss W0rd!"},
  };
  for (const Case& c : cases) {
    const std::string script = LoginScript(RecordData{"http://x", c.name, c.password, ""});
    FakeKeyboard keyboard;
    RecordingMessageSink messages;
    EXPECT_TRUE(SendKeys(script, true, keyboard, messages)) << script;
    EXPECT_EQ(keyboard.TypedText(), c.typed) << script;
    EXPECT_TRUE(messages.Messages().empty()) << script;
  }
  EXPECT_EQ(LoginScript(RecordData{"", "u+", "{", ""}), "u{+}{TAB}{{}");
}

TEST(QuickLoginHotkey, SplitAndMake) {
  constexpr KeyModifiers kCtrlAlt = KeyModifiers::kCtrl | KeyModifiers::kAlt;
  struct Case {
    std::uint16_t value;
    HotkeyParts parts;
    KeyCombination combination;  // what the desktop is asked to register
  };
  const std::vector<Case> cases = {
      {49222, {'F', false, true, true}, {0x66, kCtrlAlt}},                          // Ctrl+Alt+f
      {0xC04C, {'L', false, true, true}, {0x6C, kCtrlAlt}},                         // Ctrl+Alt+l
      {0x2000 | 0x70, {0x70, true, false, false}, {0xFFBE, KeyModifiers::kShift}},  // Shift+F1
      {0xE000 | 0x1FFF,
       {0x1FFF, true, true, true},
       {0, KeyModifiers::kShift | KeyModifiers::kCtrl | KeyModifiers::kAlt}},
      {0x0041, {'A', false, false, false}, {0x61, KeyModifiers::kNone}},
      {0x4000 | 0x25, {0x25, false, true, false}, {0xFF51, KeyModifiers::kCtrl}},  // Ctrl+Left
      {0xC000 | 0x60, {0x60, false, true, true}, {0xFFB0, kCtrlAlt}},              // keypad 0
      {0xC000 | 0xBA, {0xBA, false, true, true}, {0x3B, kCtrlAlt}},                // semicolon
      // A modifier key is no key of a combination: nothing to register.
      {0xC000 | 0x10, {0x10, false, true, true}, {0, kCtrlAlt}},
      {0xC000 | 0xA5, {0xA5, false, true, true}, {0, kCtrlAlt}},
      {0xC000 | 0x5B, {0x5B, false, true, true}, {0, kCtrlAlt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitHotkey(c.value), c.parts) << c.value;
    EXPECT_EQ(MakeHotkey(c.parts), c.value) << c.value;
    EXPECT_EQ(HotkeyCombination(c.value), c.combination) << c.value;
  }
}

// Every key a hotkey could be grabbed on before the hotkey went through the
// keystroke engine's virtual-key table keeps its keysym; the table adds
// Select and Execute; anything else has no key to grab.
TEST(QuickLoginHotkey, EveryGrabbableKeyKeepsItsKeysym) {
  std::vector<std::pair<unsigned, std::uint32_t>> keys;  // virtual key, keysym
  for (unsigned i = 0; i < 26; ++i) keys.emplace_back('A' + i, 0x61 + i);
  for (unsigned i = 0; i < 10; ++i) keys.emplace_back('0' + i, 0x30 + i);
  for (unsigned i = 0; i < 24; ++i) keys.emplace_back(0x70 + i, 0xFFBE + i);  // F1 .. F24
  for (unsigned i = 0; i < 10; ++i) keys.emplace_back(0x60 + i, 0xFFB0 + i);  // keypad digits
  const std::pair<unsigned, std::uint32_t> named[] = {
      {0x03, 0xFF6B}, {0x08, 0xFF08}, {0x09, 0xFF09}, {0x0C, 0xFF0B}, {0x0D, 0xFF0D},
      {0x13, 0xFF13}, {0x14, 0xFFE5}, {0x1B, 0xFF1B}, {0x20, 0x0020}, {0x21, 0xFF55},
      {0x22, 0xFF56}, {0x23, 0xFF57}, {0x24, 0xFF50}, {0x25, 0xFF51}, {0x26, 0xFF52},
      {0x27, 0xFF53}, {0x28, 0xFF54}, {0x29, 0xFF60}, {0x2A, 0xFF61}, {0x2B, 0xFF62},
      {0x2C, 0xFF61}, {0x2D, 0xFF63}, {0x2E, 0xFFFF}, {0x2F, 0xFF6A}, {0x5D, 0xFF67},
      {0x6A, 0xFFAA}, {0x6B, 0xFFAB}, {0x6C, 0xFFAC}, {0x6D, 0xFFAD}, {0x6E, 0xFFAE},
      {0x6F, 0xFFAF}, {0x90, 0xFF7F}, {0x91, 0xFF14}, {0xBA, 0x003B}, {0xBB, 0x003D},
      {0xBC, 0x002C}, {0xBD, 0x002D}, {0xBE, 0x002E}, {0xBF, 0x002F}, {0xC0, 0x0060},
      {0xDB, 0x005B}, {0xDC, 0x005C}, {0xDD, 0x005D}, {0xDE, 0x0027},
  };
  keys.insert(keys.end(), std::begin(named), std::end(named));
  for (unsigned vk = 0; vk <= kHotkeyKeyMask; ++vk) {
    std::uint32_t expected = 0;
    for (const auto& [key, keysym] : keys) {
      if (key == vk) expected = keysym;
    }
    EXPECT_EQ(HotkeyCombination(static_cast<std::uint16_t>(0xC000 | vk)).keysym, expected)
        << "virtual key 0x" << std::hex << vk;
  }
}

TEST(QuickLoginHotkey, CompletionAddsCtrlAltToBareKeysAndShiftAlone) {
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> cases = {
      {0x0046, 0xC046},                    // F        -> Ctrl+Alt+F
      {0x2046, 0xE046},                    // Shift+F  -> Ctrl+Alt+Shift+F
      {0x4046, 0x4046},                    // Ctrl+F stays
      {0x8046, 0x8046},                    // Alt+F stays
      {0x6046, 0x6046},                    // Ctrl+Shift+F stays
      {0xC046, 0xC046}, {0x0000, 0x0000},  // no key: nothing to complete
      {0x2000, 0x2000},
  };
  for (const auto& [typed, completed] : cases) EXPECT_EQ(CompleteHotkey(typed), completed) << typed;
}

}  // namespace
}  // namespace murokey
