// The language of the interface. The program's texts are written in Chinese
// (with a few English ones); an English translation is used when the user's
// language is English. Any other language, and the C/POSIX locale, get the
// texts as written.
//
// The user's languages come, most wanted first, from LANGUAGE (a colon list)
// or else from the locale that sets the language of messages (LC_ALL, else
// LC_MESSAGES, else LANG). The window program reads them through Qt
// (QLocale::system().uiLanguages()), murokey-cli through the environment
// here; both decide with ChooseUiLanguage.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace murokey {

enum class UiLanguage {
  Source,   // the texts as written in the program
  English,  // the English translation
};

// languages: the user's languages, most wanted first, as POSIX or BCP 47
// names ("en_US.UTF-8", "en-GB", "zh", "C"). messagesLocale: the value that
// sets the language of messages (see MessagesLocale); empty when none is set.
//
// The first language the program has decides: English gives English,
// Chinese the texts as written; others are passed over ("fr:en" reads
// English). A C or POSIX messages locale gives the texts as written whatever
// the list says, as gettext ignores LANGUAGE there; Qt would call it
// English.
UiLanguage ChooseUiLanguage(const std::vector<std::string>& languages,
                            std::string_view messagesLocale);

using GetEnv = std::function<const char*(const char*)>;

// LC_ALL, else LC_MESSAGES, else LANG: the first that is set and not empty.
std::string MessagesLocale(const GetEnv& getenv = std::getenv);
// LANGUAGE split at its colons when set and not empty, else the messages
// locale alone (none when that is empty), as Qt reads them.
std::vector<std::string> UserLanguages(const GetEnv& getenv = std::getenv);
// ChooseUiLanguage over the two above.
UiLanguage EnvironmentUiLanguage(const GetEnv& getenv = std::getenv);

}  // namespace murokey
