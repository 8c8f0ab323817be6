#include "protection/models/core/WithstandCurve.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/core/CableCaptions.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MsNetStage.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int ProtectionStudyType = 5;
constexpr TColor WithstandMaroon = 128;

int FieldInt(TDataSet &row, const char *name) { return row.FieldByName(QLatin1String(name)).AsInteger(); }
double FieldReal(TDataSet &row, const char *name) { return row.FieldByName(QLatin1String(name)).AsFloat(); }

// The name and voltage (REALVAL1) of a busbar of the data state.
bool WithstandBusbarRow(int networkId, int stateId, int seqNo, QString &name, double *voltage) {
  TQuery_ED busbars(networkId, stateId, false);
  busbars.SetPrefixAmpersandInElementName(false);
  busbars.LocateElement(1, seqNo);
  if (busbars.IsEmpty())
    return false;
  name = busbars.ElementName();
  if (voltage)
    *voltage = busbars.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  return true;
}

} // namespace

// ---- TWithstandCurve ------------------------------------------------------------------

TWithstandCurve::TWithstandCurve()
    : FCharacteristic(std::make_unique<TMsCharacteristic>()),
      FInfoBox(std::make_unique<TpgInfoBox>(TpgInfoBox::KindWithstand)) {
  FInfoBox->Shown = ProgramSettings.ShowInfoBox;
  FInfoBox->FullText = !ProgramSettings.InfoBoxIDOnly;
  LineWidth = std::max(1, int(ProgramSettings.GraphLineWidth));
  SetNumber(1);
}

TWithstandCurve::~TWithstandCurve() = default;

void TWithstandCurve::FillInfoBoxExtra() {}
void TWithstandCurve::DrawExtras(QPainter &, bool) {}

void TWithstandCurve::SetCurveName(const QString &name) {
  if (name == Name)
    return;
  Name = name;
  for (int i = 0; i < FCharacteristic->Count(); ++i)
    FCharacteristic->Points().GetPoint(i)->Name = name.left(12);
}

void TWithstandCurve::SetNumberInParallel(int n) { NumberInParallel = n; }

QString TWithstandCurve::GetParallelText() const {
  return QStringLiteral("Number in Parallel: ") + QString::number(NumberInParallel);
}

const TMsCharacteristic *TWithstandCurve::ChartMarker() const { return nullptr; }
void TWithstandCurve::DrawChartTexts(QPainter &, const QRect &) {}

void TWithstandCurve::DescribeForLegend(std::array<QString, 16> &texts, int &rows) const {
  texts.fill(QString());
  rows = 0;
}

bool TWithstandCurve::GetCurvePoint(int x, int y, float &current, float &time, QString &text) {
  text = GetDescription() + QStringLiteral(" Curve: ") + Name;
  QString label;
  return FCharacteristic->HitTest(x, y, current, time, label);
}

void TWithstandCurve::LoadFromElement(TDataSet &elementRow, TDataSet &libraryRow) {
  LoadLibraryData(libraryRow);
  SeqNo = FieldInt(elementRow, "SEQNO");
  FInfoBox->Identity = {Typecode, SeqNo, 0};
  SetCurveName(elementRow.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString().trimmed());
  NetworkId = FieldInt(elementRow, "NETID");
  StateId = FieldInt(elementRow, "STATEID");
  WithstandBusbarRow(NetworkId, StateId, FieldInt(elementRow, "BUSBAR1"), BusbarName, &Voltage);
  LoadElementData(elementRow);
}

void TWithstandCurve::SetNumber(int n) {
  GraphNumber = n;
  FInfoBox->BoxNumber = n;
  const int line = std::clamp(n, 1, int(ProgramSettings.GraphLineColours.size()));
  SetColour(ProgramSettings.GraphLineColours[size_t(line - 1)]);
  NumberText = QString::number(n);
}

void TWithstandCurve::SetColour(TColor colour) {
  Colour = colour;
  FInfoBox->FontColour = colour;
}

void TWithstandCurve::SetCurrentFactor(float factor) {
  CurrentFactor = factor;
  FInfoBox->SetCurrentFactor(factor);
}

