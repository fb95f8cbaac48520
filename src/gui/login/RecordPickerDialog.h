// RecordPickerDialog: the manual selection dialog. Quick login shows it when no
// record title matches the window in front; the user picks a record and OK
// composes the selection script that quick login then types.
//
// The list shows one group per folder that holds records: a bold header row
// with the folder's title (not selectable) followed by the folder's records.
// Typing filters it by title or user name (RecordFilter).
#pragma once

#include <QDialog>
#include <QIcon>
#include <string>

class QDialogButtonBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace murokey {

class Node;
class RecordFilter;
class VaultTree;

class RecordPickerDialog : public QDialog {
  Q_OBJECT
 public:
  // recordIcon: the record picture of the main window's image list
  // (Icon(kRecordIcon)), shown beside every record.
  explicit RecordPickerDialog(QIcon recordIcon = {}, QWidget* parent = nullptr);

  // Rebuilds the list from scratch: one group per node with children (the
  // folders holding records), in tree order, each record an item carrying
  // its node. Nothing is selected afterwards.
  void Fill(const VaultTree& tree);

  // The record the selected item carries, or null.
  Node* SelectedRecord() const;
  // Selects the item of this record (null clears the selection).
  void SelectRecord(const Node* record);

  // Composed by OK from the selected record: user name, "{TAB}", password,
  // each escaped so that it is typed as written. Kept until the next OK.
  const std::string& SelectionScript() const { return selectionScript_; }

 public slots:
  // OK is available exactly while an item is selected.
  void RecordSelectionChanged();
  void ComposeScript();
  // A double click on a record composes the script and accepts the dialog,
  // as OK would.
  void RecordDoubleClicked(QTreeWidgetItem* item);

 private:
  QIcon recordIcon_;
  std::string selectionScript_;

  // Controls, named by role; their object names are these without the "_".
  QLabel* promptLabel_;
  QTreeWidget* recordList_;
  QDialogButtonBox* buttons_;
  RecordFilter* filter_;
};

}  // namespace murokey
