/*
 * Paints the image list in code: each even index maps to a drawing function on a 16 x 16 grid, and
 * Paint scales that grid to the requested pixel size. An odd index reuses the picture of the even
 * index below it, passed through Greyed. IconPixmap caches one pixmap per index and size, and Icon
 * caches a QIcon built from those pixmaps at 16, 24, 32 and 48 pixels, with the odd partner as the
 * Disabled mode. Each helper shape sets its own pen and brush, and later calls paint over earlier
 * ones, so the order of calls inside a drawing decides what shows on top.
 */
#include "ui/Icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace murokey {

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled by the painter, so one
// drawing serves every size.
using Draw = void (*)(QPainter&);

const QColor kOutline(60, 60, 60);

// The page's top-right corner is cut by fold units and the two fold lines draw the dog-ear; with
// QRectF(2, 1, 10, 14) the cut runs from (8.5, 1) to (12, 4.5), since QRectF's right() is left
// plus width.
void Page(QPainter& p, QRectF r, QColor fill = Qt::white) {
  QPainterPath path;
  const qreal fold = 3.5;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(fill);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Lines start 5 units below the top, 2.2 apart and inset 2 at each side, and the loop stops at the
// first line within 1.5 of the bottom, so lines is only an upper bound: for QRectF(4, 7, 8, 8)
// with 2 lines, y is 12 then 14.2, which is past 13.5, so one line is drawn.
void PageLines(QPainter& p, QRectF r, int lines) {
  p.setPen(QPen(QColor(120, 140, 170), 0.9));
  for (int i = 0; i < lines; ++i) {
    const qreal y = r.top() + 5 + i * 2.2;
    if (y > r.bottom() - 1.5) break;
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
  }
}

// The disc has no pen and a radius of s + 0.8 in the darkened colour, and the white arms stop 1
// unit short of s; the cross must come after the disc or the disc would hide it.
void Plus(QPainter& p, QPointF c, qreal s, QColor color = QColor(40, 160, 50)) {
  p.setPen(Qt::NoPen);
  p.setBrush(color.darker(130));
  p.drawEllipse(c, s + 0.8, s + 0.8);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(c.x() - s + 1, c.y()), QPointF(c.x() + s - 1, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - s + 1), QPointF(c.x(), c.y() + s - 1));
}

// Callers draw this twice, wide and dark and then narrower and bright, so the first stroke shows
// as an outline around the second.
void Cross(QPainter& p, QRectF r, qreal width, QColor color) {
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
}

// The back panel carries the tab, a step from top + 1.5 up to top + 3 between left + 5 and left +
// 6.5. The gradient front starts 5 units down and covers the rest of the back, leaving only the
// tab and a thin strip visible.
void FolderShape(QPainter& p, QRectF r) {
  QPainterPath back;
  back.moveTo(r.left(), r.top() + 1.5);
  back.lineTo(r.left() + 5, r.top() + 1.5);
  back.lineTo(r.left() + 6.5, r.top() + 3);
  back.lineTo(r.right(), r.top() + 3);
  back.lineTo(r.right(), r.bottom());
  back.lineTo(r.left(), r.bottom());
  back.closeSubpath();
  p.setPen(QPen(QColor(150, 110, 20), 0.8));
  p.setBrush(QColor(235, 190, 70));
  p.drawPath(back);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(255, 228, 130));
  g.setColorAt(1, QColor(240, 195, 70));
  p.setBrush(g);
  p.drawRect(QRectF(r.left(), r.top() + 5, r.width(), r.height() - 5));
}

// The body runs down the left side, along the lower half of a cap-high ellipse and up the right
// side, and the lighter top ellipse is painted over it. The last arc, drawn with no brush, is a
// band across the middle. drawArc takes sixteenths of a degree, hence 180 * 16, while
// QPainterPath::arcTo takes plain degrees.
void Cylinder(QPainter& p, QRectF r, QColor color) {
  const qreal cap = 3;
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, color.lighter(130));
  g.setColorAt(0.5, color.lighter(160));
  g.setColorAt(1, color);
  p.setPen(QPen(color.darker(170), 0.8));
  p.setBrush(g);
  QPainterPath body;
  body.moveTo(r.left(), r.top() + cap / 2);
  body.lineTo(r.left(), r.bottom() - cap / 2);
  body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
  body.lineTo(r.right(), r.top() + cap / 2);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(color.lighter(175));
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(r.left(), r.top() + (r.height() - cap) / 2, r.width(), cap), 180 * 16, 180 * 16);
}

