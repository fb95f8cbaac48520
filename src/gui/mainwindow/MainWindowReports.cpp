// Search, find next, the text report and printing. The search text is the
// window's own; SelectNode shows a found record.
#include "gui/mainwindow/MainWindow.h"
#include "gui/reports/ReportActions.h"

namespace murokey {

void MainWindow::Search() {
  SearchTree(this, Vault(), searchText_, [this](Node* node) { SelectNode(node); });
}

void MainWindow::FindNext() {
  // Any selected node counts, a folder as well: the search goes on after it.
  FindNextInTree(this, Vault(), searchText_, Selected(), [this](Node* node) { SelectNode(node); });
}

void MainWindow::Export() { ExportReport(this, Vault()); }

void MainWindow::Print() { PrintReport(this, Vault()); }

}  // namespace murokey
