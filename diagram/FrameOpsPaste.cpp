#include "diagram/FrameOps.h"

#include "diagram/NetDiagWin.h"
#include "diagram/PasteErrorCorrectForm.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/LibKeyStaging.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/DiagramBackup.h"
#include "network/Element.h"
#include "network/ElementPaste.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/ProtectionDevice.h"
#include "network/TrWinding.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "platform/base/Exception.h"
#include "platform/tables/DiscardChanges.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

const QString PasteKeyFields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");
// The characters a library key's name holds.
constexpr int KeyNameWidth = 12;

int32_t PasteInt(TTable &row, const QString &field) { return int32_t(row.FieldByName(field).AsInteger()); }

// The passes over the block: elements that others refer to first, shunts, then what hangs on
// the elements pasted before (tap changers, switches, protection devices, neutral earths).
// Transformer windings come with their transformer.
int PastePass(int32_t typecode) {
  switch (typecode) {
  case tcBusbar:
  case tcLine:
  case tcCable:
  case tcTransformer:
  case tcInductionMachine:
  case tcSynchronousMachine:
  case tcBusSection:
  case tcSeriesElement:
  case tcWindTurbineGenerator:
  case tcText:
    return 0;
  case tcShunt:
    return 1;
  case tcTapChanger:
  case tcSwitch:
  case tcProtectionDevice:
  case tcNeutralEarth:
    return 2;
  default:
    return -1;
  }
}

bool IsOwnElement(int32_t typecode) {
  return typecode == tcTapChanger || typecode == tcSwitch || typecode == tcProtectionDevice ||
         typecode == tcNeutralEarth;
}

} // namespace

// A key of a source library the target lacks, as the pasted elements use it.
struct TPastePendingKey {
  int32_t Typecode = 0;
  int32_t SubType = 0;
  int32_t KeyId = 0;
  int32_t KeyVersion = 0;
  QString KeyName;
  bool NameChanged = false;
  int32_t NewKeyId = 0;
};

// A key the target's libraries hold already with the same data.
struct TPasteKeyMapRec {
  int32_t NewCode = 0;
  QString KeyName;
  int32_t Library = 0;
};

// What one paste works with, from its opening of the tables to its end.
struct TPasteRun {
  std::unique_ptr<TTable> SourceEd, SourceGr, SourceTx;
  std::unique_ptr<TTable> Ed, Gr, Sr;
  // The target network's first library, staging the keys the paste copies into it.
  std::unique_ptr<TLibDBTables> Library1;
  // Every target table of the paste's one transaction.
  std::vector<TTable *> Tables;
  std::array<QString, 2> SourceLibrary, TargetLibrary;
  TLibraryRemap LibraryMap{};
  // Per type code the last sequence number handed out (the highest taken before the paste).
  std::map<int32_t, int32_t> Counters;
  TRenumberMap Map;
  TLibKeyCollections Keys;
  std::unique_ptr<TElementNameIndex> Names;
  // Per source library, one per key id, ordered by the type code of the first row using it, then
  // key id; each takes its key's own type code when the source library is read.
  std::array<std::vector<TPastePendingKey>, 2> Pending;
  // By source library and key id.
  std::map<std::pair<int, int32_t>, TPasteKeyMapRec> KeyMap;
  // The names, upper case, the keys copied from either source library take, by type code.
  std::set<std::pair<int32_t, QString>> GivenKeyNames;
  // The pasted elements' hotspots, gathered apart and merged into the window's once: inserted
  // one by one, each moved the window's sorted list behind it.
  THotspotCollection Hotspots;
  QPoint Offset;
};

