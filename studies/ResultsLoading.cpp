#include "studies/ResultsLoading.h"

#include "studies/DataLoad.h"
#include "studies/FaultResultsLoad.h"
#include "studies/ResultsLoad_Wexholt.h"
#include "studies/TransientResultsLoad.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "diagram/ResultsLoader.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/Switch.h"
#include "network/core/ElementRecords.h"
#include "network/ViewingOptions.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr int ResultsSymbolType = 60;
constexpr int ResultsUnitsType = 600;
constexpr int ResultsTextMax = 10;
constexpr int ResultsInfeedKind = 142;
constexpr int ResultsInfeedSubtype = 10;
constexpr int ResultsItemMax = 30;

} // namespace

// --- Row fields ---

TResultRowFields::TResultRowFields(TDataSet &table, const TResultColumnsRead &read) {
  for (int n = 1; n < 37; ++n) {
    if (n <= read.Reals)
      FReal[size_t(n)] = table.FindField(QStringLiteral("REALVAL%1").arg(n));
    if (n <= read.Ints)
      FInt[size_t(n)] = table.FindField(QStringLiteral("INTVAL%1").arg(n));
    if (n <= read.Texts)
      FText[size_t(n)] = table.FindField(QStringLiteral("TEXTVAL%1").arg(n));
  }
  FTypeCode = table.FindField(QStringLiteral("TYPECODE"));
  FSeqNo = table.FindField(QStringLiteral("SEQNO"));
  FRecType = table.FindField(QStringLiteral("RECTYPE"));
  for (const char *name : read.Named)
    FNamed.push_back(&table.FieldByName(QLatin1String(name)));
  FPlace.assign(size_t(table.FieldCount()), -1);
  const auto place = [this](TField *f) {
    if (f && FPlace[size_t(f->Index())] < 0) {
      FPlace[size_t(f->Index())] = int(FFound.size());
      FFound.push_back(f);
    }
  };
  for (TField *f : {FTypeCode, FSeqNo, FRecType})
    place(f);
  for (const auto *columns : {&FReal, &FInt, &FText})
    for (TField *f : *columns)
      place(f);
  for (TField *f : FNamed)
    place(f);
}

TField &TResultRowFields::Column(const std::array<TField *, 37> &columns, int n, const char *prefix) {
  TField *f = n > 0 && n < 37 ? columns[size_t(n)] : nullptr;
  if (!f)
    throw Exception(QStringLiteral("The results row read has no column %1%2").arg(QLatin1String(prefix)).arg(n));
  return *f;
}

const TSqlValueView &TResultRowFields::Value(const TField &field) const {
  return FValues[size_t(FPlace[size_t(field.Index())])];
}

double TResultRowFields::ValueReal(const TField &field) const {
  double value = 0;
  if (!RealOfValue(Value(field), value))
    throw Exception(QStringLiteral("The result column %1 holds no number: %2").arg(field.FieldName(), TextOfValue(Value(field))));
  return value;
}

