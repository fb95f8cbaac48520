/*
 * Looks up GNOME's media-keys settings schemas once, at construction, in a given folder of
 * compiled schemas or in the system's default source. It keeps them only when the list schema has
 * the custom-keybindings key and the relocatable entry schema has name, command and binding. Write
 * opens a settings object for each, with the entry at the fixed path, and checks that every key it
 * touches is writable. It then sets the entry's three strings, adds the path to the list once, and
 * syncs. Accelerator builds GNOME's key text from xkbcommon key names, and Command quotes the
 * executable path only where needed.
 */
#include "gui/login/GnomeShortcut.h"

#include <algorithm>
#include <array>
#include <gio/gio.h>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "core/login/QuickLogin.h"
#include "platform/Hotkey.h"

namespace murokey {
namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";

// The GLib objects this file holds, given back by their own unref function.
template <class T, void (*Unref)(T*)>
struct Unreffer {
  void operator()(T* object) const {
    if (object != nullptr) Unref(object);
  }
};
// g_object_unref takes a gpointer, so this wrapper gives it the GSettings* signature that the
// Unreffer template parameter requires.
void UnrefObject(GSettings* settings) { g_object_unref(settings); }
using SchemaSourcePtr =
    std::unique_ptr<GSettingsSchemaSource,
                    Unreffer<GSettingsSchemaSource, g_settings_schema_source_unref>>;
using SchemaPtr =
    std::unique_ptr<GSettingsSchema, Unreffer<GSettingsSchema, g_settings_schema_unref>>;
using SettingsPtr = std::unique_ptr<GSettings, Unreffer<GSettings, UnrefObject>>;

// False for a null schema, so a lookup that found nothing fails the check without a test of its
// own; with a schema, true only when it has every listed key.
bool HasKeys(GSettingsSchema* schema, std::initializer_list<const char*> keys) {
  return schema != nullptr && std::all_of(keys.begin(), keys.end(), [schema](const char* key) {
           return g_settings_schema_has_key(schema, key) != FALSE;
         });
}

// Characters that GNOME's command-line parser (g_shell_parse_argv) takes as
// they are; a path with any other needs quoting.
bool PlainWord(const std::string& word) {
  // An empty path is not plain, so it goes through g_shell_quote and is quoted instead of becoming
  // no program word at all.
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-,:@%").find(c) != std::string_view::npos;
  });
}

}  // namespace

struct GnomeShortcut::Schemas {
  SchemaPtr list;
  SchemaPtr entry;
};

// Any early return below leaves both schemas null, so Available is false. schemas_ itself is
// always allocated, so Available can dereference it.
GnomeShortcut::GnomeShortcut(const std::string& schemaDir) : schemas_(std::make_unique<Schemas>()) {
  SchemaSourcePtr source;
  if (schemaDir.empty()) {
    // Null when no schema is installed at all.
    if (GSettingsSchemaSource* found = g_settings_schema_source_get_default())
      source.reset(g_settings_schema_source_ref(found));
  } else {
    // A folder without compiled schemas gives no source (and an error we
    // need not show: the button is simply not offered).
    source.reset(
        g_settings_schema_source_new_from_directory(schemaDir.c_str(), nullptr, FALSE, nullptr));
  }
  if (!source) return;
  // TRUE makes the lookup also search the source's parent sources.
  SchemaPtr list(g_settings_schema_source_lookup(source.get(), kListSchema, TRUE));
  SchemaPtr entry(g_settings_schema_source_lookup(source.get(), kEntrySchema, TRUE));
  // The entry schema is relocatable: it has no path of its own.
  if (!HasKeys(list.get(), {kListKey}) || !HasKeys(entry.get(), {"name", "command", "binding"}) ||
      g_settings_schema_get_path(entry.get()) != nullptr)
    return;
  // Stored only after every check has passed, so Available never sees one schema without the
  // other.
  schemas_->list = std::move(list);
  schemas_->entry = std::move(entry);
}

GnomeShortcut::~GnomeShortcut() = default;

bool GnomeShortcut::Available() const { return schemas_->list && schemas_->entry; }

