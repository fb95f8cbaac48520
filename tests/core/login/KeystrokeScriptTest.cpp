// The keystroke script engine against the recording US keyboard.
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <locale.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/login/KeystrokeScript.h"
#include "support/FakeKeyboard.h"
#include "support/Locales.h"
#include "support/Process.h"

namespace murokey {

void PrintTo(const FakeKeyboard::Event& e, std::ostream* os) {
  if (e.character) {
    *os << "char U+" << std::hex << static_cast<unsigned>(e.character) << std::dec;
  } else {
    *os << "(keysym 0x" << std::hex << e.keysym << std::dec << (e.pressed ? " down)" : " up)");
  }
}

namespace {

using Event = FakeKeyboard::Event;
using Events = std::vector<Event>;

// Keys by their keysyms; a character key's keysym is its unshifted ASCII
// character ('a', '9', '[').
constexpr std::uint32_t kShift = 0xFFE1, kCtrl = 0xFFE3, kAlt = 0xFFE9, kTab = 0xFF09,
                        kEnter = 0xFF0D, kBackSpace = 0xFF08, kUp = 0xFF52, kPageUp = 0xFF55,
                        kDelete = 0xFFFF, kInsert = 0xFF63, kF5 = 0xFFC2;

// A press and a release of a key.
Event Down(std::uint32_t keysym) { return {keysym, true, 0}; }
Event Up(std::uint32_t keysym) { return {keysym, false, 0}; }
Event Typed(char32_t character) { return {0, false, character}; }
Events Tap(std::uint32_t keysym) { return {Down(keysym), Up(keysym)}; }
Events ShiftTap(std::uint32_t keysym) {
  return {Down(kShift), Down(keysym), Up(keysym), Up(kShift)};
}
Events Cat(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Events Repeat(const Events& e, int n) {
  Events all;
  for (int i = 0; i < n; ++i) all.insert(all.end(), e.begin(), e.end());
  return all;
}

const std::string kNoClose = "SendKeys: No Close";
const std::string kInvalidKeyName = "SendKeys: Invalid KeyName";
const std::string kInvalidName = "SendKeys: Invalid Key Name";

struct Case {
  std::string script;
  Events events;
  std::vector<std::string> messages = {};
  bool result = true;
};

// Names the case in test listings by its script, with bytes that would upset
// a listing written as \xNN.
void PrintTo(const Case& c, std::ostream* os) {
  static const char kHex[] = "0123456789ABCDEF";
  *os << "script ";
  for (const char ch : c.script) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && ch != ';' && ch != '"' && ch != '\\' && ch != '#') {
      *os << ch;
    } else {
      *os << "\\x" << kHex[b >> 4] << kHex[b & 15];
    }
  }
  if (c.script.empty()) *os << "(empty)";
}

class SendKeysTable : public ::testing::TestWithParam<Case> {};

TEST_P(SendKeysTable, SendsExactlyTheExpectedEvents) {
  const Case& c = GetParam();
  FakeKeyboard kb;
  RecordingMessageSink sink;
  EXPECT_EQ(SendKeys(c.script, false, kb, sink), c.result);
  EXPECT_EQ(kb.Events(), c.events);
  EXPECT_EQ(sink.Messages(), c.messages);
  EXPECT_EQ(kb.NumLockWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SendKeysTable,
    ::testing::Values(
        Case{"", {}, {}, false}, Case{"abc", Cat({Tap('a'), Tap('b'), Tap('c')})},
        Case{"ABC", Cat({ShiftTap('a'), ShiftTap('b'), ShiftTap('c')})}, Case{"{TAB}", Tap(kTab)},
        Case{"{tab}", Tap(kTab)}, Case{"{TAB 3}", Repeat(Tap(kTab), 3)}, Case{"{TAB 0}", {}},
        Case{"{BACKSPACE}{BKSP}{BS}", Repeat(Tap(kBackSpace), 3)}, Case{"{UP}", Tap(kUp)},
        Case{"{PGUP}{DEL}{INS}", Cat({Tap(kPageUp), Tap(kDelete), Tap(kInsert)})},
        Case{"+(ab)c", Cat({{Down(kShift)}, Tap('a'), Tap('b'), {Up(kShift)}, Tap('c')})},
        Case{"^+a", Cat({{Down(kCtrl), Down(kShift)}, Tap('a'), {Up(kShift), Up(kCtrl)}})},
        // The release order is Shift, Ctrl, Alt whatever the order of the prefixes.
        Case{"%^+{F5}", Cat({{Down(kAlt), Down(kCtrl), Down(kShift)},
                             Tap(kF5),
                             {Up(kShift), Up(kCtrl), Up(kAlt)}})},
        // A character that needs Shift presses it again inside a Shift group.
        Case{"+(A)", Cat({{Down(kShift)}, ShiftTap('a'), {Up(kShift)}})},
        Case{"{{}", ShiftTap('[')}, Case{"{}}", ShiftTap(']')}, Case{"{TAB}}", ShiftTap(']')},
        Case{"{{x", ShiftTap('[')}, Case{"}", ShiftTap(']')},
        Case{"{a}{+}{~}{(}", Cat({ShiftTap('a'), ShiftTap('='), ShiftTap('`'), ShiftTap('9')})},
        Case{"~+~", Cat({Tap(kEnter), {Down(kShift)}, Tap(kEnter), {Up(kShift)}})},
        Case{"a{b", Tap('a'), {kNoClose}, false}, Case{"{XYZ}q", Tap('q'), {kInvalidName}},
        Case{"{}", {}, {kInvalidName}}, Case{"{SCROLLLOCKSCROLLLOCKX}", {}, {kInvalidName}},
        // Only the first 20 bytes count: the count is read as 1, the rest is dropped.
        Case{"{TAB 0000000000000001XYZ}", Tap(kTab)}, Case{"{TAB 65537}", Tap(kTab)},
        Case{"{TAB  +2}", Repeat(Tap(kTab), 2)}, Case{"{TAB -2147483648}", {}},
        // The modifiers of the key code wrap all repeats.
        Case{"{a 2}", Cat({{Down(kShift)}, Repeat(Tap('a'), 2), {Up(kShift)}})},
        // A byte without a key shows its message and leaves the held Shift held.
        Case{"+\x01"
             "a",
             Cat({{Down(kShift)}, Tap('a'), {Up(kShift)}}),
             {kInvalidKeyName}},
        Case{"{\x01}", {}}, Case{std::string("ab\0c", 4), Cat({Tap('a'), Tap('b')})},
        // Whatever the script leaves pressed is lifted before SendKeys returns.
        Case{"+(ab", Cat({{Down(kShift)}, Tap('a'), Tap('b'), {Up(kShift)}})},
        Case{"^(a{b", Cat({{Down(kCtrl)}, Tap('a'), {Up(kCtrl)}}), {kNoClose}, false},
        Case{"%{", {Down(kAlt), Up(kAlt)}, {kNoClose}, false}));

TEST(SendKeys, MinusOneRepeatsSixtyFiveThousandFiveHundredThirtyFiveTimes) {
  FakeKeyboard kb;
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("{TAB -1}", false, kb, sink));
  EXPECT_EQ(kb.Events(), Repeat(Tap(kTab), 65535));
}

TEST(SendKeys, CountThatIsNoIntegerThrowsTheConversionErrorAfterReleasingModifiers) {
  struct ErrorCase {
    std::string script;
    std::string message;
    Events events;
  };
  const ErrorCase cases[] = {
      {"{TAB x}", "'X' is not a valid integer value", {}},
      {"{TAB }", "'' is not a valid integer value", {}},
      {"{TAB 1 }", "'1 ' is not a valid integer value", {}},
      {"{TAB 2147483648}", "'2147483648' is not a valid integer value", {}},
      {"a^+{TAB -}b", "'-' is not a valid integer value",
       Cat({Tap('a'), {Down(kCtrl), Down(kShift), Up(kShift), Up(kCtrl)}})},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.script);
    FakeKeyboard kb;
    RecordingMessageSink sink;
    try {
      SendKeys(c.script, false, kb, sink);
      ADD_FAILURE() << "no error";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(kb.Events(), c.events);
    EXPECT_TRUE(sink.Messages().empty());
  }
}

TEST(SendKeys, NumLockFlipsTheKeyboardStateOnceWithoutEvents) {
  for (const std::string script : {"{NUMLOCK}", "{NUMLOCK 5}", "{numlock 0}"}) {
    SCOPED_TRACE(script);
    FakeKeyboard kb;
    RecordingMessageSink sink;
    kb.Locks().capsLock = true;  // the other locks stay as they are
    EXPECT_TRUE(SendKeys(script, false, kb, sink));
    EXPECT_TRUE(kb.Events().empty());
    EXPECT_EQ(kb.NumLockWrites(), 1);
    EXPECT_EQ(kb.Locks(), (LockKeys{true, true, false}));
    EXPECT_TRUE(SendKeys(script, false, kb, sink));
    EXPECT_EQ(kb.Locks(), (LockKeys{true, false, false}));
    EXPECT_TRUE(sink.Messages().empty());
  }
}

TEST(SendKeys, NumLockWithModifiersPressesAndReleasesOnlyTheModifiers) {
  FakeKeyboard kb;
  RecordingMessageSink sink;
  kb.Locks().numLock = true;
  EXPECT_TRUE(SendKeys("+{NUMLOCK}", false, kb, sink));
  EXPECT_EQ(kb.Events(), Events({Down(kShift), Up(kShift)}));
  EXPECT_EQ(kb.Locks(), LockKeys{});
}

TEST(SendKeys, WaitDrainsAfterEveryEventAndOnlyThen) {
  for (const bool wait : {false, true}) {
    FakeKeyboard kb;
    RecordingMessageSink sink;
    EXPECT_TRUE(SendKeys("+(ab){TAB 2}~", wait, kb, sink));
    ASSERT_EQ(kb.Events().size(), 12u);
    EXPECT_EQ(kb.Drains(), wait ? 12 : 0);
  }
}

// Switches this thread to a locale for the scope of a test.
class ThreadLocale {
 public:
  explicit ThreadLocale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, nullptr)) {
    if (!locale_) throw std::runtime_error(std::string("locale ") + name + " is not installed");
    previous_ = uselocale(locale_);
  }
  ~ThreadLocale() {
    uselocale(previous_);
    freelocale(locale_);
  }

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