int TResultRowFields::ValueInteger(const TField &field) const {
  std::int64_t value = 0;
  if (!IntegerOfValue(Value(field), value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    throw Exception(QStringLiteral("The result column %1 holds no integer").arg(field.FieldName()));
  return int(value);
}

QStringList TResultRowFields::ColumnNames() const {
  QStringList names;
  for (const TField *f : FFound)
    names.append(f->FieldName());
  return names;
}

double TResultRowFields::Real(int n) const {
  const TField &f = Column(FReal, n, "REALVAL");
  return FValues ? ValueReal(f) : f.AsFloat();
}
int TResultRowFields::Int(int n) const {
  const TField &f = Column(FInt, n, "INTVAL");
  return FValues ? ValueInteger(f) : f.AsInteger();
}
QString TResultRowFields::Text(int n) const {
  const TField &f = Column(FText, n, "TEXTVAL");
  return FValues ? TextOfValue(Value(f)) : f.AsString();
}
int TResultRowFields::TypeCode() const { return !FTypeCode ? 0 : FValues ? ValueInteger(*FTypeCode) : FTypeCode->AsInteger(); }
int TResultRowFields::SeqNo() const { return !FSeqNo ? 0 : FValues ? ValueInteger(*FSeqNo) : FSeqNo->AsInteger(); }
QString TResultRowFields::NamedText(int place) const {
  const TField &f = *FNamed.at(size_t(place));
  return FValues ? TextOfValue(Value(f)) : f.AsString();
}
int TResultRowFields::NamedInt(int place) const {
  const TField &f = *FNamed.at(size_t(place));
  return FValues ? ValueInteger(f) : f.AsInteger();
}
QByteArray TResultRowFields::NamedBytes(int place) const {
  const TField &f = *FNamed.at(size_t(place));
  if (!FValues)
    return f.AsBytes();
  const TSqlValueView &v = Value(f);
  return v.Kind == TSqlValue::vkBlob || v.Kind == TSqlValue::vkText ? QByteArray(v.Bytes, qsizetype(v.Size)) : QByteArray();
}
int TResultRowFields::RecType() const { return !FRecType ? 0 : FValues ? ValueInteger(*FRecType) : FRecType->AsInteger(); }

// --- Base loader ---

TResultsLoad::TResultsLoad(TResultsDiagram &window) : FWindow(window), FSeparator(DecimalSeparator()) {}

TResultsLoad::~TResultsLoad() = default;

void TResultsLoad::Initialise() {
  {
    TTable options(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, FWindow.NetworkID()));
    options.Open();
    FSelection.LoadFromRecord(options);
  }
  TQuery infeeds(WorkingDBAlias);
  infeeds.SetSQL(QStringList{QStringLiteral("SELECT SEQNO"),
                             QStringLiteral("FROM %1").arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, FWindow.NetworkID(),
                                                                                   FWindow.DataStateID()))),
                             QStringLiteral("WHERE TYPECODE=:TypeCode AND INTVAL4=:Subtype")});
  infeeds.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(tcSynchronousMachine);
  infeeds.ParamByName(QStringLiteral("Subtype")).SetAsInteger(ResultsInfeedSubtype);
  infeeds.Open();
  for (infeeds.First(); !infeeds.Eof(); infeeds.Next())
    FInfeeds.insert(infeeds.FieldByName(QStringLiteral("SEQNO")).AsInteger());
  for (int kind = 1; kind <= 15; ++kind)
    FKindFlags[size_t(kind)] = IsResultSelected(kind);
  FInfeedFlag = IsResultSelected(ResultsInfeedKind);
  FContext = 13000 + GetStudyKind();
  FDirectionArrows = FWindow.ViewingOptions().DirectionArrows;
  Created();
}

bool TResultsLoad::IsResultSelected(int elementKind) const {
  const int study = GetStudyKind();
  const auto &items = FSelection.Items();
  const auto it = std::lower_bound(items.begin(), items.end(), TResultItem{study, elementKind, 1});
  return it != items.end() && it->StudyKind == study && it->ElementKind == elementKind && it->Item <= ResultsItemMax;
}

void TResultsLoad::LoadResults(TDataSet &table) {
  if (FAborted)
    return;
  TResultRowFields row(table, LabelColumnsRead());
  if (auto *whole = dynamic_cast<TTable *>(&table); whole && table.Bof()) {
    // From the first row: the label columns of every row in one pass, where a walk of the
    // table would read whole rows window by window.
    whole->ScanViews(row.ColumnNames(), [&](qint64, const TSqlValueView *values) {
      row.SetValueRow(values);
      LoadRow(row);
    });
    return;
  }
  for (; !table.Eof(); table.Next())
    LoadRow(row);
}

void TResultsLoad::LoadRow(const TResultRowFields &row) {
  FLines.clear();
  if (row.RecType() < 0)
    return;
  const int tc = row.TypeCode();
  switch (tc) {
  case tcBusbar:
    LoadBusbarResults(row);
    break;
  case tcLine:
  case tcCable:
    LoadBranchResults(row);
    break;
  case tcTransformer:
  case 41:
  case 42:
  case 43:
  case 44:
    LoadTransformerResults(row);
    break;
  case tcTapChanger:
    LoadTapChangerResults(row);
    break;
  case tcSwitch:
    LoadSwitchResults(row);
    break;
  case tcInductionMachine:
    LoadMotorResults(row);
    break;
  case tcSynchronousMachine:
    if (IsInfeed(row.SeqNo()))
      LoadInfeedResults(row);
    else
      LoadSyncMachineResults(row);
    break;
  case tcShunt:
    LoadShuntResults(row);
    break;
  case tcBusSection:
    LoadBusSectionResults(row);
    break;
  case tcSeriesElement:
    LoadSeriesElementResults(row);
    break;
  case tcWindTurbineGenerator:
    LoadWindTurbineResults(row);
    break;
  default: // protection devices and rows of no label
    break;
  }
}

