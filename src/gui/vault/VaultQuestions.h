// The questions that keep the user's work when the vault file and the tree
// disagree: unsaved edits before another vault replaces the tree, and a file
// another program changed before a save would replace it. Every window that
// saves or replaces the open vault asks through these, so the answers mean
// the same everywhere.
#pragma once

class QWidget;

namespace murokey {

class VaultSession;

enum class SaveOutcome {
  Saved,      // the tree is in the file
  Reloaded,   // the user took the other program's version instead
  Cancelled,  // the user chose not to save now
  Failed,     // an error, already shown
};

// Saves the session. When another program changed the file since it was
// read, asks: reload (the other version replaces the tree), overwrite, or
// cancel; never overwrites unasked. Errors are shown in a message box.
SaveOutcome SaveAskingFirst(VaultSession& session, QWidget* parent);

// Before the tree is replaced by another vault: when it holds unsaved
// edits, asks whether to save them first (when a file belongs to the tree),
// discard them, or cancel. True when the caller may go on.
bool MayReplaceTree(VaultSession& session, QWidget* parent);

// After a notice that the session's file changed on disk: with no unsaved
// edits, reloads it and says so; with edits, leaves everything for the next
// save to ask about. Does nothing when the file is as the session left it.
void FollowOutsideChange(VaultSession& session, QWidget* parent);

}  // namespace murokey
