// The toolbar commands of search and reports, as the main window calls them:
// Search -> SearchTree, FindNext -> FindNextInTree,
// Export -> ExportReport, Print -> PrintReport.
//
// Every box and dialog goes through the Messages seam, so tests script the
// answers. None of them changes the tree.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace murokey {

class Node;
class VaultTree;

// Makes node the tree view's current node: expand its folder, scroll it into
// view, run the usual selection handling, leave the keyboard focus alone.
using SelectNodeFn = std::function<void(Node* node)>;

// Search from the top. Asks for the text (starting with searchText); Cancel
// stops with searchText unchanged; OK stores the text, even an empty one,
// and selects the first match. Returns the node selected, or null when the
// prompt was cancelled or nothing matched (then nothing else happens).
Node* SearchTree(QWidget* parent, const VaultTree& tree, std::string& searchText,
                 const SelectNodeFn& select);

// Find next: asks first when searchText is empty (as SearchTree); then
// selects the first match after selected (from the top when selected is
// null), without wrapping around. Returns the node selected, or null.
Node* FindNextInTree(QWidget* parent, const VaultTree& tree, std::string& searchText,
                     const Node* selected, const SelectNodeFn& select);

// The search prompt alone: true on OK, with searchText set to what was typed.
bool AskSearchText(QWidget* parent, std::string& searchText);

// Export the text report: the save dialog proposes "Report.txt", then the
// report is written and the warning shown. A failure shows the error instead.
// Returns true when a report was written. The report's labels, like the
// printout's, are in the interface's language.
bool ExportReport(QWidget* parent, const VaultTree& tree);

// The warning shown after a report was written to path.
QString ReportWrittenText(const QString& path);

// Print the listing on the default printer as one job titled "Murokey 报告",
// without a print dialog. Without a default printer shows "There is no
// default printer currently selected" and prints nothing. Returns true when
// the job was handed to the printer.
bool PrintReport(QWidget* parent, const VaultTree& tree);

// The print job's title.
QString PrintJobTitle();

// Paints lines (code-page text) onto printer, page after page, in a small
// monospaced font filling the printable area, one line per line with no
// wrapping. False when the printer could not be started.
bool PrintLines(QPrinter& printer, const std::vector<std::string>& lines);

}  // namespace murokey
