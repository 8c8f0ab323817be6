/*
 * Keeps a titled box on the diagram and paints it through a picture recorded at the box's own
 * size. The base class holds the place, the drag state and the title bar, and calls the subclass
 * for the entries below it. The voltage level subclass takes its place and visibility from the
 * network record, turns busbar voltages into level indexes and sizes the box to the resulting
 * captions. Nothing is painted until SetSize has given the picture a size, which a Rebuild does
 * last. Place and visibility go back to the record through SaveToRecord.
 */
#include "network/NetworkKey.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/ElementDraw.h"
#include "network/KavroSolidPen.h"
#include "network/VoltageLevels.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPicture>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

constexpr int EntryCaptionLength = 20;

// Canvas position of a diagram coordinate. With the default rounding mode halves go to the even
// number: value 15, origin 10 and zoom 0.5 give 2.5, which becomes 2.
int Scaled(int value, int origin, double zoom) { return int(std::nearbyint((value - origin) * zoom)); }

QString KeyDatabase(const QString &databaseName) {
  return databaseName.isEmpty() ? QString(WorkingDBAlias) : databaseName;
}

// Works on a copy, so the font the entries are written in stays regular.
QFont BoldFont(const QFont &font) {
  QFont bold(font);
  bold.setBold(true);
  return bold;
}

} // namespace

// The box starts with no extent at one grid step from the corner; the picture size stays 0 and the
// box hidden until a caller sets them.
TNetworkKey::TNetworkKey(const QString &title)
    : FTitle(title), FPicture(std::make_unique<QPicture>()),
      FFont(std::make_unique<QFont>(QStringLiteral("Arial"), 10)) {
  FLeft = FRight = ProgramSettings.GridXSpace;
  FTop = FBottom = ProgramSettings.GridYSpace;
}

const TNetworkKey::TTitleMetrics &TNetworkKey::TitleMetrics() const {
  if (!FTitleMetrics) {
    const QFontMetrics bold(BoldFont(*FFont));
    // The 8 leaves 4 units above and 4 below the text, matching the 4 that Draw puts above the
    // title. Title and font are set only in the constructor, so the held values cannot go stale.
    FTitleMetrics = TTitleMetrics{bold.horizontalAdvance(FTitle), bold.height() + 8};
  }
  return *FTitleMetrics;
}

// Defined here because the header only forward-declares QPicture and QFont, and unique_ptr needs
// the complete types to delete them.
TNetworkKey::~TNetworkKey() = default;

// The right edge moves by the same distance and must be worked out before FLeft is overwritten.
// With edges 10 and 110, SetLeft(30) gives 30 and 130.
void TNetworkKey::SetLeft(int x) {
  x = std::max(x, 0);
  FRight += x - FLeft;
  FLeft = x;
}

void TNetworkKey::SetTop(int y) {
  y = std::max(y, 0);
  FBottom += y - FTop;
  FTop = y;
}

// Left and top stay where they are. An entry height of 40 under a title bar of 24 gives a box 64
// high, and the picture takes the same size so that the two stay in step.
void TNetworkKey::SetSize(int width, int height) {
  width = std::max(width, TitleMetrics().Width + 20);
  FRight = FLeft + width;
  FBottom = FTop + height + TitleMetrics().BarHeight;
  FPictureWidth = width;
  FPictureHeight = FBottom - FTop;
}

// QRect keeps the two corners as given, so CancelMove gets exactly these edges back from right()
// and bottom().
void TNetworkKey::BeginMove() {
  FSavedRect = QRect(QPoint(FLeft, FTop), QPoint(FRight, FBottom));
  FMoving = true;
}

void TNetworkKey::CancelMove() {
  FLeft = FSavedRect.left();
  FTop = FSavedRect.top();
  FRight = FSavedRect.right();
  FBottom = FSavedRect.bottom();
  FMoving = false;
}

