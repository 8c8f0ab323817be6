#include "protection/models/core/PgDiscriminationBox.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "protection/models/core/Curve.h"
#include "foundation/Utils.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"

#include <QByteArray>
#include <QPainter>

#include <cmath>

namespace {

// Bytes of a box after its tags: colour, box position, two flags; an end: type code (tagged
// layout only), sequence number, current and flag.
constexpr int BoxFixedPartSize = 4 + 8 + 8 + 1 + 1;
constexpr int BoxTaggedEndSize = 4 + 4 + 8 + 1;
constexpr int BoxOlderEndSize = 4 + 8 + 1;

QString BoxTimeText(double time) {
  return time >= NoOperationTime ? QStringLiteral("N/A") : FormatRealTrimmed(3, time) + QStringLiteral(" s");
}

void BoxNeedBytes(const QByteArray &blob, int position, int count) {
  if (position < 0 || qint64(position) + count > blob.size())
    throw EpgDiscriminationBox(QStringLiteral("TpgDiscriminationBox.LoadFromBlob: the box is cut short (%1 bytes "
                                              "needed at byte %2 of %3)")
                                   .arg(count)
                                   .arg(position)
                                   .arg(blob.size()));
}

} // namespace

TpgDiscriminationBox::TpgDiscriminationBox(TpgGrid *grid)
    : FGrid(grid), FInfoBox(std::make_unique<TpgInfoBox>(TpgInfoBox::KindDiscrimination)) {
  BindInfoBox();
}

TpgDiscriminationBox::~TpgDiscriminationBox() = default;

void TpgDiscriminationBox::BindInfoBox() {
  FInfoBox->Border.Visible = false;
  FInfoBox->OnRefresh = [this](TpgInfoBox &box) { box.Lines = InfoText(); };
  FInfoBox->Line.EndCheck = nullptr;
  FInfoBox->Line.PlaceEnd = nullptr;
}

void TpgDiscriminationBox::Assign(const TpgDiscriminationBox &box) {
  FGrid = box.FGrid;
  CopyFrom(box);
}

void TpgDiscriminationBox::CopyFrom(const TpgDiscriminationBox &box) {
  End1 = box.End1;
  End2 = box.End2;
  Colour = box.Colour;
  ShowCurrentLines = box.ShowCurrentLines;
  SameCurrent = box.SameCurrent;
  FInfoBox->Assign(*box.FInfoBox);
  BindInfoBox();
}

void TpgDiscriminationBox::Changed() {
  if (OnChange)
    OnChange();
}

void TpgDiscriminationBox::SetCurve(TpgDiscriminationEnd &end, int n) {
  if (n == end.Curve)
    return;
  end.Curve = n;
  if (FGrid) {
    const int number = n > 10 ? n - 10 : n;
    if (number >= 1 && number <= FGrid->Devices().Count()) {
      const TPGDevice &device = *FGrid->Devices().GetDevice(number);
      end.SeqNo = device.SeqNo;
      end.TypeCode = n > 10 ? tcProtectionDevice : device.TypeCode;
      end.EarthFault = n > 10;
    }
  }
  Changed();
}

void TpgDiscriminationBox::SetCurve1(int n) { SetCurve(End1, n); }
void TpgDiscriminationBox::SetCurve2(int n) { SetCurve(End2, n); }

void TpgDiscriminationBox::SetCurrent(TpgDiscriminationEnd &end, double current, const char *name) {
  if (!(current > 0))
    throw EpgDiscriminationBox(QString::fromLatin1(name) + QStringLiteral(": Current must be greater than zero."));
  if (FloatsEqual(current, end.Current, 0))
    return;
  TpgLine &line = FInfoBox->Line;
  if (FloatsEqual(line.EndXValue, end.Current, 0))
    line.EndXValue = current;
  end.Current = current;
  if (SameCurrent)
    (&end == &End1 ? End2 : End1).Current = current;
  Changed();
  PlaceLineIfOutside();
}

void TpgDiscriminationBox::SetCurrent1(double current) { SetCurrent(End1, current, "SetCurrent1"); }
void TpgDiscriminationBox::SetCurrent2(double current) { SetCurrent(End2, current, "SetCurrent2"); }

