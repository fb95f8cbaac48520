/*
 * Builds the manual record choice for quick login. Fill lists each node that has children as a
 * bold, unselectable header, followed by its children. Each child carries its node pointer under
 * kRecordRole. The selection decides whether OK is enabled. OK or a double click composes the
 * login script from the selected record before accepting, so the caller reads SelectionScript
 * after the dialog returns.
 */
#include "gui/login/SelectUnit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

#include "core/login/QuickLogin.h"
#include "core/vault/CodePage.h"
#include "core/vault/VaultTree.h"
#include "gui/login/RecordFilter.h"

namespace murokey {
namespace {

constexpr int kClientWidth = 390;
constexpr int kClientHeight = 264;
constexpr int kButtonPanelHeight = 35;
// Each record item stores its Node pointer under this role; the filter is given the same role so
// it can find records.
constexpr int kRecordRole = Qt::UserRole + 1;

// Node titles are held in the local code page and pass through UTF-8 to reach Qt.
QString Display(const std::string& local) { return QString::fromStdString(ToUtf8(local)); }

}  // namespace

TSelectForm::TSelectForm(QIcon recordIcon, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), recordIcon_(std::move(recordIcon)) {
  setWindowTitle(tr("快速登录 - 手动选择"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(kClientWidth, kClientHeight);

  Label1 = new QLabel(tr("记录无法找到.请选择手动操作:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(16, 8);
  Label1->adjustSize();

  ListView = new QTreeWidget(this);
  ListView->setObjectName(QStringLiteral("ListView"));
  ListView->setGeometry(16, 24, 361, 205);
  ListView->setColumnCount(1);
  ListView->setColumnWidth(0, 340);
  ListView->setHeaderHidden(true);
  ListView->setRootIsDecorated(false);
  ListView->setItemsExpandable(false);
  ListView->setExpandsOnDoubleClick(false);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setIndentation(0);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  Buttons->setGeometry(0, kClientHeight - kButtonPanelHeight, kClientWidth, kButtonPanelHeight);
  Buttons->setContentsMargins(8, 0, 8, 0);
  QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
  ok->setText(tr("确定K"));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  // Stays disabled until a record is selected; ListViewChange keeps it in step with the selection.
  ok->setEnabled(false);
  Buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
    // The script is composed before accept, so it is ready when the dialog returns.
    ButtonsClickOk();
    accept();
  });
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The filter line sits in the button row, left of the buttons.
  filter_ = new RecordFilter(*this, *ListView, kRecordRole,
                             QRect(16, kClientHeight - kButtonPanelHeight + 6, 180, 23));

  connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TSelectForm::ListViewChange);
  connect(ListView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { ListViewDblClick(item); });
}

void TSelectForm::Fill(const VaultTree& tree) {
  filter_->Reset();
  ListView->clear();
  QFont headerFont = ListView->font();
  headerFont.setBold(true);
  // Nodes in absolute order; every node with children makes a group.
  std::vector<const Node*> pending;
  // Top-level nodes are pushed in reverse, so the stack pops them in tree order.
  for (int i = tree.TopLevelCount() - 1; i >= 0; --i) pending.push_back(tree.TopLevel(i));
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    // A node without children gets no group; it appears only as an item under its parent.
    if (node->ChildCount() == 0) continue;
    auto* group = new QTreeWidgetItem(ListView, QStringList{Display(node->Text())});
    group->setFlags(Qt::ItemIsEnabled);
    group->setFont(0, headerFont);
    for (int i = 0; i < node->ChildCount(); ++i) {
      Node* record = node->Child(i);
      auto* item = new QTreeWidgetItem(group, QStringList{Display(record->Text())});
      item->setIcon(0, recordIcon_);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // Header rows get no data, so reading this role on them yields 0, which SelectedRecord turns
      // into null.
      item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    }
    group->setExpanded(true);
    // Children are pushed in reverse for a preorder walk. With top-level A (children a1, a2) and
    // B, the pops are A, a1, a2, B; only those with children become groups.
    for (int i = node->ChildCount() - 1; i >= 0; --i) pending.push_back(node->Child(i));
  }
  // Clearing the list dropped any selection, so this disables OK again.
  ListViewChange();
}

Node* TSelectForm::SelectedRecord() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  if (selected.isEmpty()) return nullptr;
  // With single selection the front item is the only selected one, and headers cannot be selected.
  return reinterpret_cast<Node*>(selected.front()->data(0, kRecordRole).value<quintptr>());
}

void TSelectForm::SelectRecord(const Node* record) {
  ListView->clearSelection();
  if (!record) return;
  for (QTreeWidgetItemIterator it(ListView); *it; ++it) {
    // Matches on the stored pointer value; a record not in the list leaves nothing selected.
    if ((*it)->data(0, kRecordRole).value<quintptr>() == reinterpret_cast<quintptr>(record)) {
      ListView->setCurrentItem(*it);
      (*it)->setSelected(true);
      return;
    }
  }
}

void TSelectForm::ListViewChange() {
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(SelectedRecord() != nullptr);
}

void TSelectForm::ButtonsClickOk() {
  const Node* record = SelectedRecord();
  // If no selected record holds data, the script from the last OK stays as it was.
  if (record && record->Data()) selectionScript_ = LoginScript(*record->Data());
}

void TSelectForm::ListViewDblClick(QTreeWidgetItem* item) {
  // Double clicks on header rows are ignored, since those rows cannot be selected.
  if (!item || !item->isSelected() || SelectedRecord() == nullptr) return;
  ButtonsClickOk();
  accept();
}

}  // namespace murokey