// The box stays where the last DrawMoveFrame put it, and Draw paints it again.
void TNetworkKey::EndMove() { FMoving = false; }

// QRect counts both corners as inside, so its width is one more than the difference of the edges:
// edges 10 and 110 at origin 10 and zoom 0.5 give 0 to 50, a width of 51.
QRect TNetworkKey::CanvasRect(QPoint origin, double zoom) const {
  return QRect(QPoint(Scaled(FLeft, origin.x(), zoom), Scaled(FTop, origin.y(), zoom)),
               QPoint(Scaled(FRight, origin.x(), zoom), Scaled(FBottom, origin.y(), zoom)));
}

void TNetworkKey::Outline(QPainter &canvas, QPoint origin, double zoom) const {
  const QRect r = CanvasRect(origin, zoom);
  // With a pen one pixel wide drawRect covers one pixel more than the size it is given, hence the
  // 1 taken off.
  canvas.drawRect(r.left(), r.top(), r.width() - 1, r.height() - 1);
}

void TNetworkKey::DrawMoveFrame(int dx, int dy, double zoom, QPoint origin, QPainter &canvas) {
  QPen pen(QColor::fromRgb(ColourToRgb(ProgramSettings.WindowColour)), 1, Qt::DotLine);
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  Outline(canvas, origin, zoom);
  // The shift is cut, not the result, so the box keeps its size: with FLeft 5 a dx of -20 becomes
  // -5 and the left edge stops at 0.
  dx = std::max(dx, -FLeft);
  dy = std::max(dy, -FTop);
  FLeft += dx;
  FRight += dx;
  FTop += dy;
  FBottom += dy;
  Outline(canvas, origin, zoom);
  // The canvas is left with a solid pen of the same colour.
  pen.setStyle(Qt::SolidLine);
  canvas.setPen(pen);
}

void TNetworkKey::Draw(QPainter &canvas, QPoint origin, bool monochrome, double zoom) {
  if (!FVisible || FMoving || FPictureWidth <= 0 || FPictureHeight <= 0)
    return;
  const QRect box = CanvasRect(origin, zoom);
  if (!box.intersects(CanvasClipRect(canvas)))
    return;

  *FPicture = QPicture();
  {
    // This painter lives in its own block because the recording must be finished before the
    // picture is played back below.
    QPainter picture(FPicture.get());
    picture.setPen(Qt::black);
    picture.setBrush(Qt::white);
    picture.drawRect(0, 0, FPictureWidth - 1, FPictureHeight - 1);
    // At a tenth of full size or less, only the empty frame is drawn.
    if (zoom > 0.1) {
      picture.drawLine(1, TitleMetrics().BarHeight, FPictureWidth - 1, TitleMetrics().BarHeight);
      const QFont bold = BoldFont(*FFont);
      picture.setFont(bold);
      // Centres the title: a width of 120 in a picture of 200 starts at 40. drawText wants the
      // baseline, so the ascent is added to the top margin.
      picture.drawText((FPictureWidth - TitleMetrics().Width) / 2, 4 + QFontMetrics(bold).ascent(), FTitle);
      picture.setFont(*FFont);
      DrawEntries(picture, monochrome);
    }
  }
  canvas.save();
  canvas.translate(box.topLeft());
  // The factors come from the rounded box rather than from zoom, so the picture fills just the
  // pixels of CanvasRect: a box of 51 over a picture of 100 scales by 0.51.
  canvas.scale(double(box.width()) / FPictureWidth, double(box.height()) / FPictureHeight);
  canvas.drawPicture(0, 0, *FPicture);
  canvas.restore();
}

