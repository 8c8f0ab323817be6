/*
 * Keeps multi-point curves as points in x order, moves them between database blobs, fixed 50-point
 * blocks and text, and interpolates on them. Loading picks one of two blob layouts from the row's
 * VERSION, while saving writes the newer one. The chart classes build on this: AddPoint checks a
 * new point against axis limits and neighbours and takes it out again if it is refused. The
 * variants at the end differ in limits, captions, point maximum and axis scaling, which they set
 * in their constructors and through virtual methods.
 */
#include "protection/models/core/MpCurveData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QByteArray>
#include <QtEndian>

namespace {

// Has to stay above MpOldestRecordVersion, or LoadFromField would read freshly saved point records
// as a fixed block.
constexpr int MpStoredVersion = 13;
// The comparison with this is strict: a row at version 10 still holds the fixed block, and point
// records begin above it.
constexpr int MpOldestRecordVersion = 10;
constexpr int MpCountLimit = 1000000;

// Writes all 50 slots, used or not, so the array that follows keeps its fixed offset.
void WriteMpSingles(QByteArray &bytes, const float (&values)[MpMaxPoints], int offset) {
  for (int i = 0; i < MpMaxPoints; ++i)
    WriteSingleToBlob(bytes, values[i], offset + i * SizeOfSingle);
}

// Ordering, limit, duplicate and difference checks share this test, so they agree on when two
// values are the same.
bool MpEqual(double a, double b) { return FloatsEqual(a, b, 0); }

QString MpText(double v) { return FloatToGeneral5(v); }

QString MpRowVersionField() { return QStringLiteral("VERSION"); }

} // namespace

// --- Blocks ---

QByteArray TMpCurveBlock::ToBytes() const {
  // Two 4-byte integers put X at 8; 50 singles of 4 bytes take 200, so Y starts at 208 and the
  // trailing bytes at 408, ending at 416.
  QByteArray bytes(MpCurveBlockSize, '\0');
  WriteIntegerToBlob(bytes, Code, 0);
  WriteIntegerToBlob(bytes, Count, 4);
  WriteMpSingles(bytes, X, 8);
  WriteMpSingles(bytes, Y, 208);
  WriteBlobBytes(bytes, Trailing, sizeof Trailing, 408);
  return bytes;
}

TMpCurveBlock TMpCurveBlock::FromBytes(const QByteArray &bytes) {
  // Cutting and then padding to the full size lets the reads below use fixed offsets on input of
  // any length. Count is taken as it stands, so the caller checks it before indexing.
  QByteArray full = bytes.left(MpCurveBlockSize);
  full.append(QByteArray(MpCurveBlockSize - full.size(), '\0'));
  TMpCurveBlock block;
  ReadIntegerFromBlob(full, block.Code, 0);
  ReadIntegerFromBlob(full, block.Count, 4);
  // The singles of the whole block in one move each, not one by one.
  static_assert(208 + sizeof block.Y <= MpCurveBlockSize);
  qFromLittleEndian<float>(full.constData() + 8, MpMaxPoints, block.X);
  qFromLittleEndian<float>(full.constData() + 208, MpMaxPoints, block.Y);
  ReadBlobBytes(full, block.Trailing, sizeof block.Trailing, 408);
  return block;
}

// There is no leading code here, so the arrays start 4 bytes earlier than in TMpCurveBlock, at 4
// and 204. The last 8 bytes, from 404, keep the zeros of the initial fill.
QByteArray TMpCompactBlock::ToBytes() const {
  QByteArray bytes(MpCompactBlockSize, '\0');
  WriteIntegerToBlob(bytes, Count, 0);
  WriteMpSingles(bytes, X, 4);
  WriteMpSingles(bytes, Y, 204);
  return bytes;
}

// --- TMPCurveData ---

