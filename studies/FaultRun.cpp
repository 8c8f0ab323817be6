#include "studies/FaultRun.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"
#include "studies/FaultModule.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

#include <array>
#include <cstring>

namespace {

constexpr int BranchResultValues = 32;

// The descriptor lists by which the engine's records are stored.
template <size_t N> using TDescriptors = std::array<TResultDescriptor, N>;

constexpr TDescriptors<16> BusbarDescriptors() {
  TDescriptors<16> d{};
  d[0] = {rkSeqNo, 0};
  for (int i = 1; i <= 15; ++i)
    d[size_t(i)] = {rkFloat, i};
  return d;
}
constexpr TDescriptors<BranchResultValues> BranchDescriptors() {
  TDescriptors<BranchResultValues> d{};
  d[0] = {rkSeqNo, 0};
  for (int i = 1; i <= 14; ++i)
    d[size_t(i)] = {rkFloat, i};
  d[15] = {rkInteger, 1};
  d[16] = {0, 0}; // never stored
  for (int i = 17; i <= 30; ++i)
    d[size_t(i)] = {rkFloat, i - 2};
  d[31] = {rkInteger, 2};
  return d;
}
constexpr TDescriptors<15> WindingDescriptors() {
  TDescriptors<15> d{};
  for (int i = 0; i < 14; ++i)
    d[size_t(i)] = {rkFloat, i + 1};
  d[14] = {rkInteger, 1};
  return d;
}
constexpr TDescriptors<14> WindingInternalDescriptors() {
  TDescriptors<14> d{};
  for (int i = 0; i < 14; ++i)
    d[size_t(i)] = {rkFloat, i + 15};
  return d;
}
constexpr TDescriptors<16> OnePortDescriptors() {
  TDescriptors<16> d{};
  d[0] = {rkSeqNo, 0};
  for (int i = 1; i <= 14; ++i)
    d[size_t(i)] = {rkFloat, i};
  d[15] = {rkInteger, 1};
  return d;
}
constexpr TDescriptors<5> NeutralEarthDescriptors() {
  return {{{rkInteger, 1}, {rkFloat, 1}, {rkFloat, 2}, {rkFloat, 3}, {rkFloat, 4}}};
}

} // namespace

TFaultRun::TFaultRun(TStudyTables &tables, TStudyMessageSink &sink, TFaultEngine &engine, TStudyResultWriter &writer,
                     const TFaultSettings &settings)
    : FTables(tables), FSink(sink), FEngine(engine), FWriter(writer), FSettings(settings) {}

void TFaultRun::Step() const {
  if (StepDone)
    StepDone();
}

void TFaultRun::Phase(const char *phase) const {
  if (PhaseEnded)
    PhaseEnded(phase);
}

bool TFaultRun::Run(TDataSet &loadFlowSummary, const TQfSetupData &setup, TTable &sr, TTable &er) {
  FEngine.PassTDFBlock(loadFlowSummary);
  Step();
  if (FEngine.SetupCalculation(setup) != 0)
    return false;
  Step();
  if ((FSettings.ReactanceOption == 2 || FSettings.ReactanceOption == 3) && !ApplyReactanceOption())
    return false;
  Phase("passing");
  if (!Solve())
    return false;
  Phase("solve");
  Step();
  const std::function<bool()> kinds[] = {
      [&] { return GetBusbarResults(er); },
      [&] { return GetBranchResults(er, tcLine); },
      [&] { return GetBranchResults(er, tcCable); },
      [&] { return GetBranchResults(er, tcSeriesElement); },
      [&] { return GetTxResults(er); },
      [&] { return GetOnePortResults(er, tcInductionMachine); },
      [&] { return GetOnePortResults(er, tcSynchronousMachine); },
      [&] { return GetOnePortResults(er, tcShunt); },
      [&] { return GetBranchResults(er, tcBusSection); },
      [&] { return GetNeutralEarthResults(er); },
      [&] { return GetOnePortResults(er, tcWindTurbineGenerator); },
  };
  for (const auto &kind : kinds) {
    if (!kind())
      return false;
    Step();
  }
  Phase("storing");
  // The summary with the listing and the table read in, timed apart as the load flow's is.
  if (!GetSummaryResults(sr))
    return false;
  Step();
  Phase("summary");
  return true;
}

