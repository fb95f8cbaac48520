/*
 * Adds a filter line to a dialog and hides the record items of a two-level QTreeWidget (folders at
 * the top level, records under them) that do not match the typed text. Each record item carries
 * its Node pointer as a quintptr under recordRole, which Apply casts back to test the title and
 * user name. The filter is a child of the dialog and watches both the dialog, to focus the line on
 * show, and the line, to turn arrow and page keys into Step calls.
 */
#include "gui/login/RecordFilter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "core/crypto/SecureWipe.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"

namespace murokey {

namespace {

// Records an arrow key's page step moves over.
constexpr int kPageStep = 8;

// Whether the record's title or user name holds `text`, any case. The user
// name is converted only for the comparison and wiped afterwards.
bool Matches(const Node& record, const QString& text) {
  // Titles are in the local code page and are converted to UTF-8 to compare; a title match returns
  // before the user name is touched.
  if (QString::fromStdString(ToUtf8(record.Text())).contains(text, Qt::CaseInsensitive))
    return true;
  // A node with no data can match by its title only.
  if (!record.Data()) return false;
  std::string local(record.Data()->Name.view());
  std::string name = ToUtf8(local);
  QString shown = QString::fromStdString(name);
  const bool found = shown.contains(text, Qt::CaseInsensitive);
  // All three copies of the name are wiped; QString's size counts QChar units, so a 5-character
  // name clears 10 bytes.
  SecureZero(local.data(), local.size());
  SecureZero(name.data(), name.size());
  SecureZero(shown.data(), static_cast<std::size_t>(shown.size()) * sizeof(QChar));
  return found;
}

}  // namespace

RecordFilter::RecordFilter(QDialog& dialog, QTreeWidget& list, int recordRole, const QRect& line)
    : QObject(&dialog), dialog_(dialog), list_(list), recordRole_(recordRole) {
  // Parented to the dialog, which owns and deletes it.
  line_ = new QLineEdit(&dialog);
  line_->setObjectName(QStringLiteral("FilterEdit"));
  line_->setGeometry(line);
  line_->setPlaceholderText(
      QCoreApplication::translate("murokey::RecordFilter", "输入名称或用户名筛选"));
  line_->setClearButtonEnabled(true);
  connect(line_, &QLineEdit::textChanged, this, &RecordFilter::Apply);
  line_->installEventFilter(this);
  dialog.installEventFilter(this);
}

void RecordFilter::Reset() {
  // The blocker stops clear() from emitting textChanged, so Apply does not run and touch the
  // selection.
  const QSignalBlocker quiet(line_);
  line_->clear();
  for (int g = 0; g < list_.topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = list_.topLevelItem(g);
    group->setHidden(false);
    for (int i = 0; i < group->childCount(); ++i) group->child(i)->setHidden(false);
  }
}

void RecordFilter::Apply(const QString& text) {
  const QString wanted = text.trimmed();
  QTreeWidgetItem* first = nullptr;
  for (int g = 0; g < list_.topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = list_.topLevelItem(g);
    bool any = false;
    for (int i = 0; i < group->childCount(); ++i) {
      QTreeWidgetItem* item = group->child(i);
      const auto* record =
          reinterpret_cast<const Node*>(item->data(0, recordRole_).value<quintptr>());
      // An empty or whitespace-only filter shows every record; an item with no record pointer is
      // hidden whenever the filter holds text.
      const bool shown = wanted.isEmpty() || (record && Matches(*record, wanted));
      item->setHidden(!shown);
      if (shown && !first) first = item;
      any = any || shown;
    }
    // A folder is shown only if at least one of its records is, so a folder with no children stays
    // hidden even with an empty filter.
    group->setHidden(!any);
  }
  // The selection follows: a hidden record is no choice, and with a filter
  // the first record shown is the one Enter picks.
  const QList<QTreeWidgetItem*> selected = list_.selectedItems();
  // The list allows single selection, so the front item is the only one that matters.
  const bool keep = !selected.isEmpty() && !selected.front()->isHidden();
  if (keep) return;
  list_.clearSelection();
  // With an empty filter the cleared selection stays empty; only a typed filter selects the first
  // match.
  if (first && !wanted.isEmpty()) {
    list_.setCurrentItem(first);
    first->setSelected(true);
    list_.scrollToItem(first);
  }
}

void RecordFilter::Step(int step) {
  std::vector<QTreeWidgetItem*> shown;
  for (int g = 0; g < list_.topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = list_.topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i) {
      if (!group->child(i)->isHidden()) shown.push_back(group->child(i));
    }
  }
  if (shown.empty()) return;
  const QList<QTreeWidgetItem*> selected = list_.selectedItems();
  const auto at =
      selected.isEmpty() ? shown.end() : std::find(shown.begin(), shown.end(), selected.front());
  // With no selection, or a hidden one, Down starts before the first item and Up after the last.
  // For example, with 5 shown and nothing selected, Down gives −1 + 1 = 0 and Up gives 5 − 1 = 4.
  long index = at == shown.end() ? (step > 0 ? -1 : static_cast<long>(shown.size()))
                                 : static_cast<long>(at - shown.begin());
  // Clamped rather than wrapped: PageDown from index 2 of 5 gives 10, clamped to 4, the last.
  index = std::clamp(index + step, 0L, static_cast<long>(shown.size()) - 1);
  QTreeWidgetItem* item = shown[static_cast<std::size_t>(index)];
  list_.clearSelection();
  list_.setCurrentItem(item);
  item->setSelected(true);
  list_.scrollToItem(item);
}

bool RecordFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &dialog_ && event->type() == QEvent::Show) {
    line_->setFocus(Qt::OtherFocusReason);
  } else if (watched == line_ && event->type() == QEvent::KeyPress) {
    // Moving from record to record while the line keeps the typing.
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up: step = -1; break;
      case Qt::Key_Down: step = 1; break;
      case Qt::Key_PageUp: step = -kPageStep; break;
      case Qt::Key_PageDown: step = kPageStep; break;
      default: break;
    }
    if (step != 0) {
      Step(step);
      // Returning true swallows the key so the line's caret does not move; all other keys, Enter
      // and Esc among them, pass on.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace murokey