void TpgDiscriminationBox::SetColour(TColor colour) {
  Colour = colour;
  FInfoBox->FontColour = colour;
  FInfoBox->Line.SetColour(colour);
  Changed();
}

void TpgDiscriminationBox::SetSameCurrent(bool value) {
  if (value == SameCurrent)
    return;
  SameCurrent = value;
  Changed();
}

void TpgDiscriminationBox::SetShowCurrentLines(bool value) {
  if (value == ShowCurrentLines)
    return;
  ShowCurrentLines = value;
  Changed();
}

// The line to the box goes to the middle of its times at the larger current.
void TpgDiscriminationBox::PlaceLineIfOutside() {
  TpgLine &line = FInfoBox->Line;
  if (line.Moving || !FGrid)
    return;
  const QPoint end(FGrid->CurrentToX(line.EndXValue), FGrid->TimeToY(line.EndYValue));
  if (Rect.contains(end))
    return;
  const double lower = std::min(End1.Time, End2.Time), upper = std::max(End1.Time, End2.Time);
  line.EndXValue = std::max(End1.Current, SameCurrent ? End1.Current : End2.Current);
  line.EndYValue = lower + (upper - lower) / 2;
}

void TpgDiscriminationBox::Draw(QPainter &canvas, bool monochrome) {
  if (!FGrid)
    return;
  End1.Time = FGrid->GetCurveTime(End1.Curve, End1.Current);
  int left = FGrid->PlotLeft, right = FGrid->CurrentToX(End1.Current);
  if (SameCurrent)
    End2.Time = FGrid->GetCurveTime(End2.Curve, End1.Current);
  else {
    End2.Time = FGrid->GetCurveTime(End2.Curve, End2.Current);
    left = FGrid->CurrentToX(std::min(End1.Current, End2.Current));
    right = FGrid->CurrentToX(std::max(End1.Current, End2.Current));
  }
  const int plotRight = FGrid->PlotLeft + FGrid->PlotWidth, plotBottom = FGrid->PlotTop + FGrid->PlotHeight;
  left = std::clamp(left, FGrid->PlotLeft, plotRight);
  right = std::clamp(right, FGrid->PlotLeft, plotRight);
  const double upper = std::max(End1.Time, End2.Time), lower = std::min(End1.Time, End2.Time);
  Margin = upper - lower;
  const int top = std::clamp(FGrid->TimeToY(upper), FGrid->PlotTop, plotBottom);
  const int bottom = std::clamp(FGrid->TimeToY(lower), FGrid->PlotTop, plotBottom);
  Rect = QRect(QPoint(left, top), QPoint(right, bottom));
  canvas.save();
  canvas.fillRect(Rect, ColourToQColor(monochrome ? ColourToGrey(Colour) : Colour));
  canvas.restore();
  PlaceLineIfOutside();
}

void TpgDiscriminationBox::DrawCurrentLines(QPainter &canvas, bool monochrome, double scale) {
  if (!ShowCurrentLines || !FGrid)
    return;
  QPoint top, bottom;
  canvas.save();
  FGrid->DrawCurrentLine(canvas, 0, End1.Current, 4, scale, monochrome, top, bottom);
  if (!SameCurrent)
    FGrid->DrawCurrentLine(canvas, 0, End2.Current, 4, scale, monochrome, top, bottom);
  canvas.restore();
}

int TpgDiscriminationBox::HitTest(int x, int y) const { return Rect.contains(x, y) ? 5 : 0; }

void TpgDiscriminationBox::SetIdentity() {
  FInfoBox->Identity = {End1.Curve, End2.Curve, int32_t(std::nearbyint(End1.Current))};
}

QStringList TpgDiscriminationBox::InfoText() const {
  const bool either = End1.Time >= NoOperationTime || End2.Time >= NoOperationTime;
  QStringList lines{QStringLiteral("Discrimination: ") +
                    (either ? QStringLiteral("N/A") : FormatRealTrimmed(3, Margin) + QStringLiteral(" s"))};
  if (!FInfoBox->FullText || !FGrid)
    return lines;
  for (const TpgDiscriminationEnd *end : {&End1, &End2}) {
    const double current = SameCurrent ? End1.Current : end->Current;
    lines << FGrid->GetCurveId(end->Curve) + QStringLiteral(" (") + FGrid->GetCurveNumberText(end->Curve) +
                 QStringLiteral(") @ ") + FormatRealTrimmed(3, current) + QStringLiteral(" A = ") + BoxTimeText(end->Time);
  }
  return lines;
}

