// The settings file "settings.xml" in the program's folder: one element
// Settings with six attributes, plain UTF-8 XML.
#pragma once

#include <cstdint>
#include <string>

namespace murokey {

struct Settings {
  std::string LastFile;            // vault path as last set (code page)
  bool QuickLoginEnabled = true;
  std::uint16_t QuickLoginHotkey = 49222;  // Ctrl+Alt+F
  bool AutoSubmit = true;
  std::string DefaultName;         // code page
  bool FirstTip = true;
};

// Applies the file's attributes to s one after another in the order
// LastFile, QuickLoginEnabled, QuickLoginHotkey, AutoSubmit, DefaultName,
// FirstTip. A missing file changes nothing. A file that is not well-formed,
// lacks one of the four non-string attributes or holds a value that does not
// convert throws std::runtime_error at that point, with the values before it
// already applied. The caller must then not trust LastFile as an opened
// vault: it should clear its vault path (or show the vault dialog anyway)
// so that no later save writes an unopened tree over that file.
void ReadSettings(const std::string& path, Settings& s);

// Writes the six values, replacing the file atomically. Throws
// std::runtime_error with a message naming the file on failure.
void WriteSettings(const std::string& path, const Settings& s);

// The settings document, byte for byte as WriteSettings writes it.
std::string BuildSettingsDocument(const Settings& s);

// The program's folder, with a trailing '/': the executable's folder when
// a "settings.xml" sits there (portable use), else $XDG_CONFIG_HOME/murokey/
// (or ~/.config/murokey/), created with mode 0700.
std::string ProgramFolder();
// ProgramFolder() + "database.vorq".
std::string DefaultVaultPath();
// ProgramFolder() + "settings.xml".
std::string SettingsPath();
// A relative vault path resolves against the program's folder.
std::string ResolveVaultPath(const std::string& path);

}  // namespace murokey
