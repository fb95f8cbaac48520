#include "reports/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vault/CodePage.h"
#include "vault/VaultTree.h"

namespace murokey {
namespace {

// Walks the nodes top to bottom with every node's children after it and calls
// visit for each folder that has children.
template <typename Visit>
void ForEachListedFolder(const Node* node, Visit& visit) {
  if (node->ImageIndex() == kFolderImage && node->ChildCount() > 0) visit(node);
  for (int i = 0; i < node->ChildCount(); ++i) ForEachListedFolder(node->Child(i), visit);
}

template <typename Visit>
void ForEachListedFolder(const VaultTree& tree, Visit visit) {
  for (int i = 0; i < tree.TopLevelCount(); ++i) ForEachListedFolder(tree.TopLevel(i), visit);
}

// Calls line(a, b, c) for each line of the listing; the line is the three
// joined. Passing the pieces lets the file be built without a temporary
// string per line.
template <typename Line>
void BuildListing(const VaultTree& tree, const ReportLabels& labels, Line line) {
  static const TItem kEmpty;
  ForEachListedFolder(tree, [&](const Node* folder) {
    line("", "", "");
    line("[", folder->Text(), "]");
    line("", "", "");
    for (int i = 0; i < folder->ChildCount(); ++i) {
      const Node* record = folder->Child(i);
      // Every child of a folder is a record as the commands keep the tree;
      // anything else is listed with empty fields rather than dropped.
      const TItem& item = record->HasData() ? *record->Data() : kEmpty;
      line(labels.title, record->Text(), "");
      line(labels.url, item.URL, "");
      line(labels.name, item.Name, "");
      line(labels.password, item.Password, "");
      line(labels.note, item.Note, "");
      line("", "", "");
    }
  });
}

}  // namespace

ReportError::ReportError(const std::string& step, const std::string& path, int error)
    : std::runtime_error(step + " " + path + ": " + std::strerror(error)), step_(step),
      error_(error) {}

ReportLabels LabelsFor(ReportLayout layout) {
  // The labels are aligned by eye in the program's Chinese font, so the
  // spaces differ between the file and the printout; they are exact.
  if (layout == ReportLayout::File) {
    return {FromUtf8("  标题     : "), FromUtf8("  网址     : "), FromUtf8("  用户名 : "),
            FromUtf8("  密码  : "), FromUtf8("  说明      : ")};
  }
  return {FromUtf8("  标题    : "), FromUtf8("  网址      : "), FromUtf8("  用户名 : "),
          FromUtf8("  密码  : "), FromUtf8("  说明      : ")};
}

std::vector<std::string> ReportLines(const VaultTree& tree, ReportLayout layout) {
  std::vector<std::string> lines;
  BuildListing(tree, LabelsFor(layout), [&](std::string_view a, std::string_view b,
                                            std::string_view c) {
    std::string& line = lines.emplace_back();
    line.reserve(a.size() + b.size() + c.size());
    line.append(a).append(b).append(c);
  });
  return lines;
}

std::string ReportText(const VaultTree& tree) {
  std::string text;
  BuildListing(tree, LabelsFor(ReportLayout::File),
               [&](std::string_view a, std::string_view b, std::string_view c) {
                 text.append(a).append(b).append(c).append("\r\n");
               });
  return text;
}

void CreateReport(const VaultTree& tree, const std::string& path) {
  const std::string text = ReportText(tree);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    throw ReportError("Cannot create", path, error);
  }
  // An existing file keeps its mode under O_CREAT; the report holds every
  // password, so a plain file is made private as well (a device such as a
  // terminal is left alone). Filesystems without modes refuse this, which is
  // no reason to fail the export.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) {
    (void)::fchmod(fd, 0600);
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw ReportError("Cannot write", path, error);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    throw ReportError("Cannot write", path, error);
  }
}

}  // namespace murokey
