// Search, find next, the text report and printing. The search text lives in
// App().SearchText; SelectNode shows a found record.
#include "mainwindow/MainUnit.h"

namespace murokey {

void TMainForm::BtnViewClick() {}

void TMainForm::BtnRightClick() {}

void TMainForm::BtnNoteClick() {}

void TMainForm::BtnPrintClick() {}

}  // namespace murokey
