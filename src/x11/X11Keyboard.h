// The keyboard of an X11 display: typing through XTest on real keycodes,
// after the whole XKB keymap (XkbKeymap) and the keyboard's current group.
//
// A character is typed, in this order of preference:
//   1. by a key of the active group, with Shift, level 3 (AltGr) or level 5
//      pressed as its level needs;
//   2. by a key of another group: that group is locked for the one key and
//      the previous group locked again right after;
//   3. by a spare keycode (one with no symbols at all) bound to the
//      character for as long as typing lasts.
// KeyForCharacter answers only for case 1 without modifiers or with Shift
// alone, naming the key by the keysym of the US key in its place (or, for
// a key a US keyboard lacks, by its own first keysym); the engine hands
// everything else to TypeCharacter.
//
// Spare keycodes. A client reads a key's meaning from its own copy of the
// keymap, which it fetches again some time after the server announces a
// change — possibly only when it gets round to the key event, which may be
// well after we sent it. So a bound keycode must keep its character until
// the target has handled every press of it; and the target must have read
// every notice of a change before it sees a key on the keycode (Xlib, in a
// client busy fetching one change, forgets the notices that arrive
// meanwhile). BeginTyping binds the characters of the script that need one
// at once; before the first press on a freshly bound keycode the target
// settles, a keycode is bound anew (a script with more such characters than
// spare keycodes) only once the target has settled, and the bindings are
// given back at EndTyping once it has settled again. Settled: it answered a
// _NET_WM_PING sent after the change or the last key (clients that speak
// the protocol handle events in order), or, for those that do not (xterm,
// Tk), the settle time has passed. A keycode is given back only while it
// still holds our binding (a new layout may have filled it).
//
// Lock keys: Caps Lock is lifted for the duration of typing and locked
// again at EndTyping, so what arrives is the character asked for; Num Lock
// only matters to keypad keys, which are never used for characters. Both
// are part of the level computation all the same.
//
// The keymap and the group are read again at every BeginTyping when the
// connection is borrowed (its events are someone else's); on a connection
// of our own (Open) the keymap is read again when the server announces a
// new keyboard or a map change that is not ours, the group at every
// BeginTyping.
//
// FocusGuard checks the focus and presses in one step: the check grabs the
// server (no other client's request runs meanwhile, so nothing can move the
// focus) and the keyboard call that presses lets go of it again, before
// anything that waits or lets the program run. The grab lasts a round trip.
//
// Every key event is followed by XSync, so when SendKeyEvent returns the
// server has seen it. X delivers the keys through the server, to other
// programs' windows, so DrainOwnKeyEvents has nothing to do; the hook given
// to SetDrainHook (the Qt program processes its pending events there) runs
// while a wait runs here, so the program stays alive and hears SIGTERM.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "x11/X11Windows.h"
#include "x11/XkbKeymap.h"

typedef struct _XDisplay Display;
struct _XkbMapNotifyEvent;

namespace murokey {

class X11Keyboard : public Keyboard {
 public:
  // Types on `display`, which stays the caller's and must outlive this object.
  // Throws std::runtime_error when the server lacks XTest or XKB.
  explicit X11Keyboard(Display* display);
  // Opens a connection of its own to `displayName` (null: $DISPLAY) and
  // closes it again in the destructor. Throws std::runtime_error with a
  // readable reason when there is no display to open.
  static std::unique_ptr<X11Keyboard> Open(const char* displayName = nullptr);
  ~X11Keyboard() override;

  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  Display* XDisplay() const { return display_; }

  std::optional<CharacterKey> KeyForCharacter(char32_t c) override;
  void SendKeyEvent(std::uint32_t keysym, bool pressed) override;
  LockKeys LockState() override;
  // Locks or unlocks the NumLock modifier.
  void SetNumLock(bool on) override;
  // The keycode SendKeyEvent presses for the keysym: the key
  // KeyForCharacter named by it, else the first key of the active group
  // that has it. 0 when there is none.
  unsigned KeycodeForKeysym(std::uint32_t keysym);
  bool TypeCharacter(char32_t codepoint) override;
  void DrainOwnKeyEvents() override;
  void BeginTyping(const std::u32string& characters) override;
  void EndTyping() override;
  // RestoreKeymap, and Caps Lock locked again if typing lifted it.
  void UndoTyping() override;
  std::unique_ptr<KeyGuard> FocusGuard(WindowId window) override;

  void SetDrainHook(std::function<void()> hook) { drainHook_ = std::move(hook); }
  // The longest wait for a target that does not answer _NET_WM_PING (and
  // the bound on the wait for one that does) before bound keycodes are
  // given back or bound anew. 150 ms unless set.
  void SetSettleTime(std::chrono::milliseconds time) { settleTime_ = time; }