TNetworkKey_VoltageLevel::TNetworkKey_VoltageLevel(const TVoltageLevels &levels, const QString &ntTableName,
                                                   const QString &databaseName)
    : TNetworkKey(QStringLiteral("Voltage Level Key")), FLevels(levels) {
  TQuery query{KeyDatabase(databaseName)};
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM %1").arg(SqlIdentifier(ntTableName)), QStringLiteral("WHERE RECTYPE=1")});
  query.Open();
  // Without a network record the key keeps its default place and stays hidden.
  if (query.IsEmpty())
    return;
  const TField &left = query.FieldByName(QStringLiteral("EXVAL1"));
  const TField &top = query.FieldByName(QStringLiteral("EXVAL2"));
  const TField &visible = query.FieldByName(QStringLiteral("EXVAL3"));
  if (!left.IsNull())
    SetLeft(int(std::nearbyint(left.AsFloat())));
  if (!top.IsNull())
    SetTop(int(std::nearbyint(top.AsFloat())));
  // Only the exact mark that SaveToRecord writes shows the key; NULL or another number hides it.
  SetVisible(!visible.IsNull() && visible.AsFloat() == VisibleMark);
}

const TVoltageLevelKeyEntry &TNetworkKey_VoltageLevel::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw ENetworkKey(QStringLiteral("TNetworkKey_VoltageLevel.GetItem: Invalid item index (%1).").arg(index));
  return FEntries[size_t(index)];
}

// Keeps the entries ascending by level with one entry per level, whatever order the voltages
// arrive in. With levels 0, 3 and 5 held, adding 3 changes nothing and adding 4 goes in before 5.
void TNetworkKey_VoltageLevel::AddEntry(int index) {
  const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), index,
                                   [](const TVoltageLevelKeyEntry &e, int i) { return e.LevelIndex < i; });
  if (at != FEntries.end() && at->LevelIndex == index)
    return;
  // A level's voltage is its upper limit, so a middle caption starts at the limit of the level
  // before. Limits of 1 and 33 give "1 kV to 33 kV" for the second level. The last level is open
  // upwards and is named by the limit below it.
  const auto threshold = [this](int i) { return FloatToGeneral5(FLevels.GetLevel(i).Voltage); };
  QString caption;
  if (index == 0)
    caption = QStringLiteral("0 kV to ") + threshold(0) + QStringLiteral(" kV");
  else if (index == VoltageLevelCount - 1)
    caption = QStringLiteral("Above ") + threshold(VoltageLevelCount - 2) + QStringLiteral(" kV");
  else
    caption = threshold(index - 1) + QStringLiteral(" kV to ") + threshold(index) + QStringLiteral(" kV");
  FEntries.insert(at, {index, caption.left(EntryCaptionLength)});
}

void TNetworkKey_VoltageLevel::Rebuild(const QString &elementTableName, const QString &databaseName) {
  FEntries.clear();
  TQuery query{KeyDatabase(databaseName)};
  // Busbars are a large share of the elements: reading the table straight through costs less
  // than finding each of them by the type code index. The ordering gives the same rows either way.
  query.SetSQL(QStringList{QStringLiteral("SELECT DISTINCT REALVAL1"), QStringLiteral("FROM %1 NOT INDEXED").arg(SqlIdentifier(elementTableName)),
                           QStringLiteral("WHERE (TYPECODE=1)"), QStringLiteral("AND (CONTROL>-1)"),
                           QStringLiteral("ORDER BY REALVAL1")});
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    // DISTINCT also returns a row for NULL voltages, which belongs to no level.
    const TField &voltage = query.Fields(0);
    if (!voltage.IsNull())
      AddVoltage(voltage.AsFloat());
  }
  FitEntries();
}

namespace {

// Whether the value is one the query's comparisons and ordering treat as a number.
bool IsNumber(const QVariant &value) {
  const int type = value.typeId();
  return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
}

} // namespace