// The handle runs from 0.7 to 1.9 radii out along the diagonal and is drawn first, so the lens
// covers its inner end; the gradient centre sits one unit up and left of the lens centre.
void Magnifier(QPainter& p, QPointF c, qreal radius) {
  p.setPen(QPen(QColor(90, 60, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.9, radius * 1.9));
  p.setPen(QPen(kOutline, 1.3));
  QRadialGradient g(c - QPointF(1, 1), radius * 1.4);
  g.setColorAt(0, QColor(240, 250, 255));
  g.setColorAt(1, QColor(150, 200, 235));
  p.setBrush(g);
  p.drawEllipse(c, radius, radius);
}

// The bow, shaft and two bits are merged by simplified(), so the outline goes once round the whole
// key instead of across the overlaps; the white hole is drawn afterwards, 0.8 left of the bow's
// centre.
void KeyShape(QPainter& p, QPointF bow, QColor color) {
  p.setPen(QPen(color.darker(160), 0.8));
  p.setBrush(color);
  QPainterPath key;
  key.addEllipse(bow, 3.2, 3.2);
  key.addRect(QRectF(bow.x() + 2.5, bow.y() - 1, 8, 2));
  key.addRect(QRectF(bow.x() + 8, bow.y() + 1, 1.6, 2.2));
  key.addRect(QRectF(bow.x() + 5.5, bow.y() + 1, 1.4, 1.6));
  p.drawPath(key.simplified());
  p.setBrush(Qt::white);
  p.drawEllipse(bow - QPointF(0.8, 0), 1.1, 1.1);
}

// Here u is the unit direction and n its normal. The head's tip lies 1.2 beyond to, past the
// shaft's round cap, and its base corners are 3 back and 3 to each side. From (7, 11) to (14, 11):
// u = (1, 0), n = (0, 1), tip (15.2, 11), corners (11, 14) and (11, 8).
void Arrow(QPainter& p, QPointF from, QPointF to, QColor color, qreal width = 2) {
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  const QPointF u = d / len;
  const QPointF n(-u.y(), u.x());
  const qreal head = 3;
  QPolygonF tip;
  tip << to + u * 1.2 << to - u * head + n * head << to - u * head - n * head;
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(tip);
}

// The back sheet comes first so the grey body hides its lower half; the white output sheet and its
// lines are drawn last, over the body.
void Printer(QPainter& p) {
  Page(p, QRectF(4, 1, 8, 6));
  p.setPen(QPen(kOutline, 0.8));
  QLinearGradient g(0, 6, 0, 12);
  g.setColorAt(0, QColor(200, 200, 205));
  g.setColorAt(1, QColor(140, 140, 150));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 6, 14, 6), 1.2, 1.2);
  p.setBrush(QColor(60, 200, 80));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(12.5, 8), 0.8, 0.8);
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 10, 8, 5));
  PageLines(p, QRectF(4, 7, 8, 8), 2);
}

// A shaded disc with a white dot and a rounded bar below it, both drawn without a pen.
void About(QPainter& p) {
  QRadialGradient g(QPointF(6, 5), 9);
  g.setColorAt(0, QColor(110, 170, 245));
  g.setColorAt(1, QColor(30, 80, 180));
  p.setPen(QPen(QColor(20, 50, 120), 0.8));
  p.setBrush(g);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
  p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 6), 0.6, 0.6);
}

void Folder(QPainter& p) { FolderShape(p, QRectF(1, 2, 14, 12)); }

