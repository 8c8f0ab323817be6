// The element lists that study set-ups keep in their row's blobs: harmonic injection sources,
// transient change events, G5/4 assessment busbars, the make-and-break study's busbars, the
// devices of the protection setting report and a stored grading graph's texts and boxes; and
// the curves a harmonic impedance study stores; the protection fault survey's fault list,
// results and highlighting criteria, the device entries of a protection data file as a replay reads them, and the
// breakers a protection study's stage opened. They are read through the set-up row itself, as
// a study reads them: the count column and the blob come from the input.
#include "FuzzInput.h"
#include "foundation/ElementTypes.h"
#include "harmonics/results/HarmImpedanceBlob.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/StudyData.h"
#include "protection/models/core/PgDiscriminationBox.h"
#include "protection/settings/core/ProtDevSettingColl.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtFaultFilterOptions.h"
#include "protection/studies/coordination/ProtectionCbResultColl.h"
#include "protection/studies/coordination/ProtectionDataFile.h"
#include "protection/studies/PGBoxColl.h"
#include "protection/studies/PGStoredGraph.h"
#include "protection/studies/PGText.h"
#include "studies/WexholtSelectedBusbarColl.h"
#include "tests/support/RecordingProtectionEngine.h"
#include "transient/forms/TSGraphData.h"
#include "transient/forms/TransientSetupRules.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One study set-up row in a working table of its own, made once for the whole run.
TTable &StudyDataFuzzRow() {
  static QTemporaryDir folder;
  static std::unique_ptr<TTable> row;
  if (!row) {
    const TDatabase db(folder.path());
    const QString name = WorkingTableName(TNetworkTableKind::SS, 1, 0);
    db.CreateTable(name, WorkingTableSchema(TNetworkTableKind::SS), true);
    row = std::make_unique<TTable>(db, name);
    row->Open();
    row->Append();
    row->FieldByName(QStringLiteral("NETID")).SetAsInteger(1);
    row->FieldByName(QStringLiteral("STATEID")).SetAsInteger(0);
    row->FieldByName(QStringLiteral("STUDYTYPE")).SetAsInteger(3);
    row->FieldByName(QStringLiteral("STUDYSEQ")).SetAsInteger(1);
    row->FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
    row->Post();
  }
  row->First();
  return *row;
}

void StudyDataFuzzStore(TTable &row, const char *countColumn, int count, const char *blobColumn,
                        const QByteArray &blob) {
  row.Edit();
  if (countColumn)
    row.FieldByName(QString::fromLatin1(countColumn)).SetAsInteger(count);
  row.FieldByName(QString::fromLatin1(blobColumn)).SetAsBytes(blob);
  row.Post();
}

