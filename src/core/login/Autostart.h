// Start with the desktop session: an XDG autostart entry, per user, in
// $XDG_CONFIG_HOME/autostart/ (~/.config/autostart/ by default), named after
// the application title ("Murokey 3.desktop"). Its Exec line names the
// running executable, so a second copy of the program started from another
// folder takes the entry over, as it should: there is one entry per title.
//
// Also the few pieces of the desktop-entry format that the entry needs:
// quoting of Exec arguments and escaping of string values, and reading them
// back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"

namespace murokey {

// Raised when the entry cannot be written. The text is
// "Failed to set data for '<title>'", then ": " and the system's reason.
class StartupError : public Error {
 public:
  using Error::Error;
};

// The folder of the autostart entries: $XDG_CONFIG_HOME/autostart when that
// variable holds an absolute path, else $HOME/.config/autostart (the home
// folder from the password database when HOME is unset). No trailing '/'.
std::string AutostartFolder();
// AutostartFolder() + "/" + appTitle + ".desktop".
std::string AutostartEntryPath(const std::string& appTitle);

// The full path of the running executable (/proc/self/exe); empty when the
// system does not tell it.
std::string ExecutablePath();

// Whether the session will start the program: the entry exists and has not
// been switched off by the desktop (Hidden=true or
// X-GNOME-Autostart-enabled=false, which desktop settings tools write instead
// of deleting the file). False when the folder or the entry cannot be read.
bool GetStartup(const std::string& appTitle);

// enable: writes the entry (creating the folder when missing) so that it
// starts executablePath; throws StartupError on failure. Otherwise deletes
// the entry when it exists; a failure to delete is not reported (GetStartup
// afterwards tells what is really there).
void SetStartup(const std::string& appTitle, bool enable, const std::string& executablePath);
void SetStartup(const std::string& appTitle, bool enable);  // the running executable

// The tray menu's switch: `ticked` is the item's tick after its own toggle.
// Throws StartupError like SetStartup; the tick stays as toggled.
void SwitchAutorun(const std::string& appTitle, bool ticked);

// At the main window's creation: when there is no settings file at
// settingsFile (the settings folder's "settings.xml", never one in the
// working folder), this is the first start, and starting with the session is
// switched on; every later start leaves the entry as the user or a desktop
// tool left it. Then answers the tick the Autorun item should show
// (GetStartup). A failure to write the entry is handed to *error (when
// given) instead of being thrown, so the window still comes up; the answer
// then says what is really there.
bool InitStartup(const std::string& appTitle, const std::string& settingsFile,
                 std::string* error = nullptr);

// The autostart entry's text for the title and executable.
std::string BuildAutostartEntry(const std::string& appTitle, const std::string& executablePath);

// One argument of an Exec line, quoted when it holds a reserved character
// (double quotes around it, with " ` $ and \ escaped by a backslash), every
// '%' doubled. The result still has to go through EscapeDesktopString to
// become the value written to the file.
std::string QuoteExecArgument(const std::string& argument);
// Escapes a string value for a desktop entry: \\ \n \t \r, and \s for a
// leading space.
std::string EscapeDesktopString(const std::string& value);
// The inverse of EscapeDesktopString (\s \n \t \r \\; other escapes are
// kept as written).
std::string UnescapeDesktopString(const std::string& value);
// Splits an Exec value (already unescaped as a string) into its arguments,
// undoing the quoting and "%%". Field codes other than %% are kept as
// written. Throws std::invalid_argument on an unterminated quote.
std::vector<std::string> SplitExecLine(const std::string& exec);

// The value of key in the [Desktop Entry] group of a desktop-entry text,
// unescaped; nullopt when it is not there. Localised keys (Name[de]) are
// distinct keys.
std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& key);

}  // namespace murokey