bool TFaultRun::ApplyReactanceOption() {
  const TFaultSettings &settings = FSettings;
  const bool transient = settings.ReactanceOption == 2;
  const bool simpleToo = settings.ReactanceOptionOnSimpleModels == 1;
  TTable &rows = FTables.ElementLookupTable();
  const auto value = [&](const char *column) { return rows.FieldByName(QLatin1String(column)).AsInteger(); };
  bool done = true;
  rows.SetRange({tcSynchronousMachine}, {tcSynchronousMachine});
  for (rows.First(); done && !rows.Eof(); rows.Next()) {
    if (value("RECTYPE") < 0 || value("CONTROL") < 0 || IsInfeedRow(rows))
      continue;
    const int keyCode = value("KEY1CODE");
    const int library = value("KEY1LIB");
    if (!FTables.LocateKeyRecord(library, (keyCode >> 16) & 0xFFFF, keyCode & 0xFFFF, 0)) {
      FSink.Tell(StudyMessageText(2, 54, QStringLiteral("-1")));
      done = false;
      break;
    }
    const auto impedance =
        ReadMachineFaultImpedance(rows, FTables.LibraryTables(library)->DataTable(), transient, simpleToo);
    if (!impedance)
      continue;
    if (const int32_t code = FEngine.ChangeImpedance(value("SEQNO"), impedance->Resistance, impedance->Reactance);
        code != 0) {
      FSink.Tell(StudyMessageText(2, 54, QString::number(code)));
      done = false;
    }
  }
  rows.CancelRange();
  return done;
}

bool TFaultRun::Solve() {
  StatusCode = 0;
  StatusCode = FEngine.SolveCalculation();
  if (StatusCode == 0)
    return true;
  FSink.Tell(StudyMessageText(2, 58, QString::number(StatusCode)));
  return false;
}

bool TFaultRun::GetFileNames(TTable &sr) {
  QString listing;
  QString csv;
  if (const int32_t code = FEngine.GetFileNames(listing, csv); code != 0) {
    FSink.Tell(StudyMessageText(2, 59, QString::number(code)));
    return false;
  }
  LoadResultFile(sr, listing, QStringLiteral("LISTING_1"));
  LoadResultFile(sr, csv, QStringLiteral("CSVLIST_1"));
  if (ListingStored)
    ListingStored(listing);
  return true;
}

bool TFaultRun::GetSummaryResults(TTable &sr) {
  try {
    FWriter.EditSummaryRow(sr, StatusCode);
    TQfSummaryResult *summary = nullptr;
    const int32_t code = FEngine.GetSummaryResults(summary);
    if (!summary || code != 0) {
      FSink.Tell(StudyMessageText(2, 63, QString::number(code)));
      sr.Cancel();
      return false;
    }
    std::array<float, 19> reals{};
    std::memcpy(reals.data(), summary->RealVal, sizeof reals);
    SetSummaryValues(sr, {}, reals);
    if (!GetFileNames(sr)) {
      sr.Cancel();
      return false;
    }
    sr.Post();
    return true;
  } catch (const std::exception &e) {
    FSink.Tell(StudyMessageText(2, 64) + MessageOf(e));
    sr.Cancel();
    return false;
  }
}

bool TFaultRun::GetBusbarResults(TTable &er) {
  static constexpr auto descriptors = BusbarDescriptors();
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("TFaultStudyForm.GetBusbarResults"));
  bool done = true;
  try {
    for (;;) {
      TQfBusbarResult *record = nullptr;
      const int32_t code = FEngine.GetBusbarResult(record);
      if (code != 0) {
        FSink.Tell(StudyMessageText(2, 65, QString::number(code)));
        done = false;
        break;
      }
      if (!record)
        break;
      monitor.SendInteger(QStringLiteral("SeqNo:"), record->Seqno, 0);
      if (!FWriter.StoreElementResult(er, record, tcBusbar, record->Seqno, descriptors)) {
        FSink.Tell(StudyMessageText(2, 65, QStringLiteral("0")));
        done = false;
        break;
      }
      er.Post();
    }
  } catch (const std::exception &e) {
    monitor.SendString(QStringLiteral("Exception: ") + MessageOf(e), 0);
    FSink.Tell(StudyMessageText(2, 66) + MessageOf(e));
    done = false;
  }
  if (!done && er.State() != TDataSetState::dsBrowse)
    er.Cancel();
  monitor.EndSection();
  return done;
}

namespace {

// What a routine says when its entry answers with a code (the code follows the text), when a
// record cannot be stored, and, under the routine's name, when an error is raised.
struct TStoreTexts {
  QString Routine;
  QString Returned;
  QString StoreFailed;
  QString Failure;
};

// The texts of the branch and one-port routines, which name the kind they store.
TStoreTexts KindStoreTexts(const QString &routine, int typeCode) {
  const QString prefix = routine + QStringLiteral(": ") + QString::number(typeCode) + QStringLiteral(")");
  return {routine, prefix + QStringLiteral(" ResultProc returned "), prefix + QStringLiteral(" SaveElementResults failed"),
          QStringLiteral("Error filling results record for typecode (%1)").arg(typeCode)};
}

// Stores the records one entry hands out until it has none left; each record's first value
// is the element's sequence number.
template <class TRecord, class TFetch, size_t N>
bool StoreEachRecord(TStudyResultWriter &writer, TStudyMessageSink &sink, TTable &er, TFetch fetch, int typeCode, const TDescriptors<N> &descriptors,
                     const TStoreTexts &texts) {
  try {
    for (;;) {
      TRecord *record = nullptr;
      const int32_t code = fetch(record);
      if (code != 0) {
        sink.Tell(texts.Returned + QString::number(code));
        break;
      }
      if (!record)
        return true;
      int32_t seqNo = 0;
      std::memcpy(&seqNo, record, sizeof seqNo);
      if (!writer.StoreElementResult(er, record, typeCode, seqNo, descriptors)) {
        sink.Tell(texts.StoreFailed);
        break;
      }
      er.Post();
    }
  } catch (const std::exception &e) {
    sink.AdviseIssue(texts.Routine, texts.Failure, MessageOf(e));
  }
  if (er.State() != TDataSetState::dsBrowse)
    er.Cancel();
  return false;
}

} // namespace

