#include "support/Locales.h"

#include <chrono>
#include <filesystem>

#include "support/Process.h"

namespace murokey::test {

std::string MakeLocale(const std::string& folder, const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return "no character set in the locale name " + name;
  const std::string path = folder + "/" + name;
  // -c: the locales package's sources give warnings for some character sets
  // that do not make the locale any less usable.
  const auto made =
      RunClient({"localedef", "-c", "-i", name.substr(0, dot), "-f", name.substr(dot + 1), path},
                std::chrono::seconds(120));
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path + "/LC_CTYPE", ignored)) return "";
  return "localedef could not make " + name + " (exit status " + std::to_string(made.exitStatus) +
         "; it needs the locales package): " + made.err;
}

}  // namespace murokey::test
