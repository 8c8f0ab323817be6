#include "arcflash/ArcFlashFaultColl_Main.h"

#include "arcflash/ArcFlashGroundingThreshold.h"
#include "foundation/BlobRoutines.h"
#include "foundation/KavroDBTables.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "network/StudyData.h"
#include "platform/tables/Field.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QtEndian>
#include <array>
#include <cmath>

namespace {

constexpr int BusbarTypeCode = 1;
constexpr int LoadflowStudyType = 1;
constexpr double LowestRatedKV = 0.208;
constexpr int EquipmentTypeContext = 10;

using TResultBytes = std::array<uchar, TArcFlashFault_Main::ResultSize>;

// Cleared, current-changed and device marks, a zero pad byte, then the current and the
// calculated (never the capped) clearance time as singles.
TResultBytes EncodeResult(const TArcFlashProtResult &r) {
  TResultBytes bytes{};
  bytes[0] = r.Cleared ? 1 : 0;
  bytes[1] = r.CurrentChanged ? 1 : 0;
  bytes[2] = r.DeviceMark ? 1 : 0;
  qToLittleEndian(static_cast<float>(r.FaultCurrent), bytes.data() + 4);
  qToLittleEndian(static_cast<float>(r.ClearanceTimeCalculated), bytes.data() + 8);
  return bytes;
}

void ShowStatus(QLabel *status, const QString &text) {
  if (!status)
    return;
  status->setText(text);
  status->setVisible(true);
  status->repaint();
}

} // namespace

// ---- TArcFlashFault_Main ----

TArcFlashFault_Main::TArcFlashFault_Main(TArcFlashFaultColl_Main &AOwner, int32_t ASeqNo)
    : TArcFlashFault(AOwner), FMainOwner(AOwner), FSeqNo(ASeqNo) {
  TTable_ED &ed = AOwner.ElementData();
  ed.LocateElement(BusbarTypeCode, ASeqNo);
  FFound = ed.ElementFound();
  if (!FFound)
    return;
  const int type = ed.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  SetParameters(ed.GetElementName(), ed.GetDescription(), type, ed.FieldByName(QStringLiteral("INTVAL2")).AsInteger(),
                ed.FieldByName(QStringLiteral("REALVAL1")).AsFloat(),
                ed.FieldByName(QStringLiteral("REALVAL6")).IsNull() ? MissingRealValue
                                                                     : ed.FieldByName(QStringLiteral("REALVAL6")).AsFloat(),
                ed.FieldByName(QStringLiteral("REALVAL5")).AsFloat());
  SetGroundingFromLoadflow();
  SetEquipmentTypeTexts(AOwner.EquipmentTypeText(type));
}

void TArcFlashFault_Main::SetGroundingFromLoadflow() {
  TTable_ER &er = FMainOwner.LoadflowResults();
  er.LocateElement(BusbarTypeCode, FSeqNo, 0);
  if (!er.ElementFound()) {
    SetGrounding(NoGrounding);
    return;
  }
  const double singlePhaseKA = er.FieldByName(QStringLiteral("REALVAL13")).AsFloat();
  SetGrounding(FMainOwner.GroundingThresholds().GroundingForVoltage(singlePhaseKA, RatedKV()));
}

void TArcFlashFault_Main::LoadResults(const QByteArray &ABlob, int &APosition) {
  std::array<TArcFlashProtResult, 3> results;
  for (TArcFlashProtResult &r : results) {
    TResultBytes bytes{};
    if (ReadBlobBytesAdvance(ABlob, bytes.data(), ResultSize, APosition) < ResultSize)
      throw EArcFlashFaultColl(QStringLiteral("TArcFlashFault_Main.LoadResults: Unable to read the results of ") +
                               BusbarID());
    SetProtResult(r, bytes[0] != 0, bytes[1] != 0, qFromLittleEndian<float>(bytes.data() + 8),
                  qFromLittleEndian<float>(bytes.data() + 4), bytes[2] != 0);
  }
  ApplyResults(results[0], results[1], results[2]);
}