const std::string kZhong = "\xE4\xB8\xAD";  // U+4E2D
const std::string kEAcute = "\xC3\xA9";     // U+00E9

// ---------------------------------------------------------------- the guard

TEST(SendKeysGuard, RefusedBeforeTheFirstKeyNothingIsSentOrPrepared) {
  FakeKeyboard kb;
  RecordingMessageSink sink;
  CountingGuard guard(0);
  EXPECT_EQ(SendKeys("abc{XYZ}", true, kb, sink, guard), SendKeysResult::kCancelled);
  EXPECT_TRUE(kb.Events().empty());
  EXPECT_TRUE(sink.Messages().empty());
  EXPECT_EQ(kb.Begins(), 0);
  EXPECT_EQ(guard.Asked(), 1);
}

TEST(SendKeysGuard, ARefusalStopsAtOnceAndReleasesEveryHeldKey) {
  struct GuardCase {
    std::string script;
    int allowed;  // the first check is the one before the first key
    Events events;
  };
  const GuardCase cases[] = {
      // Shift and A go down; B is refused: A is already up, Shift goes up.
      {"+(ab)cd", 3, Cat({{Down(kShift)}, Tap('a'), {Up(kShift)}})},
      // Ctrl, Alt and Shift of the key code held; the key itself refused.
      {"^%{a}x", 4, {Down(kCtrl), Down(kAlt), Down(kShift), Up(kShift), Up(kCtrl), Up(kAlt)}},
      // A repeat stops between two presses.
      {"{TAB 5}", 3, Repeat(Tap(kTab), 2)},
      // A character typed by the keyboard is a press like any other.
      {"a\xE4\xB8\xAD"
       "b",
       2, Tap('a')},
  };
  ThreadLocale utf8("C.UTF-8");
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.script);
    FakeKeyboard kb;
    kb.SetCanTypeCharacters(true);
    RecordingMessageSink sink;
    CountingGuard guard(c.allowed);
    EXPECT_EQ(SendKeys(c.script, true, kb, sink, guard), SendKeysResult::kCancelled);
    EXPECT_EQ(kb.Events(), c.events);
    EXPECT_EQ(kb.Ends(), 1);
    // Asked once more than it allowed, then never again.
    EXPECT_EQ(guard.Asked(), c.allowed + 1);
    EXPECT_FALSE(kb.AnyKeyDown());
  }
}

