// A keyboard for tests: answers from a fixed US layout and records every
// event, so the engine's output can be compared with an expected list.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/login/KeystrokeScript.h"
#include "platform/Keyboard.h"
#include "platform/MessageSink.h"

namespace murokey {

class FakeKeyboard : public Keyboard {
 public:
  // One recorded call: a key event (the key's keysym, press or release), or
  // a character typed through TypeCharacter (keysym 0, the character in
  // `character`).
  struct Event {
    std::uint32_t keysym = 0;
    bool pressed = false;
    char32_t character = 0;
    bool operator==(const Event&) const = default;
  };

  FakeKeyboard();

  std::optional<CharacterKey> KeyForCharacter(char32_t c) override;
  void SendKeyEvent(std::uint32_t keysym, bool pressed) override;
  LockKeys LockState() override { return locks_; }
  void SetNumLock(bool on) override;
  bool TypeCharacter(char32_t codepoint) override;
  void DrainOwnKeyEvents() override { ++drains_; }
  void BeginTyping(const std::u32string& characters) override {
    ++begins_;
    hint_ = characters;
  }
  void EndTyping() override { ++ends_; }
  void UndoTyping() override { ++undos_; }
  bool CanTypeCharacter(char32_t codepoint) override {
    return untypable_.find(codepoint) == std::u32string::npos;
  }
  // Characters the desktop cannot type at all (CanTypeCharacter answers
  // false), as KWin's fake input has only the user's layout.
  void SetUntypable(std::u32string characters) { untypable_ = std::move(characters); }

  // Whether TypeCharacter succeeds (off by default, like a keyboard that
  // cannot type characters outside its layout).
  void SetCanTypeCharacters(bool can) { canTypeCharacters_ = can; }
  // A layout without keys for these ASCII characters (KeyForCharacter
  // answers nothing), as "@" has none of its own on a German keyboard.
  void RemoveKeys(const std::string& characters) { removed_ += characters; }

  const std::vector<Event>& Events() const { return events_; }
  int Drains() const { return drains_; }
  int NumLockWrites() const { return numLockWrites_; }
  // BeginTyping and EndTyping calls, and the characters of the last BeginTyping.
  int Begins() const { return begins_; }
  int Ends() const { return ends_; }
  int Undos() const { return undos_; }
  const std::u32string& Hint() const { return hint_; }
  // Direct access to the lock state (e.g. to start with NumLock on).
  LockKeys& Locks() { return locks_; }
  // Whether the key of the keysym is down after the events so far.
  bool Down(std::uint32_t keysym) const { return down_.count(keysym) != 0; }
  bool AnyKeyDown() const { return !down_.empty(); }

  // What the events would type into a text field on a US keyboard, as UTF-8:
  // letters, digits and punctuation honour Shift, Tab is "\t", Enter "\n";
  // keys pressed with Ctrl or Alt down, and other keys, type nothing.
  std::string TypedText() const;

 private:
  std::vector<Event> events_;
  LockKeys locks_;
  std::set<std::uint32_t> down_;
  int drains_ = 0;
  int numLockWrites_ = 0;
  bool canTypeCharacters_ = false;
  std::string removed_;
  int begins_ = 0, ends_ = 0, undos_ = 0;
  std::u32string hint_;
  std::u32string untypable_;
};

// A guard that allows a number of presses, then refuses every one after.
class CountingGuard : public KeyGuard {
 public:
  explicit CountingGuard(int allowed) : allowed_(allowed) {}
  bool MayPress() override {
    ++asked_;
    return allowed_-- > 0;
  }
  int Asked() const { return asked_; }

 private:
  int allowed_;
  int asked_ = 0;
};

// Collects the messages shown, each as "caption: text".
class RecordingMessageSink : public MessageSink {
 public:
  void Show(const std::string& text, const std::string& caption) override {
    messages_.push_back(caption + ": " + text);
  }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

}  // namespace murokey