void TArcFlashFault_Main::WriteResults(QByteArray &ABlob, int &APosition) const {
  for (const TArcFlashProtResult *r : {&BoltedResult(), &ArcingResult(), &ReducedArcingResult()}) {
    const TResultBytes bytes = EncodeResult(*r);
    WriteBlobBytesAdvance(ABlob, bytes.data(), ResultSize, APosition);
  }
}

// ---- TArcFlashFaultColl_Main ----

TArcFlashFaultColl_Main::TArcFlashFaultColl_Main(TStudyDiagramWindow *AWindow,
                                                 std::unique_ptr<TArcFlashGroundingThresholdColl> AThresholds)
    : FWindow(AWindow), FThresholds(std::move(AThresholds)) {
  if (!FWindow)
    throw EArcFlashFaultColl(QStringLiteral("TArcFlashFaultColl_Main.Create: ANetWin must be assigned"));
  LoadFrequency();
}

TArcFlashFaultColl_Main::~TArcFlashFaultColl_Main() = default;

void TArcFlashFaultColl_Main::LoadFrequency() {
  TTable_NT nt(FWindow->NetworkID());
  nt.Open();
  nt.LocateStateRecord(FWindow->DataStateID());
  SetNetworkFrequency(nt.FieldByName(QStringLiteral("FREQ")).AsFloat());
}

TTable_ED &TArcFlashFaultColl_Main::ElementData() {
  if (!FElementData) {
    FElementData = std::make_unique<TTable_ED>(FWindow->NetworkID(), FWindow->DataStateID());
    FElementData->SetRaiseErrorIfNotFound(false);
    FElementData->SetPrefixAmpersandInElementName(false);
  }
  return *FElementData;
}

TTable_ER &TArcFlashFaultColl_Main::LoadflowResults() {
  if (!FLoadflowResults) {
    FLoadflowResults = std::make_unique<TTable_ER>(FWindow->NetworkID(), FWindow->DataStateID(), LoadflowStudyType, 0);
    FLoadflowResults->SetRaiseErrorIfNotFound(false);
  }
  return *FLoadflowResults;
}

QString TArcFlashFaultColl_Main::EquipmentTypeText(int AType) {
  if (!FEquipmentTypes)
    FEquipmentTypes = std::make_unique<TqvMessagesLookupList>(EquipmentTypeContext,
                                                              QString::fromLatin1(TKavroRegistry::ProductKeyName));
  return FEquipmentTypes->GetTextById(AType);
}

void TArcFlashFaultColl_Main::Clear() {
  FBySeqNo.clear();
  FPending.clear();
  TArcFlashFaultColl::Clear();
}

void TArcFlashFaultColl_Main::Delete(int AIndex) {
  CheckItemIndex(AIndex);
  FBySeqNo.erase(static_cast<TArcFlashFault_Main &>(GetItem(AIndex)).SeqNo());
  TArcFlashFaultColl::Delete(AIndex);
}

void TArcFlashFaultColl_Main::AddBusbar(int32_t ASeqNo) {
  if (FBySeqNo.count(ASeqNo))
    return;
  auto fault = std::make_unique<TArcFlashFault_Main>(*this, ASeqNo);
  if (!fault->Found() || fault->RatedKV() < LowestRatedKV)
    return;
  fault->SetDisplayUnits(Imperial());
  TArcFlashFault_Main *kept = fault.get();
  if (FReadPasses > 0) {
    FBySeqNo[ASeqNo] = kept;
    FPending.push_back(std::move(fault));
  } else if (Insert(std::move(fault))) {
    FBySeqNo[ASeqNo] = kept;
  }
}

void TArcFlashFaultColl_Main::AddBusbars(const std::vector<int32_t> &ASeqNos) {
  TReadPass pass(*this);
  for (const int32_t seqNo : ASeqNos)
    AddBusbar(seqNo);
}