void TWithstandCurve::SetShown(bool shown) {
  Shown = shown;
  FInfoBox->Shown = shown;
}

void TWithstandCurve::SetPlot(const QRect &plot, double minCurrent, double maxCurrent, double minTime,
                              double maxTime) {
  FPlot = plot;
  const double right = plot.left() + plot.width(), bottom = plot.top() + plot.height();
  FA = (right - plot.left()) / (std::log10(maxCurrent) - std::log10(minCurrent));
  FB = right - std::log10(maxCurrent) * FA;
  FC = (plot.top() - bottom) / (std::log10(maxTime) - std::log10(minTime));
  FD = plot.top() - std::log10(maxTime) * FC;
}

int TWithstandCurve::CurrentToX(double current) const { return int(std::lround(std::log10(current) * FA + FB)); }
int TWithstandCurve::TimeToY(double time) const { return int(std::lround(std::log10(time) * FC + FD)); }
double TWithstandCurve::YToTime(int y) const { return std::pow(10.0, (y - FD) / FC); }

double TWithstandCurve::MinCurrent() const { return DecadeBelow(CircuitRating); }
double TWithstandCurve::MaxCurrent() const { return DecadeAbove(LargestCurrent); }
double TWithstandCurve::MinTime() const { return DecadeBelow(ShortestTime); }
double TWithstandCurve::MaxTime() const { return DecadeAbove(LongestTime); }

void TWithstandCurve::Draw(QPainter &canvas, bool monochrome, double scale, const QRect &plot, double minCurrent,
                           double maxCurrent, double minTime, double maxTime) {
  if (!Defined || !Shown)
    return;
  DashLength = int(GraphNumber * scale * 2);
  SetPlot(plot, minCurrent, maxCurrent, minTime, maxTime);
  BuildPoints();
  canvas.save();
  canvas.setClipRect(plot);
  QPen pen(Qt::SolidLine);
  pen.setWidth(int(std::lround(scale * LineWidth)));
  canvas.setPen(pen);
  FCharacteristic->Draw(canvas, monochrome, DashLength);
  DrawExtras(canvas, monochrome);
  canvas.restore();
}

QString TWithstandCurve::GetTypeName() const {
  return ElementTypeName(Typecode, 0) + (NumberInParallel > 1 ? QStringLiteral(" Circuit") : QString());
}

QString TWithstandCurve::GetDescription() const { return GetTypeName() + QStringLiteral(" Withstand"); }

QString TWithstandCurve::GetResultCurrentText(int phase) const {
  return FloatToGeneral5(FaultCurrent.at(size_t(phase)));
}

QString TWithstandCurve::GetResultPercentText(int phase) const {
  return WithstandPercentText(WithstandUsed.at(size_t(phase)));
}

void TWithstandCurve::LoadResults(int studySeq, int studyStage) {
  if (!Defined)
    return;
  TQuery_ER results(NetworkId, StateId, ProtectionStudyType, studySeq, studyStage);
  if (results.LocateElement(Typecode, SeqNo) > 0)
    LoadResultRow(results);
}

void TWithstandCurve::LoadPeakResults(int studySeq, int stageCount) {
  std::array<float, 3> peak{};
  for (int stage = 1; stage <= stageCount; ++stage) {
    LoadResults(studySeq, stage);
    for (size_t p = 0; p < 3; ++p)
      peak[p] = std::max(peak[p], FaultCurrent[p]);
  }
  FaultCurrent = peak;
}

void TWithstandCurve::LoadSummaryRow(TDataSet &row) {
  WithstandUsed[0] = float(FieldReal(row, "REALVAL1"));
  Status[0] = FieldInt(row, "INTVAL1");
  ResultIndex = FieldInt(row, "INTVAL2");
}

void TWithstandCurve::AccumulateWorst(const int statuses[3], const float percentages[3], int resultIndex) {
  for (int i = 0; i < 3; ++i) {
    if (percentages[i] > WithstandUsed[0]) {
      WithstandUsed[0] = percentages[i];
      ResultIndex = resultIndex;
    }
    if (statuses[i] > Status[0]) {
      Status[0] = statuses[i];
      ResultIndex = resultIndex;
    }
  }
  WithstandUsed[1] = WithstandUsed[2] = WithstandUsed[0];
  Status[1] = Status[2] = Status[0];
}

