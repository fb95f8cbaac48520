/*
 * Collects every string a window can show, each with a slash-separated path to where it comes
 * from, and checks whether label and button texts fit. WindowTexts visits the window and then each
 * descendant widget. For each one it reads the texts that suit the widget's class and follows its
 * actions into submenus. CutTexts measures each visible label's or button's text with its font
 * metrics. It compares that size with the room the style or QLabel's layout rules leave, then
 * checks the drawn text against sibling widgets and the parent's rect. Faults come back as
 * ready-to-print strings built by TooSmall and PathOf.
 */
#include "WindowTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

namespace murokey::test {

namespace {

// Falls back to the class name when objectName is empty, so unnamed widgets still give a readable
// path step such as "QLabel", though it need not be unique among siblings.
std::string Name(const QObject& object) {
  const QString name = object.objectName();
  return (name.isEmpty() ? QString::fromLatin1(object.metaObject()->className()) : name)
      .toStdString();
}

// Builds the path upward from the object and stops at the window. For example, button ok inside an
// unnamed QGroupBox under window dlg gives "dlg/QGroupBox/ok", while the window itself gives just
// "dlg".
std::string PathOf(const QWidget& window, const QObject& object) {
  std::string path = Name(object);
  for (const QObject* p = object.parent(); p && p != &window; p = p->parent())
    path = Name(*p) + "/" + path;
  return &object == &window ? path : Name(window) + "/" + path;
}

void Add(std::vector<ShownText>& out, const std::string& where, const char* what,
         const QString& text) {
  // Empty texts are dropped, so callers can pass every property without checking it first; the
  // property kind follows the path after a colon.
  if (!text.isEmpty()) out.push_back({where + ": " + what, text});
}

void AddActions(std::vector<ShownText>& out, const std::string& where,
                const QList<QAction*>& actions) {
  // Recursing through action->menu() reaches submenus at any depth, and each level appends the
  // action's name, so a submenu item reads "win/fileAction/saveAction: text".
  for (const QAction* action : actions) {
    const std::string at = where + "/" + Name(*action);
    Add(out, at, "text", action->text());
    Add(out, at, "tool tip", action->toolTip());
    Add(out, at, "status tip", action->statusTip());
    Add(out, at, "what's this", action->whatsThis());
    if (const QMenu* menu = action->menu()) {
      Add(out, at, "menu title", menu->title());
      AddActions(out, at, menu->actions());
    }
  }
}

// The text a button shows: mnemonic markers are not drawn.
QString Drawn(QString text) {
  // Double ampersands are parked as \x01 first so that removing single markers does not remove
  // them; "Save && &Quit" becomes "Save & Quit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// Keeps reports short: at most 60 characters, with line breaks shown as " / " so each report stays
// on one line.
QString Describe(const QString& text) { return text.left(60).replace(QLatin1Char('\n'), " / "); }

std::string TooSmall(const QWidget& window, const QWidget& widget, const QString& text,
                     int needWidth, int needHeight, const QRect& room) {
  // One fit fault per string, for example: dlg/okButton: "Cancel" needs 52x16, has 40x16.
  return PathOf(window, widget) + ": \"" + Describe(text).toStdString() + "\" needs " +
         std::to_string(needWidth) + "x" + std::to_string(needHeight) + ", has " +
         std::to_string(room.width()) + "x" + std::to_string(room.height());
}

// The room a label's text is laid out in, as QLabel computes it.
QRect LabelRoom(const QLabel& label, Qt::Alignment* align) {
  // align must point to writable storage; the resolved alignment is written there so that callers
  // can reuse it for boundingRect flags.
  QRect room = label.contentsRect();
  const int margin = label.margin();
  // The margin comes off every side, so a 100x20 contents rect with margin 2 leaves 96x16.
  room.adjust(margin, margin, -margin, -margin);
  int indent = label.indent();
  // A negative indent means automatic: half the advance of 'x' when the label has a frame,
  // otherwise none.
  if (indent < 0) {
    indent =
        label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  }
  *align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
  // The indent is taken only from the sides the resolved alignment names, so a right-aligned label
  // loses indent on its right alone.
  if (*align & Qt::AlignLeft) room.setLeft(room.left() + indent);
  if (*align & Qt::AlignRight) room.setRight(room.right() - indent);
  if (*align & Qt::AlignTop) room.setTop(room.top() + indent);
  if (*align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  return room;
}

// Where a label's text is drawn, in the label's coordinates.
QRect LabelTextRect(const QLabel& label, const QString& text) {
  Qt::Alignment align;
  const QRect room = LabelRoom(label, &align);
  // boundingRect inside room returns the rect the text occupies with these flags. It may exceed
  // room when the text does not fit, and with word wrap the extra shows up as height.
  const int flags =
      static_cast<int>(align) | Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : 0);
  return label.fontMetrics().boundingRect(room, flags, text);
}

std::string ButtonCut(const QWidget& window, const QAbstractButton& button) {
  const QString text = Drawn(button.text());
  // Text that is empty after removing mnemonic markers has nothing to cut; an empty string means
  // no fault.
  if (text.isEmpty()) return {};
  const QFontMetrics metrics = button.fontMetrics();
  const QStyle* style = button.style();
  // need starts as the single-line advance of the drawn text, and an icon beside the text adds its
  // width plus a 4-pixel gap below.
  int need = metrics.horizontalAdvance(text);
  QRect room;
  if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    const bool iconShown = !tool->icon().isNull();
    // A picture button's text is its hover hint, shown elsewhere.
    if (iconShown && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
    // Only the text-beside-icon style widens need; a tool button using any other style is measured
    // by its text alone.
    if (iconShown && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
      need += tool->iconSize().width() + 4;
    QStyleOption option;
    option.initFrom(tool);
    // A tool button's room is its whole rect less the style's default frame width on each side, so
    // 80x24 with frame 2 leaves 76x20.
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
    room = tool->rect().adjusted(frame, frame, -frame, -frame);
  } else {
    QStyleOptionButton option;
    option.initFrom(&button);
    // Text, icon and icon size are filled in so the style computes the contents rect from the same
    // data it draws with.
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const bool check =
        qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button);
    // Check boxes and radio buttons ask for the checkbox contents element, which excludes the
    // indicator; other buttons ask for the push-button contents.
    room = style->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button);
    if (!button.icon().isNull()) need += button.iconSize().width() + 4;
  }
  // Height is compared with one line of the font, since button text is measured unwrapped; need 90
  // in a 76-wide room is reported.
  if (need > room.width() || metrics.height() > room.height())
    return TooSmall(window, button, text, need, metrics.height(), room);
  return {};
}

}  // namespace

std::vector<ShownText> WindowTexts(const QWidget& window) {
  std::vector<ShownText> out;
  // The window comes first, then every descendant whether visible or not, so texts of hidden pages
  // are collected too.
  QList<const QWidget*> widgets{&window};
  for (const QWidget* child : window.findChildren<QWidget*>()) widgets << child;
  for (const QWidget* widget : widgets) {
    const std::string at = PathOf(window, *widget);
    // Only widgets that are windows contribute a title.
    if (widget->isWindow()) Add(out, at, "window title", widget->windowTitle());
    Add(out, at, "tool tip", widget->toolTip());
    Add(out, at, "status tip", widget->statusTip());
    Add(out, at, "what's this", widget->whatsThis());
    if (const auto* label = qobject_cast<const QLabel*>(widget))
      Add(out, at, "text", label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
      Add(out, at, "text", button->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
      Add(out, at, "title", group->title());
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      Add(out, at, "placeholder", edit->placeholderText());
      // A field the user cannot type into shows the program's words.
      if (edit->isReadOnly()) Add(out, at, "text", edit->text());
    }
    if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) {
      Add(out, at, "prefix", spin->prefix());
      Add(out, at, "suffix", spin->suffix());
      Add(out, at, "special value", spin->specialValueText());
    }
    // Header texts come from the model's display role for each section; a header without a model
    // is skipped.
    if (const auto* header = qobject_cast<const QHeaderView*>(widget); header && header->model()) {
      for (int i = 0; i < header->count(); ++i) {
        Add(out, at, "header",
            header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString());
      }
    }
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) Add(out, at, "title", menu->title());
    // Each widget's own actions, including a menu's items, are collected under the widget's path
    // together with their submenus.
    AddActions(out, at, widget->actions());
  }
  return out;
}