namespace {

// A key id names one key of its library: a key used by several rows, of several kinds (a branch
// and a winding's embedded cable) or in another slot (a machine's AVR), is pending once.
TPastePendingKey *FindPendingKey(std::vector<TPastePendingKey> &list, int32_t keyId) {
  const auto at = std::find_if(list.begin(), list.end(), [keyId](const TPastePendingKey &k) { return k.KeyId == keyId; });
  return at != list.end() ? &*at : nullptr;
}

// A hotspot the paste set for an element the window holds already takes the place of its own.
void MergePastedHotspots(THotspotCollection &pasted, THotspotCollection &window) {
  std::vector<THotspotRec> added;
  added.reserve(size_t(pasted.Count()));
  for (int i = 0; i < pasted.Count(); ++i)
    added.push_back(pasted.GetItem(i));
  window.ReplaceHotspots([&pasted](const THotspotRec &r) { return pasted.IndexOf(r.Typecode, r.SeqNo, r.Kind) >= 0; },
                         std::move(added));
  pasted.Clear();
}

} // namespace

bool TFrameOps::PasteBlock() {
  if (!FWindow.ConfirmSharedDiagramEdit())
    return false;
  TNetwork &network = *FWindow.Network();
  if (!network.DrawRecords)
    return false;
  TPasteRun run;
  TDiagramBackup backup(network, *FWindow.FHeaders, *FWindow.FHotspots, *FWindow.FProtLinks);
  TMainAppWin &owner = FWindow.FOwner;
  bool pasted = false;
  try {
    OpenPasteTables(run);
    MapLibraries(run);
    if (PasteElements(run) && ResolvePasteNames(run) && CopyMissingLibraryKeys(run)) {
      CopyDocumentMarkers(run);
      if (network.Segments)
        network.RefreshSegments();
      if (run.Sr)
        TNetwork::MarkResultsOutOfDate(*run.Sr);
      ApplyUpdates(run.Tables);
      pasted = true;
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrameOps.PasteBlock"), QString(), MessageOf(e));
  }
  if (!pasted) {
    DiscardTableChanges(run.Tables);
    backup.Restore();
    UpdateProtectionGroups(*FWindow.FHeaders, *network.DrawRecords, *FWindow.FHotspots);
  }
  ClosePasteTables(run);
  owner.EndProgress();
  if (pasted)
    FinishPaste();
  return pasted;
}

void TFrameOps::OpenPasteTables(TPasteRun &run) {
  const int32_t netId = FWindow.NetworkID(), stateId = FWindow.DataStateID();
  const auto source = [](const QString &name) {
    auto table = std::make_unique<TTable>(WorkingDBAlias, name);
    table->SetReadOnly(true);
    return table;
  };
  run.SourceEd = source(WorkingTableName(TNetworkTableKind::ED, FBlock.NetId, FBlock.StateId));
  run.SourceEd->SetIndexName(QString::fromLatin1(ElementIndexName));
  run.SourceGr = source(WorkingTableName(TNetworkTableKind::GR, FBlock.NetId));
  run.SourceTx = source(WorkingTableName(TNetworkTableKind::TX, FBlock.NetId));
  for (TTable *table : {run.SourceEd.get(), run.SourceGr.get(), run.SourceTx.get()})
    table->Open();
  run.Ed = std::make_unique<TTable>(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, netId, stateId));
  run.Ed->SetIndexName(QString::fromLatin1(ElementIndexName));
  run.Gr = std::make_unique<TTable>(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, netId));
  run.Tables = {run.Ed.get(), run.Gr.get()};
  auto summary = std::make_unique<TTable>(WorkingDBAlias, WorkingTableName(TNetworkTableKind::SR, netId, stateId));
  if (summary->Exists()) {
    run.Sr = std::move(summary);
    run.Tables.push_back(run.Sr.get());
  }
  for (TTable *table : run.Tables) {
    table->SetCachedUpdates(true);
    table->Open();
  }
  // The source rows are read element by element: a table read outside a transaction takes and
  // drops its file's lock, and looks for the file's journal, at every read. Each source file
  // the paste does not write (its own network's are) is read in one transaction, which closing
  // the table ends.
  for (TTable *source : {run.SourceEd.get(), run.SourceGr.get(), run.SourceTx.get()})
    if (std::none_of(run.Tables.begin(), run.Tables.end(),
                     [source](TTable *target) { return target->FilePath() == source->FilePath(); }))
      source->StartTransaction(true);
  ReadHighestSequenceNumbers(run);
}

