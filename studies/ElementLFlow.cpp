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

TElementLFlow::TElementLFlow(TLfStudyContext &study) : FStudy(study), FFacade(study.Module()) {}

TElementLFlow::~TElementLFlow() = default;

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

void TBBLFlow::FreeRecord() { FElement.reset(); }

bool TBBLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadBusbar(FStudy, row); }, false);
}

bool TBBLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.Busbars); }

bool TBBLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetBusbarResult(); }, LfBusbarResultSlots());
}

// --- Bus sections ---------------------------------------------------------------------------

void TBusSectionLFlow::FreeRecord() { FElement.reset(); }

bool TBusSectionLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FElement = ReadBusSection(FStudy, row); }, true);
}

bool TBusSectionLFlow::PassRecord() { return PassInto(FElement, FStudy.Network.BusSections); }

bool TBusSectionLFlow::StoreResults(TTable &er, int typeCode) {
  return StoreEach(er, typeCode, [&] { return FStudy.Module().GetBusSectionResult(); }, LfBusSectionResultSlots());
}

// --- Lines and cables -----------------------------------------------------------------------

void TLineCableLFlow::FreeRecord() { FElement.reset(); }

QStringList TLineCableLFlow::BuildArgs(TDataSet &row) const {
  return {QString::number(LfInt(row, "TYPECODE")), QString::number(LfInt(row, "SEQNO"))};
}

bool TLineCableLFlow::BuildRecord(TDataSet &row) {
  const int typeCode = LfInt(row, "TYPECODE");
  return GuardBuild(row, [&] { FElement = ReadLineCable(FStudy, row); }, typeCode == tcLine || typeCode == tcCable);
}

bool TLineCableLFlow::PassRecord() {
  return PassInto(FElement, FElement->TypeCode == tcLine ? FStudy.Network.Lines : FStudy.Network.Cables);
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

// --- Series elements ------------------------------------------------------------------------

void TSeriesElementLFlow::FreeRecord() {
  FSeriesElement.reset();
  TLineCableLFlow::FreeRecord();
}

QStringList TSeriesElementLFlow::BuildArgs(TDataSet &row) const { return TElementLFlow::BuildArgs(row); }

bool TSeriesElementLFlow::BuildRecord(TDataSet &row) {
  return GuardBuild(row, [&] { FSeriesElement = ReadSeriesElement(FStudy, row); }, true);
}

bool TSeriesElementLFlow::PassRecord() { return PassInto(FSeriesElement, FStudy.Network.SeriesElements); }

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