bool HasHan(const QString& text) {
  // Works on UTF-16 code units: any high surrogate counts as a hit, so every character outside the
  // basic plane returns true.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // CJK punctuation, ideographs (extension A and the main block),
    // compatibility ideographs, full-width forms.
    if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x4DBF) ||
        (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
        (u >= 0xFF00 && u <= 0xFFEF) || c.isHighSurrogate())
      return true;
  }
  // Empty text returns false.
  return false;
}

std::string LabelCut(const QLabel& label, const QString& text) {
  Qt::Alignment align;
  const QRect room = LabelRoom(label, &align);
  const QRect need = LabelTextRect(label, text);
  // Reports height as well as width, so wrapped text needing more lines than the room allows is
  // caught; the path is built from the label's own window.
  if (need.width() > room.width() || need.height() > room.height())
    return TooSmall(*label.window(), label, text, need.width(), need.height(), room);
  return {};
}

std::vector<std::string> CutTexts(const QWidget& window) {
  std::vector<std::string> cuts;
  // Only descendants are checked, not the window itself; visibility is judged relative to the
  // window, so children of a window not yet shown still count.
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&window)) continue;
    const QWidget* parent = widget->parentWidget();
    QRect shown;  // what must lie inside the parent, in its coordinates
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      // Empty and picture labels draw no text, so they skip every check, including the sticks-out
      // check at the end.
      if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
      if (std::string cut = LabelCut(*label, label->text()); !cut.empty()) cuts.push_back(cut);
      // The text rect is in label coordinates; shifting it by the label's position puts it in the
      // parent's coordinates, which sibling geometries also use.
      shown = LabelTextRect(*label, label->text()).translated(label->pos());
      // The words must not run into a control or the words of a label
      // beside them (words drawn on a picture lie wholly inside it).
      for (const QObject* object : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(object);
        // Hidden siblings and separate windows parented here are not drawn beside the label, so
        // they cannot collide with it.
        if (!sibling || sibling == widget || !sibling->isVisibleTo(&window) || sibling->isWindow())
          continue;
        QRect other = sibling->geometry();
        // A text label counts by its drawn text only, so two labels whose boxes overlap but whose
        // words do not are passed.
        if (const auto* siblingLabel = qobject_cast<const QLabel*>(sibling);
            siblingLabel && siblingLabel->pixmap().isNull()) {
          if (siblingLabel->text().isEmpty()) continue;
          other =
              LabelTextRect(*siblingLabel, siblingLabel->text()).translated(siblingLabel->pos());
        } else if (other.contains(shown)) {
          continue;
        }
        // Each overlapping sibling gives its own line, so a label crossing two controls yields two
        // faults.
        if (other.intersects(shown)) {
          cuts.push_back(PathOf(window, *label) + ": \"" + Describe(label->text()).toStdString() +
                         "\" runs into " + Name(*sibling));
        }
      }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      if (std::string cut = ButtonCut(window, *button); !cut.empty()) cuts.push_back(cut);
      // For a button the whole widget, not just its text, must lie inside the parent.
      shown = button->geometry();
    } else {
      continue;
    }
    // A 120-wide widget at x 300 in a 400-wide parent ends at 420 and is reported.
    if (!widget->isWindow() && !parent->rect().contains(shown)) {
      cuts.push_back(PathOf(window, *widget) + ": sticks out of " + Name(*parent));
    }
  }
  return cuts;
}

}  // namespace murokey::test