// The highest number of every kind, read before the paste changes anything: numbers are never
// taken back, so a row left deleted in the graphics table still counts, and so do texts and
// elements drawn but not yet saved.
void TFrameOps::ReadHighestSequenceNumbers(TPasteRun &run) {
  const int32_t netId = FWindow.NetworkID();
  const auto raise = [&run](int32_t typecode, int32_t seqNo) {
    int32_t &highest = run.Counters[typecode];
    highest = std::max(highest, seqNo);
  };
  run.Gr->ScanIntegers({QStringLiteral("NETID"), QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")},
                       [&](qint64, const std::vector<int> &v) {
                         if (v[0] == netId)
                           raise(v[1], v[2]);
                       });
  run.Ed->ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")}, [&](qint64, const std::vector<int> &v) {
    if (v[0] == tcNeutralEarth)
      raise(v[0], v[1]);
  });
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, netId));
  if (texts.Exists()) {
    texts.SetReadOnly(true);
    texts.Open();
    texts.ScanIntegers({QStringLiteral("SEQNO")}, [&](qint64, const std::vector<int> &v) { raise(tcText, v[0]); });
  }
  FWindow.Network()->DrawRecords->Walk([&](TDrawElementRec &rec) { raise(rec.Typecode, rec.SeqNo); }, true);
}

void TFrameOps::ClosePasteTables(TPasteRun &run) {
  for (TTable *table : {run.SourceEd.get(), run.SourceGr.get(), run.SourceTx.get(), run.Ed.get(), run.Gr.get(),
                        run.Sr.get()})
    if (table)
      try {
        table->Close();
        table->SetCachedUpdates(false);
      } catch (const std::exception &) {
      }
  if (run.Library1)
    run.Library1->CloseLibraryTables();
}

// Libraries are compared by their file paths, without regard to case: a name without a folder
// lies beside its network's database, so two such names of different databases differ.
void TFrameOps::MapLibraries(TPasteRun &run) {
  TNetwork &source = *FSourceWindow->Network();
  TNetwork &target = *FWindow.Network();
  for (int n = 1; n <= 2; ++n) {
    run.SourceLibrary[size_t(n - 1)] = source.LibraryName(n);
    run.TargetLibrary[size_t(n - 1)] = target.LibraryName(n);
  }
  const auto map = [&run](int own, int other) -> uint8_t {
    const QString name = run.SourceLibrary[size_t(own - 1)].toUpper();
    if (name == run.TargetLibrary[size_t(own - 1)].toUpper())
      return uint8_t(own);
    if (name == run.TargetLibrary[size_t(other - 1)].toUpper())
      return uint8_t(other);
    return 0;
  };
  run.LibraryMap = {map(1, 2), map(2, 1)};
  // The keys the target lacks go into its first library, whose tables must join the paste's
  // transaction before anything is written.
  const bool copiesKeys = std::any_of(run.LibraryMap.begin(), run.LibraryMap.end(), [](uint8_t m) { return m == 0; });
  const QString library1 = target.LibraryName(1);
  if (!copiesKeys || library1.isEmpty())
    return;
  run.Library1 = std::make_unique<TLibDBTables>();
  if (!run.Library1->OpenLibraryTables(LibraryFilePart(library1), LibraryPathPart(library1), true, false, false, false))
    throw Exception(QStringLiteral("Unable to open the library ") + library1);
  run.Tables.push_back(&run.Library1->KeyTable());
  run.Tables.push_back(&run.Library1->DataTable());
  ShareCachedUpdates(run.Tables);
}