void TResultsLoad::LoadSummaryResults(TDataSet &, QStringList &, QStringList &) {}

QString TResultsLoad::GetSymbolText(int context, int number) {
  if (!FWindow.ViewingOptions().IncludeSymbols)
    return QString();
  const int key = context * 10000 + number;
  auto it = FSymbols.constFind(key);
  if (it == FSymbols.constEnd()) {
    const QString text = GetMessageText(ResultsSymbolType, context, number);
    it = FSymbols.insert(key, text.size() > ResultsTextMax ? QString() : text + QStringLiteral(": "));
  }
  return *it;
}

QString TResultsLoad::GetUnitsText(int context, int number) {
  if (!FWindow.ViewingOptions().IncludeUnits)
    return QString();
  const int key = context * 10000 + number;
  auto it = FUnits.constFind(key);
  if (it == FUnits.constEnd()) {
    const QString text = GetMessageText(ResultsUnitsType, context, number);
    it = FUnits.insert(key, text.size() > ResultsTextMax ? QString() : QLatin1Char(' ') + text);
  }
  return *it;
}

namespace {

// A value that is not a finite number shows as the missing value it is, never as "inf".
double ShownValue(double value) { return std::isfinite(value) ? value : MissingRealValue; }

} // namespace

QString TResultsLoad::FormatValue(double value) const {
  return FormatRealTrimmed(std::clamp(FWindow.ViewingOptions().DecimalPlaces, 0, 5), ShownValue(value), FSeparator);
}

QString TResultsLoad::RealLine(const TLinePieces &pieces, double stored, double shown) const {
  if (FloatsEqual(stored, ResultValueMarker, 0))
    return pieces.Prefix;
  const std::string value = RealTrimmedChars(std::clamp(FWindow.ViewingOptions().DecimalPlaces, 0, 5), ShownValue(shown));
  QString line;
  line.reserve(pieces.Prefix.size() + qsizetype(value.size()) + pieces.Suffix.size());
  line.append(pieces.Prefix);
  AppendWithSeparator(line, value, FSeparator);
  line.append(pieces.Suffix);
  return line;
}

TResultsLoad::TLinePieces TResultsLoad::Pieces(int elementKind, int item, int endNumber) {
  const int number = 100 * elementKind + item;
  const auto numbered = [endNumber](QString text) {
    return endNumber == 0 ? text : text.replace(QLatin1Char('#'), QString::number(endNumber));
  };
  return {item, numbered(GetSymbolText(FContext, number)), numbered(GetUnitsText(FContext, number))};
}

QString TResultsLoad::JoinLine(const TLinePieces &pieces, const QString &value) {
  return value == ResultBlankMarker ? pieces.Prefix : pieces.Prefix + value + pieces.Suffix;
}

QString TResultsLoad::BuildLine(int elementKind, int item, const QString &value, int endNumber) {
  return JoinLine(Pieces(elementKind, item, endNumber), value);
}

const std::vector<TResultsLoad::TLinePieces> &TResultsLoad::SelectedLines(int elementKind, int endNumber) {
  // End numbers run to four (the windings).
  const auto [it, made] = FSelectedLines.try_emplace(elementKind * 8 + endNumber);
  if (made)
    for (int item = 1; item <= ResultsItemMax; ++item)
      if (FSelection.Contains(GetStudyKind(), elementKind, item))
        it->second.push_back(Pieces(elementKind, item, endNumber));
  return it->second;
}

void TResultsLoad::AddResultText(int elementKind, int item, const QString &value) {
  if (FSelection.Contains(GetStudyKind(), elementKind, item))
    FLines.append(BuildLine(elementKind, item, value));
}

void TResultsLoad::AddResultTextWithoutUnits(int elementKind, int item, const QString &value) {
  if (FSelection.Contains(GetStudyKind(), elementKind, item))
    FLines.append(JoinLine({item, Pieces(elementKind, item, 0).Prefix, QString()}, value));
}

void TResultsLoad::AddResultReal(int elementKind, int item, double value, double marker) {
  AddResultText(elementKind, item, FloatsEqual(value, marker, 0) ? ResultBlankMarker : FormatValue(value));
}