// What was read whole is written back and read again to the same number of entries.
template <class TList, class TLoad> void StudyDataFuzzRoundTrip(TTable &row, const TList &list, TLoad load) {
  row.Edit();
  list.SaveToRecord(row);
  row.Post();
  if (load(row) != list.Count())
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TFuzzInput in(data, size);
  const uint8_t which = in.Take() % 15;
  int32_t count = 0;
  for (int i = 0; i < 4; ++i)
    count = int32_t(uint32_t(count) << 8 | in.Take());
  const QByteArray blob = in.Rest();
  TTable &row = StudyDataFuzzRow();
  DecodeExpectingClearErrors([&] {
    switch (which) {
    case 0: {
      StudyDataFuzzStore(row, "INTVAL2", count, "EXTRADATA1", blob);
      TInjSrcColl sources;
      sources.LoadFromRecord(row, false);
      row.Edit();
      sources.SaveToRecord(row);
      row.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(sources.Count());
      row.Post();
      TInjSrcColl again;
      again.LoadFromRecord(row, false);
      if (again.Count() != sources.Count())
        __builtin_trap();
      break;
    }
    case 1: {
      StudyDataFuzzStore(row, "INTVAL7", count, "EXTRADATA1", blob);
      TTransientChangeColl events;
      events.LoadFromRecord(row);
      StudyDataFuzzRoundTrip(row, events, [](TTable &r) {
        TTransientChangeColl again;
        again.LoadFromRecord(r);
        return again.Count();
      });
      break;
    }
    case 2: {
      // Read bounded: a count the blob cannot hold is refused, never read past the end.
      const std::optional<std::vector<int>> busbars = TWexholtSelectedBusbarColl::SeqNosOfBlob(blob);
      if (busbars && TWexholtSelectedBusbarColl::SeqNosOfBlob(TWexholtSelectedBusbarColl::BlobOfSeqNos(*busbars)) !=
                         busbars)
        __builtin_trap();
      break;
    }
    case 3: {
      // Read bounded: a count the blob cannot hold reads as no devices; what was read writes
      // back to the same pairs.
      const TProtDevSettingColl::TDeviceKeys keys = TProtDevSettingColl::KeysOfBlob(blob);
      if (TProtDevSettingColl::KeysOfBlob(TProtDevSettingColl::BlobOfKeys(keys)) != keys)
        __builtin_trap();
      break;
    }
    case 4: {
      // The impedance study's curves: N harmonic numbers, then N pairs. A blob short of
      // them, or a count below 0, is refused before a byte is read; what is read lies in it.
      const int n = int(count % (ImpedanceMaxPoints + 2)) - 1;
      std::vector<float> harmonics(size_t(std::max(n, 0)));
      std::vector<TImpedancePair> pairs(harmonics.size());
      int offset = 0;
      ReadSinglesFromBlob(blob, n, harmonics.data(), offset);
      ReadImpedancePairsFromBlob(blob, n, pairs.data(), offset);
      if (offset > blob.size() || offset != 12 * n)
        __builtin_trap();
      break;
    }
    case 5: {
      // A stored grading graph of any program version: counts beyond the bytes left are
      // refused; what was read whole writes back to as many texts and boxes.
      StudyDataFuzzStore(row, nullptr, 0, "EXTRADATA1", blob);
      TpgTextColl texts;
      TpgDiscriminationBoxColl boxes;
      TpgInfoBoxCopies infoBoxes;
      TpgImageBoxColl imageBoxes(nullptr);
      TpgStoredGraphParts parts{&texts, nullptr, {}, {}, &boxes, nullptr, &infoBoxes, &imageBoxes};
      ReadStoredGraphBlob(row.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), double(uint32_t(count) % 16), parts);
      TpgTextColl textsAgain;
      TpgDiscriminationBoxColl boxesAgain;
      TpgInfoBoxCopies infoAgain;
      TpgImageBoxColl imagesAgain(nullptr);
      TpgStoredGraphParts again{&textsAgain, nullptr, {}, {}, &boxesAgain, nullptr, &infoAgain, &imagesAgain};
      ReadStoredGraphBlob(WriteStoredGraphBlob(parts), 16, again);
      if (textsAgain.Count() != texts.Count() || boxesAgain.Count() != boxes.Count())
        __builtin_trap();
      break;
    }
    case 6: {
      // A fault list of either version: read bounded, what was read whole writes back (in the
      // newer version) to as many faults.
      StudyDataFuzzStore(row, nullptr, 0, "EXTRADATA1", blob);
      const TFaultElementLookup found = [](int, int) { return TFaultElementInfo{true, QStringLiteral("E"), QStringLiteral("K")}; };
      TProtFaultColl faults(found, {});
      faults.Load(row, nullptr);
      faults.SaveToSetup(row);
      row.Post();
      TProtFaultColl again(found, {});
      again.Load(row, nullptr);
      if (again.Count() != faults.Count())
        __builtin_trap();
      break;
    }
    case 7: {
      // The results of a list of faults, of either layout: a count the blob cannot hold is refused.
      const auto results = ReadProtFaultResults(blob, int(uint32_t(count) % 64));
      if (results.size() != uint32_t(count) % 64)
        __builtin_trap();
      break;
    }
    case 8: {
      // A protection data file's entries from its header on, replayed into an engine that takes
      // every record: a count beyond the bytes left is refused before anything is allocated.
      const std::vector<uint8_t> bytes(blob.begin(), blob.end());
      TRecordingProtectionEngine engine(std::make_shared<TRecordedProtectionRun>());
      ReplayProtectionData(bytes, engine);
      break;
    }
    case 9: {
      // A transient study's stored graph: a step count the blob cannot hold is refused before a
      // byte is read; what was read writes back to as many bytes.
      TTSPlotScales scales{};
      std::vector<TTSStepRec> steps;
      DecodeStoredGraph(blob, int(count % 100000), scales, steps);
      if (EncodeStoredGraph(scales, steps).size() > blob.size())
        __builtin_trap();
      break;
    }
    case 10: {
      // A transient set-up's listed branches and output times, read within their bytes.
      std::vector<TTransientListedBranch> branches;
      std::vector<float> times;
      DecodeBranchesAndTimes(blob, int(count % 512) - 1, int((count >> 9) % 512), branches, times);
      std::vector<TTransientListedBranch> again;
      std::vector<float> timesAgain;
      DecodeBranchesAndTimes(EncodeBranchesAndTimes(branches, times), int(branches.size()), int(times.size()), again,
                             timesAgain);
      if (again.size() != branches.size() || timesAgain.size() != times.size())
        __builtin_trap();
      break;
    }
    case 11: {
      // A harmonic injection study's waveform selection: a count the blob cannot hold is
      // refused; what was read writes back to the same elements.
      const std::vector<TWaveformElement> elements = ReadWaveformSelection(blob);
      if (ReadWaveformSelection(WriteWaveformSelection(elements)) != elements)
        __builtin_trap();
      break;
    }
    case 12: {
      // A protection stage's operated breakers: a count the blob cannot hold is refused; what
      // is read is one record per switch, in switch order, and their states one per stage.
      TProtectionCbResultColl operated;
      operated.LoadFromBlob(blob);
      if (operated.Count() > (blob.size() - 4) / TProtectionCbResultColl::RecordSize)
        __builtin_trap();
      for (int i = 1; i < operated.Count(); ++i)
        if (std::pair(operated.GetItem(i - 1).SwitchTypeCode, operated.GetItem(i - 1).SwitchSeqNo) >=
            std::pair(operated.GetItem(i).SwitchTypeCode, operated.GetItem(i).SwitchSeqNo))
          __builtin_trap();
      const std::vector<TProtectionCbResultColl> stages{operated, operated, TProtectionCbResultColl()};
      if (BuildSwitchStates(stages).size() != size_t(operated.Count()) * stages.size())
        __builtin_trap();
      break;
    }
    case 13: {
      // The fault survey's highlighting criteria: a blob that ends before them is refused and
      // changes nothing; what was read writes back to the same criteria.
      TProtFaultFilterOptions criteria;
      try {
        criteria.LoadFromBlob(blob);
      } catch (const EGridHighlightOptions &) {
        if (!criteria.IsDefault())
          __builtin_trap();
        break;
      }
      TProtFaultFilterOptions again;
      again.LoadFromBlob(criteria.SaveToBlob());
      if (again.SaveToBlob() != criteria.SaveToBlob())
        __builtin_trap();
      break;
    }
    default: {
      StudyDataFuzzStore(row, nullptr, 0, "EXTRADATA2", blob);
      TG54AssessBusbarColl busbars;
      busbars.LoadFromRecord(row);
      StudyDataFuzzRoundTrip(row, busbars, [](TTable &r) {
        TG54AssessBusbarColl again;
        again.LoadFromRecord(r);
        return again.Count();
      });
      break;
    }
    }
  });
  return 0;
}