// The folder is shrunk and moved down a unit so that the plus at its top right stays inside the
// 16-unit grid.
void NewFolder(QPainter& p) {
  FolderShape(p, QRectF(0.5, 3, 13, 11));
  Plus(p, QPointF(11.8, 4.2), 3.2);
}

void Delete(QPainter& p) {
  Cross(p, QRectF(3, 3, 10, 10), 4, QColor(120, 0, 0));
  Cross(p, QRectF(3, 3, 10, 10), 2.4, QColor(230, 40, 40));
}

void NewRecord(QPainter& p) {
  Page(p, QRectF(2, 1, 10, 14));
  PageLines(p, QRectF(2, 1, 10, 14), 4);
  Plus(p, QPointF(11.5, 11.5), 3.2);
}

void User(QPainter& p) {
  p.setPen(QPen(QColor(30, 60, 120), 0.8));
  QLinearGradient body(0, 9, 0, 15);
  body.setColorAt(0, QColor(90, 140, 220));
  body.setColorAt(1, QColor(40, 80, 170));
  p.setBrush(body);
  QPainterPath shoulders;
  shoulders.moveTo(2, 15);
  shoulders.cubicTo(2, 10, 5, 9, 8, 9);
  shoulders.cubicTo(11, 9, 14, 10, 14, 15);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  p.setBrush(QColor(250, 215, 175));
  p.setPen(QPen(QColor(150, 100, 60), 0.8));
  p.drawEllipse(QPointF(8, 5), 3.3, 3.6);
}

void Record(QPainter& p) { KeyShape(p, QPointF(4.5, 8), QColor(235, 190, 50)); }

// The arc starts at 120 degrees and sweeps 300, ending at 60, which leaves a 60-degree gap centred
// on the top where the stroke stands. Both parts are drawn thick and dark and then thin and
// bright, for an outline.
void Exit(QPainter& p) {
  p.setPen(QPen(QColor(120, 20, 20), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
  p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
  p.setPen(QPen(QColor(225, 50, 40), 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
  p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
}

// The tinted back page is drawn first and the white front page, shifted right and down, overlaps
// it.
void Copy(QPainter& p) {
  Page(p, QRectF(1.5, 1, 8.5, 10.5), QColor(235, 240, 250));
  PageLines(p, QRectF(1.5, 1, 8.5, 10.5), 3);
  Page(p, QRectF(6, 4.5, 8.5, 10.5));
  PageLines(p, QRectF(6, 4.5, 8.5, 10.5), 3);
}

// Five pips, four at the corners and one in the middle, drawn without a pen over the rounded face.
void Dice(QPainter& p) {
  p.setPen(QPen(kOutline, 0.9));
  QLinearGradient g(0, 1, 0, 15);
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(210, 210, 220));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 30, 30));
  for (QPointF c : {QPointF(4.8, 4.8), QPointF(8, 8), QPointF(11.2, 11.2), QPointF(11.2, 4.8),
                    QPointF(4.8, 11.2)})
    p.drawEllipse(c, 1.3, 1.3);
}

// Four bars, each 3 wide on a 3.6 pitch and 3.5 taller than the last, all standing on y = 15: bar
// 3 is 13.5 high at x = 11.8.
void Meter(QPainter& p) {
  p.setPen(QPen(kOutline, 0.7));
  const QColor colors[] = {QColor(220, 50, 40), QColor(240, 170, 30), QColor(230, 220, 40),
                           QColor(60, 180, 60)};
  for (int i = 0; i < 4; ++i) {
    const qreal h = 3 + i * 3.5;
    p.setBrush(colors[i]);
    p.drawRect(QRectF(1 + i * 3.6, 15 - h, 3, h));
  }
}

void Lightning(QPainter& p) {
  QPolygonF bolt;
  bolt << QPointF(9.5, 0.5) << QPointF(3, 9) << QPointF(7.5, 9) << QPointF(5.5, 15.5)
       << QPointF(13, 6) << QPointF(8.5, 6) << QPointF(11, 0.5);
  QLinearGradient g(0, 0, 0, 16);
  g.setColorAt(0, QColor(255, 240, 110));
  g.setColorAt(1, QColor(245, 170, 20));
  p.setPen(QPen(QColor(160, 100, 0), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(g);
  p.drawPolygon(bolt);
}

void Export(QPainter& p) {
  Page(p, QRectF(1.5, 1, 10, 14));
  PageLines(p, QRectF(1.5, 1, 10, 14), 4);
  Arrow(p, QPointF(7, 11), QPointF(14, 11), QColor(30, 110, 210), 2.2);
}

void Database(QPainter& p) { Cylinder(p, QRectF(2, 1.5, 12, 13), QColor(70, 120, 190)); }

void Search(QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.6); }

// The bubble and its tail are merged so one outline surrounds both. The font is 9 pixels in grid
// units, so the painter's scale enlarges the letter with the rest of the picture.
void TitleInfo(QPainter& p) {
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(1, 1.5, 14, 10), 3, 3);
  QPolygonF tail;
  tail << QPointF(4, 10.5) << QPointF(3.5, 15) << QPointF(8, 10.5);
  bubble.addPolygon(tail);
  p.setPen(QPen(QColor(150, 120, 20), 0.8));
  p.setBrush(QColor(255, 235, 130));
  p.drawPath(bubble.simplified());
  QFont f;
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(120, 80, 0));
  p.drawText(QRectF(1, 1.5, 14, 10), Qt::AlignCenter, QStringLiteral("T"));
}