bool TResultsLoad::IsReversed(int direction) const { return FDirectionArrows && direction < 0; }

void TResultsLoad::SendLabel(int typeCode, int seqNo, int32_t packed) {
  if (!FLines.isEmpty())
    FWindow.SetElementResults(typeCode, seqNo, FLines, packed);
}

void TResultsLoad::AddFaultTypeLine(int lastNumber, QStringList &names, QStringList &values) {
  static const char *const faultTypes[] = {"Ph-Eth", "Ph-Ph", "2Ph-Eth", "3ph", "1ph OC", "2ph OC"};
  const int type = FWindow.ShownFaultType();
  names.append(GetSymbolText(FContext, lastNumber + 1));
  values.append(QString::fromLatin1(type >= 1 && type <= 6 ? faultTypes[type - 1] : "????") +
                QStringLiteral(" Fault"));
}

// --- Load-flow loader ---

namespace {

using LfC = TLfItemColumn;

constexpr LfC LfBusbarItems[] = {LfR(1),  LfR(2),  LfR(3),  LfR(4),  LfR(5),  LfR(6),  LfR(7),
                                 LfR(8),  LfR(9),  LfR(10), LfR(11), LfR(12), LfR(13), LfR(14),
                                 LfR(15), LfR(16), LfR(18), LfR(19), LfR(20), LfR(21)};
constexpr LfC LfBranchEnd1[] = {LfP(1), LfP(2), LfR(9),  LfR(11), LfR(3),  LfA(13),
                                LfR(7), LfR(15), LfR(16), LfR(17), LfR(18)};
constexpr LfC LfBranchEnd2[] = {LfP(4), LfP(5), LfR(10), LfR(12), LfR(6),  LfA(14),
                                LfR(8), LfR(15), LfR(16), LfR(17), LfR(18)};
constexpr LfC LfWindingItems[] = {LfR(9), LfR(10), LfP(1), LfP(2), LfR(6), LfR(8),
                                  LfR(3), LfA(7),  LfR(4), LfR(5), LfR(11)};
constexpr LfC LfTapChangerItems[] = {{LfC::Int, 2}, LfR(1)};
constexpr LfC LfMotorItems[] = {LfR(4), LfR(10), LfP(2), LfP(3), LfR(7),  LfR(9),
                                LfR(5), LfA(8),  LfR(1), LfR(6), LfR(11), LfR(12)};
constexpr LfC LfSyncMachineItems[] = {LfR(3), LfR(9), LfP(1), LfP(2), LfR(6), LfR(8),
                                      LfR(4), LfA(7), LfR(5), LfR(10), LfR(11)};
constexpr LfC LfInfeedItems[] = {LfP(1), LfP(2), LfR(6), LfR(8), LfR(4), LfA(7)};
constexpr LfC LfShuntItems[] = {LfR(8), LfR(9), LfP(1), LfP(2), LfR(5), LfR(7), LfR(3), LfA(6), LfR(4)};
constexpr LfC LfWindTurbineItems[] = {LfP(1), LfP(2), LfR(3), LfR(4), LfA(5), LfR(6), LfR(7), LfR(8)};
constexpr LfC LfBusSectionItems[] = {LfP(1), LfP(2), LfR(4), LfR(6), LfR(3), LfA(5)};
// The summary items: reals, texts and one integer of the summary row.
constexpr LfC LfSummaryItems[] = {LfR(9), LfR(10), LfR(11),      LfR(12), LfR(5),  LfR(4),
                                  LfR(1), LfR(8),  LfR(2),       {LfC::Text, 1}, LfR(3), {LfC::Text, 2},
                                  LfR(6), {LfC::Text, 3}, LfR(7), {LfC::Text, 4}, {LfC::Int, 1}, LfR(13)};
constexpr int LfGeneralFormatItem = 18;

template <size_t N> constexpr int LfCount(const LfC (&)[N]) { return int(N); }

// The labels' overload indicator and flow direction columns: INTVAL1 to INTVAL3.
constexpr int LfFlagColumns = 3;

struct TLfItemTable {
  const LfC *Items;
  int Count;
};
constexpr TLfItemTable LfLabelTables[] = {
    {LfBusbarItems, LfCount(LfBusbarItems)},         {LfBranchEnd1, LfCount(LfBranchEnd1)},
    {LfBranchEnd2, LfCount(LfBranchEnd2)},           {LfWindingItems, LfCount(LfWindingItems)},
    {LfTapChangerItems, LfCount(LfTapChangerItems)}, {LfMotorItems, LfCount(LfMotorItems)},
    {LfSyncMachineItems, LfCount(LfSyncMachineItems)}, {LfInfeedItems, LfCount(LfInfeedItems)},
    {LfShuntItems, LfCount(LfShuntItems)},           {LfWindTurbineItems, LfCount(LfWindTurbineItems)},
    {LfBusSectionItems, LfCount(LfBusSectionItems)}};

constexpr TResultColumnsRead LfLabelColumns() {
  TResultColumnsRead read{0, LfFlagColumns, 0};
  for (const TLfItemTable &table : LfLabelTables)
    for (int i = 0; i < table.Count; ++i) {
      const LfC &item = table.Items[i];
      int &last = item.Kind == LfC::Int ? read.Ints : item.Kind == LfC::Text ? read.Texts : read.Reals;
      last = std::max(last, int(item.Column));
    }
  return read;
}

int LfFlags(const TResultRowFields &row, int indicatorColumn) {
  return row.Int(indicatorColumn) >= 1 ? ResultFlagOverload | ResultFlagRepaint : 0;
}

} // namespace