void TWithstandCurve::FillInfoBox() {
  FInfoBox->Lines = {GetTypeName() + QStringLiteral(": ") + Name};
  if (FInfoBox->FullText)
    FillInfoBoxExtra();
  if (const TGraphPoint *p = FCharacteristic->Points().FindPointInRect(FPlot, GraphNumber)) {
    FInfoBox->Line.SetEndXValue(p->Current);
    FInfoBox->Line.SetEndYValue(p->Time);
  }
}

// ---- TWithstandCurve_Cable ------------------------------------------------------------

TWithstandCurve_Cable::TWithstandCurve_Cable() : FRatingMarker(std::make_unique<TMsCharacteristic>()) {
  Typecode = CableTypecode;
  LongestTime = 9999.9;
  ShortestTime = 0.011;
  Labels.resize(3);
  Labels[0].Placement = 1;
  Labels[1].Placement = 2;
  ReleasedByChart = true;
}

TWithstandCurve_Cable::~TWithstandCurve_Cable() = default;

double TWithstandCurve_Cable::SelectedRating() const {
  return RatingIndex >= 1 && RatingIndex <= 3 ? Ratings[RatingIndex - 1] : 0;
}

void TWithstandCurve_Cable::LoadLibraryData(TDataSet &libraryRow) {
  for (int i = 0; i < 3; ++i)
    Ratings[i] = FieldReal(libraryRow, ("REALVAL" + std::to_string(i + 1)).c_str()) * 1000;
  const double smallest = std::min({Ratings[0], Ratings[1], Ratings[2]});
  EnteredCrossSection = FieldReal(libraryRow, "REALVAL11");
  SizeUnitCode = int(FieldReal(libraryRow, "REALVAL12"));
  MaterialCode = int(FieldReal(libraryRow, "REALVAL13"));
  InsulationCode = int(FieldReal(libraryRow, "REALVAL18"));
  ParallelCaptionMode = int(FieldReal(libraryRow, "REALVAL15"));
  Defined = EnteredCrossSection > 0 && smallest > 0 && SizeUnitCode > 0 && MaterialCode > 0 && InsulationCode > 0;
  if (!Defined)
    return;
  Conductor.NumberInParallel = NumberInParallel;
  Conductor.SetConductor(EnteredCrossSection, SizeUnitCode, MaterialCode, InsulationCode);
  SetRating(smallest);
}

void TWithstandCurve_Cable::SetRating(double rating) {
  FRatingInUse = rating;
  CircuitRating = NumberInParallel * rating;
  SmallestCurrent = CurrentAtTime(10);
  LargestCurrent = CurrentAtTime(ShortestTime);
}

void TWithstandCurve_Cable::SelectRating(int index) {
  if (index < 1 || index > 3) {
    RatingIndex = -1;
    return;
  }
  RatingIndex = index;
  if (Defined)
    SetRating(Ratings[index - 1]);
}

void TWithstandCurve_Cable::LoadElementData(TDataSet &elementRow) {
  SetNumberInParallel(FieldInt(elementRow, "INTVAL1"));
  SelectRating(FieldInt(elementRow, "INTVAL3"));
  WithstandBusbarRow(NetworkId, StateId, FieldInt(elementRow, "BUSBAR2"), FarBusbarName, nullptr);
}

void TWithstandCurve_Cable::SetNumberInParallel(int n) {
  NumberInParallel = n;
  Conductor.NumberInParallel = n;
  if (Defined && RatingIndex >= 1)
    SetRating(SelectedRating());
}

double TWithstandCurve_Cable::TimeAtCurrent(double current) const { return Conductor.TimeAtCurrent(current); }
double TWithstandCurve_Cable::CurrentAtTime(double time) const { return Conductor.CurrentAtTime(time); }

