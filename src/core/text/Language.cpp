/*
 * Decides the interface language from locale names. Each name is cut to its lower-cased primary
 * language. MessagesLocale and UserLanguages read the environment through the GetEnv callback, so
 * tests can pass a fake environment instead of std::getenv, and EnvironmentUiLanguage feeds both
 * into ChooseUiLanguage.
 */
#include "core/text/Language.h"

namespace murokey {

namespace {

// "en_US.UTF-8", "en-GB", "EN" -> "en"; "C.UTF-8" -> "c".
std::string PrimaryLanguage(std::string_view name) {
  // Only ASCII capitals fold, and the name stops at its first separator, so a name like "_US"
  // gives an empty language that matches nothing.
  std::string language;
  for (char c : name) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    language += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return language;
}

bool IsCLocale(std::string_view name) {
  const std::string language = PrimaryLanguage(name);
  return language == "c" || language == "posix";
}

}  // namespace

UiLanguage ChooseUiLanguage(const std::vector<std::string>& languages,
                            std::string_view messagesLocale) {
  // The messages locale is checked before the list, so LANG=C with LANGUAGE=en still keeps the
  // texts as written.
  if (messagesLocale.empty() || IsCLocale(messagesLocale)) return UiLanguage::Source;
  for (const std::string& name : languages) {
    const std::string language = PrimaryLanguage(name);
    if (language == "en") return UiLanguage::English;
    // Chinese is what the texts are written in; the C locale has no language.
    if (language == "zh" || language == "c" || language == "posix") return UiLanguage::Source;
  }
  // An empty list, or one holding only languages the program lacks, ends here.
  return UiLanguage::Source;
}

std::string MessagesLocale(const GetEnv& getenv) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value && *value) return value;
  }
  return {};
}

std::vector<std::string> UserLanguages(const GetEnv& getenv) {
  std::vector<std::string> languages;
  const char* list = getenv("LANGUAGE");
  if (list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view item = rest.substr(0, colon);
      // Empty items from "::" or a trailing colon are skipped, so "en::zh:" gives en, zh.
      if (!item.empty()) languages.emplace_back(item);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    return languages;
  }
  std::string messages = MessagesLocale(getenv);
  if (!messages.empty()) languages.push_back(std::move(messages));
  return languages;
}

UiLanguage EnvironmentUiLanguage(const GetEnv& getenv) {
  return ChooseUiLanguage(UserLanguages(getenv), MessagesLocale(getenv));
}

}  // namespace murokey