// A narrower cylinder leaves room for the two-pass cross at the lower right.
void ClearDatabase(QPainter& p) {
  Cylinder(p, QRectF(1, 1.5, 11, 12.5), QColor(70, 120, 190));
  Cross(p, QRectF(9, 9, 5.5, 5.5), 3.2, QColor(120, 0, 0));
  Cross(p, QRectF(9, 9, 5.5, 5.5), 1.8, QColor(235, 45, 40));
}

// The shackle is the upper half of an ellipse with two legs down to y = 8; the body drawn after it
// starts at y = 7 and hides the legs' ends.
void Padlock(QPainter& p) {
  p.setPen(QPen(QColor(110, 110, 120), 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
  p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
  p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
  QLinearGradient g(0, 7, 0, 15);
  g.setColorAt(0, QColor(255, 215, 80));
  g.setColorAt(1, QColor(210, 150, 20));
  p.setPen(QPen(QColor(140, 95, 0), 0.8));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.2, 1.2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 60, 0));
  p.drawEllipse(QPointF(8, 10.3), 1.2, 1.2);
  p.drawRect(QRectF(7.5, 10.5, 1, 2.6));
}

void FindNext(QPainter& p) {
  Magnifier(p, QPointF(5.5, 5.5), 4);
  Arrow(p, QPointF(8.5, 13), QPointF(14.5, 13), QColor(40, 150, 50), 2);
}

// The two quadratic curves bow up and down between (1, 8) and (15, 8) to give the lens outline;
// the iris, the pupil and the highlight are then stacked inside it.
void Eye(QPainter& p) {
  QPainterPath eye;
  eye.moveTo(1, 8);
  eye.quadTo(8, 1, 15, 8);
  eye.quadTo(8, 15, 1, 8);
  p.setPen(QPen(kOutline, 0.9));
  p.setBrush(Qt::white);
  p.drawPath(eye);
  QRadialGradient g(QPointF(7.3, 7.3), 3.2);
  g.setColorAt(0, QColor(110, 170, 230));
  g.setColorAt(1, QColor(30, 80, 150));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(8, 8), 3, 3);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(7, 7), 0.6, 0.6);
}

void WindowShape(QPainter& p) {
  p.setPen(QPen(QColor(30, 60, 120), 0.9));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  QLinearGradient g(0, 2.5, 0, 5.5);
  g.setColorAt(0, QColor(80, 140, 230));
  g.setColorAt(1, QColor(40, 90, 190));
  p.setBrush(g);
  p.drawRect(QRectF(1.5, 2.5, 13, 3));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 70, 60));
  p.drawRect(QRectF(11.5, 3.3, 2, 1.5));
}