void TpgDiscriminationBox::SaveToBlob(QByteArray &blob, int &position) const {
  position += WriteIntegerToBlob(blob, StartTag, position);
  position += WriteIntegerToBlob(blob, StreamVersion, position);
  position += WriteIntegerToBlob(blob, int32_t(Colour), position);
  position += WriteDoubleToBlob(blob, FInfoBox->XValue, position);
  position += WriteDoubleToBlob(blob, FInfoBox->YValue, position);
  position += WriteBooleanToBlob(blob, ShowCurrentLines, position);
  position += WriteBooleanToBlob(blob, SameCurrent, position);
  for (const TpgDiscriminationEnd *end : {&End1, &End2}) {
    position += WriteIntegerToBlob(blob, end->TypeCode, position);
    position += WriteIntegerToBlob(blob, end->SeqNo, position);
    position += WriteDoubleToBlob(blob, end->Current, position);
    position += WriteBooleanToBlob(blob, end->EarthFault, position);
  }
  position += WriteIntegerToBlob(blob, EndTag, position);
}

void TpgDiscriminationBox::LoadFromBlob(const QByteArray &blob, int &position) {
  BoxNeedBytes(blob, position, 4);
  int32_t tag = 0, version = 0;
  ReadIntegerFromBlob(blob, tag, position);
  const bool tagged = tag == StartTag;
  if (tagged) {
    BoxNeedBytes(blob, position, 8);
    position += 4;
    position += ReadIntegerFromBlob(blob, version, position);
  }
  BoxNeedBytes(blob, position, BoxFixedPartSize + 2 * (tagged ? BoxTaggedEndSize : BoxOlderEndSize) + (tagged ? 4 : 0));
  int32_t colour = 0;
  double x = 0, y = 0;
  position += ReadIntegerFromBlob(blob, colour, position);
  position += ReadDoubleFromBlob(blob, x, position);
  position += ReadDoubleFromBlob(blob, y, position);
  position += ReadBooleanFromBlob(blob, ShowCurrentLines, position);
  position += ReadBooleanFromBlob(blob, SameCurrent, position);
  Colour = TColor(colour);
  FInfoBox->FontColour = Colour;
  FInfoBox->Line.SetColour(Colour);
  FInfoBox->Border.Visible = false;
  FInfoBox->SetPosition(x, y);
  for (TpgDiscriminationEnd *end : {&End1, &End2}) {
    if (tagged)
      position += ReadIntegerFromBlob(blob, end->TypeCode, position);
    else
      end->TypeCode = tcProtectionDevice;
    position += ReadIntegerFromBlob(blob, end->SeqNo, position);
    position += ReadDoubleFromBlob(blob, end->Current, position);
    position += ReadBooleanFromBlob(blob, end->EarthFault, position);
  }
  if (!tagged)
    return;
  int32_t endTag = 0;
  position += ReadIntegerFromBlob(blob, endTag, position);
  if (endTag != EndTag)
    throw EpgDiscriminationBox(QStringLiteral("TpgDiscriminationBox.LoadFromBlob: end tag is invalid"));
}

// ---- TpgDiscriminationBoxColl ---------------------------------------------------------

TpgDiscriminationBoxColl::TpgDiscriminationBoxColl() : TqvBaseColl(5, NoMaximumItems) {
  SetDescription(QStringLiteral("Discrimination boxes"));
}

void TpgDiscriminationBoxColl::Renumber() {
  for (int i = 0; i < Count(); ++i)
    GetBox(i)->InfoBox().BoxNumber = i;
}

