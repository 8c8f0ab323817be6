/*
 * Builds the fault list of a diagram window's network and data state and moves it to and from
 * table rows. AddBusbar constructs a fault, which calls back into the list for its element data
 * and its single-phase level. Inside a TReadPass those tables stay open, may be read whole into
 * maps, and new faults wait in FPending until the outermost pass ends and merges them. FBySeqNo
 * points at faults it does not own, so it has to change in step with the list and the waiting
 * faults. Loading runs in a fixed order: settings, busbars, thresholds, grounding, then results
 * matched by sequence number.
 */
#include "arcflash/ArcFlashFaultColl_Main.h"

#include "arcflash/ArcFlashGroundingThreshold.h"
#include "foundation/BlobRoutines.h"
#include "foundation/KavroDBTables.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "network/StudyData.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QtEndian>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr int BusbarTypeCode = 1;
constexpr int LoadflowStudyType = 1;
// In kV. AddBusbar turns away only ratings below this, so a busbar at exactly 0.208 is listed.
constexpr double LowestRatedKV = 0.208;
constexpr int EquipmentTypeContext = 10;

using TResultBytes = std::array<uchar, TArcFlashFault_Main::ResultSize>;

// Cleared, current-changed and device marks, a zero pad byte, then the current and the
// calculated (never the capped) clearance time as singles.
TResultBytes EncodeResult(const TArcFlashProtResult &r) {
  // The braces zero the array, which is what sets the pad byte at index 3; nothing below writes
  // it. The current takes bytes 4 to 7 and the time bytes 8 to 11.
  TResultBytes bytes{};
  bytes[0] = r.Cleared ? 1 : 0;
  bytes[1] = r.CurrentChanged ? 1 : 0;
  bytes[2] = r.DeviceMark ? 1 : 0;
  // Narrowing to a single keeps about 7 significant digits, so a reloaded value can differ
  // slightly from the one calculated. The byte order is fixed whatever the machine.
  qToLittleEndian(static_cast<float>(r.FaultCurrent), bytes.data() + 4);
  qToLittleEndian(static_cast<float>(r.ClearanceTimeCalculated), bytes.data() + 8);
  return bytes;
}

void ShowStatus(QLabel *status, const QString &text) {
  if (!status)
    return;
  status->setText(text);
  status->setVisible(true);
  // Draws at once, because the caller goes on loading before it next handles events.
  status->repaint();
}

} // namespace

// ---- TArcFlashFault_Main ----

TArcFlashFault_Main::TArcFlashFault_Main(TArcFlashFaultColl_Main &AOwner, int32_t ASeqNo)
    : TArcFlashFault(AOwner), FMainOwner(AOwner), FSeqNo(ASeqNo) {
  TArcFlashBusbarRow row;
  FFound = AOwner.ReadBusbarRow(ASeqNo, row);
  if (!FFound)
    return;
  SetParameters(row.Name, row.Description, row.EquipmentType, row.LimitedApproachOption, row.RatedKV, row.GapMm,
                row.WorkingDistanceMm);
  // While a stored study is being listed the thresholds in memory are not yet its own;
  // RefreshGrounding does this step later.
  if (!AOwner.GroundingDeferred())
    SetGroundingFromLoadflow();
  SetEquipmentTypeTexts(AOwner.EquipmentTypeText(row.EquipmentType));
}

void TArcFlashFault_Main::SetGroundingFromLoadflow() {
  double singlePhaseKA = 0;
  // RatedKV() is used below, so SetParameters must have run. Without a load-flow level the
  // grounding is reset explicitly, so that a refresh does not leave an earlier value standing.
  if (!FMainOwner.ReadSinglePhaseKA(FSeqNo, singlePhaseKA)) {
    SetGrounding(NoGrounding);
    return;
  }
  SetGrounding(FMainOwner.GroundingThresholds().GroundingForVoltage(singlePhaseKA, RatedKV()));
}

