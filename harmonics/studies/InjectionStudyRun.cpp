#include "harmonics/studies/InjectionStudyRun.h"

#include "foundation/ElementTypes.h"
#include "harmonics/studies/InjectionEngine.h"
#include "harmonics/studies/InjectionFacade.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"

#include <QByteArray>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int InjectionRunTexts = 2; // the study messages of context 8021
constexpr int SolveFailedText = 58;
constexpr int FileNamesFailedText = 59;
// The column of an element-result row that tells an injection source's row from a machine's.
constexpr int SourceFlagColumn = 10;
constexpr int FirstWindingTypeCode = 41;

} // namespace

TInjectionStudyRun::TInjectionStudyRun(TStudyMessageSink &sink, TInjectionEngine &engine, TStudyResultWriter &writer)
    : FSink(sink), FEngine(engine), FWriter(writer) {}

void TInjectionStudyRun::Step() const {
  if (StepDone)
    StepDone();
}

void TInjectionStudyRun::Stop(const QString &text) {
  FSink.Tell(text);
  throw EStudyAbort(text);
}

void TInjectionStudyRun::CheckEntry(const char *entry, int32_t code) {
  if (code != 0)
    Stop(QStringLiteral("Error in %1. Error No.%2").arg(QLatin1String(entry)).arg(code));
}

void TInjectionStudyRun::Run(TDataSet &loadFlowSummary, const TInjectionRunInput &input, TTable &sr, TTable &er) {
  HarmonicCount = 0;
  RowsStored = 0;
  Step();
  FEngine.PassTDFBlock(loadFlowSummary);
  Step();
  CheckEntry("SetupCalculation", FEngine.SetupCalculation(input.Setup));
  Step();
  for (const TTxHarmonicRec &tx : input.Transformers)
    if (const int32_t code = FEngine.LoadTxData(tx); code != 0)
      throw EFrm_StudyMainInjection(QStringLiteral("LoadTxData: Error No.%1").arg(code));
  for (const TInjectionLoadRec &source : input.Sources)
    CheckEntry("LoadInjection", FEngine.LoadInjection(source));
  Step();
  if (const int32_t code = FEngine.SolveCalculation(); code != 0)
    Stop(StudyMessageText(InjectionRunTexts, SolveFailedText, QString::number(code)));
  Step();
  StoreHarmonicNumbers(sr);
  Step();
  try {
    StoreResults(er, input.WindingCounts);
    StoreFiles(sr);
  } catch (...) {
    if (sr.State() != TDataSetState::dsBrowse)
      sr.Cancel();
    throw;
  }
  Step();
}

void TInjectionStudyRun::StoreHarmonicNumbers(TTable &sr) {
  FWriter.EditSummaryRow(sr, 0);
  int32_t count = 0;
  float *harmonics = nullptr;
  FEngine.GetHarmonicNumbers(count, harmonics);
  if (count < 0 || (count > 0 && !harmonics)) {
    sr.Cancel();
    Stop(QStringLiteral("Error in GetHarmonicNumbers. The engine gave %1 harmonic numbers.").arg(count));
  }
  HarmonicCount = count;
  const int32_t integers[] = {count};
  SetSummaryValues(sr, integers, {});
  sr.FieldByName(QStringLiteral("EXTRADATA1"))
      .SetAsBytes(count > 0 ? QByteArray(reinterpret_cast<const char *>(harmonics), qsizetype(count) * 4) : QByteArray());
}

void TInjectionStudyRun::StoreRow(TTable &er, int typeCode, int seqNo,
                                  std::initializer_list<std::pair<int32_t, int32_t>> integers,
                                  std::initializer_list<float> reals, const QByteArray &extra) {
  // A row holds at most a flag and four reals: kept on the stack, as thousands of rows are stored.
  constexpr size_t MostValues = 8;
  std::array<TResultDescriptor, MostValues> descriptors;
  std::array<int32_t, MostValues> values{};
  size_t count = 0;
  for (const auto &[column, value] : integers) {
    descriptors.at(count) = {rkInteger, column};
    values[count++] = value;
  }
  int column = 1;
  for (const float real : reals) {
    int32_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    descriptors.at(count) = {rkFloat, column++};
    values[count++] = bits;
  }
  if (!FWriter.StoreElementResult(er, values.data(), typeCode, seqNo, std::span(descriptors.data(), count), &extra))
    throw EStudyAbort(QStringLiteral("The result of element %1 of type %2 could not be stored.").arg(seqNo).arg(typeCode));
  er.Post();
  ++RowsStored;
}