std::unique_ptr<TMPCurveData> TMPCurveData::CreateFromDataSet(TDataSet &row, const QString &fieldName) {
  // A blob that does not fit gives an empty curve, not a null pointer, so callers look at
  // GetCount.
  auto curve = std::make_unique<TMPCurveData>();
  curve->LoadFromField(row, fieldName);
  return curve;
}

std::unique_ptr<TMPCurveData> TMPCurveData::CreateConstant(double value) {
  auto curve = std::make_unique<TMPCurveData>();
  // One point is enough: YValue is flat beyond the first and last points, so it returns this value
  // for x on either side of 0.
  curve->FPoints.push_back({0.0, value, curve->FStepDirection});
  return curve;
}

void TMPCurveData::Assign(const TMPCurveData &other) {
  if (&other == this)
    return;
  FStepDirection = other.FStepDirection;
  FPoints = other.FPoints;
}

// Walks past smaller x, then places the point among those of equal x. With (1,2), (1,5), (3,0),
// adding (1,3) gives index 1 when rising, because it stops before y 5; falling gives 0, and no
// direction gives 2. A point of equal y goes after the existing one.
int TMPCurveData::InsertPosition(const TMpPoint &point) const {
  int i = 0;
  for (; i < GetCount(); ++i) {
    const TMpPoint &p = FPoints[size_t(i)];
    if (!MpEqual(p.X, point.X)) {
      if (p.X > point.X)
        break;
      continue;
    }
    if (point.Step == TMpStepDirection::Rising && p.Y > point.Y && !MpEqual(p.Y, point.Y))
      break;
    if (point.Step == TMpStepDirection::Falling && p.Y < point.Y && !MpEqual(p.Y, point.Y))
      break;
  }
  return i;
}

int TMPCurveData::InsertPoint(const TMpPoint &point) {
  const int at = InsertPosition(point);
  FPoints.insert(FPoints.begin() + at, point);
  return at;
}

void TMPCurveData::LoadFromField(TDataSet &row, const QString &fieldName) {
  // Cleared before any check, so each early return below leaves an empty curve.
  FPoints.clear();
  const QByteArray blob = row.FieldByName(fieldName).AsBytes();
  if (row.FieldByName(MpRowVersionField()).AsFloat() > MpOldestRecordVersion) {
    if (blob.size() < SizeOfInteger)
      return;
    int32_t count = 0;
    ReadIntegerFromBlob(blob, count, 0);
    // Bounds the count before it is used. A negative count passes here but fails the size test
    // below, which is done in 64 bits.
    if (count > MpCountLimit)
      return;
    if (qint64(blob.size()) != qint64(MpPointRecordSize) * count + SizeOfInteger)
      return;
    // Each record is 24 bytes: x at 0, y at 8 and the step byte at 16. The third record thus
    // starts at 4 + 2 * 24 = 52. Points are appended in stored order without sorting.
    for (int i = 0; i < count; ++i) {
      const int at = SizeOfInteger + i * MpPointRecordSize;
      TMpPoint p;
      ReadDoubleFromBlob(blob, p.X, at);
      ReadDoubleFromBlob(blob, p.Y, at + 8);
      p.Step = TMpStepDirection(uint8_t(blob.at(at + 16)));
      FPoints.push_back(p);
    }
    // The first point's step becomes the direction for points added later; an empty curve keeps
    // the direction it had.
    if (!FPoints.empty())
      FStepDirection = FPoints.front().Step;
    return;
  }
  const TMpCurveBlock block = TMpCurveBlock::FromBytes(blob);
  // The range test keeps the loop inside the 50-element arrays.
  if (block.Count < 1 || block.Count > MpMaxPoints)
    return;
  // The fixed block holds no step directions, so points take the curve's current one and are
  // sorted in on the way.
  for (int i = 0; i < block.Count; ++i)
    InsertPoint({block.X[i], block.Y[i], FStepDirection});
}