// The row takes part as in the query: CONTROL above -1, REALVAL1 not NULL.
void TNetworkKey_VoltageLevel::TBusbarVoltages::Add(TDataSet &row) {
  if (!FUsable)
    return;
  const QVariant control = row.FieldByName("CONTROL").Value();
  // In SQL a comparison with NULL is not true, so the query would leave this row out as well.
  if (control.isNull())
    return;
  const QVariant voltage = IsNumber(control) ? row.FieldByName("REALVAL1").Value() : QVariant();
  if (!IsNumber(control) || (!voltage.isNull() && !IsNumber(voltage))) {
    // Final for this collection: later calls return at once, and the caller has to use the query
    // instead.
    FUsable = false;
    return;
  }
  if (control.toDouble() <= -1 || voltage.isNull())
    return;
  const double kV = voltage.toDouble();
  // Compares exactly. Voltages that differ slightly are both kept, and share an entry later when
  // they fall in one level.
  if (std::find(FVoltages.begin(), FVoltages.end(), kV) == FVoltages.end())
    FVoltages.push_back(kV);
}

// Gives the same entries as the query only when Usable() holds, which the caller must check first.
void TNetworkKey_VoltageLevel::Rebuild(const TBusbarVoltages &voltages) {
  FEntries.clear();
  for (const double voltage : voltages.FVoltages)
    AddVoltage(voltage);
  FitEntries();
}

// Takes the first level whose limit reaches the voltage, so the levels must ascend. With limits 1,
// 33 and 132, both 11 and 33 go to index 1; a voltage above the limits goes to the last level.
void TNetworkKey_VoltageLevel::AddVoltage(double voltage) {
  int index = VoltageLevelCount - 1;
  for (int i = 0; i < VoltageLevelCount; ++i)
    if (FloatGreaterOrEqual(FLevels.GetLevel(i).Voltage, voltage)) {
      index = i;
      break;
    }
  AddEntry(index);
}

void TNetworkKey_VoltageLevel::FitEntries() {
  const QFontMetrics metrics(KeyFont());
  int widest = 0;
  for (const TVoltageLevelKeyEntry &entry : FEntries)
    widest = std::max(widest, metrics.horizontalAdvance(entry.Caption));
  // Captions start at 95, so 105 leaves 10 free on the right. Three entries in a font 16 high need
  // 3 * 18 + 8 = 62; the 8 is split between top and bottom. These numbers must match DrawEntries.
  SetSize(widest + 105, Count() * (metrics.height() + 2) + 8);
}

// Each row has a line sample on the left, at half the text height, and its caption from 95 on.
// Draw calls this with the picture's painter, so coordinates are relative to the box's corner.
void TNetworkKey_VoltageLevel::DrawEntries(QPainter &canvas, bool monochrome) {
  const QFontMetrics metrics(KeyFont());
  const int h = metrics.height();
  int y = TitleBarHeight() + 4;
  int lineY = y + h / 2;
  canvas.setFont(KeyFont());
  for (const TVoltageLevelKeyEntry &entry : FEntries) {
    const int32_t colour = monochrome ? 0 : FLevels.GetLevel(entry.LevelIndex).Colour;
    canvas.setPen(QColor::fromRgb(ColourToRgb(colour)));
    canvas.drawText(95, y + metrics.ascent(), entry.Caption);
    TKavroSolidPen(canvas, colour, 4).Line(10, lineY, lineY, 85);
    y += h + 2;
    lineY += h + 2;
  }
}

void TNetworkKey_VoltageLevel::Save(int netId) {
  TTable table(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, netId));
  table.Open();
  if (!table.FindKey({netId, 0, 1}))
    throw ENetworkKey(QStringLiteral("TNetworkKey_VoltageLevel.Save: Unable to locate NT record."));
  SaveToRecord(table);
  table.Post();
}

void TNetworkKey_VoltageLevel::SaveToRecord(TTable &table) {
  // The table has to be in edit mode before the fields are set.
  table.Edit();
  table.FieldByName(QStringLiteral("EXVAL1")).SetAsFloat(GetLeft());
  table.FieldByName(QStringLiteral("EXVAL2")).SetAsFloat(GetTop());
  table.FieldByName(QStringLiteral("EXVAL3")).SetAsFloat(Visible() ? VisibleMark : 0);
}