double TResultsLoad::DirectedValue(const TLfItemColumn &item, double value, int direction) const {
  if (item.Kind == LfC::Power && IsReversed(direction))
    return value * direction;
  if (item.Kind == LfC::Angle && IsReversed(direction))
    return ReverseAngle180(float(value));
  return value;
}

QString TResultsLoad::ItemValue(const TResultRowFields &row, const TLfItemColumn &item, int direction) const {
  switch (item.Kind) {
  case LfC::Int:
    return QString::number(row.Int(item.Column));
  case LfC::Text:
    return row.Text(item.Column);
  default:
    break;
  }
  const double value = row.Real(item.Column);
  // A value the study could not give shows the symbol alone, whatever the direction.
  if (FloatsEqual(value, ResultValueMarker, 0))
    return ResultBlankMarker;
  return FormatValue(DirectedValue(item, value, direction));
}

QString TResultsLoad::ItemLine(const TLinePieces &line, const TResultRowFields &row, const TLfItemColumn &item,
                               int direction) const {
  if (item.Kind == LfC::Int || item.Kind == LfC::Text)
    return JoinLine(line, ItemValue(row, item, direction));
  const double value = row.Real(item.Column);
  return RealLine(line, value, DirectedValue(item, value, direction));
}

TResultColumnsRead TLFResultsLoad::LabelColumnsRead() const { return LfLabelColumns(); }

void TLFResultsLoad::SetFlagsOnly(const TResultRowFields &row, int typeCode, int indicatorColumn) {
  if (row.Int(indicatorColumn) >= 1)
    FWindow.SetElementResults(typeCode, row.SeqNo(), QStringList(), ResultFlagOverload | ResultFlagRepaint);
}

void TLFResultsLoad::LoadOneLabel(const TResultRowFields &row, int typeCode, int elementKind, bool selected,
                                  const TLfItemColumn *items, int itemCount, int indicatorColumn, int directionColumn,
                                  bool negateDirection) {
  if (!selected) {
    SetFlagsOnly(row, typeCode, indicatorColumn);
    return;
  }
  const int direction = directionColumn > 0 ? row.Int(directionColumn) : 0;
  AddItemLines(row, elementKind, items, itemCount, direction, 0);
  SendLabel(typeCode, row.SeqNo(),
            PackResultFlags(LfFlags(row, indicatorColumn), 1, negateDirection ? -direction : direction));
}

void TResultsLoad::AddItemLines(const TResultRowFields &row, int elementKind, const TLfItemColumn *items,
                                  int itemCount, int direction, int endNumber) {
  FLines.clear();
  for (const TLinePieces &line : SelectedLines(elementKind, endNumber)) {
    if (line.Item > itemCount)
      break;
    FLines.append(ItemLine(line, row, items[line.Item - 1], direction));
  }
}

void TLFResultsLoad::LoadBusbarResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcBusbar, tcBusbar, KindSelected(tcBusbar), LfBusbarItems, LfCount(LfBusbarItems), 1, 0, false);
}