void TMPCurveData::SaveToField(TTable &row, const QString &fieldName) const {
  if (!row.Active() || row.ReadOnly())
    return;
  // A field can be set only on a row in an editing state; a row already being edited or inserted
  // is left in that state.
  if (row.State() == TDataSetState::dsBrowse)
    row.Edit();
  // The zero fill also covers the 7 bytes after each step byte. Two points give 4 + 2 * 24 = 52
  // bytes, the exact size LoadFromField demands.
  QByteArray blob(SizeOfInteger + MpPointRecordSize * GetCount(), '\0');
  WriteIntegerToBlob(blob, GetCount(), 0);
  for (int i = 0; i < GetCount(); ++i) {
    const int at = SizeOfInteger + i * MpPointRecordSize;
    WriteDoubleToBlob(blob, FPoints[size_t(i)].X, at);
    WriteDoubleToBlob(blob, FPoints[size_t(i)].Y, at + 8);
    blob[at + 16] = char(FPoints[size_t(i)].Step);
  }
  row.FieldByName(fieldName).SetAsBytes(blob);
  // Goes with the blob: LoadFromField chooses the layout by this number, so writing one without
  // the other would make the curve unreadable.
  row.FieldByName(MpRowVersionField()).SetAsFloat(MpStoredVersion);
}

QString TMPCurveData::AsText() const {
  const QString sep(ListSeparator());
  QStringList fields;
  // Writes x and y alternately, with no count and no step direction.
  for (const TMpPoint &p : FPoints)
    fields << FloatToGeneral5(p.X) << FloatToGeneral5(p.Y);
  return fields.join(sep);
}

std::unique_ptr<TMpCompactBlock> TMPCurveData::AsMpData() const {
  // The block has room for 50 points, so a longer curve raises instead of being cut short. Values
  // are narrowed to single precision, and step directions are not carried over.
  if (GetCount() > MpMaxPoints)
    throw EMpCurveData(QStringLiteral("TMPCurveData.AsMpData: too many data points"));
  auto block = std::make_unique<TMpCompactBlock>();
  block->Count = GetCount();
  for (int i = 0; i < GetCount(); ++i) {
    block->X[i] = float(FPoints[size_t(i)].X);
    block->Y[i] = float(FPoints[size_t(i)].Y);
  }
  return block;
}

void TMPCurveData::AsMpStruct(TMpCurveBlock &block) const {
  if (GetCount() > MpMaxPoints)
    throw EMpCurveData(QStringLiteral("TMPCurveData.AsMpStruct: too many data points"));
  // Resets the caller's block, so its code, trailing bytes and unused slots become 0. The size
  // check comes first, so a raise leaves the block as it was.
  block = TMpCurveBlock();
  block.Count = GetCount();
  for (int i = 0; i < GetCount(); ++i) {
    block.X[i] = float(FPoints[size_t(i)].X);
    block.Y[i] = float(FPoints[size_t(i)].Y);
  }
}

// Compares points pairwise by position; step directions do not count as a difference.
bool TMPCurveData::Differs(const TMPCurveData &other) const {
  if (GetCount() != other.GetCount())
    return true;
  for (int i = 0; i < GetCount(); ++i) {
    const TMpPoint &a = FPoints[size_t(i)];
    const TMpPoint &b = other.FPoints[size_t(i)];
    if (!MpEqual(a.X, b.X) || !MpEqual(a.Y, b.Y))
      return true;
  }
  return false;
}

double TMPCurveData::YValue(double x) const {
  if (FPoints.empty())
    throw EMpCurveData(QStringLiteral("TMPCurveData.YValue: There are no data points."));
  // The two end tests also guard the search below: x is then strictly between the ends, so the
  // loop stops at the last point at the latest.
  if (x <= FPoints.front().X)
    return FPoints.front().Y;
  if (x >= FPoints.back().X)
    return FPoints.back().Y;
  size_t i = 1;
  // Moving past equal x makes b.X greater than a.X, so the division is never by zero. On a
  // vertical step the last point wins: with (0,0), (10,20), (10,40), (20,60), x = 10 gives 40 and
  // x = 15 gives 40 + 5 * 20 / 10 = 50.
  while (FPoints[i].X <= x)
    ++i;
  const TMpPoint &a = FPoints[i - 1];
  const TMpPoint &b = FPoints[i];
  return a.Y + (x - a.X) * (b.Y - a.Y) / (b.X - a.X);
}