  // Waits, at most `timeout`, until no Shift, Ctrl or Alt key is physically
  // down, so that the modifiers of a hotkey the user is still holding do not
  // change what gets typed. Returns whether they were all released.
  bool WaitForModifiersReleased(std::chrono::milliseconds timeout = std::chrono::seconds(2));

  // Gives every bound keycode back at once, without waiting for the target
  // (the program is ending). EndTyping does it after the settle.
  void RestoreKeymap();
  bool HasBorrowedKeycodes() const { return !bound_.empty(); }
  // Keycodes free to bind characters to.
  std::size_t SpareKeycodes() const { return spare_.size(); }

  // Reads the keymap and the keyboard state again.
  void RefreshKeymap();

 private:
  struct Binding {
    unsigned keycode;
    unsigned long keysym;
    char32_t character;
    std::uint64_t lastUse;
  };

  X11Keyboard(Display* display, bool owned);
  friend class X11FocusGuard;
  // Grabs the server and keeps it grabbed if `window` holds the focus;
  // lets go and answers false otherwise.
  bool HoldFocusOn(unsigned long window);
  // Ends the grab HoldFocusOn left (the request only; the next sync sends it).
  void LetGo();
  // Calls LetGo and flushes when it goes: however the function holding it
  // ends, the server grab of the focus check ends too.
  struct LetGoAtEnd {
    X11Keyboard* keyboard;
    ~LetGoAtEnd();
  };
  void ReadState();
  // The keys of the active group that type ASCII, and their names.
  void BuildCharacterKeys();
  void RelockCaps();
  // Whether some key of the layout, in any group, types the character.
  bool OnLayout(char32_t c) const;
  bool NeedsSpareKeycode(char32_t c) const;
  void FakeKey(unsigned keycode, bool press);
  void Sync();
  unsigned NumLockMask();
  unsigned HeldModifiers() const;
  // Keeps the connection's queue short; notes keymap changes that are not ours.
  void HandleOwnEvents();
  bool OwnChange(const _XkbMapNotifyEvent& map) const;
  // A binding for the character, made now if needed (waiting for the target
  // to settle when a keycode must be bound anew). Null when none is free.
  const Binding* BindingFor(char32_t c);
  void Bind(const std::vector<std::pair<unsigned, char32_t>>& keycodesAndCharacters);
  // Waits until the target has handled what was typed on bound keycodes.
  void Settle();
  // Waits until the target has handled what we sent before `since`: it
  // answers a ping, or the settle time has passed since then.
  void SettleSince(std::chrono::steady_clock::time_point since);
  // Runs `wait` without the server grab of a focus check, and checks the
  // focus again after it; false (and focusMoved_) when it moved.
  bool WaitUngrabbed(const std::function<void()>& wait);
  bool PingTarget(std::chrono::steady_clock::time_point deadline);
  void Pause();
  void GiveBack(const std::vector<Binding>& bindings);

  Display* display_;
  bool owned_;
  std::function<void()> drainHook_;
  std::chrono::milliseconds settleTime_{150};

  int xkbEvent_ = 0;  // the XKB extension's event code
  XkbKeymap keymap_;
  bool keymapStale_ = false;
  int builtGroup_ = -1;  // group and locks the character keys were built for
  unsigned builtLocks_ = 0;
  int group_ = 0;        // the keyboard's group while typing
  int lockedGroup_ = 0;  // the locked group to return to
  unsigned lockedMods_ = 0;
  bool capsLifted_ = false;
  int typing_ = 0;  // BeginTyping calls not yet ended

  CharacterKey characterKeys_[128] = {};  // ASCII byte -> key (keysym 0: none)
  std::map<unsigned long, unsigned>
      layoutKeycodes_;       // key name (keysym) -> keycode of the active group
  std::set<unsigned> down_;  // keycodes we hold down

  std::vector<unsigned> spare_;  // empty keycodes, from the top
  std::vector<Binding> bound_;   // spare keycodes bound now
  std::u32string hint_;          // the characters of the script being typed
  std::set<unsigned> touched_;   // keycodes we have ever bound (their map notices are ours)
  std::uint64_t uses_ = 0;
  bool unsettled_ = false;         // a bound keycode was pressed since the last settle
  bool noticesUnsettled_ = false;  // keycodes were bound since the target last settled
  std::chrono::steady_clock::time_point lastBind_{};
  x11::FocusTracker focus_;
  unsigned long grabbedFor_ = 0;  // the window whose focus the server grab holds
  bool focusMoved_ = false;       // lost while a keycode was being bound anew
  std::chrono::steady_clock::time_point lastBoundPress_{};
};

}  // namespace murokey