TEST(SendKeysGuard, AskedBeforeEveryPressAndNeverBeforeAReleaseOrTheNumLockFlip) {
  FakeKeyboard kb;
  RecordingMessageSink sink;
  CountingGuard guard(1000);
  EXPECT_EQ(SendKeys("+(ab)~{NUMLOCK}", false, kb, sink, guard), SendKeysResult::kDone);
  // The first key, Shift, A, B, Enter, and the NumLock flip.
  EXPECT_EQ(guard.Asked(), 6);
  EXPECT_EQ(kb.NumLockWrites(), 1);
}

TEST(SendKeysGuard, TheKeyboardHearsTheEndOfTypingOnEveryWayOut) {
  struct EndCase {
    std::string script;
    int allowed;
    SendKeysResult result;
  };
  const EndCase cases[] = {{"ab", 100, SendKeysResult::kDone},
                           {"a{b", 100, SendKeysResult::kStopped},
                           {"abc", 2, SendKeysResult::kCancelled}};
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.script);
    FakeKeyboard kb;
    RecordingMessageSink sink;
    CountingGuard guard(c.allowed);
    EXPECT_EQ(SendKeys(c.script, true, kb, sink, guard), c.result);
    EXPECT_EQ(kb.Begins(), 1);
    EXPECT_EQ(kb.Ends(), 1);
  }
  FakeKeyboard kb;
  RecordingMessageSink sink;
  EXPECT_THROW(SendKeys("+a{TAB x}", true, kb, sink), ConvertError);
  EXPECT_EQ(kb.Ends(), 1);
  EXPECT_EQ(kb.Events(), Cat({{Down(kShift)}, Tap('a'), {Up(kShift)}}));
}

