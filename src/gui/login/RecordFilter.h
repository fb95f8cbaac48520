// Type-to-filter for the record list of the selection dialog: a line in the
// dialog's button row takes what the user types, and the list shows only the
// records whose title or user name holds it (any case), with the folders
// they are in. The first record shown is selected, so Enter picks it; the
// arrow and page keys move in the list; Esc still cancels.
#pragma once

#include <QObject>
#include <QString>

class QDialog;
class QLineEdit;
class QTreeWidget;

namespace murokey {

class RecordFilter : public QObject {
  Q_OBJECT
 public:
  // Filters `list` of `dialog`, whose items carry their record node under
  // `recordRole`; the filter line is placed at `line` (dialog coordinates)
  // and takes the focus whenever the dialog is shown.
  RecordFilter(QDialog& dialog, QTreeWidget& list, int recordRole, const QRect& line);

  // Empties the filter and shows every item again (after a refill).
  void Reset();
  // Shows only the records matching `text`.
  void Apply(const QString& text);

  QLineEdit* Line() const { return line_; }
  // Selects the record `step` records after (before, when negative) the
  // selected one among those shown.
  void Step(int step);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QDialog& dialog_;
  QTreeWidget& list_;
  int recordRole_;
  QLineEdit* line_;
};

}  // namespace murokey