TArcFlashFaultColl_Main::TReadPass::TReadPass(TArcFlashFaultColl_Main &AList) : FList(AList) {
  if (FList.FReadPasses == 0) {
    FList.ElementData().SetHeldOpen(true);
    FList.LoadflowResults().SetHeldOpen(true);
  }
  ++FList.FReadPasses;
}

TArcFlashFaultColl_Main::TReadPass::~TReadPass() {
  if (--FList.FReadPasses == 0)
    FList.EndReadPass();
}

// The busbars of the pass join the list as they would one by one, a busbar ID listed twice
// kept once; the tables are reopened at each locate again.
void TArcFlashFaultColl_Main::EndReadPass() {
  ElementData().SetHeldOpen(false);
  LoadflowResults().SetHeldOpen(false);
  std::vector<int32_t> seqNos;
  seqNos.reserve(FPending.size());
  for (const auto &fault : FPending)
    seqNos.push_back(static_cast<const TArcFlashFault_Main &>(*fault).SeqNo());
  try {
    const std::vector<char> kept = InsertMany(std::move(FPending));
    for (size_t k = 0; k < kept.size(); ++k)
      if (!kept[k])
        FBySeqNo.erase(seqNos[k]);
  } catch (...) {
    // Out of memory while merging: what was added in the pass is not listed.
    for (const int32_t seqNo : seqNos)
      FBySeqNo.erase(seqNo);
  }
  FPending.clear();
}

TArcFlashFault_Main *TArcFlashFaultColl_Main::FindBySeqNo(int32_t ASeqNo) const {
  const auto found = FBySeqNo.find(ASeqNo);
  return found == FBySeqNo.end() ? nullptr : found->second;
}

void TArcFlashFaultColl_Main::RefreshGrounding() {
  const TReadPass pass(*this);
  for (int k = 0; k < Count(); ++k)
    static_cast<TArcFlashFault_Main &>(GetItem(k)).SetGroundingFromLoadflow();
}