TEST(SendKeysGuard, BeginTypingHearsEveryCharacterTheScriptMayType) {
  ThreadLocale utf8("C.UTF-8");
  FakeKeyboard kb;
  kb.SetCanTypeCharacters(true);
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("a+b{TAB}{{}{}}{x 3}" + kEAcute + kZhong + "~(ca)\x01", false, kb, sink));
  EXPECT_EQ(kb.Hint(), std::u32string(U"ab{}X\u00E9\u4E2Dc"));
}

// A layout without its own key for a character: the keyboard types the
// character; the script's modifiers apply to it as to any key.
TEST(SendKeysLayout, CharactersWithoutAKeyOfTheirOwnAreTypedAsCharacters) {
  FakeKeyboard kb;
  kb.RemoveKeys("@{}");
  kb.SetCanTypeCharacters(true);
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("a@{{}{}}{@ 2}+@", false, kb, sink));
  const Event at = Typed(U'@');
  EXPECT_EQ(kb.Events(),
            Cat({Tap('a'), {at, Typed(U'{'), Typed(U'}'), at, at, Down(kShift), at, Up(kShift)}}));
  EXPECT_TRUE(sink.Messages().empty());
  EXPECT_EQ(kb.TypedText(), "a@{}@@@");

  // A keyboard that cannot: the plain byte says so, the braced forms stay silent.
  FakeKeyboard plain;
  plain.RemoveKeys("@{}");
  EXPECT_TRUE(SendKeys("a@b{@}{{}{}}", false, plain, sink));
  EXPECT_EQ(plain.Events(), Cat({Tap('a'), Tap('b')}));
  EXPECT_EQ(sink.Messages(), std::vector<std::string>{kInvalidKeyName});
}

TEST(KeyNameTable, HoldsTheFortyOneNames) {
  const std::pair<const char*, int> names[] = {
      {"BACKSPACE", 8}, {"BKSP", 8},   {"BREAK", 3},   {"BS", 8},           {"CAPSLOCK", 20},
      {"CLEAR", 12},    {"DEL", 46},   {"DELETE", 46}, {"DOWN", 40},        {"END", 35},
      {"ENTER", 13},    {"ESC", 27},   {"ESCAPE", 27}, {"F1", 112},         {"F2", 113},
      {"F3", 114},      {"F4", 115},   {"F5", 116},    {"F6", 117},         {"F7", 118},
      {"F8", 119},      {"F9", 120},   {"F10", 121},   {"F11", 122},        {"F12", 123},
      {"F13", 124},     {"F14", 125},  {"F15", 126},   {"F16", 127},        {"HELP", 47},
      {"HOME", 36},     {"INS", 45},   {"LEFT", 37},   {"NUMLOCK", 144},    {"PGDN", 34},
      {"PGUP", 33},     {"PRTSC", 42}, {"RIGHT", 39},  {"SCROLLLOCK", 145}, {"TAB", 9},
      {"UP", 38}};
  static_assert(std::size(names) == 41);
  for (const auto& [name, vk] : names) EXPECT_EQ(KeyNameToVirtualKey(name), vk) << name;
  for (const char* other : {"", "tab", "TA", "TABS", "F17", "F0", "A", "PRINT", "ENTER "}) {
    EXPECT_EQ(KeyNameToVirtualKey(other), 0xFFFF) << other;
  }
}

TEST(SendKeysMultibyte, TypesACharacterOfTheCodePageAsOneCharacter) {
  ThreadLocale utf8("C.UTF-8");
  FakeKeyboard kb;
  kb.SetCanTypeCharacters(true);
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("a" + kZhong + "+" + kEAcute + "b", false, kb, sink));
  EXPECT_EQ(kb.Events(),
            Cat({Tap('a'), {Typed(0x4E2D), Down(kShift), Typed(0xE9), Up(kShift)}, Tap('b')}));
  EXPECT_TRUE(sink.Messages().empty());
}