// --- TMpChartData ---

std::unique_ptr<TMpChartData> TMpChartData::CreateSameClass() const { return std::make_unique<TMpChartData>(); }

void TMpChartData::CheckIndex(int i) const {
  if (i < 0 || i >= GetCount())
    throw EMpChartData(QStringLiteral("TMpChartData.CheckIndex: Invalid index (%1)").arg(i));
}

double TMpChartData::GetX(int i) const {
  CheckIndex(i);
  return FPoints[size_t(i)].X;
}

double TMpChartData::GetY(int i) const {
  CheckIndex(i);
  return FPoints[size_t(i)].Y;
}

QString TMpChartData::XText(int i) const { return FloatToGeneral(GetX(i), FXAxis.Precise ? 10 : 6); }

QString TMpChartData::YText(int i) const { return FloatToGeneral(GetY(i), FYAxis.Precise ? 10 : 6); }

void TMpChartData::DeletePoint(int i) {
  CheckIndex(i);
  FPoints.erase(FPoints.begin() + i);
}

// A value equal to a limit within the shared test fails the strict rules and passes the inclusive
// ones. Rules whose flag is not set are ignored, so an axis without flags accepts any value.
void TMpChartData::ValidateAxisValue(const TMpAxisInfo &axis, double v) const {
  struct LimitRule {
    uint8_t Flag;
    bool Fails;
    const char *Text;
    float Limit;
  };
  const LimitRule rules[] = {
      {mpGreaterThanMin, v < axis.Minimum || MpEqual(v, axis.Minimum), "] must be greater than ", axis.Minimum},
      {mpAtLeastMin, v < axis.Minimum && !MpEqual(v, axis.Minimum), "] must be greater than or equal to ",
       axis.Minimum},
      {mpLessThanMax, v > axis.Maximum || MpEqual(v, axis.Maximum), "] must be less than ", axis.Maximum},
      {mpAtMostMax, v > axis.Maximum && !MpEqual(v, axis.Maximum), "] must be less than or equal to ",
       axis.Maximum}};
  for (const LimitRule &rule : rules) {
    if ((axis.LimitFlags & rule.Flag) && rule.Fails)
      throw EMpChartData(axis.Caption + QStringLiteral(" [") + MpText(v) + QString::fromLatin1(rule.Text) +
                         MpText(rule.Limit));
  }
}

// Works on a point already inserted at this index and compares it with the points before it. With
// a rising or falling direction, y is held against the previous point even when x differs.
void TMpChartData::CheckStepOrder(int at) const {
  if (at == 0)
    return;
  const TMpPoint &point = FPoints[size_t(at)];
  const TMpPoint &p = FPoints[size_t(at - 1)];
  const bool sameY = MpEqual(point.Y, p.Y);
  if (FStepDirection == TMpStepDirection::Rising && point.Y < p.Y && !sameY)
    throw EMpChartData(FYAxis.Caption + QStringLiteral(" [") + MpText(point.Y) +
                       QStringLiteral("] must be greater than or equal to ") + MpText(p.Y));
  if (FStepDirection == TMpStepDirection::Falling && point.Y > p.Y && !sameY)
    throw EMpChartData(FYAxis.Caption + QStringLiteral(" [") + MpText(point.Y) +
                       QStringLiteral("] must be less than or equal to ") + MpText(p.Y));
  // From here on there is no set direction, and the rule concerns three points on one x.
  if (FStepDirection != TMpStepDirection::None || at < 2 || !MpEqual(point.X, p.X))
    return;
  const TMpPoint &q = FPoints[size_t(at - 2)];
  if (!MpEqual(q.X, point.X))
    return;
  // The third point may not turn back: y values 1, 5, 3 on one x are refused, while 1, 5, 8 pass.
  if ((p.Y < q.Y && point.Y > p.Y) || (p.Y > q.Y && point.Y < p.Y))
    throw EMpChartData(FXAxis.Caption + QStringLiteral(" [") + MpText(point.Y) +
                       QStringLiteral("] discontinuities are not allowed."));
}