bool TFrameOps::PasteElements(TPasteRun &run) {
  if (!run.Library1)
    ShareCachedUpdates(run.Tables);
  TWaitCursor hourglass;
  TMainAppWin &owner = FWindow.FOwner;
  const int count = int(FBlock.Entries.size());
  owner.BeginProgress(QStringLiteral("Pasting data"), count);
  const double zoom = FWindow.Zoom();
  run.Offset = QPoint(int(std::nearbyint(FLeft / zoom)) - FBlock.Left, int(std::nearbyint(FTop / zoom)) - FBlock.Top);
  TNetwork &network = *FWindow.Network();
  SetCurrentVoltageLevels(network.VoltageLevels.get());
  run.Map.assign(size_t(count), TRenumberEntry{});
  run.Names = std::make_unique<TElementNameIndex>(*network.DrawRecords);
  TPasteContext context;
  context.Map = &run.Map;
  context.StateId = FWindow.DataStateID();
  context.NetId = FWindow.NetworkID();
  context.LibraryRemap = run.LibraryMap;
  context.Keys = &run.Keys;
  context.Offset = run.Offset;
  context.Names = run.Names.get();
  context.Today = QDate::currentDate();
  TRenumberEntry current;
  try {
    for (int pass = 0; pass <= 2; ++pass)
      for (const auto &[typecode, seqNo] : FBlock.Entries) {
        if (PastePass(typecode) != pass)
          continue;
        current = {typecode, seqNo, 0, 0};
        if (!PasteOneElement(run, context, typecode, seqNo))
          return false;
        owner.StepProgress();
      }
    MergePastedHotspots(run.Hotspots, *FWindow.FHotspots);
    UpdateProtectionGroups(*FWindow.FHeaders, *network.DrawRecords, *FWindow.FHotspots);
    // The pasted elements are seen while the names are corrected.
    FWindow.PaintAndShow();
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 7000, 29, QString::number(current.Typecode), QString::number(current.OldSeqNo), MessageOf(e));
    return false;
  }
}

bool TFrameOps::PasteOneElement(TPasteRun &run, TPasteContext &context, int32_t typecode, int32_t seqNo) {
  context.Entry = ++run.Counters[0];
  TRenumberEntry &entry = context.Current();
  entry = {typecode, seqNo, ++run.Counters[typecode], 0};
  TNetDiagWin &window = FWindow;
  if (typecode == tcNeutralEarth) {
    if (!PasteNeutralEarth(*run.SourceEd, *run.Ed, context))
      return false;
    UpdateParentNeutralStyle(run, seqNo);
    return true;
  }
  TElement *handler = ElementHandler(typecode);
  if (!handler)
    throw Exception(QStringLiteral("There is no handler for elements of type code ") + QString::number(typecode));
  TTable &sourceRows = typecode == tcText ? *run.SourceTx : *run.SourceEd;
  return handler->PasteElement(sourceRows, *run.SourceGr, *run.Ed, *run.Gr, context, *window.FHeaders,
                               *window.Network()->DrawRecords, run.Hotspots);
}

// A neutral earth below a transformer winding draws its lead on the winding: the winding's
// style follows the earth's source row, read under the winding's source number.
void TFrameOps::UpdateParentNeutralStyle(TPasteRun &run, int32_t seqNo) {
  try {
    if (!run.SourceEd->Locate(QStringLiteral("TYPECODE;SEQNO"), {tcNeutralEarth, seqNo}))
      return;
    const int32_t parentTc = PasteInt(*run.SourceEd, QStringLiteral("PARENTTC"));
    const int32_t parentSeq = PasteInt(*run.SourceEd, QStringLiteral("PARENTSEQ"));
    if (!IsWinding(parentTc))
      return;
    const int32_t newSeq = RemapSeqNo(parentTc, parentSeq, run.Map);
    TElementHeaderRec *header = FWindow.FHeaders->FindElement(parentTc, newSeq);
    const TDrawElementRec *transformer = FWindow.Network()->DrawRecords->FindElement(tcTransformer, newSeq);
    if (!header || !transformer)
      return;
    TElementHeaderRec asCopied = *header;
    asCopied.SeqNo = parentSeq;
    header->NeutralEarthing = TTrWinding::UpdateNeutralEarthingStyle(*run.SourceEd, transformer->WindingCount,
                                                                     transformer->Orientation, asCopied);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFramOps.UpdateParentNeutralStyle"),
                         QStringLiteral("Error updating neutral style for Typecode = ") + QString::number(tcNeutralEarth) +
                             QStringLiteral(", Seqno = ") + QString::number(seqNo),
                         MessageOf(e));
  }
}