TEST(SendKeysMultibyte, ShowsOneMessagePerCharacterTheKeyboardCannotType) {
  ThreadLocale utf8("C.UTF-8");
  FakeKeyboard kb;
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("+" + kZhong + "a", false, kb, sink));
  EXPECT_EQ(kb.Events(), Cat({{Down(kShift)}, Tap('a'), {Up(kShift)}}));
  EXPECT_EQ(sink.Messages(), std::vector<std::string>{kInvalidKeyName});
}

TEST(SendKeysMultibyte, BytesThatFormNoCharacterOfTheLocaleStayBytes) {
  // A stray continuation byte under UTF-8, and any high byte under the C locale.
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    ThreadLocale scoped(locale);
    FakeKeyboard kb;
    kb.SetCanTypeCharacters(true);
    RecordingMessageSink sink;
    const std::string script = std::string(locale) == "C" ? kZhong
                                                          : "\xB8"
                                                            "a";
    EXPECT_TRUE(SendKeys(script, false, kb, sink));
    EXPECT_EQ(sink.Messages(),
              std::vector<std::string>(std::string(locale) == "C" ? 3 : 1, kInvalidKeyName));
  }
}

// Code page 936, from a GBK locale generated into a temporary folder. Its
// double-byte characters may have a script byte ({ } ^ ~) as second byte.
TEST(SendKeysMultibyte, GbkCharactersStayWholeWhateverTheirSecondByte) {
  char folder[] = "/tmp/murokey-gbk-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      unsetenv("LOCPATH");
      std::filesystem::remove_all(folder);
    }
  } cleanup{folder};
  using namespace std::chrono_literals;
  ASSERT_EQ(test::MakeLocale(cleanup.folder, "zh_CN.GBK"), "");
  ASSERT_EQ(setenv("LOCPATH", folder, 1), 0);
  ThreadLocale gbk("zh_CN.GBK");

  const std::string yi = "\x81\x7B";     // U+4E84, second byte "{"
  const std::string ge = "\x81\x7D";     // U+4E87, second byte "}"
  const std::string zhong = "\xD6\xD0";  // U+4E2D
  const std::string text = "a" + yi + "{b}" + zhong + ge;
  EXPECT_EQ(EscapeForSendKeys(text), "a" + yi + "{{}b{}}" + zhong + ge);

  FakeKeyboard kb;
  kb.SetCanTypeCharacters(true);
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys(EscapeForSendKeys(text) + "{TAB}", false, kb, sink));
  EXPECT_EQ(kb.Events(), Cat({Tap('a'),
                              {Typed(0x4E84)},
                              ShiftTap('['),
                              Tap('b'),
                              ShiftTap(']'),
                              {Typed(0x4E2D), Typed(0x4E87)},
                              Tap(kTab)}));
  EXPECT_TRUE(sink.Messages().empty());

  // A keyboard that cannot type it: one message for the character, and its
  // "{" opens no braced item.
  FakeKeyboard plain;
  EXPECT_TRUE(SendKeys(yi + "x", false, plain, sink));
  EXPECT_EQ(plain.Events(), Tap('x'));
  EXPECT_EQ(sink.Messages(), std::vector<std::string>{kInvalidKeyName});
}

TEST(EscapeForSendKeys, WrapsTheScriptCharacters) {
  EXPECT_EQ(EscapeForSendKeys("a+b^c%d~e(f)g{h}i"), "a{+}b{^}c{%}d{~}e{(}f{)}g{{}h{}}i");
  EXPECT_EQ(EscapeForSendKeys(""), "");
}

TEST(EscapeForSendKeys, RoundTripTypesTheTextAsWritten) {
  ThreadLocale utf8("C.UTF-8");
  const std::string texts[] = {
      "p+a^s%s~w(o)r{d}!",
      "}{{}}{",
      "((++))~~",
      "Aa1!@#$%^&*()_+-=[]{}\\|;:'\",.<>/?`~ ",
      "user " + kZhong + "+" + kEAcute,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    FakeKeyboard kb;
    kb.SetCanTypeCharacters(true);
    RecordingMessageSink sink;
    EXPECT_TRUE(SendKeys(EscapeForSendKeys(text) + "{TAB}", true, kb, sink));
    EXPECT_EQ(kb.TypedText(), text + "\t");
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_FALSE(kb.Down(kShift));  // no Shift left down
  }
}

}  // namespace
}  // namespace murokey
