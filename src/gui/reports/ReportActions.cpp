#include "gui/reports/ReportActions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/reports/Report.h"
#include "core/reports/Search.h"
#include "core/vault/VaultTree.h"
#include "ui/Messages.h"
#include "ui/QtText.h"
#include "ui/Translation.h"

namespace murokey {
namespace {

// The context of this file's texts in the translation.
struct ReportActions {
  Q_DECLARE_TR_FUNCTIONS(murokey::ReportActions)
};

// The prompt's edit field takes no more than this many characters.
constexpr int kSearchTextMax = 255;

// About 8 points: the listing's font was 11 pixels high at 96 dots per inch.
constexpr double kPrintPointSize = 8.25;

Node* SelectFirstMatch(const VaultTree& tree, int start, const std::string& text,
                       const SelectNodeFn& select) {
  Node* found = FindFrom(tree, start, text);
  if (found && select) select(found);
  return found;
}

QFont PrintFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(kPrintPointSize);
  // Without Courier New the matcher may still hand out a proportional face;
  // the system's fixed font keeps the columns of the listing straight.
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kPrintPointSize);
  }
  return font;
}

}  // namespace

bool AskSearchText(QWidget* parent, std::string& searchText) {
  bool ok = false;
  const QString text =
      Messages::InputText(ReportActions::tr("查找文本"), ReportActions::tr("文本:"),
                          ToQString(searchText), kSearchTextMax, &ok, parent);
  if (!ok) return false;
  searchText = FromQString(text);
  return true;
}

Node* SearchTree(QWidget* parent, const VaultTree& tree, std::string& searchText,
                 const SelectNodeFn& select) {
  if (!AskSearchText(parent, searchText)) return nullptr;
  return SelectFirstMatch(tree, 0, searchText, select);
}

Node* FindNextInTree(QWidget* parent, const VaultTree& tree, std::string& searchText,
                     const Node* selected, const SelectNodeFn& select) {
  if (searchText.empty() && !AskSearchText(parent, searchText)) return nullptr;
  return SelectFirstMatch(tree, FindNextStart(tree, selected), searchText, select);
}

QString ReportWrittenText(const QString& path) {
  return ReportActions::tr(
             "文本报告写入到 %1.\n"
             "它包含你所有的密码所以不能从属于错误的支持!")
      .arg(path);
}

bool ExportReport(QWidget* parent, const VaultTree& tree) {
  SaveFileRequest request;
  request.fileName = QStringLiteral("Report.txt");  // proposed afresh every time
  request.filter = ReportActions::tr("文本文件 (*.txt);;全部文件 (*.*)");
  request.confirmOverwrite = true;
  const QString path = Messages::SaveFileName(request, parent);
  if (path.isEmpty()) return false;
  try {
    CreateReport(tree, QFile::encodeName(path).toStdString(),
                 LabelsFor(ReportLayout::File, CurrentUiLanguage()));
  } catch (const ReportError& e) {
    // Worded here rather than taken from what(): the path is shown as Qt has
    // it, and the reason (the system's, or why the path was refused) comes
    // in the locale's code page.
    Messages::Error(QString::fromStdString(e.step()) + QStringLiteral(" ") + path +
                        QStringLiteral(": ") + ToQString(e.reason()),
                    parent);
    return false;
  }
  Messages::Warning(ReportWrittenText(path), parent);
  return true;
}

QString PrintJobTitle() { return ReportActions::tr("Murokey 报告"); }

bool PrintLines(QPrinter& printer, const std::vector<std::string>& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QFont font = PrintFont();
  painter.setFont(font);
  const QFontMetrics metrics(font, &printer);
  // With full-page mode off the painter's origin is the top left corner of
  // the printable area, so the listing needs no margins of its own.
  const int pageHeight = static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height());
  const int lineHeight = metrics.lineSpacing();
  int y = 0;
  for (const std::string& line : lines) {
    if (y > 0 && y + lineHeight > pageHeight) {
      if (!printer.newPage()) {
        painter.end();
        return false;
      }
      y = 0;
    }
    if (!line.empty()) painter.drawText(0, y + metrics.ascent(), ToQString(line));
    y += lineHeight;
  }
  return painter.end();
}

bool PrintReport(QWidget* parent, const VaultTree& tree) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    Messages::Error(QStringLiteral("There is no default printer currently selected"), parent);
    return false;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(PrintJobTitle());
  // The printable area and nothing less: margins as small as the printer
  // allows, and the painter's origin at their corner.
  printer.setFullPage(false);
  printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
  if (!PrintLines(printer,
                  ReportLines(tree, LabelsFor(ReportLayout::Printout, CurrentUiLanguage()))) ||
      printer.printerState() == QPrinter::Error) {
    Messages::Error(QStringLiteral("Printing on ") + info.printerName() + QStringLiteral(" failed"),
                    parent);
    return false;
  }
  return true;
}

}  // namespace murokey