bool TFrameOps::ResolvePasteNames(TPasteRun &run) {
  if (std::none_of(run.Map.begin(), run.Map.end(),
                   [](const TRenumberEntry &e) { return e.Flags & (rfNameExists | rfBusbarNameExists); }))
    return true;
  try {
    TPasteErrorCorrectForm form;
    form.Setup(FWindow, *run.Ed, run.Map);
    return form.exec() == QDialog::Accepted;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(2, 7000, 33, QString(), QString(), MessageOf(e));
    return false;
  }
}

bool TFrameOps::CopyMissingLibraryKeys(TPasteRun &run) {
  for (size_t list = 0; list < 2; ++list) {
    std::vector<TPastePendingKey> &pending = run.Pending[list];
    for (const TLibKeyUseRec &use : run.Keys[list])
      if (!FindPendingKey(pending, use.KeyId)) {
        pending.push_back({use.Typecode, use.StatusValue, use.KeyId, use.KeyVersion, use.KeyName, false, 0});
        std::sort(pending.begin(), pending.end(), [](const TPastePendingKey &a, const TPastePendingKey &b) {
          return std::pair{a.Typecode, a.KeyId} < std::pair{b.Typecode, b.KeyId};
        });
      }
  }
  if (run.Pending[0].empty() && run.Pending[1].empty())
    return true;
  if (!run.Library1)
    throw Exception(QStringLiteral("The network has no first library to copy the library keys of the pasted "
                                   "elements into."));
  FindExistingLibraryKeys(run);
  const TLibKeyStager &stage = LibraryKeyStager();
  for (int list = 1; list <= 2; ++list) {
    std::vector<TPastePendingKey> &pending = run.Pending[size_t(list - 1)];
    if (pending.empty())
      continue;
    if (!stage)
      throw Exception(QStringLiteral("Library keys cannot be copied in this program."));
    TLibDBTables source;
    OpenSourceLibrary(run, list, source);
    std::vector<TStagedLibKey> keys;
    for (const TPastePendingKey &key : pending)
      keys.push_back({key.Typecode, key.SubType, key.KeyId, key.KeyVersion, key.KeyName, key.NameChanged, 0});
    stage(source, *run.Library1, keys);
    for (const TStagedLibKey &key : keys)
      FindPendingKey(pending, key.KeyId)->NewKeyId = key.NewKeyId;
    FWindow.FOwner.StepProgress();
  }
  return RemapPastedLibraryKeys(run);
}

void TFrameOps::OpenSourceLibrary(TPasteRun &run, int list, TLibDBTables &library) {
  const QString &path = run.SourceLibrary[size_t(list - 1)];
  if (path.isEmpty() ||
      !library.OpenLibraryTables(LibraryFilePart(path), LibraryPathPart(path), false, true, false, false))
    throw Exception(QStringLiteral("TFrameOps.CheckForExistingLibraryKeys: unable to open library:") + path);
}

void TFrameOps::FindExistingLibraryKeys(TPasteRun &run) {
  TNetLibrary libraries(FWindow.NetworkID());
  for (int list = 1; list <= 2; ++list)
    CheckForExistingLibraryKeys(run, list, libraries);
}

