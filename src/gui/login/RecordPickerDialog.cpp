/*
 * Builds a fixed-size, always-on-top tool dialog that lists the vault's records under their parent
 * nodes, lets the user pick one and turns it into a login script. Fill walks the VaultTree and
 * stores a raw Node pointer in each record item under kRecordRole; RecordFilter hides items by
 * that pointer and SelectedRecord reads it back, so the tree given to Fill must stay alive while
 * the list is used. OK and double-click both run ComposeScript before accept, so selectionScript_
 * is set when the dialog is accepted.
 */
#include "gui/login/RecordPickerDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

#include "core/login/QuickLogin.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"
#include "gui/login/RecordFilter.h"

namespace murokey {
namespace {

constexpr int kClientWidth = 390;
constexpr int kClientHeight = 264;
constexpr int kButtonPanelHeight = 35;
// The same role is handed to RecordFilter, which reads the pointers under it.
constexpr int kRecordRole = Qt::UserRole + 1;

// Node texts are in the local code page; they are converted to UTF-8 for display.
QString Display(const std::string& local) { return QString::fromStdString(ToUtf8(local)); }

}  // namespace

RecordPickerDialog::RecordPickerDialog(QIcon recordIcon, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), recordIcon_(std::move(recordIcon)) {
  setWindowTitle(tr("快速登录 - 手动选择"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(kClientWidth, kClientHeight);

  promptLabel_ = new QLabel(tr("记录无法找到.请选择手动操作:"), this);
  promptLabel_->setObjectName(QStringLiteral("promptLabel"));
  promptLabel_->move(16, 8);
  promptLabel_->adjustSize();

  recordList_ = new QTreeWidget(this);
  recordList_->setObjectName(QStringLiteral("recordList"));
  recordList_->setGeometry(16, 24, 361, 205);
  recordList_->setColumnCount(1);
  recordList_->setColumnWidth(0, 340);
  recordList_->setHeaderHidden(true);
  recordList_->setRootIsDecorated(false);
  recordList_->setItemsExpandable(false);
  recordList_->setExpandsOnDoubleClick(false);
  recordList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  recordList_->setSelectionMode(QAbstractItemView::SingleSelection);
  recordList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  recordList_->setIndentation(0);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->setObjectName(QStringLiteral("buttons"));
  buttons_->setGeometry(0, kClientHeight - kButtonPanelHeight, kClientWidth, kButtonPanelHeight);
  buttons_->setContentsMargins(8, 0, 8, 0);
  QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
  ok->setText(tr("确定K"));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  // OK stays disabled until a record is selected; RecordSelectionChanged switches it.
  ok->setEnabled(false);
  buttons_->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  // The script is composed before accept so it is ready when exec returns.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    ComposeScript();
    accept();
  });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The filter line sits in the button row, left of the buttons.
  filter_ = new RecordFilter(*this, *recordList_, kRecordRole,
                             QRect(16, kClientHeight - kButtonPanelHeight + 6, 180, 23));

  connect(recordList_, &QTreeWidget::itemSelectionChanged, this,
          &RecordPickerDialog::RecordSelectionChanged);
  connect(recordList_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { RecordDoubleClicked(item); });
}

void RecordPickerDialog::Fill(const VaultTree& tree) {
  // Reset runs before clear so the filter text is emptied without Apply running on the old items.
  filter_->Reset();
  recordList_->clear();
  QFont headerFont = recordList_->font();
  headerFont.setBold(true);
  // Nodes in absolute order; every node with children makes a group.
  std::vector<const Node*> pending;
  // Pushed in reverse so the stack pops them in order, giving a depth-first walk in tree order.
  for (int i = tree.TopLevelCount() - 1; i >= 0; --i) pending.push_back(tree.TopLevel(i));
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    // A leaf makes no group; it appears only as an item under its parent's group.
    if (node->ChildCount() == 0) continue;
    auto* group = new QTreeWidgetItem(recordList_, QStringList{Display(node->Text())});
    // Folders are enabled but not selectable, so the selection only ever holds records.
    group->setFlags(Qt::ItemIsEnabled);
    group->setFont(0, headerFont);
    // Every child becomes a record item, including one with children of its own, which later gets
    // its own group as well.
    for (int i = 0; i < node->ChildCount(); ++i) {
      Node* record = node->Child(i);
      auto* item = new QTreeWidgetItem(group, QStringList{Display(record->Text())});
      item->setIcon(0, recordIcon_);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    }
    group->setExpanded(true);
    for (int i = node->ChildCount() - 1; i >= 0; --i) pending.push_back(node->Child(i));
  }
  // After a refill nothing is selected, so this disables OK.
  RecordSelectionChanged();
}

Node* RecordPickerDialog::SelectedRecord() const {
  const QList<QTreeWidgetItem*> selected = recordList_->selectedItems();
  if (selected.isEmpty()) return nullptr;
  return reinterpret_cast<Node*>(selected.front()->data(0, kRecordRole).value<quintptr>());
}

void RecordPickerDialog::SelectRecord(const Node* record) {
  recordList_->clearSelection();
  if (!record) return;
  // The iterator visits folders too; they carry no pointer, so the first record item holding
  // `record` wins.
  for (QTreeWidgetItemIterator it(recordList_); *it; ++it) {
    if ((*it)->data(0, kRecordRole).value<quintptr>() == reinterpret_cast<quintptr>(record)) {
      recordList_->setCurrentItem(*it);
      (*it)->setSelected(true);
      return;
    }
  }
}

void RecordPickerDialog::RecordSelectionChanged() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(SelectedRecord() != nullptr);
}

void RecordPickerDialog::ComposeScript() {
  const Node* record = SelectedRecord();
  // With no data the previous script is kept unchanged.
  if (record && record->Data()) selectionScript_ = LoginScript(*record->Data());
}

void RecordPickerDialog::RecordDoubleClicked(QTreeWidgetItem* item) {
  // A double-click on a folder does nothing, since folders cannot be selected.
  if (!item || !item->isSelected() || SelectedRecord() == nullptr) return;
  ComposeScript();
  accept();
}

}  // namespace murokey
