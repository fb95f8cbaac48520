// What a window shows in words, as a user would read it, and whether it fits.
//
//   for (const ShownText& t : WindowTexts(dialog))
//     EXPECT_FALSE(HasHan(t.text)) << t.where;
//   for (const std::string& cut : CutTexts(dialog)) ADD_FAILURE() << cut;
#pragma once

#include <QString>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace murokey::test {

struct ShownText {
  std::string where;  // "openVaultDialog/forgotPasswordLabel: text"
  QString text;
};

// Every text of the window and of every widget in it, shown or hidden (a
// hidden one shows in another state): window titles, labels, buttons (the
// hover hints of picture buttons too), group box titles, tool tips, status
// and "what's this" texts, placeholders and the texts of read-only fields,
// list and tree headers, spin box affixes, the widgets' actions and their
// menus.
std::vector<ShownText> WindowTexts(const QWidget& window);

// A Chinese character or CJK punctuation.
bool HasHan(const QString& text);

// Labels and buttons of the window whose text does not fit: wider or taller
// than the room the widget (its frame, margins, indent, check box indicator
// or icon taken off) leaves it, a widget sticking out of its parent, or a
// label's text running into a visible widget beside it. One line per fault,
// empty when all fit. Icon-only tool buttons show no text and are passed.
std::vector<std::string> CutTexts(const QWidget& window);

// Whether text, as label would draw it, fits label (for texts a label shows
// in turn, such as a status bar's hover hints). Empty when it fits, else why.
std::string LabelCut(const QLabel& label, const QString& text);

}  // namespace murokey::test