void TLFResultsLoad::LoadBusSectionResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcBusSection, tcBusSection, KindSelected(tcBusSection), LfBusSectionItems,
               LfCount(LfBusSectionItems), 2, 1, false);
}

void TLFResultsLoad::LoadSyncMachineResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcSynchronousMachine, tcSynchronousMachine, KindSelected(tcSynchronousMachine), LfSyncMachineItems,
               LfCount(LfSyncMachineItems), 2, 1, true);
}

void TLFResultsLoad::LoadInfeedResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcSynchronousMachine, 142, InfeedSelected(), LfInfeedItems, LfCount(LfInfeedItems), 2, 1, true);
}

void TLFResultsLoad::LoadMotorResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcInductionMachine, tcInductionMachine, KindSelected(tcInductionMachine), LfMotorItems, LfCount(LfMotorItems), 2, 1,
               false);
}

void TLFResultsLoad::LoadShuntResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcShunt, tcShunt, KindSelected(tcShunt), LfShuntItems, LfCount(LfShuntItems), 2, 1, false);
}

void TLFResultsLoad::LoadTapChangerResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcTapChanger, tcTapChanger, KindSelected(tcTapChanger), LfTapChangerItems,
               LfCount(LfTapChangerItems), 3, 0, false);
}

void TLFResultsLoad::LoadWindTurbineResults(const TResultRowFields &row) {
  LoadOneLabel(row, tcWindTurbineGenerator, tcWindTurbineGenerator, KindSelected(tcWindTurbineGenerator), LfWindTurbineItems,
               LfCount(LfWindTurbineItems), 2, 1, true);
}

void TLFResultsLoad::LoadBranchResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  const int flags = LfFlags(row, 3);
  const int dir1 = row.Int(1);
  const int dir2 = row.Int(2);
  AddItemLines(row, tc, LfBranchEnd1, LfCount(LfBranchEnd1), dir1, 1);
  FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(flags, 1, dir1));
  AddItemLines(row, tc, LfBranchEnd2, LfCount(LfBranchEnd2), dir2, 2);
  FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(flags, 2, dir2));
}

void TLFResultsLoad::LoadTransformerResults(const TResultRowFields &row) {
  const int tc = row.TypeCode();
  // A winding row carries its winding number in its type code (41 to 44).
  const int winding = tc > 40 ? tc - 40 : 1;
  const int direction = row.Int(1);
  AddItemLines(row, tcTransformer, LfWindingItems, LfCount(LfWindingItems), direction, winding);
  FWindow.SetElementResults(tc, row.SeqNo(), FLines, PackResultFlags(LfFlags(row, 2), 1, direction));
}

void TLFResultsLoad::LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) {
  const TResultRowFields row(summaryRow);
  for (int item = 1; item <= LfCount(LfSummaryItems); ++item) {
    if (!FSelection.Contains(1, 0, item))
      continue;
    const TLfItemColumn &column = LfSummaryItems[item - 1];
    QString value;
    if (column.Kind != LfC::Real) {
      value = ItemValue(row, column, 0);
    } else {
      const double real = row.Real(column.Column);
      value = item == LfGeneralFormatItem && std::isfinite(real) ? FloatToGeneral5(real) : FormatValue(real);
    }
    names.append(GetSymbolText(FContext, item));
    values.append(value + GetUnitsText(FContext, item));
  }
}

// --- Factory ---

namespace {

std::map<int, TResultsLoadMaker> &ResultsLoadMakers() {
  static std::map<int, TResultsLoadMaker> makers;
  return makers;
}

} // namespace

void RegisterResultsLoad(int studyType, TResultsLoadMaker maker) {
  if (maker)
    ResultsLoadMakers()[studyType] = std::move(maker);
  else
    ResultsLoadMakers().erase(studyType);
}

