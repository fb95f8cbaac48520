// The settings file "settings.xml" in the settings folder (ProgramFolders
// below): one element Settings with six attributes, plain UTF-8 XML, and the
// security options after them. Those are written only when they differ from
// their defaults, so a file of a user who never touched them stays as older
// versions wrote it, and a file without them reads as the defaults.
#pragma once

#include <cstdint>
#include <string>

namespace murokey {

struct Settings {
  std::string LastFile;  // vault path as last set (code page)
  bool QuickLoginEnabled = true;
  std::uint16_t QuickLoginHotkey = 49222;  // Ctrl+Alt+F
  bool AutoSubmit = true;
  std::string DefaultName;  // code page
  bool FirstTip = true;

  // Seconds after which a copied password leaves the clipboard, if it is
  // still there; 0: it stays. Also cleared at exit.
  unsigned ClipboardClearDelay = kDefaultClipboardClearDelay;
  // The copied user name follows the same delay.
  bool ClearNameToo = false;
  // The vault locks when the desktop locks the screen.
  bool LockOnScreenLock = true;
  // Minutes without input to the program's windows after which the vault
  // locks; 0: never.
  unsigned IdleLockMinutes = 0;
  // The RemoteDesktop portal's restore token (GNOME): the user's permission
  // for quick login to type, kept so that it is asked once. Empty: none.
  std::string RemoteDesktopToken;

  static constexpr unsigned kDefaultClipboardClearDelay = 10;
  static constexpr unsigned kMaxClipboardClearDelay = 3600;
  static constexpr unsigned kMaxIdleLockMinutes = 1440;
};

// Applies the file's attributes to s one after another in the order
// LastFile, QuickLoginEnabled, QuickLoginHotkey, AutoSubmit, DefaultName,
// FirstTip, then the security options and the portal's restore token (each
// optional). A missing file
// changes nothing. A file that is not well-formed,
// lacks one of the four non-string attributes or holds a value that does not
// convert throws std::runtime_error at that point, with the values before it
// already applied. The caller must then not trust LastFile as an opened
// vault: it should clear its vault path (or show the vault dialog anyway)
// so that no later save writes an unopened tree over that file.
void ReadSettings(const std::string& path, Settings& s);

// Writes the six values and the security options that are not at their
// defaults, replacing the file atomically. Throws
// std::runtime_error with a message naming the file on failure.
void WriteSettings(const std::string& path, const Settings& s);

// The settings document, byte for byte as WriteSettings writes it.
std::string BuildSettingsDocument(const Settings& s);

// Where the program keeps its files. The working folder is never one of
// them: a program started from the desktop runs in the home folder, and one
// started from a terminal wherever the user happens to stand.
//
// Installed (the usual case): the settings in $XDG_CONFIG_HOME/murokey/
// (~/.config/murokey/), the default vault, and the vaults named by a
// relative path, in $XDG_DATA_HOME/murokey/ (~/.local/share/murokey/).
// Portable: when a settings.xml already sits beside the executable, that
// folder holds both, so a copy carried on a stick keeps its settings and
// vault with it. Nobody becomes portable by accident: the program never
// writes beside its executable unless that settings.xml was put there.
//
// Paths are file-name bytes with a trailing '/'. Finding the folders creates
// nothing; MakePrivateFolders makes one when a file is about to go there.
struct ProgramFolders {
  std::string settings;
  std::string data;
  bool portable = false;

  std::string SettingsPath() const { return settings + "settings.xml"; }
  std::string DefaultVaultPath() const { return data + "database.vorq"; }
};

// The folders for a program whose executable lies in executableFolder (with
// or without the trailing '/'; empty: not known, so never portable).
ProgramFolders FindProgramFolders(const std::string& executableFolder);
// The folders of the running executable (/proc/self/exe).
ProgramFolders FindProgramFolders();

// $XDG_CONFIG_HOME and $XDG_DATA_HOME when they hold an absolute path (a
// relative one is invalid and ignored), else ~/.config and ~/.local/share
// (the home folder as UserFolders.h's HomeFolder finds it); no trailing '/'.
std::string ConfigHome();
std::string DataHome();

// Creates folder and any missing parent, each new one readable by its owner
// only (mode 0700); existing folders are left as they are. Throws
// std::runtime_error naming the folder and the reason.
void MakePrivateFolders(const std::string& folder);

// "~" alone, or "~/" at the start, stands for the home folder; any other
// path (also "~user/...") is returned unchanged.
std::string ExpandHome(const std::string& path);

// The file that a vault path as the user gave it names: "~/" expanded, and
// a relative path taken in the data folder (never the working folder).
std::string ResolveVaultPath(const std::string& path, const ProgramFolders& folders);

// The file named by a vault path in the code page (as typed into the vault
// dialog, or kept as LastFile): its file-name bytes (CodePage.h's
// ToFileName), resolved as above. When no file exists under those bytes but
// one exists under the code page's own bytes (a name written by a program
// that used the locale's code set), that file is the one meant.
std::string VaultFileName(const std::string& path, const ProgramFolders& folders);

}  // namespace murokey
