#include "studies/ElementLFlow.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "studies/LfStudyContext.h"
#include "studies/MachineLFlow.h"
#include "studies/TransformerLFlow.h"

#include <cstring>
#include <set>
#include <utility>

void LfSetText(char *field, int width, const QString &text) {
  QByteArray bytes = ToWindows1252(text.left(width));
  bytes.replace('\0', ' ');
  std::memset(field, ' ', size_t(width));
  std::memcpy(field, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), width)));
}

int LfInt(TDataSet &row, const QString &column) { return row.FieldByName(column).AsInteger(); }
float LfFloat(TDataSet &row, const QString &column) { return float(row.FieldByName(column).AsFloat()); }

const QString &LfRealColumn(int n) {
  static const std::array<QString, 101> names = [] {
    std::array<QString, 101> made;
    for (int i = 0; i < int(made.size()); ++i)
      made[size_t(i)] = QStringLiteral("REALVAL") + QString::number(i);
    return made;
  }();
  static const QString outside;
  return n >= 1 && n < int(names.size()) ? names[size_t(n)] : outside;
}
QString LfString(TDataSet &row, const QString &column) { return row.FieldByName(column).AsString(); }

// --- The base -------------------------------------------------------------------------------

TElementLFlow::TElementLFlow(TLfStudyContext &study) : FStudy(study) {}

TElementLFlow::~TElementLFlow() = default;

// A damaged chain of child elements has been reported: which switches it hides is not known,
// so the element is not built on a guess.
int TElementLFlow::GetSwitchState(TDataSet &row, int ends) {
  bool whole = true;
  const int state = FStudy.SwitchState(row, ends, &whole);
  if (!whole)
    throw EElementLFlowAbort(QString());
  return state;
}

bool TElementLFlow::LocateSubElement(TTable &cursor, int typeCode, int seqNo) {
  return FStudy.LocateSubElement(cursor, typeCode, seqNo);
}

std::unique_ptr<TLfNeutralEarthData> TElementLFlow::FillNeutralEarth(int parentTypeCode, int parentSeqNo) {
  const auto earth = FStudy.NeutralEarth(parentTypeCode, parentSeqNo, QStringLiteral("TElementLFlow.FillNeutralEarth"));
  return earth ? std::make_unique<TLfNeutralEarthData>(TLfNeutralEarthData{earth->SeqNo, earth->Resistance, earth->Reactance})
               : nullptr;
}

QString TElementLFlow::GetKeyName(int library) { return FStudy.KeyName(library); }

TTable &TElementLFlow::LocateRowKey(TDataSet &row, char (&keyName)[LfNameWidth], const char *slot) {
  const int library = LfInt(row, QStringLiteral("KEY%1LIB").arg(QLatin1String(slot)));
  TTable &data = FStudy.LocateLibraryKey(library, LfInt(row, QStringLiteral("KEY%1CODE").arg(QLatin1String(slot))));
  LfSetText(keyName, GetKeyName(library));
  return data;
}

void TElementLFlow::FocusFailedElement(int typeCode, int seqNo) {
  if (FStudy.FocusElement)
    FStudy.FocusElement(typeCode, seqNo);
}

QStringList TElementLFlow::BuildArgs(TDataSet &row) const { return {QString::number(LfInt(row, "SEQNO"))}; }

bool TElementLFlow::GuardBuild(TDataSet &row, const std::function<void()> &build, bool focus) {
  FSeqNo = LfInt(row, "SEQNO");
  FTypeCode = LfInt(row, "TYPECODE");
  try {
    build();
    return true;
  } catch (const EElementLFlowAbort &) {
    if (Messages().BuildAbort)
      FStudy.ShowMessage(Messages().BuildAbort, BuildArgs(row));
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().Build, BuildArgs(row), MessageOf(e));
  }
  FreeRecord();
  if (focus)
    FocusFailedElement(FTypeCode, FSeqNo);
  return false;
}