GnomeShortcutResult GnomeShortcut::Write(std::uint16_t hotkey, const std::string& executable) {
  if (!Available()) return GnomeShortcutResult::kNoSchema;
  const std::string binding = Accelerator(hotkey);
  if (binding.empty()) return GnomeShortcutResult::kNoKey;
  SettingsPtr list(g_settings_new_full(schemas_->list.get(), nullptr, nullptr));
  // The relocatable entry schema gets its path here; the list later names the entry by this same
  // string.
  SettingsPtr entry(g_settings_new_full(schemas_->entry.get(), nullptr, kGnomeShortcutPath));
  // Every key is checked before any value is set, so a refused key stops Write before anything is
  // changed.
  for (const char* key : {"name", "command", "binding"}) {
    if (!g_settings_is_writable(entry.get(), key)) return GnomeShortcutResult::kNotWritable;
  }
  if (!g_settings_is_writable(list.get(), kListKey)) return GnomeShortcutResult::kNotWritable;

  // The entry first, so that the desktop never finds a listed shortcut
  // without its command.
  const std::string command = Command(executable);
  if (!g_settings_set_string(entry.get(), "name", kGnomeShortcutName) ||
      !g_settings_set_string(entry.get(), "command", command.c_str()) ||
      !g_settings_set_string(entry.get(), "binding", binding.c_str()))
    return GnomeShortcutResult::kNotWritable;

  // The current list is kept as it is, and this program's path is appended only when absent, so
  // repeated writes never add it twice. For example, ['/a/'] becomes ['/a/', path], while ['/a/',
  // path] is not written again.
  gchar** paths = g_settings_get_strv(list.get(), kListKey);
  std::vector<const gchar*> kept;
  bool listed = false;
  for (gchar** path = paths; *path != nullptr; ++path) {
    listed = listed || std::string_view(*path) == kGnomeShortcutPath;
    kept.push_back(*path);
  }
  bool written = true;
  if (!listed) {
    kept.push_back(kGnomeShortcutPath);
    // g_settings_set_strv reads up to a null entry, so the terminator follows the appended path.
    kept.push_back(nullptr);
    written = g_settings_set_strv(list.get(), kListKey, kept.data()) != FALSE;
  }
  // kept points into paths, so paths is freed only after the set call.
  g_strfreev(paths);
  // Blocks until pending writes reach the settings backend, which is the wait that Write's
  // contract promises.
  g_settings_sync();
  return written ? GnomeShortcutResult::kWritten : GnomeShortcutResult::kNotWritable;
}

// Modifiers come in the fixed order Control, Shift, Alt, Super, before the xkb key name. Ctrl and
// Alt with keysym f give "<Control><Alt>f". A zero keysym, or no name from xkb, gives an empty
// string, which Write reports as kNoKey.
std::string GnomeShortcut::Accelerator(std::uint16_t hotkey) {
  const KeyCombination combination = HotkeyCombination(hotkey);
  if (combination.keysym == 0) return {};
  std::array<char, 64> name{};
  if (xkb_keysym_get_name(combination.keysym, name.data(), name.size()) <= 0) return {};
  std::string accelerator;
  static constexpr std::pair<KeyModifiers, const char*> kModifiers[] = {
      {KeyModifiers::kCtrl, "<Control>"},
      {KeyModifiers::kShift, "<Shift>"},
      {KeyModifiers::kAlt, "<Alt>"},
      {KeyModifiers::kSuper, "<Super>"}};
  for (const auto& [modifier, text] : kModifiers) {
    if (HasModifiers(combination.modifiers, modifier)) accelerator += text;
  }
  return accelerator + name.data();
}

// A plain path is used as it is. For example, a path with a space is passed to g_shell_quote, and
// the quoted copy is freed with g_free once it has been copied into program.
std::string GnomeShortcut::Command(const std::string& executable) {
  std::string program = executable;
  if (!PlainWord(executable)) {
    gchar* quoted = g_shell_quote(executable.c_str());
    program = quoted;
    g_free(quoted);
  }
  return program + " --quick-login";
}

}  // namespace murokey