TpgDiscriminationBox *TpgDiscriminationBoxColl::Add(TpgGrid *grid, TColor colour, int curve1, int curve2,
                                                    double current1, double current2, bool sameCurrent,
                                                    bool showCurrentLines) {
  if (!grid)
    throw EpgDiscriminationBox(QStringLiteral("TpgDiscriminationBoxColl.Add: AGrid must be assigned"));
  if (!sameCurrent && FloatsEqual(current1, current2, 0))
    throw EpgDiscriminationBox(QStringLiteral("TpgDiscriminationBoxColl.Add: ACurrent1 and ACurrent2 must be different"));
  auto box = std::make_unique<TpgDiscriminationBox>(grid);
  box->SetColour(colour);
  box->SetCurve1(curve1);
  box->SetCurve2(curve2);
  box->SetSameCurrent(sameCurrent);
  box->SetCurrent1(current1);
  box->SetCurrent2(current2);
  box->SetShowCurrentLines(showCurrentLines);
  box->InfoBox().BoxNumber = Count();
  box->SetIdentity();
  return AddItem(std::move(box));
}

void TpgDiscriminationBoxColl::Delete(int i) {
  DeleteItem(i);
  Renumber();
}

void TpgDiscriminationBoxColl::MoveToLast(int i) {
  MoveItem(i, Count() - 1);
  Renumber();
}

void TpgDiscriminationBoxColl::MoveToFirst(int i) {
  MoveItem(i, 0);
  Renumber();
}

void TpgDiscriminationBoxColl::DrawBoxes(QPainter &canvas, bool monochrome) {
  for (int i = 0; i < Count(); ++i)
    GetBox(i)->Draw(canvas, monochrome);
}

void TpgDiscriminationBoxColl::DrawCurrentLines(QPainter &canvas, bool monochrome, double scale) {
  for (int i = 0; i < Count(); ++i)
    GetBox(i)->DrawCurrentLines(canvas, monochrome, scale);
}

// A stored end finds its curve by its element: an earth-fault end only on a graph that has
// the earth-fault graph, a device graph only when it was built.
void TpgDiscriminationBoxColl::AddMatched(std::unique_ptr<TpgDiscriminationBox> box, TpgGrid *grid) {
  if (grid) {
    const auto match = [grid](TpgDiscriminationEnd &end) {
      const TPGDeviceColl &devices = grid->Devices();
      for (int n = 1; n <= devices.Count(); ++n) {
        const TPGDevice &entry = *devices.GetDevice(n);
        if (entry.TypeCode != end.TypeCode || entry.SeqNo != end.SeqNo)
          continue;
        if (end.EarthFault) {
          if (grid->Graph(entry.ListIndex + 10)) {
            end.Curve = n + 10;
            return true;
          }
        } else if (entry.Kind != pgdkSingleStage || (entry.ListIndex > 0 && grid->Graph(entry.ListIndex))) {
          end.Curve = n;
          return true;
        }
      }
      return false;
    };
    if (!match(box->End1) || !match(box->End2))
      return;
    box->SetGrid(grid);
  }
  box->InfoBox().BoxNumber = Count();
  box->SetIdentity();
  AddItem(std::move(box));
}

void TpgDiscriminationBoxColl::Assign(const TpgDiscriminationBoxColl &boxes, TpgGrid *grid) {
  Clear();
  for (int i = 0; i < boxes.Count(); ++i) {
    auto box = std::make_unique<TpgDiscriminationBox>(grid);
    box->Assign(*boxes.GetBox(i));
    if (!grid)
      AddItem(std::move(box));
    else
      AddMatched(std::move(box), grid);
  }
  Renumber();
}

void TpgDiscriminationBoxColl::LoadFromBlob(TpgGrid *grid, const QByteArray &blob, int &position) {
  Clear();
  BoxNeedBytes(blob, position, 4);
  int32_t count = 0;
  position += ReadIntegerFromBlob(blob, count, position);
  if (count < 0)
    throw EpgDiscriminationBox(QStringLiteral("TpgDiscriminationBox.LoadFromBlob: a count of %1 boxes").arg(count));
  for (int i = 0; i < count; ++i) {
    auto box = std::make_unique<TpgDiscriminationBox>(grid);
    box->LoadFromBlob(blob, position);
    AddMatched(std::move(box), grid);
  }
}

void TpgDiscriminationBoxColl::SaveToBlob(QByteArray &blob, int &position) const {
  position += WriteIntegerToBlob(blob, Count(), position);
  for (int i = 0; i < Count(); ++i)
    GetBox(i)->SaveToBlob(blob, position);
}