void TMpChartData::CheckDuplicateX(int at) const {
  if (FDuplicateX || GetCount() <= 1)
    return;
  // Points are in x order, so an equal x can only be next to the new point, and looking at both
  // neighbours is enough.
  const double x = FPoints[size_t(at)].X;
  const bool clash = (at > 0 && MpEqual(FPoints[size_t(at - 1)].X, x)) ||
                     (at + 1 < GetCount() && MpEqual(FPoints[size_t(at + 1)].X, x));
  if (clash)
    throw EMpChartData(FXAxis.Caption + QStringLiteral(" [") + MpText(x) +
                       QStringLiteral("] duplicate X values are not allowed."));
}

void TMpChartData::AddPoint(double x, double y) {
  if (FMaxPoints != NoMaximumPoints && GetCount() >= FMaxPoints)
    throw EMpChartData(QStringLiteral("AddPoint: The Collection already contains the maximum (%1) number of items.")
                           .arg(FMaxPoints));
  // These checks need no position, so they run before the curve is touched. The search for an
  // identical point applies even where duplicate x values are allowed.
  ValidateAxisValue(FXAxis, x);
  ValidateAxisValue(FYAxis, y);
  for (const TMpPoint &p : FPoints) {
    if (MpEqual(p.X, x) && MpEqual(p.Y, y))
      throw EMpChartData(QStringLiteral("Point already exists: [") + MpText(x) + QStringLiteral(",") + MpText(y) +
                         QStringLiteral("]"));
  }
  // The remaining checks look at neighbours by index, so the point has to be in place first. If
  // one raises, the point is erased and the same exception goes on to the caller.
  const int at = InsertPoint({x, y, FStepDirection});
  try {
    CheckStepOrder(at);
    CheckDuplicateX(at);
  } catch (...) {
    FPoints.erase(FPoints.begin() + at);
    throw;
  }
}

void TMpChartData::Assign(const TMpChartData &other) {
  if (&other == this)
    return;
  // Brings over direction and points; the lines after it add limits and captions. FChart is not
  // copied, so the target stays tied to its own chart.
  TMPCurveData::Assign(other);
  FMinPoints = other.FMinPoints;
  FMaxPoints = other.FMaxPoints;
  FXAxis = other.FXAxis;
  FYAxis = other.FYAxis;
  FDuplicateX = other.FDuplicateX;
}

namespace {

// A static inside the function is built on first use, so an editor can be registered while another
// library is still loading. One editor serves all chart data objects.
TMpChartData::TEditor &ChartDataEditor() {
  static TMpChartData::TEditor editor;
  return editor;
}

} // namespace

void TMpChartData::SetEditor(TEditor editor) { ChartDataEditor() = std::move(editor); }

bool TMpChartData::Edit() {
  if (!ChartDataEditor())
    throw EMpChartData(QStringLiteral("The multi-point curve editor is not available."));
  return ChartDataEditor()(*this);
}

// Needs the minimum number of points and a curve that starts at x = 0 or below; the front point
// has the smallest x.
void TMpChartData::Validate() const {
  if (GetCount() < FMinPoints)
    throw EMpChartData(QStringLiteral("Please define at least %1 points for you curve.").arg(FMinPoints));
  if (!FPoints.empty() && FPoints.front().X > 0)
    throw EMpChartData(QStringLiteral("Please ensure that a value is defined for zero ") + FXAxis.Caption);
}