void TInjectionStudyRun::StoreResults(TTable &er, const std::map<int32_t, int32_t> &windingCounts) {
  const int h = HarmonicCount;
  // Each entry is called until it hands out nil; a step follows each kind.
  // Injection results.
  for (;;) {
    TInjectionSourceResult *r = nullptr;
    CheckEntry("GetInjectionResult", FEngine.GetInjectionResult(r));
    if (!r)
      break;
    StoreRow(er, r->TypeCode, r->Seqno, {{SourceFlagColumn, 1}}, {r->Thd}, PackPairs(r->Pairs, h));
  }
  Step();
  for (;;) {
    TInjectionBusbarResult *r = nullptr;
    CheckEntry("GetBusbarResult", FEngine.GetBusbarResult(r));
    if (!r)
      break;
    StoreRow(er, tcBusbar, r->Seqno, {}, {r->Thd, r->Tif, r->AngleOffset}, PackBusbarItems(r->Items, h));
  }
  Step();
  const std::pair<int, const char *> branches[] = {
      {tcLine, "GetLineResult"}, {tcCable, "GetCableResult"}, {tcSeriesElement, "GetSeriesElementResult"}};
  for (const auto &[typeCode, entry] : branches) {
    for (;;) {
      TInjectionBranchResult *r = nullptr;
      CheckEntry(entry, FEngine.GetBranchResult(typeCode, r));
      if (!r)
        break;
      StoreRow(er, typeCode, r->Seqno, {}, {r->Thd1, r->It1, r->Thd2, r->It2}, PackBranchPairs(r->Pairs1, r->Pairs2, h));
    }
    Step();
  }
  for (;;) {
    TInjectionTxResult *r = nullptr;
    CheckEntry("GetTxResult", FEngine.GetTxResult(r));
    if (!r)
      break;
    const auto windings = windingCounts.find(r->Seqno);
    if (windings == windingCounts.end())
      Stop(QStringLiteral("Error in GetTxResult. Transformer %1 is not in the data state.").arg(r->Seqno));
    for (int w = 0; w < windings->second && w < InjectionMaxWindings; ++w) {
      const TInjectionWinding *winding = r->Windings[w];
      if (!winding)
        Stop(QStringLiteral("Error in GetTxResult. Transformer %1 lacks winding %2.").arg(r->Seqno).arg(w + 1));
      StoreRow(er, FirstWindingTypeCode + w, r->Seqno, {},
               {winding->Thd, winding->It, winding->FactorK, winding->Rms, winding->Fundamental},
               PackPairs(winding->Pairs, h));
    }
  }
  Step();
  const std::pair<int, const char *> elements[] = {{tcInductionMachine, "GetIndMachineResult"},
                                                   {tcSynchronousMachine, "GetSyncMachineResult"},
                                                   {tcShunt, "GetShuntResult"},
                                                   {tcWindTurbineGenerator, "GetWtgResult"}};
  for (const auto &[typeCode, entry] : elements) {
    for (;;) {
      TInjectionElementResult *r = nullptr;
      CheckEntry(entry, FEngine.GetElementResult(typeCode, r));
      if (!r)
        break;
      StoreRow(er, typeCode, r->Seqno, {{SourceFlagColumn, 0}}, {r->Thd}, PackPairs(r->Pairs, h));
    }
    Step();
  }
}

void TInjectionStudyRun::StoreFiles(TTable &sr) {
  QString listing, csv;
  if (const int32_t code = FEngine.GetFileNames(listing, csv); code != 0)
    Stop(StudyMessageText(InjectionRunTexts, FileNamesFailedText, QString::number(code)));
  LoadResultFile(sr, listing, QStringLiteral("LISTING_1"));
  LoadResultFile(sr, csv, QStringLiteral("CSVLIST_1"));
  sr.Post();
}