// A key the target holds alike is used as it is; one whose name its first library has taken
// for the kind is renamed. Names are compared as stored and without regard to case, against
// the library and against the names this paste gives.
void TFrameOps::CheckForExistingLibraryKeys(TPasteRun &run, int list, TNetLibrary &libraries) {
  std::vector<TPastePendingKey> &pending = run.Pending[size_t(list - 1)];
  if (pending.empty())
    return;
  TLibDBTables source;
  OpenSourceLibrary(run, list, source);
  std::set<std::pair<int32_t, QString>> &given = run.GivenKeyNames;
  const auto given_ = [&given](int32_t typecode, const QString &name) {
    return given.count({typecode, name.trimmed().toUpper()}) > 0;
  };
  std::vector<TPastePendingKey> left;
  for (TPastePendingKey &key : pending) {
    if (!source.LocateKeyRecord(key.KeyId, key.KeyVersion, 0))
      throw Exception(QStringLiteral("The library key ") + key.KeyName.trimmed() + QStringLiteral(" (id ") +
                      QString::number(key.KeyId) + QStringLiteral(", version ") + QString::number(key.KeyVersion) +
                      QStringLiteral(") cannot be found in the library ") + run.SourceLibrary[size_t(list - 1)]);
    if (libraries.KeyExists(source, false)) {
      run.KeyMap[{list, key.KeyId}] = {libraries.KeyCode, libraries.KeyName.left(KeyNameWidth), libraries.CurrentLibrary};
      continue;
    }
    // The key's own kind, which its row's may not be: an AVR key in a machine's second slot, a
    // cable key on a winding's embedded row. Names are taken per kind of key.
    key.Typecode = source.KeyTable().FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const QString own = source.KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString();
    TTable &targetKeys = run.Library1->KeyTable();
    const auto taken = [&](const QString &name) {
      return given_(key.Typecode, name) || FindLibraryKeyByName(targetKeys, key.Typecode, name) != 0;
    };
    key.KeyName = own.left(KeyNameWidth);
    if (taken(key.KeyName)) {
      key.NameChanged = true;
      key.KeyName = FreeNumberedKeyName(own, 0, taken);
    }
    given.insert({key.Typecode, key.KeyName.trimmed().toUpper()});
    left.push_back(key);
  }
  pending = std::move(left);
}

bool TFrameOps::RemapPastedLibraryKeys(TPasteRun &run) {
  for (const TRenumberEntry &entry : run.Map) {
    if (!(entry.Flags & rfLibraryKeysMissing))
      continue;
    try {
      TTable &ed = *run.Ed;
      if (!ed.Locate(PasteKeyFields, {entry.Typecode, entry.NewSeqNo, 0, 0})) {
        ShowMessageTextArgs(2, 7000, 40, QString::number(entry.Typecode), QString::number(entry.NewSeqNo), QString());
        return false;
      }
      // The element's row, then the rows of its own chain (a branch's ends and sub-records).
      for (int guard = 0; guard < 1000; ++guard) {
        if (!RemapRowKeys(run, entry))
          return false;
        const int32_t childTc = PasteInt(ed, QStringLiteral("CHILDTC"));
        const int32_t childSeq = PasteInt(ed, QStringLiteral("CHILDSEQ"));
        if (childTc <= 0 || IsOwnElement(childTc) || !ed.Locate(PasteKeyFields, {childTc, childSeq, 0, 0}))
          break;
      }
    } catch (const std::exception &e) {
      ShowMessageTextArgs(2, 7000, 43, QString::number(entry.Typecode), QString::number(entry.NewSeqNo), MessageOf(e));
      return false;
    }
  }
  return true;
}

