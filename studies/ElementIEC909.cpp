#include "studies/ElementIEC909.h"
#include "studies/StudyMessageSink.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "platform/tables/Table.h"
#include "studies/IEC909Module.h"
#include "studies/StudyMain.h"

#include <array>
#include <utility>

namespace {

constexpr int IecControlledShuntKind = 22;
constexpr int IecBusbarResultValues = 8;
constexpr int IecSimpleMachineModel = 1;
constexpr int IecDynamicMachineModel = 2;

// Value 0 the busbar's sequence number, values 1 to 7 the result row's reals 1 to 7.
constexpr std::array<TResultDescriptor, IecBusbarResultValues> IecBusbarDescriptors() {
  std::array<TResultDescriptor, IecBusbarResultValues> d{};
  d[0] = {rkSeqNo, 0};
  for (int i = 1; i < IecBusbarResultValues; ++i)
    d[size_t(i)] = {rkFloat, i};
  return d;
}

} // namespace

TIEC909StudyContext::TIEC909StudyContext(TIEC909Engine &engine, TStudyTables &tables, TStudyMessageSink &sink,
                                         TStudyResultWriter &writer)
    : TElementStudyContext(tables, sink, writer), FEngine(engine) {
  StrictParts = true;
  NeutralEarthRoutine = QStringLiteral("TElementIEC909.FillNeutralEarthRecord");
}

void TIEC909StudyContext::ShowStudyMessage(int index, int number, const QString &extra) const {
  Messages().Tell(StudyMessageText(index, number) + extra);
}

// --- The base -------------------------------------------------------------------------------

TElementIEC909::~TElementIEC909() = default;

QStringList TElementIEC909::BuildArgs(TDataSet &row) const { return {QString::number(LfInt(row, "SEQNO"))}; }

bool TElementIEC909::GuardBuild(TDataSet &row, const std::function<void()> &read) {
  FSeqNo = LfInt(row, "SEQNO");
  FTypeCode = LfInt(row, "TYPECODE");
  try {
    read();
    return true;
  } catch (const EElementLFlowAbort &) {
  } catch (const EElementKeyMissing &e) {
    FStudy.ShowMessage(Messages().MissingKey, BuildArgs(row), MessageOf(e));
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().Build, BuildArgs(row), MessageOf(e));
  }
  FreeRecord();
  return false;
}

bool TElementIEC909::GuardPass(const std::function<int32_t()> &pass) {
  bool passed = false;
  try {
    FLastError = pass();
    passed = FLastError == 0;
    if (!passed)
      FStudy.ShowMessage(Messages().Pass, {QString::number(FSeqNo)}, QStringLiteral("code %1").arg(FLastError));
  } catch (const std::exception &e) {
    FStudy.ShowMessage(Messages().Build, {QString::number(FSeqNo)}, MessageOf(e));
  }
  FreeRecord();
  return passed;
}

// --- Busbars --------------------------------------------------------------------------------

bool TBBIEC909::GetResults(TTable &er, int typeCode) {
  static constexpr auto descriptors = IecBusbarDescriptors();
  try {
    for (;;) {
      TTkBusbarResult *record = nullptr;
      FLastError = FStudy.Engine().GetBusbarResult(record);
      if (!record || FLastError > 0)
        break;
      // A busbar the engine could not give a result is passed over.
      if (FLastError == 0) {
        if (!FStudy.StoreElementResult(er, record, typeCode, record->Seqno, descriptors))
          throw EStudyAbort(QStringLiteral("The result of busbar %1 could not be stored.").arg(record->Seqno));
        er.Post();
      }
      if (FStudy.ResultRead)
        FStudy.ResultRead();
    }
    return FLastError <= 0;
  } catch (const EStudyAbort &) {
    if (er.State() != TDataSetState::dsBrowse)
      er.Cancel();
  } catch (const std::exception &e) {
    if (er.State() != TDataSetState::dsBrowse)
      er.Cancel();
    FStudy.ShowStudyMessage(7, 5, MessageOf(e));
  }
  return false;
}

// --- Lines and cables -----------------------------------------------------------------------

QStringList TLineCableIEC909::BuildArgs(TDataSet &row) const {
  return {QString::number(LfInt(row, "TYPECODE")), QString::number(LfInt(row, "SEQNO"))};
}

// --- Synchronous machines and grid infeeds --------------------------------------------------

bool TGeneratorIEC909::LoadElementData(TDataSet &row) {
  if (!TIecKindAdapter::LoadElementData(row))
    return false;
  // A model the key cannot have is told, and the machine passed with its positive-sequence values.
  if (const auto &machine = FElement->Machine;
      machine && machine->KeyModel != IecSimpleMachineModel && machine->KeyModel != IecDynamicMachineModel)
    FStudy.Messages().Tell(QStringLiteral("Illegal value for generator model in TGeneratorIEC909.LoadElementData"));
  return true;
}

// --- Shunts ---------------------------------------------------------------------------------

bool TShuntIEC909::PassElementData() {
  if (FElement->Kind != IecControlledShuntKind)
    return TIecKindAdapter::PassElementData();
  FreeRecord();
  if (!std::exchange(FControlledNoticeShown, true))
    FStudy.Messages().Tell(QStringLiteral("Your network contains one or more controlled shunts. Please note that controlled "
                                   "shunts are not included in our IEC909 calculation."));
  return true;
}

// --- Adapters by type code ------------------------------------------------------------------

std::unique_ptr<TElementIEC909> CreateElementIEC909(int typeCode, TIEC909StudyContext &study) {
  switch (typeCode) {
  case tcBusbar:
    return std::make_unique<TBBIEC909>(study);
  case tcLine:
  case tcCable:
    return std::make_unique<TLineCableIEC909>(study);
  case tcTransformer:
    return std::make_unique<TTransformerIEC909>(study);
  case tcInductionMachine:
    return std::make_unique<TMotorIEC909>(study);
  case tcSynchronousMachine:
    return std::make_unique<TGeneratorIEC909>(study);
  case tcShunt:
    return std::make_unique<TShuntIEC909>(study);
  case tcBusSection:
    return std::make_unique<TBusSectionIEC909>(study);
  case tcSeriesElement:
    return std::make_unique<TSeriesElementIEC909>(study);
  default:
    return std::make_unique<TElementIEC909>(study);
  }
}