void TWithstandCurve_Cable::BuildPoints() {
  FCharacteristic->Clear();
  const double first = std::log10(SmallestCurrent);
  const double step = (std::log10(LargestCurrent) - first) / 50;
  for (int i = 0; i < 50; ++i) {
    const double current = std::pow(10.0, first + i * step);
    const double shown = current * CurrentFactor;
    const double time = TimeAtCurrent(current);
    FCharacteristic->AddScreenPoint(CurrentToX(shown), TimeToY(time), shown, time, Colour, Name);
  }
  Labels[0].X = FCharacteristic->Point(0).X;
  Labels[0].Y = FCharacteristic->Point(0).Y;
  FRatingMarker->Clear();
  if (RatingIndex < 1)
    return;
  const double rating = GetRatingCurrent() * CurrentFactor;
  const int x = CurrentToX(rating);
  FRatingMarker->AddScreenPoint(x, FPlot.top(), rating, YToTime(FPlot.top()), Colour, Name);
  FRatingMarker->AddScreenPoint(x, FPlot.top() + 20, rating, YToTime(FPlot.top() + 20), Colour, Name);
  Labels[1].X = x;
  Labels[1].Y = FPlot.top() + 20;
}

void TWithstandCurve_Cable::DrawExtras(QPainter &canvas, bool monochrome) {
  QPen pen = canvas.pen();
  if (ShowOneSecondLines) {
    pen.setColor(ColourToQColor(monochrome ? clBlack : WithstandMaroon));
    canvas.setPen(pen);
    const int y = TimeToY(1);
    const int x = CurrentToX(CurrentAtTime(1) * CurrentFactor);
    canvas.drawLine(FPlot.left(), y, FPlot.left() + FPlot.width(), y);
    canvas.drawLine(x, FPlot.top(), x, FPlot.top() + FPlot.height());
  }
  if (RatingIndex < 1)
    return;
  FRatingMarker->Draw(canvas, monochrome, DashLength);
  if (ShowRatingText)
    DrawRatingText(canvas);
}

void TWithstandCurve_Cable::DrawRatingText(QPainter &canvas) const {
  if (FRatingMarker->Count() == 0)
    return;
  canvas.save();
  canvas.setFont(QFont(QStringLiteral("Arial"), 7));
  canvas.setPen(ColourToQColor(Colour));
  canvas.drawText(QPoint(FRatingMarker->Point(0).X + 4, FPlot.top() + 4 + canvas.fontMetrics().ascent()),
                  GetRatingText());
  canvas.restore();
}

const TMsCharacteristic *TWithstandCurve_Cable::ChartMarker() const {
  return RatingIndex < 1 ? nullptr : FRatingMarker.get();
}

// The marker's place follows the plot the chart has just laid out.
void TWithstandCurve_Cable::DrawChartTexts(QPainter &canvas, const QRect &plot) {
  SetPlot(plot, MinCurrent(), MaxCurrent(), MinTime(), MaxTime());
  BuildPoints();
  DrawRatingText(canvas);
}

void TWithstandCurve_Cable::LoadResultRow(TDataSet &resultRow) {
  const char *percent[] = {"REALVAL29", "REALVAL30", "REALVAL31"};
  const char *status[] = {"REALVAL32", "REALVAL33", "REALVAL34"};
  const std::pair<const char *, const char *> currents[] = {
      {"REALVAL7", "REALVAL21"}, {"REALVAL9", "REALVAL23"}, {"REALVAL11", "REALVAL25"}};
  for (size_t p = 0; p < 3; ++p) {
    WithstandUsed[p] = float(FieldReal(resultRow, percent[p]));
    Status[p] = int(FieldReal(resultRow, status[p]));
    FaultCurrent[p] =
        float(std::max(FieldReal(resultRow, currents[p].first), FieldReal(resultRow, currents[p].second)));
  }
}

int TWithstandCurve_Cable::GetLabelCount() const { return RatingIndex >= 1 ? 2 : 1; }

double TWithstandCurve_Cable::GetRatingCurrent() const {
  return RatingIndex >= 1 ? NumberInParallel * SelectedRating() : 0;
}

QString TWithstandCurve_Cable::GetRatingText() const {
  return FloatToGeneral5(GetRatingCurrent()) + QStringLiteral(" A");
}

QString TWithstandCurve_Cable::GetParallelText() const {
  return GetParallelCountCaption(ParallelCaptionMode) + QLatin1Char(' ') + QString::number(NumberInParallel);
}