void TArcFlashFaultColl_Main::SaveToSetup(TTable &ASetup) const {
  ASetup.Edit();
  ASetup.FieldByName(QStringLiteral("INTVAL5")).SetAsInteger(FApplyToSimpleModel ? 1 : 0);
  ASetup.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(FIncludeMotors ? 1 : 0);
  ASetup.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(FDisconnectShunts ? 1 : 0);
  ASetup.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(EmployMaxClearanceTime() ? 1 : 0);
  ASetup.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(FReactanceOption);
  ASetup.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(BoundaryEnergy().Joules);
  ASetup.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(MaxClearanceTime());
  ASetup.FieldByName(QStringLiteral("INTVAL6")).SetAsInteger(Edition());
  QByteArray blob;
  int position = 0;
  WriteIntegerToBlob(blob, Count(), position);
  position += 4;
  for (int k = 0; k < Count(); ++k) {
    WriteIntegerToBlob(blob, static_cast<const TArcFlashFault_Main &>(GetItem(k)).SeqNo(), position);
    position += 4;
  }
  FThresholds->Save(blob, position);
  ASetup.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

void TArcFlashFaultColl_Main::SaveResults(TTable &AResults) const {
  AResults.Edit();
  QByteArray blob;
  int position = 0;
  for (int k = 0; k < Count(); ++k) {
    const auto &fault = static_cast<const TArcFlashFault_Main &>(GetItem(k));
    WriteIntegerToBlob(blob, fault.SeqNo(), position);
    position += 4;
    fault.WriteResults(blob, position);
  }
  AResults.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(blob);
}

void TArcFlashFaultColl_Main::LoadFromSetup(TTable &ASetup, TTable *AResults, QLabel *AStatus,
                                            QProgressBar *AProgress) {
  SetAnyTimeCapped(false);
  auto intval = [&ASetup](const char *name) { return ASetup.FieldByName(QLatin1String(name)).AsInteger(); };
  FIncludeMotors = intval("INTVAL2") == 1;
  FDisconnectShunts = intval("INTVAL3") == 1;
  FReactanceOption = intval("INTVAL1");
  SetBoundaryEnergyJoules(ASetup.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
  SetEmployMaxClearanceTime(intval("INTVAL4") == 1);
  const TField &maxTime = ASetup.FieldByName(QStringLiteral("REALVAL2"));
  SetMaxClearanceTime(maxTime.IsNull() || std::fabs(maxTime.AsFloat()) < 0.0001 ? 2.0 : maxTime.AsFloat());
  FApplyToSimpleModel = intval("INTVAL5") == 1;
  SetEdition(intval("INTVAL6") == 0 ? 1 : intval("INTVAL6"));

  Clear();
  const QByteArray blob = ASetup.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  if (blob.isEmpty())
    return;
  int position = 0;
  int32_t count = 0;
  if (ReadIntegerFromBlob(blob, count, position) < 4)
    throw EArcFlashFaultColl(QStringLiteral("ReadIntegerFromBlob: Unable to read Integer"));
  position += 4;
  CheckBlobCount(blob, count, 4, position, QStringLiteral("TArcFlashFaultColl_Main.LoadFromSetup"));
  if (AProgress) {
    AProgress->setRange(0, count);
    AProgress->setValue(0);
    AProgress->setVisible(true);
  }
  ShowStatus(AStatus, QStringLiteral("Loading Arc Flash Parameters"));
  {
    // The isolated areas must show while the busbars are asked whether they are energised;
    // the display goes back to what it was however the loop ends.
    const bool shown = FWindow->IsolatedAreasShown();
    FWindow->SetIsolatedAreasShown(true);
    struct TRestore {
      TStudyDiagramWindow *Window;
      bool Shown;
      ~TRestore() { Window->SetIsolatedAreasShown(Shown); }
    } restore{FWindow, shown};
    const TReadPass pass(*this);
    for (int32_t k = 0; k < count; ++k) {
      int32_t seqNo = 0;
      ReadIntegerFromBlob(blob, seqNo, position);
      position += 4;
      if (FWindow->IsElementEnergised(BusbarTypeCode, seqNo))
        AddBusbar(seqNo);
      if (AProgress)
        AProgress->setValue(k + 1);
    }
  }
  FThresholds->LoadFromBlob(blob, position);
  RefreshGrounding();
  if (AResults) {
    if (AProgress)
      AProgress->setValue(0);
    ShowStatus(AStatus, QStringLiteral("Loading Arc Flash Results"));
    QCoreApplication::processEvents();
    LoadResultsBlob(AResults->FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), AProgress);
  }
  if (AProgress)
    AProgress->setVisible(false);
  if (AStatus)
    AStatus->setVisible(false);
  QCoreApplication::processEvents();
}

// Every stored record is read and given to the listed fault of its busbar, so a busbar left
// out of the list since the run (de-energised, deleted) costs only its own results.
void TArcFlashFaultColl_Main::LoadResultsBlob(const QByteArray &ABlob, QProgressBar *AProgress) {
  if (ABlob.size() % ResultRecordSize != 0)
    throw EArcFlashFaultColl(QStringLiteral("TArcFlashFaultColl.Load: the results blob of %1 bytes does not hold "
                                            "whole records of %2 bytes")
                                 .arg(ABlob.size())
                                 .arg(ResultRecordSize));
  int position = 0;
  int loaded = 0;
  while (position < ABlob.size()) {
    int32_t seqNo = 0;
    ReadIntegerFromBlob(ABlob, seqNo, position);
    position += 4;
    TArcFlashFault_Main *fault = FindBySeqNo(seqNo);
    if (!fault) {
      position += 3 * TArcFlashFault_Main::ResultSize;
      continue;
    }
    fault->LoadResults(ABlob, position);
    for (const TArcFlashProtResult *r : {&fault->BoltedResult(), &fault->ArcingResult(), &fault->ReducedArcingResult()})
      if (r->TimeWasCapped())
        SetAnyTimeCapped(true);
    if (AProgress)
      AProgress->setValue(++loaded);
  }
}
