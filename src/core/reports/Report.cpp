#include "core/reports/Report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/files/AtomicFile.h"
#include "core/files/SecureMemory.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"

namespace murokey {
namespace {

// Walks the nodes top to bottom with every node's children after it and calls
// visit for each folder that has children.
template <typename Visit>
void ForEachListedFolder(const Node* node, Visit& visit) {
  if (node->Kind() == NodeKind::kFolder && node->ChildCount() > 0) visit(node);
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
  static const RecordData kEmpty;
  ForEachListedFolder(tree, [&](const Node* folder) {
    line("", "", "");
    line("[", folder->Text(), "]");
    line("", "", "");
    for (int i = 0; i < folder->ChildCount(); ++i) {
      const Node* record = folder->Child(i);
      // Every child of a folder is a record as the commands keep the tree;
      // anything else is listed with empty fields rather than dropped.
      const RecordData& item = record->HasData() ? *record->Data() : kEmpty;
      line(labels.title, record->Text(), "");
      line(labels.url, item.URL, "");
      line(labels.name, item.Name, "");
      line(labels.password, item.Password, "");
      line(labels.note, item.Note, "");
      line("", "", "");
    }
  });
}

// Where the first line break (LF or CR) in text is, or npos.
size_t LineBreak(std::string_view text) {
  const void* lf = std::memchr(text.data(), '\n', text.size());
  const void* cr = std::memchr(text.data(), '\r', text.size());
  if (lf == nullptr && cr == nullptr) return std::string_view::npos;
  const char* first = static_cast<const char*>(lf == nullptr   ? cr
                                               : cr == nullptr ? lf
                                                               : std::min(lf, cr));
  return static_cast<size_t>(first - text.data());
}

}  // namespace

ReportError::ReportError(const std::string& step, const std::string& path, int error,
                         const std::string& reason)
    : Error(step + " " + path + ": " + (reason.empty() ? std::strerror(error) : reason)),
      step_(step),
      error_(error),
      reason_(reason.empty() ? std::strerror(error) : reason) {}

ReportLabels LabelsFor(ReportLayout layout, UiLanguage language) {
  // Columns of a fixed-width font line the English labels up in both.
  if (language == UiLanguage::English) {
    return {
        "  Title     : ", "  URL       : ", "  User name : ", "  Password  : ", "  Note      : "};
  }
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
  return ReportLines(tree, LabelsFor(layout));
}

std::vector<std::string> ReportLines(const VaultTree& tree, const ReportLabels& labels) {
  size_t count = 0;
  BuildListing(tree, labels,
               [&](std::string_view, std::string_view, std::string_view) { ++count; });
  std::vector<std::string> lines;
  lines.reserve(count);
  BuildListing(tree, labels, [&](std::string_view a, std::string_view b, std::string_view c) {
    // A value of several lines (a note, mostly) continues on lines of its
    // own, whichever line ends it was written with. Only values hold them.
    size_t end = LineBreak(b);
    std::string* line = &lines.emplace_back();
    line->reserve(a.size() + std::min(end, b.size()) + c.size());
    line->append(a);
    while (end != std::string_view::npos) {
      line->append(b.substr(0, end));
      b.remove_prefix(b.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
      end = LineBreak(b);
      line = &lines.emplace_back();
    }
    line->append(b).append(c);
  });
  return lines;
}

std::string ReportText(const VaultTree& tree, const ReportLabels& labels) {
  // Sizing first costs a walk over the nodes without touching the texts, and
  // saves growing a string of many megabytes step by step.
  size_t size = 0;
  BuildListing(tree, labels, [&](std::string_view a, std::string_view b, std::string_view c) {
    size += a.size() + b.size() + c.size() + 2;
  });
  std::string text;
  text.reserve(size);
  BuildListing(tree, labels, [&](std::string_view a, std::string_view b, std::string_view c) {
    text.append(a).append(b).append(c).append("\r\n");
  });
  return text;
}

namespace {

// Written in pieces of this size: a vault of any size needs no more memory
// for its report than this.
constexpr size_t kChunk = 256 * 1024;

}  // namespace

void CreateReport(const VaultTree& tree, const std::string& path, const ReportLabels& labels) {
  AtomicWriteOptions options;
  options.mode = 0600;
  options.links = LinkPolicy::RefuseNonRegular;
  // A killed export leaves passwords in clear behind; the next one removes them.
  options.removeStaleTemporaries = true;
  std::unique_ptr<AtomicFileWriter> file;
  try {
    file = std::make_unique<AtomicFileWriter>(path, options);
  } catch (const FileError& e) {
    throw ReportError("Cannot create", path, e.error(), e.reason());
  }
  try {
    SecretString buffer;
    buffer.reserve(kChunk + 4096);
    auto flush = [&] {
      file->Write(buffer.view());
      buffer.clear();
    };
    BuildListing(tree, labels, [&](std::string_view a, std::string_view b, std::string_view c) {
      buffer.append(a).append(b).append(c).append("\r\n");
      if (buffer.size() >= kChunk) flush();
    });
    flush();
    file->Commit();
  } catch (const FileError& e) {
    throw ReportError("Cannot write", path, e.error(), e.reason());
  }
}

}  // namespace murokey
