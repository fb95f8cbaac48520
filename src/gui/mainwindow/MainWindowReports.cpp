// Search, find next, the text report and printing. The search text is the
// window's own; SelectNode shows a found record.
#include "gui/mainwindow/MainUnit.h"
#include "gui/reports/ReportActions.h"

namespace murokey {

void TMainForm::BtnViewClick() {
  SearchClick(this, Vault(), searchText_, [this](Node* node) { SelectNode(node); });
}

void TMainForm::BtnRightClick() {
  // Any selected node counts, a folder as well: the search goes on after it.
  FindNextClick(this, Vault(), searchText_, Selected(), [this](Node* node) { SelectNode(node); });
}

void TMainForm::BtnNoteClick() { ExportClick(this, Vault()); }

void TMainForm::BtnPrintClick() { PrintClick(this, Vault()); }

}  // namespace murokey