// Ranges come from the virtual getters, so a variant that overrides GetXMax or GetYMax changes
// them here too. The step of a fifth of the range is a default that variants replace.
TMpChartAxes TMpChartData::GetChartAxes() const {
  TMpChartAxes axes;
  axes.Bottom = {GetXMin(), GetXMax(), (GetXMax() - GetXMin()) / 5, FXAxis.Caption};
  axes.Left = {GetYMin(), GetYMax(), (GetYMax() - GetYMin()) / 5, FYAxis.Caption};
  return axes;
}

double TMpChartData::LastX() const { return FPoints.empty() ? 0.0 : FPoints.back().X; }

// Points are ordered by x, not by y, so the highest y has to be searched for.
double TMpChartData::MaxY() const {
  if (FPoints.empty())
    return 0.0;
  double m = FPoints.front().Y;
  for (const TMpPoint &p : FPoints)
    m = std::max(m, p.Y);
  return m;
}

// Rounds up to an axis end: 0.3 gives 0.5, 7 gives 10. Values up to 0.1, including the 0 of an
// empty curve, give 0.1, so the axis keeps a height. Above 100 it goes to the next multiple of
// ten, and past a value that is one already: 101 gives 110, 120 gives 130.
double TMpChartData::NiceCeiling(double v) {
  if (v <= 0.1)
    return 0.1;
  for (double step : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    if (v <= step)
      return step;
  }
  return (std::trunc(v / 10) + 1) * 10;
}

// --- Variants ---

namespace {

// The maximum acts as a limit only when the flags include a maximum rule; otherwise it may stay at
// its default 0.
TMpAxisInfo MpAxis(const char *caption, uint8_t flags, float minimum, float maximum = 0) {
  TMpAxisInfo axis;
  axis.Caption = QString::fromLatin1(caption);
  axis.LimitFlags = flags;
  axis.Minimum = minimum;
  axis.Maximum = maximum;
  return axis;
}

const char *const SpeedPercentCaption = "Speed (%)";

} // namespace

// Duplicate x values are allowed, so the curve can hold vertical steps. The point maximum matches
// the fixed block, so AsMpData and AsMpStruct can take a full curve.
TMpChartData_TV::TMpChartData_TV() {
  FXAxis = MpAxis("Time (pu)", mpAtLeastMin | mpAtMostMax, 0, 1);
  FYAxis = MpAxis("Torque (pu)", mpAtLeastMin | mpAtMostMax, -1.1f, 1.1f);
  FMaxPoints = MpMaxPoints;
  FDuplicateX = true;
}

std::unique_ptr<TMpChartData> TMpChartData_TV::CreateSameClass() const { return std::make_unique<TMpChartData_TV>(); }

TMpChartAxes TMpChartData_TV::GetChartAxes() const {
  TMpChartAxes axes = TMpChartData::GetChartAxes();
  axes.Bottom.Increment = 0.1;
  axes.Left.Increment = 0.2;
  return axes;
}

// No upper limits and no point maximum are set, so a curve here can outgrow the fixed block, and
// AsMpData then raises.
TMpChartData_WV::TMpChartData_WV() {
  FXAxis = MpAxis("Time", mpAtLeastMin, 0);
  FYAxis = MpAxis("Speed", mpAtLeastMin, 0);
}

std::unique_ptr<TMpChartData> TMpChartData_WV::CreateSameClass() const { return std::make_unique<TMpChartData_WV>(); }

void TMpChartData_WV::LoadFromField(TDataSet &row, const QString &fieldName) {
  TMpChartData::LoadFromField(row, fieldName);
  struct UnitCaptions {
    int Code;
    const char *Time;
    const char *Speed;
  };
  static const UnitCaptions units[] = {{1, "Time (h)", "Speed (km/h)"}, {2, "Time (h)", "Speed (mi/h)"}};
  const int code = row.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  // The defaults are set on every load, so captions from an earlier row do not linger when the
  // code matches no entry. Only captions change; the values are not converted.
  FXAxis.Caption = QStringLiteral("Time (s)");
  FYAxis.Caption = QStringLiteral("Speed (m/s)");
  for (const UnitCaptions &u : units) {
    if (u.Code == code) {
      FXAxis.Caption = QString::fromLatin1(u.Time);
      FYAxis.Caption = QString::fromLatin1(u.Speed);
    }
  }
}