bool TElementLFlow::GuardPass(const std::function<void()> &pass) {
  try {
    pass();
    FreeRecord();
    return true;
  } catch (const std::exception &e) {
    FreeRecord();
    FStudy.ShowMessage(Messages().Pass, {QString::number(FSeqNo)}, MessageOf(e));
    return false;
  }
}

bool TElementLFlow::StoreEach(TTable &er, int typeCode, const std::function<const void *()> &fetch,
                              TLfResultSlots slotTable, bool abortShows) {
  try {
    while (const void *result = fetch()) {
      int32_t seqNo = 0;
      std::memcpy(&seqNo, result, sizeof seqNo);
      if (!FStudy.StoreElementResult(er, result, typeCode, seqNo, slotTable)) {
        if (abortShows)
          FStudy.ShowMessage(Messages().Store);
        else
          er.Cancel();
        return false;
      }
      er.Post();
    }
    return true;
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().Store, {}, MessageOf(e));
    return false;
  }
}

// --- Busbars --------------------------------------------------------------------------------

void TBBLFlow::FreeRecord() { FRecord.reset(); }

bool TBBLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(
      row,
      [&] {
        FRecord = std::make_unique<TLfBusbarData>();
        TLfBusbarData &r = *FRecord;
        FillHead(r, row);
        r.RealVal1 = LfFloat(row, "REALVAL1");
        r.RealVal2 = LfFloat(row, "REALVAL2");
        r.RealVal3 = LfFloat(row, "REALVAL3");
        r.RealVal4 = LfFloat(row, "REALVAL4");
      },
      false);
}

bool TBBLFlow::PassRecord() {
  return GuardPass([&] { FStudy.Module().LoadBusbarData(*FRecord); });
}

bool TBBLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetBusbarResult(); }, LfBusbarResultSlots());
}

// --- Bus sections ---------------------------------------------------------------------------

void TBusSectionLFlow::FreeRecord() { FRecord.reset(); }

bool TBusSectionLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(
      row,
      [&] {
        FRecord = std::make_unique<TLfBusSectionData>();
        TLfBusSectionData &r = *FRecord;
        FillHead(r, row);
        r.Busbar1 = LfInt(row, "BUSBAR1");
        r.Busbar2 = LfInt(row, "BUSBAR2");
        r.IntVal1 = LfInt(row, "INTVAL1");
        r.RealVal1 = LfFloat(row, "REALVAL1");
        r.RealVal2 = LfFloat(row, "REALVAL2");
      },
      true);
}

bool TBusSectionLFlow::PassRecord() {
  return GuardPass([&] { FStudy.Module().LoadBusSectionData(*FRecord); });
}

bool TBusSectionLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetBusSectionResult(); }, LfBusSectionResultSlots());
}

// --- Lines and cables -----------------------------------------------------------------------

void TLineCableLFlow::FreeRecord() { FRecord.reset(); }

QStringList TLineCableLFlow::BuildArgs(TDataSet &row) const {
  return {QString::number(LfInt(row, "TYPECODE")), QString::number(LfInt(row, "SEQNO"))};
}

bool TLineCableLFlow::BuildRecord(TDataSet &row) {
  const int typeCode = LfInt(row, "TYPECODE");
  return GuardBuild(
      row,
      [&] {
        FRecord = std::make_unique<TLfLineCableData>();
        TLfLineCableData &r = *FRecord;
        FillTwoEnded(r, row);
        r.IntVal1 = LfInt(row, "INTVAL1");
        r.RealVal1 = LfFloat(row, "REALVAL1");
        TTable &lib = LocateRowKey(row, r.KeyName);
        r.LibRealVal4 = LfFloat(lib, "REALVAL4");
        const int selection = typeCode == tcLine ? FStudy.RatingSel : LfInt(row, "INTVAL3");
        r.Rating = LfFloat(lib, RatingColumn(selection));
        r.LibIntVal1 = LfInt(lib, "INTVAL1");
        float *const tail[] = {&r.LibRealVal5, &r.LibRealVal6, &r.LibRealVal7,
                               &r.LibRealVal8, &r.LibRealVal9, &r.LibRealVal10};
        for (int i = 0; i < 6; ++i)
          *tail[i] = LfFloat(lib, LfRealColumn(5 + i));
      },
      typeCode == tcLine || typeCode == tcCable);
}