// All three results are read before any is applied, so a blob that ends early throws without
// giving this fault a partial set.
void TArcFlashFault_Main::LoadResults(const QByteArray &ABlob, int &APosition) {
  std::array<TArcFlashProtResult, 3> results;
  for (TArcFlashProtResult &r : results) {
    TResultBytes bytes{};
    if (ReadBlobBytesAdvance(ABlob, bytes.data(), ResultSize, APosition) < ResultSize)
      throw EArcFlashFaultColl(QStringLiteral("TArcFlashFault_Main.LoadResults: Unable to read the results of ") +
                               BusbarID());
    // The arguments follow SetProtResult and not the stored order: the time from byte 8 comes
    // before the current from byte 4.
    SetProtResult(r, bytes[0] != 0, bytes[1] != 0, qFromLittleEndian<float>(bytes.data() + 8),
                  qFromLittleEndian<float>(bytes.data() + 4), bytes[2] != 0);
  }
  ApplyResults(results[0], results[1], results[2]);
}

void TArcFlashFault_Main::WriteResults(QByteArray &ABlob, int &APosition) const {
  // The stored results carry no tag, so bolted, arcing, reduced arcing is an order LoadResults
  // depends on.
  for (const TArcFlashProtResult *r : {&BoltedResult(), &ArcingResult(), &ReducedArcingResult()}) {
    const TResultBytes bytes = EncodeResult(*r);
    WriteBlobBytesAdvance(ABlob, bytes.data(), ResultSize, APosition);
  }
}

// ---- TArcFlashFaultColl_Main ----

TArcFlashFaultColl_Main::TArcFlashFaultColl_Main(TStudyDiagramWindow *AWindow,
                                                 std::unique_ptr<TArcFlashGroundingThresholdColl> AThresholds)
    : FWindow(AWindow), FThresholds(std::move(AThresholds)) {
  // Must come before LoadFrequency, which uses the window.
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
    // A busbar without a row is an ordinary outcome here: ReadBusbarRow tests ElementFound() and
    // returns false.
    FElementData->SetRaiseErrorIfNotFound(false);
    FElementData->SetPrefixAmpersandInElementName(false);
  }
  return *FElementData;
}