// The axis has no maximum of its own, so the end of the scale comes from the data.
double TMpChartData_WV::GetXMax() const { return NiceCeiling(LastX()); }

double TMpChartData_WV::GetYMax() const { return NiceCeiling(MaxY()); }

TMpChartAxes TMpChartData_WV::GetChartAxes() const {
  TMpChartAxes axes = TMpChartData::GetChartAxes();
  // With a last x of 7 the axis ends at 10 and steps by 1.
  axes.Bottom.Increment = axes.Bottom.Maximum / 10;
  axes.Left.Increment = axes.Left.Maximum / 5;
  return axes;
}

// Duplicate x values stay forbidden, so each speed has a single torque.
TMpChartData_ML::TMpChartData_ML() {
  FXAxis = MpAxis(SpeedPercentCaption, mpAtLeastMin | mpAtMostMax, 0, 100);
  FYAxis = MpAxis("Torque", mpAtLeastMin, 0);
  FMaxPoints = MpMaxPoints;
}

std::unique_ptr<TMpChartData> TMpChartData_ML::CreateSameClass() const { return std::make_unique<TMpChartData_ML>(); }

double TMpChartData_ML::GetYMax() const { return NiceCeiling(MaxY()); }

TMpChartAxes TMpChartData_ML::GetChartAxes() const {
  TMpChartAxes axes = TMpChartData::GetChartAxes();
  // The speed axis is fixed at 0 to 100, so this gives ten divisions, while the left step follows
  // the data.
  axes.Bottom.Increment = 10;
  axes.Left.Increment = axes.Left.Maximum / 5;
  return axes;
}

TMpChartData_RI::TMpChartData_RI() {
  FXAxis = MpAxis(SpeedPercentCaption, mpAtLeastMin | mpAtMostMax, 0, 100);
  FYAxis = MpAxis("", mpAtLeastMin, 0);
  FMaxPoints = MpMaxPoints;
}

std::unique_ptr<TMpChartData> TMpChartData_RI::CreateSameClass() const { return std::make_unique<TMpChartData_RI>(); }

double TMpChartData_RI::GetYMax() const { return NiceCeiling(MaxY()); }

TMpChartAxes TMpChartData_RI::GetChartAxes() const {
  TMpChartAxes axes = TMpChartData::GetChartAxes();
  axes.Bottom.Increment = 10;
  axes.Left.Increment = axes.Left.Maximum / 5;
  return axes;
}

// Limits, point maximum and scaling come from the TMpChartData_RI constructor, which runs first;
// only the caption is replaced.
TMpChartData_RR::TMpChartData_RR() { FYAxis.Caption = QStringLiteral("Resistance (pu)"); }

// The override is needed: the inherited one would create a TMpChartData_RI without this caption.
std::unique_ptr<TMpChartData> TMpChartData_RR::CreateSameClass() const { return std::make_unique<TMpChartData_RR>(); }

TMpChartData_RX::TMpChartData_RX() { FYAxis.Caption = QStringLiteral("Reactance (pu)"); }

std::unique_ptr<TMpChartData> TMpChartData_RX::CreateSameClass() const { return std::make_unique<TMpChartData_RX>(); }

// Both limits are strict, so a point with x or y equal to 0 is refused. Several points may share
// an x.
TMpChartData_PD::TMpChartData_PD() {
  FXAxis = MpAxis("X", mpGreaterThanMin, 0);
  FYAxis = MpAxis("Y", mpGreaterThanMin, 0);
  FMaxPoints = MpMaxPoints;
  FDuplicateX = true;
}

std::unique_ptr<TMpChartData> TMpChartData_PD::CreateSameClass() const { return std::make_unique<TMpChartData_PD>(); }