// Over the shaded disc, a narrow ellipse and the vertical line form the meridians, and three
// horizontal lines form the parallels.
void Globe(QPainter& p) {
  QRadialGradient g(QPointF(6, 6), 9);
  g.setColorAt(0, QColor(140, 200, 255));
  g.setColorAt(1, QColor(30, 100, 200));
  p.setPen(QPen(QColor(20, 60, 130), 0.8));
  p.setBrush(g);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setPen(QPen(QColor(230, 245, 255), 0.7));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(4.8, 1, 6.4, 14));
  p.drawLine(QPointF(8, 1), QPointF(8, 15));
  p.drawLine(QPointF(1, 8), QPointF(15, 8));
  p.drawLine(QPointF(2.2, 4.6), QPointF(13.8, 4.6));
  p.drawLine(QPointF(2.2, 11.4), QPointF(13.8, 11.4));
}

// The picture of each even index.
const QHash<int, Draw>& Drawings() {
  // Only even keys are stored, since odd indices are derived from them, and 26 and 58 share one
  // drawing. The static table is built on the first call.
  static const QHash<int, Draw> table = {
      {10, Printer},   {16, About},     {18, Folder},        {20, NewFolder}, {24, Delete},
      {26, NewRecord}, {28, User},      {30, Record},        {32, Exit},      {36, Copy},
      {40, Dice},      {42, Meter},     {44, Lightning},     {46, Export},    {50, Database},
      {52, Search},    {54, TitleInfo}, {56, ClearDatabase}, {58, NewRecord}, {62, Padlock},
      {64, FindNext},  {66, Eye},       {70, WindowShape},   {72, Globe},
  };
  return table;
}

// Precondition: even must be a key of Drawings(), which callers check through HasIcon. The scale
// maps the 16-unit grid onto size pixels, so at 32 the point (8, 8) lands at (16, 16).
QImage Paint(int even, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 16.0, size / 16.0);
  Drawings().value(even)(p);
  return image;
}

// The unavailable look: grey, paler and partly transparent.
QImage Greyed(QImage image) {
  // Converts to straight ARGB so the arithmetic below reads colour values that are not yet
  // multiplied by alpha.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x];
      const int grey = qGray(c);
      // Grey 0 becomes 110 and 255 becomes 230, which squeezes every colour into a pale band;
      // alpha drops to three fifths, so 255 becomes 153.
      const int light = 110 + grey * 120 / 255;
      line[x] = qRgba(light, light, light, qAlpha(c) * 3 / 5);
    }
  }
  return image;
}

}  // namespace

// Negative indices are refused before masking; index & ~1 clears the low bit, so 19 is checked
// against 18.
bool HasIcon(int index) { return index >= 0 && Drawings().contains(index & ~1); }

QPixmap IconPixmap(int index, int size) {
  if (!HasIcon(index)) return QPixmap();
  // One cache entry per index and pixel size, kept for the life of the program.
  static QHash<qint64, QPixmap> cache;
  // The index goes above the low 16 bits and the size into them: index 31 at size 32 gives 31 *
  // 65536 + 32 = 2031648.
  const qint64 key = (static_cast<qint64>(index) << 16) | size;
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QImage image = Paint(index & ~1, size);
  if (index & 1) image = Greyed(image);
  QPixmap pixmap = QPixmap::fromImage(image);
  cache.insert(key, pixmap);
  return pixmap;
}

QIcon Icon(int index) {
  if (!HasIcon(index)) return QIcon();
  static QHash<int, QIcon> cache;
  auto it = cache.find(index);
  if (it != cache.end()) return *it;
  QIcon icon;
  // Every size goes through IconPixmap and so also fills its cache. For an odd index, index | 1 is
  // the index itself, so both modes show the greyed picture.
  for (int size : {16, 24, 32, 48}) {
    icon.addPixmap(IconPixmap(index, size), QIcon::Normal);
    // A control that is switched off shows the odd picture of its index.
    icon.addPixmap(IconPixmap(index | 1, size), QIcon::Disabled);
  }
  cache.insert(index, icon);
  return icon;
}

}  // namespace murokey