bool TLineCableLFlow::PassRecord() {
  return GuardPass([&] {
    if (FRecord->TypeCode == tcLine)
      FStudy.Module().LoadLineData(*FRecord);
    else if (FRecord->TypeCode == tcCable)
      FStudy.Module().LoadCableData(*FRecord);
  });
}

bool TLineCableLFlow::StoreResults(TTable &er, int typeCode) {
  TLoadflowModule &module = FStudy.Module();
  const auto fetch = [&]() -> const void * {
    if (typeCode == tcLine)
      return module.GetLineResult();
    if (typeCode == tcCable)
      return module.GetCableResult();
    return module.GetSeriesElementResult();
  };
  return StoreEach(er, typeCode, fetch, LfBranchResultSlots());
}

std::unique_ptr<TLfLineCableData> BuildEmbeddedCable(TLfStudyContext &study, TDataSet &cableRow) {
  TLineCableLFlow adapter(study);
  if (!adapter.BuildRecord(cableRow))
    return nullptr;
  return std::make_unique<TLfLineCableData>(*adapter.Record());
}

// --- Series elements ------------------------------------------------------------------------

void TSeriesElementLFlow::FreeRecord() {
  FSeriesRecord.reset();
  TLineCableLFlow::FreeRecord();
}

QStringList TSeriesElementLFlow::BuildArgs(TDataSet &row) const { return TElementLFlow::BuildArgs(row); }

bool TSeriesElementLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(
      row,
      [&] {
        FSeriesRecord = std::make_unique<TLfSeriesElementData>();
        TLfSeriesElementData &r = *FSeriesRecord;
        FillTwoEnded(r, row);
        r.IntVal2 = LfInt(row, "INTVAL2");
        TTable &lib = LocateRowKey(row, r.KeyName);
        r.LibRealVal1 = LfFloat(lib, "REALVAL1");
        r.LibRealVal2 = LfFloat(lib, "REALVAL2");
        r.LibIntVal1 = LfInt(lib, "INTVAL1");
        r.LibRealVal3 = LfFloat(lib, "REALVAL3");
        r.LibRealVal4 = LfFloat(lib, "REALVAL4");
        r.LibSubclass = LfInt(lib, "SUBCLASS");
      },
      true);
}

bool TSeriesElementLFlow::PassRecord() {
  return GuardPass([&] { FStudy.Module().LoadSeriesElementData(*FSeriesRecord); });
}

// --- Adapters by type code ------------------------------------------------------------------

std::unique_ptr<TElementLFlow> CreateElementLFlow(int typeCode, TLfStudyContext &study) {
  switch (typeCode) {
  case tcBusbar:
    return std::make_unique<TBBLFlow>(study);
  case tcLine:
  case tcCable:
    return std::make_unique<TLineCableLFlow>(study);
  case tcTransformer:
    return std::make_unique<TTransformerLFlow>(study);
  case tcTapChanger:
    return std::make_unique<TTapChangerLFlow>(study);
  case tcInductionMachine:
    return std::make_unique<TMotorLFlow>(study);
  case tcSynchronousMachine:
    return std::make_unique<TGeneratorLFlow>(study);
  case tcShunt:
    return std::make_unique<TShuntLFlow>(study);
  case tcBusSection:
    return std::make_unique<TBusSectionLFlow>(study);
  case tcSeriesElement:
    return std::make_unique<TSeriesElementLFlow>(study);
  case tcWindTurbineGenerator:
    return std::make_unique<TWtgLFlow>(study);
  default:
    return nullptr;
  }
}