void TWithstandCurve_Cable::FillInfoBoxExtra() {
  FInfoBox->Lines << GetParallelText() << QStringLiteral("Rating: ") + GetRatingText()
                  << QStringLiteral("Offset: ") + QString::number(CurrentFactor, 'f', 3);
}

QString TWithstandCurve_Cable::CodeName(int context, int code) const {
  std::unique_ptr<TqvMessagesLookupList> &names = FCodeNames[context];
  if (!names)
    names = std::make_unique<TqvMessagesLookupList>(TqvMessagesLookupList::FromFolder(context, GetConfigurationFolder()));
  return names->GetTextById(code);
}

void TWithstandCurve_Cable::DescribeForLegend(std::array<QString, 16> &texts, int &rows) const {
  constexpr int MaterialNames = 1, InsulationNames = 6, SizeUnitNames = 7;
  rows = 8;
  const QString captions[8] = {QStringLiteral("Type:"),
                               QStringLiteral("Identifier:"),
                               QStringLiteral("Connected to:"),
                               GetParallelCountCaption(ParallelCaptionMode),
                               QStringLiteral("Rating:"),
                               QStringLiteral("Cross Sectional Area:"),
                               QStringLiteral("Conductor Material:"),
                               QStringLiteral("Insulation Material:")};
  const QString values[8] = {
      GetDescription(),
      Name,
      BusbarName + QStringLiteral(", ") + FarBusbarName,
      QString::number(NumberInParallel),
      GetRatingText(),
      EnteredCrossSection > 0
          ? FloatToGeneral5(EnteredCrossSection) + QLatin1Char(' ') + CodeName(SizeUnitNames, SizeUnitCode)
          : QString(),
      CodeName(MaterialNames, MaterialCode),
      CodeName(InsulationNames, InsulationCode)};
  for (int i = 0; i < 8; ++i) {
    texts[size_t(i)] = captions[i];
    texts[size_t(i + 8)] = values[i];
  }
}

bool TWithstandCurve_Cable::GetCurvePoint(int x, int y, float &current, float &time, QString &text) {
  if (TWithstandCurve::GetCurvePoint(x, y, current, time, text))
    return true;
  QString label;
  if (!FRatingMarker->HitTest(x, y, current, time, label))
    return false;
  text = GetTypeName() + QStringLiteral(" Rating: ") + Name + QStringLiteral(": ") + GetRatingText();
  return true;
}

// ---- TWithstandCurveColl --------------------------------------------------------------

TWithstandCurveColl::TWithstandCurveColl(int networkId)
    : TqvBaseColl(30, NoMaximumItems), FLibrary(std::make_unique<TNetLibrary>(networkId)) {
  SetDescription(QStringLiteral("Withstand characteristics"));
}

TWithstandCurveColl::~TWithstandCurveColl() = default;

TWithstandCurve *TWithstandCurveColl::Add(TDataSet &elementRow) {
  const int typecode = FieldInt(elementRow, "TYPECODE");
  if (typecode != TWithstandCurve_Cable::CableTypecode)
    throw EWithstandCurve(QStringLiteral("TWithstandCurveColl.Add: Typecode (") + QString::number(typecode) +
                          QStringLiteral(") not implemented."));
  if (TWithstandCurve *listed = Find(typecode, FieldInt(elementRow, "SEQNO")))
    return listed;
  FLibrary->LocateKey(FieldInt(elementRow, "KEY1LIB"), FieldInt(elementRow, "KEY1CODE"), 0);
  auto curve = std::make_unique<TWithstandCurve_Cable>();
  curve->LoadFromElement(elementRow, *FLibrary->CurrentDataTable);
  return AddItem(std::move(curve));
}

TWithstandCurve *TWithstandCurveColl::Find(int typecode, int seqNo) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Typecode == typecode && GetItem(i)->SeqNo == seqNo)
      return GetItem(i);
  return nullptr;
}

void TWithstandCurveColl::Remove(int typecode, int seqNo) {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Typecode == typecode && GetItem(i)->SeqNo == seqNo) {
      DeleteItem(i);
      return;
    }
}
