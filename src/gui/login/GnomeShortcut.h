// GnomeShortcut: quick login's hotkey as a GNOME custom keyboard shortcut.
// On GNOME's Wayland session no program may grab a key; the desktop's own
// settings daemon runs a command for a custom shortcut instead. This writes
// that shortcut into GNOME's settings (GSettings, schema
// org.gnome.settings-daemon.plugins.media-keys), as the desktop's keyboard
// settings would: an entry of its own in the list of custom shortcuts, with
// a name, the command `<program> --quick-login` and the key combination.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace murokey {

// Where the entry lives; the list of custom shortcuts names it by this path.
inline constexpr const char* kGnomeShortcutPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/murokey/";
inline constexpr const char* kGnomeShortcutName = "Murokey quick login";

enum class GnomeShortcutResult {
  kWritten,
  kNoSchema,     // gnome-settings-daemon's schemas are not installed
  kNoKey,        // the hotkey has no key GNOME could bind
  kNotWritable,  // the settings refused the value (locked down, read-only)
};

class GnomeShortcut {
 public:
  // schemaDir: a folder with compiled schemas (gschemas.compiled) to look the
  // schemas up in; empty for the ones installed on the system.
  explicit GnomeShortcut(const std::string& schemaDir = {});
  ~GnomeShortcut();
  GnomeShortcut(const GnomeShortcut&) = delete;
  GnomeShortcut& operator=(const GnomeShortcut&) = delete;

  // Whether GNOME's settings for custom shortcuts exist here.
  bool Available() const;

  // Adds the entry to the list (once, keeping every other entry) and sets
  // its name, command and binding, then waits until they are written.
  GnomeShortcutResult Write(std::uint16_t hotkey, const std::string& executable);

  // A hotkey value in GNOME's accelerator notation: "<Control><Alt>f",
  // "<Control><Shift>F5". Empty when the value has no key GNOME could bind.
  static std::string Accelerator(std::uint16_t hotkey);
  // The command line that starts quick login: the program's path, quoted
  // for GNOME's command-line parser where it needs it, and --quick-login.
  static std::string Command(const std::string& executable);

 private:
  struct Schemas;
  std::unique_ptr<Schemas> schemas_;
};

}  // namespace murokey