TTable_ER &TArcFlashFaultColl_Main::LoadflowResults() {
  if (!FLoadflowResults) {
    // ReadWholeLevels filters its scan on the same network, state and study type, so a change here
    // has to be made there too.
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

namespace {

// The element data fields a fault reads, after the key fields of the element order.
const QStringList BusbarRowFields = {QStringLiteral("TYPECODE"),     QStringLiteral("SEQNO"),
                                     QStringLiteral("PHASE"),        QStringLiteral("RECTYPE"),
                                     QStringLiteral("ELEMENT_NAME"), QStringLiteral("DESCRIPTION"),
                                     QStringLiteral("INTVAL1"),      QStringLiteral("INTVAL2"),
                                     QStringLiteral("REALVAL1"),     QStringLiteral("REALVAL6"),
                                     QStringLiteral("REALVAL5")};
// The scan addresses values by their place in this list, v[6] being SEQNO and v[9] REALVAL13, so
// inserting or moving a field shifts those indexes.
const QStringList LevelFields = {QStringLiteral("NETID"),     QStringLiteral("STATEID"),  QStringLiteral("STUDYTYPE"),
                                 QStringLiteral("STUDYSEQ"),  QStringLiteral("STUDYSTAGE"), QStringLiteral("TYPECODE"),
                                 QStringLiteral("SEQNO"),     QStringLiteral("PHASE"),    QStringLiteral("RECTYPE"),
                                 QStringLiteral("REALVAL13")};

// Whether the stored key values are the integers given, as a search by key finds them.
bool KeyIs(const TSqlValueView *values, std::initializer_list<std::int64_t> key) {
  // Compares consecutive values from the pointer given, so KeyIs(v + 2, {0, 0}) tests the third
  // and fourth fields. A value of another kind, null included, is a mismatch.
  const TSqlValueView *v = values;
  for (const std::int64_t k : key)
    if (v->Kind != TSqlValue::vkInteger || (v++)->Int != k)
      return false;
  return true;
}

bool IntOf(const TSqlValueView &v, int &value) {
  std::int64_t wide = 0;
  // The range is tested on the 64-bit value before narrowing, and on failure the output is left
  // untouched.
  if (!IntegerOfValue(v, wide) || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return false;
  value = int(wide);
  return true;
}

// A pass reads a table whole when its busbars are this many or more, and at least one in
// so many of the table's rows.
constexpr size_t WholeReadLeast = 64;
constexpr int WholeReadRowsPerBusbar = 8;

// With 100 busbars a table of up to 800 rows is read whole and one of 801 is searched; with 63
// busbars it is always searched, and the records are not even counted.
bool WorthReadingWhole(TTable &table, size_t busbars) {
  return busbars >= WholeReadLeast && table.RecordCount() <= std::int64_t(busbars) * WholeReadRowsPerBusbar;
}

} // namespace

void TArcFlashFaultColl_Main::ReadWholeRows(TTable_ED &AElementData) {
  // The map exists even when the scan finds nothing: a null map means "search the table", an empty
  // one means "no such busbar".
  FWholeRows = std::make_unique<std::unordered_map<int32_t, TWholeRow>>();
  AElementData.ScanViews(BusbarRowFields, [this](qint64, const TSqlValueView *v) {
    // Rows of other element types, or with a nonzero PHASE or RECTYPE, are passed over. The
    // sequence number is range-checked because the map key is 32 bits wide.
    if (!KeyIs(v, {BusbarTypeCode}) || v[1].Kind != TSqlValue::vkInteger || !KeyIs(v + 2, {0, 0}) ||
        v[1].Int < std::numeric_limits<int32_t>::min() || v[1].Int > std::numeric_limits<int32_t>::max())
      return;
    // The first row met for a sequence number wins; later ones are ignored.
    const auto [at, added] = FWholeRows->try_emplace(int32_t(v[1].Int));
    if (!added)
      return;
    TWholeRow &whole = at->second;
    TArcFlashBusbarRow &row = whole.Row;
    row.Name = TextOfValue(v[4]);
    row.Description = TextOfValue(v[5]);
    // The chain stops at the first value that does not read, leaving later fields at their
    // defaults. That does no harm, as a row marked unreadable is never copied out of the map.
    whole.Readable = IntOf(v[6], row.EquipmentType) && IntOf(v[7], row.LimitedApproachOption) &&
                     RealOfValue(v[8], row.RatedKV) && RealOfValue(v[10], row.WorkingDistanceMm);
    // A null gap is valid and becomes the missing marker, just as the single-busbar read treats
    // it; it must not mark the row unreadable.
    if (v[9].Kind == TSqlValue::vkNull)
      row.GapMm = MissingRealValue;
    else if (!RealOfValue(v[9], row.GapMm))
      whole.Readable = false;
  });
}

void TArcFlashFaultColl_Main::ReadWholeLevels(TTable_ER &ALoadflowResults) {
  FWholeLevels = std::make_unique<std::unordered_map<int32_t, TWholeLevel>>();
  const std::int64_t net = FWindow->NetworkID(), state = FWindow->DataStateID();
  ALoadflowResults.ScanViews(LevelFields, [&](qint64, const TSqlValueView *v) {
    // Six leading key values select this network, state and study, SEQNO follows in v[6], and
    // PHASE and RECTYPE must both be 0.
    if (!KeyIs(v, {net, state, LoadflowStudyType, 0, 0, BusbarTypeCode}) || v[6].Kind != TSqlValue::vkInteger ||
        !KeyIs(v + 7, {0, 0}) || v[6].Int < std::numeric_limits<int32_t>::min() ||
        v[6].Int > std::numeric_limits<int32_t>::max())
      return;
    const auto [at, added] = FWholeLevels->try_emplace(int32_t(v[6].Int));
    // A level that does not read still keeps its entry, so that ReadSinglePhaseKA searches for it
    // instead of reporting it absent.
    if (added)
      at->second.Readable = RealOfValue(v[9], at->second.KA);
  });
}

bool TArcFlashFaultColl_Main::ReadBusbarRow(int32_t ASeqNo, TArcFlashBusbarRow &ARow) {
  TTable_ED &ed = ElementData();
  // The choice between scanning and searching is made once per pass, at the first busbar asked
  // for, and holds until EndReadPass resets the flag.
  if (FReadPasses > 0 && !FRowsChosen) {
    FRowsChosen = true;
    // This locate is made for its effect on the table, so that it is open when its records are
    // counted; what it finds is not used.
    ed.LocateElement(BusbarTypeCode, ASeqNo);
    if (WorthReadingWhole(ed, FPassBusbars))
      ReadWholeRows(ed);
  }
  if (FWholeRows) {
    // After a whole read, a busbar missing from the map has no row, so false is returned without a
    // search. Only an unreadable row falls through to the locate below.
    const auto found = FWholeRows->find(ASeqNo);
    if (found == FWholeRows->end())
      return false;
    if (found->second.Readable) {
      ARow = found->second.Row;
      return true;
    }
  }
  ed.LocateElement(BusbarTypeCode, ASeqNo);
  if (!ed.ElementFound())
    return false;
  ARow.EquipmentType = ed.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  ARow.Name = ed.GetElementName();
  ARow.Description = ed.GetDescription();
  ARow.LimitedApproachOption = ed.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  ARow.RatedKV = ed.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  const TField &gap = ed.FieldByName(QStringLiteral("REALVAL6"));
  ARow.GapMm = gap.IsNull() ? MissingRealValue : gap.AsFloat();
  ARow.WorkingDistanceMm = ed.FieldByName(QStringLiteral("REALVAL5")).AsFloat();
  return true;
}

bool TArcFlashFaultColl_Main::ReadSinglePhaseKA(int32_t ASeqNo, double &AKA) {
  TTable_ER &er = LoadflowResults();
  // This has its own flag because a pass may need just one of the tables: while LoadFromSetup
  // lists busbars no levels are read, and RefreshGrounding then reads levels alone.
  if (FReadPasses > 0 && !FLevelsChosen) {
    FLevelsChosen = true;
    er.LocateElement(BusbarTypeCode, ASeqNo, 0);
    if (WorthReadingWhole(er, FPassBusbars))
      ReadWholeLevels(er);
  }
  if (FWholeLevels) {
    const auto found = FWholeLevels->find(ASeqNo);
    if (found == FWholeLevels->end())
      return false;
    if (found->second.Readable) {
      AKA = found->second.KA;
      return true;
    }
  }
  er.LocateElement(BusbarTypeCode, ASeqNo, 0);
  if (!er.ElementFound())
    return false;
  AKA = er.FieldByName(QStringLiteral("REALVAL13")).AsFloat();
  return true;
}

void TArcFlashFaultColl_Main::Clear() {
  // The raw pointers go first, before the faults they point to are freed below.
  FBySeqNo.clear();
  FPending.clear();
  TArcFlashFaultColl::Clear();
}

void TArcFlashFaultColl_Main::Delete(int AIndex) {
  CheckItemIndex(AIndex);
  // The sequence number has to be read while the fault still exists, so the map entry goes before
  // the base class deletes it. The cast relies on every fault in this list being a
  // TArcFlashFault_Main.
  FBySeqNo.erase(static_cast<TArcFlashFault_Main &>(GetItem(AIndex)).SeqNo());
  TArcFlashFaultColl::Delete(AIndex);
}

void TArcFlashFaultColl_Main::AddBusbar(int32_t ASeqNo) {
  // Tested before the fault is built, so a repeated busbar costs no table reads. During a pass
  // this also catches busbars still waiting in FPending.
  if (FBySeqNo.count(ASeqNo))
    return;
  auto fault = std::make_unique<TArcFlashFault_Main>(*this, ASeqNo);
  if (!fault->Found() || fault->RatedKV() < LowestRatedKV)
    return;
  // SetDisplayUnits on the list reaches only faults already in it, so a new one is given the
  // current units here.
  fault->SetDisplayUnits(Imperial());
  // Taken before ownership moves away. Outside a pass it is recorded only once Insert has accepted
  // the fault, since a refused one is already freed.
  TArcFlashFault_Main *kept = fault.get();
  if (FReadPasses > 0) {
    // Recorded before the busbar ID has been checked against the list; EndReadPass removes the
    // entry again if the ID turns out to be taken.
    FBySeqNo[ASeqNo] = kept;
    FPending.push_back(std::move(fault));
  } else if (Insert(std::move(fault))) {
    FBySeqNo[ASeqNo] = kept;
  }
}

void TArcFlashFaultColl_Main::AddBusbars(const std::vector<int32_t> &ASeqNos) {
  // The faults join the list when this goes out of scope, so Count() does not grow inside the
  // loop. Within an outer pass they keep waiting until that one ends.
  TReadPass pass(*this, ASeqNos.size());
  for (const int32_t seqNo : ASeqNos)
    AddBusbar(seqNo);
}

TArcFlashFaultColl_Main::TReadPass::TReadPass(TArcFlashFaultColl_Main &AList, size_t ABusbars) : FList(AList) {
  // Passes nest, and only the outermost opens the tables and sets the busbar count; the count
  // given to an inner pass is ignored.
  if (FList.FReadPasses == 0) {
    FList.ElementData().SetHeldOpen(true);
    FList.LoadflowResults().SetHeldOpen(true);
    FList.FPassBusbars = ABusbars;
  }
  // Raised last, so that if holding a table open throws, no pass is left counted that no
  // destructor would end.
  ++FList.FReadPasses;
}

// Runs on an exception too, so the busbars added before it are still merged into the list.
TArcFlashFaultColl_Main::TReadPass::~TReadPass() {
  if (--FList.FReadPasses == 0)
    FList.EndReadPass();
}

// The busbars of the pass join the list as they would one by one, a busbar ID listed twice
// kept once; the tables are reopened at each locate again.
void TArcFlashFaultColl_Main::EndReadPass() {
  FPassBusbars = 0;
  FRowsChosen = FLevelsChosen = false;
  FWholeRows.reset();
  FWholeLevels.reset();
  ElementData().SetHeldOpen(false);
  LoadflowResults().SetHeldOpen(false);
  // Noted beforehand because InsertMany takes the faults over and frees the refused ones, after
  // which they can no longer be asked. If busbars 7 and 9 share a new ID and 7 was added first,
  // the result is 1, 0 and 9 leaves FBySeqNo, where its pointer would dangle.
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

// Finds waiting faults as well as listed ones. A pointer obtained during a pass may not outlast
// it, as the fault is freed if its busbar ID is already taken.
TArcFlashFault_Main *TArcFlashFaultColl_Main::FindBySeqNo(int32_t ASeqNo) const {
  const auto found = FBySeqNo.find(ASeqNo);
  return found == FBySeqNo.end() ? nullptr : found->second;
}

void TArcFlashFaultColl_Main::RefreshGrounding() {
  // Nothing is added in this pass; it is there to hold the tables open and allow one whole read of
  // the levels.
  const TReadPass pass(*this, size_t(Count()));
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
  // The blob holds the count, that many sequence numbers of 4 bytes each, then the thresholds.
  // With 3 busbars the thresholds start at byte 16.
  WriteIntegerToBlob(blob, Count(), position);
  // The integer helpers leave the position alone, so 4 is added by hand after each; the helpers
  // named Advance move it themselves.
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
  // Each record is a sequence number and three 12-byte results, 40 bytes in all, so the second
  // fault starts at byte 40. LoadResultsBlob relies on this size.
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
  // Loading results only ever raises this flag, so it has to be lowered before a new study is
  // read.
  SetAnyTimeCapped(false);
  auto intval = [&ASetup](const char *name) { return ASetup.FieldByName(QLatin1String(name)).AsInteger(); };
  FIncludeMotors = intval("INTVAL2") == 1;
  FDisconnectShunts = intval("INTVAL3") == 1;
  FReactanceOption = intval("INTVAL1");
  SetBoundaryEnergyJoules(ASetup.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
  SetEmployMaxClearanceTime(intval("INTVAL4") == 1);
  const TField &maxTime = ASetup.FieldByName(QStringLiteral("REALVAL2"));
  // A null or practically zero time, such as 0.00005, is taken as not set and replaced by the
  // constructor's 2.0.
  SetMaxClearanceTime(maxTime.IsNull() || std::fabs(maxTime.AsFloat()) < 0.0001 ? 2.0 : maxTime.AsFloat());
  FApplyToSimpleModel = intval("INTVAL5") == 1;
  // A stored 0 is read as edition 1, although a newly made list starts with 3.
  SetEdition(intval("INTVAL6") == 0 ? 1 : intval("INTVAL6"));

  // Comes before the early return, so a set-up without busbar data leaves an empty list. In that
  // case the thresholds stay as they were and no results are read.
  Clear();
  const QByteArray blob = ASetup.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes();
  if (blob.isEmpty())
    return;
  int position = 0;
  int32_t count = 0;
  if (ReadIntegerFromBlob(blob, count, position) < 4)
    throw EArcFlashFaultColl(QStringLiteral("ReadIntegerFromBlob: Unable to read Integer"));
  position += 4;
  // The count is checked before the loop because the reads in it do not test how many bytes they
  // got.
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
    // Every busbar's grounding follows from the thresholds stored after them, below.
    struct TDeferGrounding {
      bool &Deferred;
      explicit TDeferGrounding(bool &ADeferred) : Deferred(ADeferred) { Deferred = true; }
      ~TDeferGrounding() { Deferred = false; }
    } defer(FGroundingDeferred);
    // The enclosing block ends this pass before the thresholds are read: RefreshGrounding walks
    // the list by Count(), and the new faults are in it only once the pass is over.
    const TReadPass pass(*this, size_t(count));
    for (int32_t k = 0; k < count; ++k) {
      int32_t seqNo = 0;
      ReadIntegerFromBlob(blob, seqNo, position);
      position += 4;
      // The position has already moved on, so a de-energised busbar is skipped without disturbing
      // those after it.
      if (FWindow->IsElementEnergised(BusbarTypeCode, seqNo))
        AddBusbar(seqNo);
      if (AProgress)
        AProgress->setValue(k + 1);
    }
  }
  FThresholds->LoadFromBlob(blob, position);
  // Has to follow the thresholds it applies, and comes before the results because loading those
  // calculates the faults.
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
  // 80 bytes make two records, while 90 throw before any fault has been touched. An empty blob
  // passes and loads nothing.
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
      // Steps over the 36 result bytes: an unlisted record starting at byte 0 has its results at 4
      // and the next record at 40.
      position += 3 * TArcFlashFault_Main::ResultSize;
      continue;
    }
    fault->LoadResults(ABlob, position);
    // The stored bytes hold no capped mark, so each loaded result is asked, and one capped time is
    // enough to set the flag for the study.
    for (const TArcFlashProtResult *r : {&fault->BoltedResult(), &fault->ArcingResult(), &fault->ReducedArcingResult()})
      if (r->TimeWasCapped())
        SetAnyTimeCapped(true);
    if (AProgress)
      AProgress->setValue(++loaded);
  }
}