// Slots marked by the element paste (their source library negated) take the copied key or the
// target's equal one.
bool TFrameOps::RemapRowKeys(TPasteRun &run, const TRenumberEntry &entry) {
  TTable &ed = *run.Ed;
  bool editing = false;
  for (int n = 1; n <= 4; ++n) {
    const QString libField = QStringLiteral("KEY%1LIB").arg(n), codeField = QStringLiteral("KEY%1CODE").arg(n);
    const int32_t library = -PasteInt(ed, libField);
    const int32_t code = PasteInt(ed, codeField);
    if (library < 1 || library > 2 || code <= 0)
      continue;
    const int32_t keyId = int32_t(uint32_t(code) >> 16);
    int32_t newCode = 0, newLibrary = 1;
    QString newName;
    if (const TPastePendingKey *key = FindPendingKey(run.Pending[size_t(library - 1)], keyId)) {
      if (key->NewKeyId == 0) {
        ShowMessageTextArgs(2, 7000, 42, QString::number(entry.Typecode), QString::number(entry.NewSeqNo), QString());
        return false;
      }
      newCode = key->NewKeyId * 65536 + 1;
      if (key->NameChanged)
        newName = key->KeyName;
    } else if (const auto found = run.KeyMap.find({library, keyId}); found != run.KeyMap.end()) {
      newCode = found->second.NewCode;
      newLibrary = found->second.Library;
      newName = found->second.KeyName;
    } else {
      ShowMessageTextArgs(2, 7000, 41, QString::number(entry.Typecode), QString::number(entry.NewSeqNo), QString());
      return false;
    }
    if (!editing) {
      ed.Edit();
      editing = true;
    }
    ed.FieldByName(codeField).SetAsInteger(newCode);
    ed.FieldByName(libField).SetAsInteger(newLibrary);
    if (!newName.isEmpty())
      ed.FieldByName(QStringLiteral("LIBKEY%1").arg(n)).SetAsString(newName);
  }
  if (editing)
    ed.Post();
  return true;
}

void TFrameOps::CopyDocumentMarkers(TPasteRun &run) {
  TDrawRecordCollection &sourceRecords = *FSourceWindow->Network()->DrawRecords;
  TDrawRecordCollection &drawn = *FWindow.Network()->DrawRecords;
  auto *devices = dynamic_cast<TProtectionDevice *>(ElementHandler(tcProtectionDevice));
  for (const TRenumberEntry &entry : run.Map) {
    if (entry.Typecode == 0)
      continue;
    const TDrawElementRec *from = sourceRecords.FindElement(entry.Typecode, entry.OldSeqNo);
    TDrawElementRec *rec = drawn.FindElement(entry.Typecode, entry.NewSeqNo);
    TElementHeaderRec *header = FWindow.FHeaders->FindElement(entry.Typecode, entry.NewSeqNo);
    if (!from || !rec || !header)
      continue;
    if (const TElementHeaderRec *fromHeader = FSourceWindow->FHeaders->FindElement(entry.Typecode, entry.OldSeqNo))
      header->DocMarkerShown = fromHeader->DocMarkerShown;
    rec->DocListState = from->DocListState;
    if (entry.Typecode == tcProtectionDevice && devices)
      devices->ShowLinkedDevices({entry.Typecode, entry.NewSeqNo, 0, 0}, *FWindow.FHeaders, drawn, FWindow.FHotspots.get());
    else if (TElement *handler = ElementHandler(entry.Typecode))
      handler->AddMarkerHotspots(*rec, *header, *FWindow.FHotspots);
  }
}

// After the one apply: what the stored rows decide, this window's change and the other windows
// of the network.
void TFrameOps::FinishPaste() {
  TNetwork &network = *FWindow.Network();
  try {
    if (network.VoltageLevelKey)
      network.VoltageLevelKey->Rebuild(FWindow.GetEDTableName());
    network.SetCircuitBreakerTripUnitFlag(FWindow.DataStateID(), *FWindow.FHeaders, *FWindow.FHotspots);
    FWindow.RefreshNeutralEarths();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrameOps.PasteBlock"), QString(), MessageOf(e));
  }
  FWindow.SetChangeFlag(FWindow.ChangeFlags() | ChangeFlagNetwork);
  for (TNetDiagWin *other : OtherWindowsOfNetwork(FWindow, FWindow.FOwner))
    other->AddMissingHeaders(network.NetId, *FWindow.FHeaders, ChangeFlagNetwork);
}

void TFrameOps::PasteFrameClick() {
  TNetDiagWin &window = FWindow;
  PasteBlock();
  try {
    window.Network()->SaveGraphics(*window.FHeaders);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrameOps.PasteFrameClick"), QString(), MessageOf(e));
  }
  window.RecalcDiagramExtent();
  window.RefreshGreyOut(false);
  window.UpdateScrollBars();
  const bool linksShown = window.ProtectionLinksShown();
  window.EndFrameOperation();
  window.SetProtectionLinksShown(linksShown);
}