bool TFaultRun::GetBranchResults(TTable &er, int ATypeCode) {
  static constexpr auto descriptors = BranchDescriptors();
  return StoreEachRecord<TQfBranchResult>(
      FWriter, FSink, er, [&](TQfBranchResult *&record) { return FEngine.GetBranchResult(ATypeCode, record); }, ATypeCode,
      descriptors, KindStoreTexts(QStringLiteral("TFaultStudyForm.GetBranchResults"), ATypeCode));
}

bool TFaultRun::GetOnePortResults(TTable &er, int ATypeCode) {
  static constexpr auto descriptors = OnePortDescriptors();
  return StoreEachRecord<TQfOnePortResult>(
      FWriter, FSink, er, [&](TQfOnePortResult *&record) { return FEngine.GetOnePortResult(ATypeCode, record); }, ATypeCode,
      descriptors, KindStoreTexts(QStringLiteral("TFaultStudyForm.GetOnePortResults"), ATypeCode));
}

bool TFaultRun::GetNeutralEarthResults(TTable &er) {
  static constexpr auto descriptors = NeutralEarthDescriptors();
  return StoreEachRecord<TQfNeutralEarthResult>(
      FWriter, FSink, er, [&](TQfNeutralEarthResult *&record) { return FEngine.GetNeutralEarthResult(record); }, tcNeutralEarth,
      descriptors,
      {QStringLiteral("TFaultStudyForm.GetNeutralEarthResults"), QStringLiteral("GetNeutralEarthResult returned "),
       QStringLiteral("SaveElementResults failed (called by TFaultStudyForm.GetNeutralEarthResults)"),
       QStringLiteral("Error filling results record")});
}

bool TFaultRun::GetTxResults(TTable &er) {
  try {
    for (;;) {
      TQfTxResult *record = nullptr;
      const int32_t code = FEngine.GetTxResult(record);
      if (code != 0) {
        FSink.Tell(QStringLiteral("GetTxResult returned ") + QString::number(code));
        break;
      }
      if (!record)
        return true;
      if (!ReadWindingResults(er, *record))
        break;
      const int faulted = FSettings.ElementTypeCode;
      if (IsWinding(faulted) && FSettings.ElementSeqNo == record->Seqno && record->Internal &&
          !WriteWindingInternalResults(er, *record))
        break;
    }
  } catch (const std::exception &e) {
    FSink.AdviseIssue(QStringLiteral("TFaultStudyForm.GetTxResults"), QStringLiteral("Error filling results record"),
                         MessageOf(e));
  }
  if (er.State() != TDataSetState::dsBrowse)
    er.Cancel();
  return false;
}

bool TFaultRun::ReadWindingResults(TTable &er, const TQfTxResult &ARecord) {
  static constexpr auto descriptors = WindingDescriptors();
  try {
    for (int winding = 0; winding < 4; ++winding) {
      const TQfWindingResult *values = ARecord.Windings[winding];
      if (!values)
        continue;
      if (!FWriter.StoreElementResult(er, values, tcWinding1 + winding, ARecord.Seqno, descriptors))
        return false;
      er.Post();
    }
    return true;
  } catch (const std::exception &e) {
    FSink.AdviseIssue(QStringLiteral("TFaultStudyForm.ReadWindingResults"),
                         QStringLiteral("Error filling results record"), MessageOf(e));
    return false;
  }
}

bool TFaultRun::WriteWindingInternalResults(TTable &er, const TQfTxResult &ARecord) {
  static constexpr auto descriptors = WindingInternalDescriptors();
  try {
    const TStudyResultKey &key = FWriter.Key;
    if (!er.FindKey({key.NetworkId, key.DataStateId, key.StudyType, key.StudySeq, key.StudyStage,
                     FSettings.ElementTypeCode, ARecord.Seqno}))
      throw EStudyMainForm(QStringLiteral("The faulted winding's result row is missing."));
    if (!FWriter.StoreElementResult(er, ARecord.Internal, FSettings.ElementTypeCode, ARecord.Seqno, descriptors))
      return false;
    er.Post();
    return true;
  } catch (const std::exception &e) {
    FSink.AdviseIssue(QStringLiteral("TFaultStudyForm.WriteWindingInternalResults"),
                         QStringLiteral("Error filling results record"), MessageOf(e));
    return false;
  }
}

