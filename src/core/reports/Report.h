// The listing of every record, password included: the text report file and
// the printout.
//
// For each folder that has at least one child, in tree order: an empty line,
// "[" + folder title + "]", an empty line, then per record five labelled
// lines (title, URL, user name, password, note) and an empty line. Folders
// without records are left out, so an all-empty vault gives no lines at all.
// Values are written as they are; a note of several lines simply continues
// on the next lines.
//
// The file and the printout differ only in the spacing of the title and URL
// labels. All text is code-page bytes; the labels are converted from UTF-8
// to the system code page when the listing is built.
//
// The labels are the caller's: the program's own (LabelsFor) in the
// interface's language, so a report made in an English interface reads in
// English. Without them the labels are the texts as written.
#pragma once

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/text/Language.h"

namespace murokey {

class VaultTree;

enum class ReportLayout { File, Printout };

// The five labels of a layout in the system code page.
struct ReportLabels {
  std::string title;
  std::string url;
  std::string name;
  std::string password;
  std::string note;
};
ReportLabels LabelsFor(ReportLayout layout, UiLanguage language = UiLanguage::Source);

// The listing's lines, without line ends: a value of several lines (LF, CR
// LF or CR between them) gives one line each, the first after its label.
std::vector<std::string> ReportLines(const VaultTree& tree, const ReportLabels& labels);
std::vector<std::string> ReportLines(const VaultTree& tree, ReportLayout layout);

// The report file's content: the lines, each ended by CR LF.
std::string ReportText(const VaultTree& tree,
                       const ReportLabels& labels = LabelsFor(ReportLayout::File));

// Raised when the report file cannot be created or written. what() names
// the step, the file and the reason ("Cannot create /x/Report.txt:
// Permission denied"); the parts are kept for callers that word it themselves.
class ReportError : public Error {
 public:
  // reason: empty for the system's text of error.
  ReportError(const std::string& step, const std::string& path, int error,
              const std::string& reason = {});
  const std::string& step() const { return step_; }      // "Cannot create", "Cannot write"
  int error() const { return error_; }                   // the errno value
  const std::string& reason() const { return reason_; }  // strerror(error) or more precise

 private:
  std::string step_;
  int error_;
  std::string reason_;
};

// Writes ReportText to the file at path, readable by its owner only from
// the first byte on: into a new temporary file beside it (O_EXCL |
// O_NOFOLLOW, mode 0600), renamed over path when complete. The report holds
// every password in clear, so a symbolic link, a FIFO, a device or a
// folder at path is refused rather than written through. On failure throws
// ReportError, and nothing is left behind: an existing file at path is
// untouched and the temporary file is gone.
void CreateReport(const VaultTree& tree, const std::string& path,
                  const ReportLabels& labels = LabelsFor(ReportLayout::File));

}  // namespace murokey