std::unique_ptr<TResultsLoad> MakeResultsLoad(int studyType, TResultsDiagram &window) {
  std::unique_ptr<TResultsLoad> loader;
  switch (studyType) {
  case 0: {
    auto data = std::make_unique<TDataLoad>(window);
    static_cast<TResultsLoad &>(*data).Initialise();
    data->OpenLibraries(WorkingTableName(TNetworkTableKind::NT, window.NetworkID()), window.NetworkID());
    return data;
  }
  case 1:
    loader = std::make_unique<TLFResultsLoad>(window);
    break;
  case 2:
    loader = std::make_unique<TSCResultsLoad>(window);
    break;
  case 4:
    loader = std::make_unique<TTSResultsLoad>(window);
    break;
  case 5:
    loader = std::make_unique<TProtResultsLoad>(window);
    break;
  case 7:
    loader = std::make_unique<TIEC909ResultsLoad>(window);
    break;
  case stMakeBreakDutyAnalyser:
    loader = std::make_unique<TResultsLoad_Wexholt>(window);
    break;
  default: {
    const auto maker = ResultsLoadMakers().find(studyType);
    if (maker == ResultsLoadMakers().end())
      return nullptr;
    loader = maker->second(window);
    if (!loader)
      return nullptr;
  }
  }
  loader->Initialise();
  return loader;
}

namespace {

// A loader of ours working on a diagram window: the window's network, state, viewing options
// and element labels.
class TDiagramResultsLoad : public TResultsLoader, public TResultsDiagram {
public:
  TDiagramResultsLoad(TNetDiagWin &window, int studyType) : FDiagram(window) { FLoad = MakeResultsLoad(studyType, *this); }
  bool Made() const { return FLoad != nullptr; }
  void LoadResults(TTable &rows) override { FLoad->LoadResults(rows); }
  void LoadSummary(TTable &summaryRow, QStringList &labels, QStringList &values, QString &title) override {
    FLoad->LoadSummaryResults(summaryRow, labels, values);
    title = FLoad->GetStudyName();
  }
  int NetworkID() const override { return FDiagram.NetworkID(); }
  int DataStateID() const override { return FDiagram.DataStateID(); }
  const TViewingOptions &ViewingOptions() const override {
    static const TViewingOptions unset;
    const TNetwork *network = FDiagram.Network();
    return network && network->ViewingOptions ? *network->ViewingOptions : unset;
  }
  int ShownFaultType() const override { return FDiagram.StudySetupValue1(); }
  int ShownFaultOption() const override { return FDiagram.StudySetupValue2(); }
  int HarmonicSummaryValue() const override { return FDiagram.HarmonicSummaryValue(); }
  int ShownHarmonic() const override { return FDiagram.ShownHarmonic(); }
  QWidget *ResultForm(int studyType) const override { return FindResultForm(FDiagram, studyType); }
  void SetElementResults(int typeCode, int seqNo, const QStringList &lines, int32_t packed) override {
    FDiagram.SetElementResults(typeCode, seqNo, &lines, packed);
  }
  TUserDefinedFieldMgr *UserDefinedFields() override {
    TNetwork *network = FDiagram.Network();
    return network ? network->UserDefinedFields.get() : nullptr;
  }
  void SetEndSwitchState(int typeCode, int seqNo, int end, int state) override {
    TNetwork *network = FDiagram.Network();
    const TDrawElementRec *element =
        network && network->DrawRecords ? network->DrawRecords->FindElement(typeCode, seqNo) : nullptr;
    if (!element)
      return;
    const TDrawElementRec *child = FindChildAtBusbar(tcSwitch, typeCode, FDiagram.Headers(), *network->DrawRecords,
                                                     end == 1 ? element->Busbar1 : element->Busbar2, seqNo);
    if (TElementHeaderRec *header = child ? FDiagram.ElementHeaders()->FindElement(tcSwitch, child->SeqNo) : nullptr) {
      uint16_t status = uint16_t(header->SymbolVariant);
      TSwitch::SetSwitchStateBit(state, status);
      header->SymbolVariant = status;
    }
  }
  void SetBusSectionState(int seqNo, int state) override {
    if (TElementHeaderRec *header = FDiagram.ElementHeaders()->FindElement(tcBusSection, seqNo))
      header->SymbolVariant = state;
  }

private:
  TNetDiagWin &FDiagram;
  std::unique_ptr<TResultsLoad> FLoad;
};

} // namespace

void RegisterStudyResultsLoaders() {
  for (const int studyType : {0, 1, 2, 3, 4, 5, 7, 8, 9, int(stMakeBreakDutyAnalyser)})
    RegisterResultsLoader(studyType, [studyType](TNetDiagWin &window) -> std::unique_ptr<TResultsLoader> {
      auto load = std::make_unique<TDiagramResultsLoad>(window, studyType);
      return load->Made() ? std::move(load) : nullptr;
    });
}
