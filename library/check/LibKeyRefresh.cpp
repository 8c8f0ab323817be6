/*
 * Moves the key codes in a network's element rows to other versions of library keys and brings
 * along what depends on them: winding connections, neutral earths, cable withstand flags, stored
 * results and the diagram. UpdateSupersededKeys works through the entries of a library check for
 * one window; UpdateOpenNetworksForKey takes one changed key through the open diagram windows.
 * Both settle first which results lapse, which may move the window to a child state, and only then
 * edit rows, which FinishElementUpdate applies. The helpers share the element table's one cursor,
 * so a row must be located again after a walk along a chain.
 */
#include "library/check/LibKeyRefresh.h"

#include "library/check/ElementRows.h"
#include "library/check/LibraryCheck.h"

#include "diagram/DocumentMarkers.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultsInvalidation.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "netdb/SaveClients.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/TrWinding.h"
#include "network/Transformer.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/WithstandCurve.h"
#include "shell/MainAppWin.h"

#include <QDate>

#include <algorithm>
#include <memory>
#include <set>

namespace {


// Connections 1 and 5 have a neutral that is earthed.
bool HasEarthedNeutral(int connection) { return connection == 1 || connection == 5; }

// Needs the row already in edit mode and leaves posting to the caller, so the date, the mark and
// the new codes go out as one change.
void MarkChanged(TTable &elements) {
  elements.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
  elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
}

void ShowUpdateFailure(const QString &error) {
  int placed = 0;
  ShowErrorMessage(FormatMessageText(2, 14000, 17, {error}, placed));
}

// Not a failure: the user chose to leave the network as it is.
struct TLeftUnchanged {};

// Edits to this table are cached until ApplyUpdates, so a run that fails halfway can still drop
// them with CancelUpdates.
std::unique_ptr<TTable> OpenElementTable(TNetDiagWin &window) {
  auto table = std::make_unique<TTable>(WorkingDBAlias, window.GetEDTableName());
  table->SetIndexName(QLatin1String(ElementIndexName));
  table->SetCachedUpdates(true);
  table->Open();
  return table;
}

// Where a transformer's rows lie: its own row, its first winding's type code (the others
// follow), and the row its chain starts from. A machine's step-up transformer and its windings
// take the machine's SEQNO and are chained from the machine's row, whose chain also holds the
// machine's cable and neutral earths.
struct TTransformerRows {
  // Also tells the two cases apart: RefreshWindings takes any value other than tcTransformer for a
  // machine's step-up.
  int32_t Transformer;
  // Winding n has the type code Winding1 + n - 1, so the second winding's is Winding1 + 1.
  int32_t Winding1;
  int32_t ChainHead;
};
constexpr TTransformerRows NetworkTransformer{tcTransformer, tcWinding1, tcTransformer};
constexpr TTransformerRows MachineStepUp{NestedTypecode(tcSynchronousMachine, tcTransformer),
                                         NestedTypecode(tcSynchronousMachine, tcWinding1), tcSynchronousMachine};

// The last row of the transformer's chain (CHILDTC 0), with the cursor on it; false when the
// chain breaks or runs in a circle.
bool LocateChainEnd(TTable &elements, const TTransformerRows &rows, int32_t seqNo) {
  return LocateElementRow(elements, rows.ChainHead, seqNo) &&
         FollowRowChain(elements, [](TTable &row) { return RowInt(row, "CHILDTC") == 0; });
}

// Walks the chain from its head to the first neutral earth whose PARENTTC is this winding. The
// parent has to be tested because one chain can hold the neutral earths of several windings and,
// for a step-up, the machine's own. On success the cursor rests on the neutral's row; otherwise
// neutralSeqNo keeps its value. An exception is reported and gives false as well.
bool FindChainNeutral(const TTransformerRows &rows, int32_t windingTypeCode, int32_t seqNo, TTable &elements,
                      int32_t &neutralSeqNo) {
  try {
    const auto isNeutral = [windingTypeCode](TTable &row) {
      return RowInt(row, "TYPECODE") == tcNeutralEarth && RowInt(row, "PARENTTC") == windingTypeCode;
    };
    if (LocateElementRow(elements, rows.ChainHead, seqNo) && FollowRowChain(elements, isNeutral)) {
      neutralSeqNo = RowInt(elements, "SEQNO");
      return true;
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("FindNeutralRecord"), QString(), MessageOf(e));
  }
  return false;
}

// Appends a solidly earthed neutral at the chain's end; its SEQNO.
int32_t AppendNeutralEarth(TNetDiagWin &window, TTable &elements, const TTransformerRows &rows, int32_t windingTc,
                           int32_t transformerSeqNo, int32_t &nextNeutralSeqNo) {
  if (!LocateChainEnd(elements, rows, transformerSeqNo))
    throw Exception(QStringLiteral("The rows of transformer No.%1 do not end").arg(transformerSeqNo));
  const int32_t seqNo = nextNeutralSeqNo;
  // The former last row has to point at the new one, or later walks along the chain would stop
  // short of it. This is done before Append, while the cursor is still on that row.
  elements.Edit();
  elements.FieldByName(QStringLiteral("CHILDTC")).SetAsInteger(tcNeutralEarth);
  elements.FieldByName(QStringLiteral("CHILDSEQ")).SetAsInteger(seqNo);
  elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
  elements.Post();
  const QDate today = QDate::currentDate();
  elements.Append();
  const auto set = [&](const char *field, int value) { elements.FieldByName(QLatin1String(field)).SetAsInteger(value); };
  set("NETID", window.NetworkID());
  set("STATEID", window.DataStateID());
  set("TYPECODE", tcNeutralEarth);
  set("SEQNO", seqNo);
  set("PHASE", 0);
  set("RECTYPE", RecTypeLive);
  elements.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
  elements.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(ProgramSettings.UserName.Text());
  elements.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(today);
  elements.FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
  elements.FieldByName(QStringLiteral("LIBKEY1")).SetAsString(QString());
  set("KEY1LIB", 0);
  set("KEY1CODE", 0);
  set("PARENTTC", windingTc);
  set("PARENTSEQ", transformerSeqNo);
  // Zero in both values makes the earth solid; UpdateNeutralEarth writes the same pair when it
  // revives a row.
  elements.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(0);
  elements.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(0);
  set("CONTROL", ControlChanged);
  elements.Post();
  // The counter is shared by the whole run: if it comes in as 8, this row takes 8 and the next one
  // appended takes 9.
  ++nextNeutralSeqNo;
  return seqNo;
}

// The winding's neutral earth follows its new connection; the SEQNO of the neutral earth
// that is live afterwards, else 0.
int32_t UpdateNeutralEarth(TNetDiagWin &window, TTable &elements, const TTransformerRows &rows, int32_t windingTc,
                           int32_t transformerSeqNo, int connection, int32_t &nextNeutralSeqNo) {
  int32_t neutral = 0;
  const bool found = FindChainNeutral(rows, windingTc, transformerSeqNo, elements, neutral);
  // With no neutral earth in the chain, only an earthed connection needs work. A change to
  // connection 5 appends a row and returns its number; a change to 2 leaves the rows alone and
  // returns 0.
  if (!found) {
    if (HasEarthedNeutral(connection))
      return AppendNeutralEarth(window, elements, rows, windingTc, transformerSeqNo, nextNeutralSeqNo);
    return 0;
  }
  // The live row first: a retired row of the same SEQNO may stand beside it.
  if (!elements.Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {tcNeutralEarth, neutral, RecTypeLive}) &&
      !elements.Locate(QStringLiteral("TYPECODE;SEQNO"), {tcNeutralEarth, neutral}))
    return 0;
  elements.Edit();
  if (HasEarthedNeutral(connection)) {
    // Revived as solidly earthed.
    elements.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(0);
    elements.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(0);
    elements.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(RecTypeLive);
  } else {
    // The row is retired, not removed, and keeps its place in the chain, so that a later change
    // back to connection 1 or 5 can revive it under the same SEQNO.
    elements.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(RecTypeDeleted);
  }
  elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
  elements.Post();
  return HasEarthedNeutral(connection) ? neutral : 0;
}

// The windings' connections of the key version, each changed one with the neutral earth it
// implies. A machine's step-up winding also takes the key's INTVAL2 and names its neutral
// earth in INTVAL3, as choosing the key in the machine's form writes them.
void RefreshWindings(const TTransformerRows &rows, int32_t seqNo, int windings, int keyId, int keyVersion,
                     int32_t &nextNeutralSeqNo, bool &changed, TNetDiagWin &window, TTable &libraryData,
                     TTable &elements, std::vector<int32_t> &changedWindings) {
  const bool stepUp = rows.Transformer != tcTransformer;
  const auto trace = [seqNo](int n, const char *table) {
    KavroMonitor().SendError(-1, QStringLiteral("RefreshTransformer: Unable to locate winding %1 of transformer No.%2 in %3 table")
                                     .arg(n)
                                     .arg(seqNo)
                                     .arg(QLatin1String(table)));
  };
  THeaderCollection *headers = window.ElementHeaders();
  for (int n = 1; n <= windings; ++n) {
    // Record 0 of a key version belongs to the transformer as a whole, records 1, 2 and so on to
    // its windings. A winding missing from either table is logged and passed over, and the rest
    // still follow the key.
    if (!libraryData.Locate(QStringLiteral("KEYID;KEYVERSION;RECNUMBER"), {keyId, keyVersion, n})) {
      trace(n, "LD");
      continue;
    }
    const int32_t windingTc = rows.Winding1 + n - 1;
    if (!LocateElementRow(elements, windingTc, seqNo)) {
      trace(n, "ED");
      continue;
    }
    const int connection = RowInt(libraryData, "INTVAL1");
    const int sequenceData = RowInt(libraryData, "INTVAL2");
    // An equal connection leaves the neutral earth alone. For a step-up, the key's INTVAL2 may
    // still differ, and only then is the row written.
    if (RowInt(elements, "INTVAL1") == connection) {
      if (stepUp && RowInt(elements, "INTVAL2") != sequenceData) {
        elements.Edit();
        elements.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(sequenceData);
        elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
        elements.Post();
      }
      continue;
    }
    elements.Edit();
    elements.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(connection);
    if (stepUp)
      elements.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(sequenceData);
    elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
    elements.Post();
    // The drawn symbol has to follow the row's new connection. Step-up windings are left out here
    // and below: they neither ask for a repaint nor join the list for restyling.
    if (TElementHeaderRec *header = headers && !stepUp ? headers->FindElement(windingTc, seqNo) : nullptr)
      header->SymbolVariant = connection;
    if (!stepUp) {
      changed = true;
      // Kept for RestyleWindings, which runs later. If windings 1 and 3 of three have changed,
      // only those two codes are listed.
      changedWindings.push_back(windingTc);
    }
    const int32_t neutral =
        UpdateNeutralEarth(window, elements, rows, windingTc, seqNo, connection, nextNeutralSeqNo);
    // UpdateNeutralEarth may have moved the cursor, so the winding is located again; otherwise
    // INTVAL3 could land in another row. A value of 0 records that no neutral earth is live.
    if (stepUp && LocateElementRow(elements, windingTc, seqNo)) {
      elements.Edit();
      elements.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(neutral);
      elements.Post();
    }
  }
}

// The windings' neutral symbols are worked out from the rows on disk, so only once the
// changes have been applied.
void RestyleWindings(TNetDiagWin &window, TTable &elements, int32_t transformerSeqNo,
                     const std::vector<int32_t> &windings) {
  // Without drawn records or headers there is no symbol to correct, and the rows themselves are
  // already applied by now.
  TNetwork *network = window.Network();
  THeaderCollection *headers = window.ElementHeaders();
  if (!network || !network->DrawRecords || !headers)
    return;
  for (int32_t tc : windings) {
    TElementHeaderRec *header = headers->FindElement(tc, transformerSeqNo);
    const TDrawElementRec *rec = network->DrawRecords->FindElement(tc, transformerSeqNo);
    if (header && rec)
      header->NeutralEarthing = TTrWinding::UpdateNeutralEarthingStyle(elements, rec->WindingCount, rec->Orientation, *header);
  }
}

// What the stored results of the state lose when its elements move to new key versions: a
// change of network data makes all of them out of date, and first moves the window to a child
// state when other states depend on this one. False when the user declined.
bool PrepareSupersededUpdate(TNetDiagWin &window, const TLibKeyCheckList &entries, std::unique_ptr<TTable> &moved) {
  // The entries are sorted into groups first, so that each invalidation below runs at most once,
  // however many entries call for it.
  bool networkData = false, protection = false, dynamic = false, harmonic = false, otherHarmonic = false;
  for (const TLibKeyCheckEntry &entry : entries.Items()) {
    if (entry.Status != lksVersionDiffers)
      continue;
    switch (entry.LibraryTypeCode) {
    case tcProtectionDevice:
      protection = true;
      break;
    case tcAvr:
    case tcGovernor:
    case tcMechanicalLoad:
      dynamic = true;
      break;
    case tcHarmonicData:
      harmonic = true;
      otherHarmonic = otherHarmonic || entry.Subclass != 1;
      break;
    default:
      // Kinds not named above, such as cables and transformers, count as network data. A new kind
      // therefore gets the widest invalidation until it is given a case of its own.
      networkData = true;
    }
  }
  // Network data goes first because only this branch asks the user. A refusal returns before any
  // result has been dropped or any flag set.
  if (networkData) {
    if (window.StateHasDependants(window.DataStateID())) {
      if (!ConfirmYesNo(GetMessageText(5, 2000, 208)))
        return false;
      if (!window.NewChildDataState())
        throw Exception(QStringLiteral("No data state was chosen for the changed keys."));
      // The caller's table was opened for the state just left, so the rows have to be edited
      // through a new table on the state the window shows now.
      moved = OpenElementTable(window);
    }
    window.SetChangeFlag(window.ChangeFlags() | ChangeFlagDataState);
    InvalidateAllStudyResults(window);
    window.MainWindow().SaveHost().RefreshExplorer();
  }
  if (protection)
    InvalidateProtectionResults(window);
  if (dynamic)
    InvalidateStudyResults(window, {stTransientStability});
  // Subclass 1 alone drops only the stG54 results, while a single entry of another subclass adds
  // stHarmonicInjection. Entries of subclasses 1, 1 and 3 therefore drop both.
  if (harmonic) {
    InvalidateStudyResults(window, {stG54});
    if (otherHarmonic)
      InvalidateStudyResults(window, {stHarmonicInjection});
  }
  return true;
}

// A cable whose withstand data cannot be read shows no withstand symbol, as on loading.
void RefreshCableWithstandFlags(TNetDiagWin &window, TTable &elements, const std::vector<int32_t> &cables,
                                bool &changed) {
  TWithstandCurveColl curves(window.NetworkID());
  for (int32_t seqNo : cables) {
    if (!LocateElementRow(elements, tcCable, seqNo))
      continue;
    bool withstand = false;
    // Caught for each cable, so that one unreadable curve neither stops the others nor cancels the
    // key changes waiting in the table.
    try {
      withstand = curves.Add(elements)->Shown;
    } catch (const std::exception &e) {
      KavroMonitor().SendString(QStringLiteral("Error reading the withstand data of cable No.%1: ").arg(seqNo) +
                                    MessageOf(e),
                                0);
    }
    RefreshCableWithstandFlag(withstand, tcCable, seqNo, changed, window);
  }
}

using TRestyledWindings = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// The end of an update of element rows: the cables' withstand flags, the rows applied, the
// changed windings' neutral symbols, the change flag (changed rows are saved only when the
// window knows it has changes) and the repaint.
void FinishElementUpdate(TNetDiagWin &window, TTable &elements, const std::vector<int32_t> &cables,
                         const TRestyledWindings &restyle, bool rowsChanged, bool repaint) {
  // repaint is this function's own copy, and this call can still turn it on. It reads the rows
  // before they are applied, unlike the restyling below.
  if (!cables.empty())
    RefreshCableWithstandFlags(window, elements, cables, repaint);
  if (elements.UpdatesPending())
    elements.ApplyUpdates();
  for (const auto &[seqNo, windings] : restyle)
    RestyleWindings(window, elements, seqNo, windings);
  if (rowsChanged)
    window.SetChangeFlag(window.ChangeFlags() | ChangeFlagDataState);
  // Comes last, so that the windows are drawn with the flags and neutral symbols set above.
  if (repaint)
    window.RepaintNetworkWindows();
}

// Puts the new code into each slot of the row that holds the old one of that library.
bool RewriteKeySlots(TTable &elements, int32_t oldKeyId, int32_t library, int32_t newCode, const QString *keyName,
                     bool wholeCode, int32_t oldCode) {
  // At least slot 1 is searched, even for a type whose key count is 0.
  const int slotCount = std::max(GetLibraryKeyCount(RowInt(elements, "TYPECODE")), 1);
  bool any = false;
  for (int n = 1; n <= slotCount; ++n) {
    const int32_t code = RowInt(elements, KeySlotField("KEY%1CODE", n));
    // With wholeCode the slot must hold oldCode exactly, version included; without it, any version
    // of oldKeyId matches. If key 12 moves to version 5 and oldCode names version 3, the first way
    // changes only slots on version 3, the second also those on version 4.
    const bool same = wholeCode ? code == oldCode : code > 0 && TqvLibCode::GetKeyId(code) == oldKeyId;
    // The library number belongs to the match, since a key id alone does not tell which of the
    // network's libraries it comes from.
    if (!same || RowInt(elements, KeySlotField("KEY%1LIB", n)) != library)
      continue;
    // Editing starts at the first match, so a row without one is neither opened for editing nor
    // marked as changed. Further matching slots join the same edit.
    if (!any)
      elements.Edit();
    any = true;
    elements.FieldByName(KeySlotField("KEY%1CODE", n)).SetAsInteger(newCode);
    // A name longer than 12 characters is cut. When no name is passed, the slot keeps the one it
    // had.
    if (keyName)
      elements.FieldByName(KeySlotField("LIBKEY%1", n)).SetAsString(keyName->left(12));
  }
  if (any) {
    MarkChanged(elements);
    elements.Post();
  }
  return any;
}

} // namespace

// --- Neutral earths and transformers ---

int32_t NextNeutralEarthSeqNo(TTable &elements) {
  // RECTYPE is not looked at, so a number held by a retired neutral earth is not given out again.
  // Numbers 3 and 7 give 8; a table without neutral earths gives 1.
  int32_t greatest = 0;
  elements.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")}, [&](qint64, const std::vector<int> &row) {
    if (row[0] == tcNeutralEarth)
      greatest = std::max(greatest, row[1]);
  });
  return greatest + 1;
}

// Covers network transformers only, because the walk starts from the transformer's own row; a
// step-up's chain starts from its machine.
bool FindNeutralRecord(int32_t windingTypeCode, int32_t transformerSeqNo, TTable &elements, int32_t &neutralSeqNo) {
  return FindChainNeutral(NetworkTransformer, windingTypeCode, transformerSeqNo, elements, neutralSeqNo);
}

// The core value comes from record 0 of the key version and goes to the drawn element at once; the
// windings are left to RefreshWindings. Without a record 0 the core value stays as it was and the
// windings are still gone through. The flag changed is set but not cleared here, so one flag can
// gather a whole run.
void RefreshTransformer(int32_t seqNo, int keyId, int keyVersion, int32_t &nextNeutralSeqNo, bool &changed,
                        TNetDiagWin &window, TTable &libraryData, TTable &elements,
                        std::vector<int32_t> &changedWindings) {
  if (!LocateElementRow(elements, tcTransformer, seqNo))
    return;
  if (libraryData.Locate(QStringLiteral("KEYID;KEYVERSION;RECNUMBER"), {keyId, keyVersion, 0})) {
    const int core = RowInt(libraryData, "INTVAL3");
    elements.Edit();
    elements.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(core);
    elements.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlChanged);
    elements.Post();
    if (TNetwork *network = window.Network(); network && network->DrawRecords)
      TTransformer::SetTransformerCoreConstFlag(seqNo, core, *network->DrawRecords);
  }
  // INTVAL2 of the transformer's row gives the number of windings, so the cursor must still be on
  // that row when this argument is read.
  RefreshWindings(NetworkTransformer, seqNo, RowInt(elements, "INTVAL2"), keyId, keyVersion, nextNeutralSeqNo,
                  changed, window, libraryData, elements, changedWindings);
}

void RefreshMachineStepUp(int32_t machineSeqNo, int keyId, int keyVersion, int32_t &nextNeutralSeqNo, bool &changed,
                          TNetDiagWin &window, TTable &libraryData, TTable &elements) {
  // A retired step-up transformer keeps the windings it was retired with.
  if (!elements.Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {MachineStepUp.Transformer, machineSeqNo, RecTypeLive}))
    return;
  // Stays empty, because RefreshWindings lists only the windings of network transformers.
  std::vector<int32_t> unused;
  // The number of windings is fixed at 2 for a step-up and not read from its row.
  RefreshWindings(MachineStepUp, machineSeqNo, 2, keyId, keyVersion, nextNeutralSeqNo, changed, window, libraryData,
                  elements, unused);
}

// Acts only on a real difference, so an unchanged cable costs no hot spot update and asks for no
// repaint. An element that is not drawn is passed over.
void RefreshCableWithstandFlag(bool withstand, int32_t typecode, int32_t seqNo, bool &changed, TNetDiagWin &window) {
  TNetwork *network = window.Network();
  TDrawElementRec *rec = network && network->DrawRecords ? network->DrawRecords->FindElement(typecode, seqNo) : nullptr;
  if (!rec || bool(rec->Withstand) == withstand)
    return;
  rec->Withstand = withstand ? 1 : 0;
  rec->Changed = 1;
  changed = true;
  window.UpdateHotSpots(*rec);
}

// --- From the superseded-key list ---

bool UpdateSupersededKeys(TNetDiagWin &window, TTable &elements, const TLibKeyCheckList &entries,
                          const TNetworkLibraryPair &libraries) {
  // Declared outside the try block, so that a table it holds still exists when the handler cancels
  // updates through the table pointer.
  std::unique_ptr<TTable> moved;
  TTable *table = &elements;
  try {
    if (!PrepareSupersededUpdate(window, entries, moved))
      return false;
    if (moved)
      table = moved.get();
    // Read only after a possible move to a child state, so that the numbering starts from the
    // table that is really edited.
    int32_t nextNeutral = NextNeutralEarthSeqNo(*table);
    bool repaint = false, rowsChanged = false;
    TRestyledWindings restyle;
    std::vector<int32_t> cables;
    for (const TLibKeyCheckEntry &entry : entries.Items()) {
      if (entry.Status != lksVersionDiffers)
        continue;
      TLibDBTables *library = libraries.Library(entry.LibraryNumber);
      const int keyId = TqvLibCode::GetKeyId(entry.KeyCode);
      // An entry without a library, or whose key the library does not hold, is skipped, and the
      // run goes on.
      if (!library || !library->KeyTable().Locate(QStringLiteral("KEYID"), {keyId}))
        continue;
      const int version = library->KeyTable().FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
      const int32_t newCode = TqvLibCode::Make(keyId, version);
      // Only the live row moves: a retired row keeps the key it was retired with.
      if (!table->Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {entry.ElementTypeCode, entry.SeqNo, RecTypeLive}))
        continue;
      // Matching the whole code ties the entry to the version it was listed with. False means that
      // no slot holds that code in that library now, for instance because an earlier entry for the
      // same element has moved it; the windings are then not gone through again.
      if (!RewriteKeySlots(*table, keyId, entry.LibraryNumber, newCode, nullptr, true, entry.KeyCode))
        continue;
      rowsChanged = true;
      if (entry.ElementTypeCode == tcCable) {
        cables.push_back(entry.SeqNo);
      } else if (entry.ElementTypeCode == tcTransformer) {
        std::vector<int32_t> windings;
        RefreshTransformer(entry.SeqNo, keyId, version, nextNeutral, repaint, window, library->DataTable(), *table,
                           windings);
        if (!windings.empty())
          restyle.emplace_back(entry.SeqNo, std::move(windings));
      } else if (entry.ElementTypeCode == MachineStepUp.Transformer) {
        RefreshMachineStepUp(entry.SeqNo, keyId, version, nextNeutral, repaint, window, library->DataTable(), *table);
      }
    }
    FinishElementUpdate(window, *table, cables, restyle, rowsChanged, repaint);
    // True only if at least one row took a new code; a list whose entries were all passed over
    // gives false, just as a refusal does.
    return rowsChanged;
  } catch (const std::exception &e) {
    // Nothing of a half-done run may stay cached, above all in the caller's table, which outlives
    // this function.
    if (table->UpdatesPending())
      table->CancelUpdates();
    ShowUpdateFailure(MessageOf(e));
    return false;
  }
}

// --- From the library manager ---

std::vector<int32_t> ElementTypeCodesOfKeyKind(int32_t keyTypeCode, int32_t subclass) {
  // Narrows the scan in ElementsUsingKey to the rows that can carry such a key. An empty list
  // means that no row qualifies, as for harmonic data of a subclass other than 1. A kind without a
  // case stands for the element of the same code.
  switch (keyTypeCode) {
  case tcCable:
    return {tcCable, 2051, 1795, 10499, 10755, 11011, 11267};
  case tcTransformer:
    return {tcTransformer, tcSynchronousMachine, MachineStepUp.Transformer};
  case tcInductionMachine:
    return {tcInductionMachine, tcWindTurbineGenerator};
  case tcSynchronousMachine:
  case tcAvr:
    return {tcSynchronousMachine, tcWindTurbineGenerator};
  case tcGovernor:
    return {tcSynchronousMachine};
  case tcMechanicalLoad:
    return {tcInductionMachine, tcSynchronousMachine};
  case tcTimeVariantFunction:
    return subclass == 1 ? std::vector<int32_t>{tcWindTurbineGenerator} : std::vector<int32_t>{};
  case tcWindTurbineModel:
    return {tcWindTurbineGenerator};
  case tcHarmonicData:
    return subclass == 1 ? std::vector<int32_t>{tcBusbar} : std::vector<int32_t>{};
  default:
    return {keyTypeCode};
  }
}

namespace {

using TElementSet = std::set<std::pair<int32_t, int32_t>>;

// Elements are noted by type code and SEQNO, not by row position, so the result can still be used
// after the window has moved to a child state. The set also folds repeated finds together: an
// element with the key in slots 1 and 3 appears once.
TElementSet ElementsUsingKey(TNetDiagWin &window, const TChangedLibraryKey &key, int library) {
  const std::vector<int32_t> codes = ElementTypeCodesOfKeyKind(key.TypeCode, key.Subclass);
  const std::set<int32_t> kinds(codes.begin(), codes.end());
  const int keyId = TqvLibCode::GetKeyId(key.NewCode);
  TElementSet found;
  TTable elements(WorkingDBAlias, window.GetEDTableName());
  elements.SetReadOnly(true);
  elements.SetIndexName(QLatin1String(ElementIndexName));
  elements.Open();
  for (elements.First(); !elements.Eof(); elements.Next()) {
    const int32_t typecode = RowInt(elements, "TYPECODE");
    if (!kinds.count(typecode) || RowInt(elements, "RECTYPE") == RecTypeDeleted)
      continue;
    const int slotCount = std::max(GetLibraryKeyCount(typecode), 1);
    for (int n = 1; n <= slotCount; ++n) {
      const int32_t code = RowInt(elements, KeySlotField("KEY%1CODE", n));
      // The key's version is left out of the comparison, because an element is to be moved from
      // whichever version it is on.
      if (code > 0 && TqvLibCode::GetKeyId(code) == keyId && RowInt(elements, KeySlotField("KEY%1LIB", n)) == library)
        found.insert({typecode, RowInt(elements, "SEQNO")});
    }
  }
  elements.Close();
  return found;
}

void InvalidateHarmonicResults(TNetDiagWin &window, int32_t subclass) {
  InvalidateStudyResults(window, {stG54});
  if (subclass != 1)
    InvalidateStudyResults(window, {stHarmonicInjection});
}

// What the results of the state lose; for network data the window may first move to a
// child state. Throws TLeftUnchanged when the user keeps this network as it is.
void PrepareKeyUpdate(TNetDiagWin &window, const TChangedLibraryKey &key) {
  // The kinds named here are settled without a question and without the change flag;
  // FinishElementUpdate sets that flag later if a row takes the new code.
  switch (key.TypeCode) {
  case tcProtectionDevice:
    InvalidateProtectionResults(window);
    return;
  case tcAvr:
  case tcGovernor:
  case tcMechanicalLoad:
    InvalidateStudyResults(window, {stTransientStability});
    return;
  case tcHarmonicData:
    InvalidateHarmonicResults(window, key.Subclass);
    return;
  default:
    break;
  }
  if (window.StateHasDependants(window.DataStateID())) {
    int placed = 0;
    // The answer works the other way round from the one in PrepareSupersededUpdate: yes leaves
    // this network alone, and no goes on to a child state. Getting no child state also counts as
    // leaving it alone, not as an error.
    if (ConfirmYesNo(FormatMessageText(2, 14000, 25, {window.NetworkName()}, placed)) || !window.NewChildDataState())
      throw TLeftUnchanged{};
  }
  window.SetChangeFlag(window.ChangeFlags() | ChangeFlagDataState);
  InvalidateAllStudyResults(window);
  window.MainWindow().SaveHost().RefreshExplorer();
}

void UpdateElementsToKey(TNetDiagWin &window, const TElementSet &elements, const TChangedLibraryKey &key, int library) {
  std::unique_ptr<TTable> table;
  try {
    // Has to come before the table is opened, since it may move the window to a state with other
    // rows.
    PrepareKeyUpdate(window, key);
    table = OpenElementTable(window);
    const int keyId = TqvLibCode::GetKeyId(key.NewCode);
    std::vector<std::pair<int32_t, int32_t>> transformers;
    std::vector<int32_t> cables;
    bool rowsChanged = false;
    for (const auto &[typecode, seqNo] : elements) {
      // The elements were gathered before a possible move, so each is looked up afresh in the
      // table now open. One without a live row or a matching slot is skipped.
      if (!table->Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {typecode, seqNo, RecTypeLive}) ||
          !RewriteKeySlots(*table, keyId, library, key.NewCode, &key.KeyName, false, 0))
        continue;
      rowsChanged = true;
      // A synchronous machine's row can carry a transformer key too. It takes the new code above
      // but is not collected, since the windings are reached through the transformer's own type
      // code. Cable keys in rows of other types likewise get no withstand check.
      if (key.TypeCode == tcTransformer && (typecode == tcTransformer || typecode == MachineStepUp.Transformer))
        transformers.emplace_back(typecode, seqNo);
      else if (key.TypeCode == tcCable && typecode == tcCable)
        cables.push_back(seqNo);
    }
    bool repaint = false;
    TRestyledWindings restyle;
    // The library's data is needed only for windings, so its table is not opened when no
    // transformer row has changed.
    if (!transformers.empty()) {
      TTable libraryData(TDatabase(key.LibraryFolder), key.LibraryName + QLatin1String(DataTableSuffix));
      libraryData.SetReadOnly(true);
      libraryData.Open();
      int32_t nextNeutral = NextNeutralEarthSeqNo(*table);
      const int version = TqvLibCode::GetKeyVersion(key.NewCode);
      for (const auto &[typecode, seqNo] : transformers) {
        if (typecode != tcTransformer) {
          RefreshMachineStepUp(seqNo, keyId, version, nextNeutral, repaint, window, libraryData, *table);
          continue;
        }
        std::vector<int32_t> windings;
        RefreshTransformer(seqNo, keyId, version, nextNeutral, repaint, window, libraryData, *table, windings);
        if (!windings.empty())
          restyle.emplace_back(seqNo, std::move(windings));
      }
    }
    FinishElementUpdate(window, *table, cables, restyle, rowsChanged, repaint);
  } catch (const TLeftUnchanged &) {
  } catch (const std::exception &e) {
    // The table is still null when the failure came from PrepareKeyUpdate or from opening it.
    if (table && table->UpdatesPending())
      table->CancelUpdates();
    ShowUpdateFailure(MessageOf(e));
  }
}

void RefreshDocumentMarkers(TNetDiagWin &window, const TElementSet &elements, int level) {
  TNetwork *network = window.Network();
  if (!network || !network->DrawRecords)
    return;
  for (const auto &[typecode, seqNo] : elements) {
    TDrawElementRec *rec = network->DrawRecords->FindElement(typecode, seqNo);
    if (!rec)
      continue;
    ShowDocumentState(window, *rec, level);
  }
  // Only the graphics are flagged as changed, because no element row is written here.
  window.SetChangeFlag(window.ChangeFlags() | ChangeFlagGraphics);
  window.RefreshDiagram();
}

// 1 or 2 when the network names the library, else 0; the names are compared without regard
// to case.
int NetworkLibraryNumber(int networkId, const QString &libraryPath) {
  TTable network(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, networkId));
  network.SetReadOnly(true);
  network.Open();
  // A network table without this row gives 0, the same as a library the network does not name, and
  // the caller then leaves the network as it is.
  if (!network.Locate(QStringLiteral("RECTYPE"), {RecTypeNetwork}))
    return 0;
  // Library 1 is tried first, so it wins if both fields name the same path.
  for (int n : {1, 2})
    if (network.FieldByName(KeySlotField("LIBRARY_%1", n)).AsString().trimmed().compare(libraryPath, Qt::CaseInsensitive) == 0)
      return n;
  return 0;
}

} // namespace

void UpdateOpenNetworksForKey(TMainAppWin &main, const TChangedLibraryKey &key) {
  int placed = 0;
  // Asked once for all windows; a no leaves every one of them as it is.
  if (!ConfirmYesNo(FormatMessageText(2, 14000, 24, {key.KeyName}, placed)))
    return;
  const QString libraryPath = AddTrailingBackslash(key.LibraryFolder) + key.LibraryName;
  std::set<std::pair<int, int>> handled;
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
    auto *window = dynamic_cast<TNetDiagWin *>(main.GetDiagramWindow(slot));
    if (!window)
      continue;
    // Noted as shown before the update, which may move the window to a child state.
    const std::pair<int, int> shown{window->NetworkID(), window->DataStateID()};
    // Several windows may show the same network and state, and one pass serves them all. With
    // network 4, state 2 in slots 1 and 3, slot 3 is skipped.
    if (handled.count(shown))
      continue;
    // Caught for each window, so a failure is shown and the next slots still get their turn. The
    // failed pair counts as handled, so another window on it does not repeat the attempt.
    try {
      const int library = NetworkLibraryNumber(window->NetworkID(), libraryPath);
      if (library != 0) {
        const TElementSet elements = ElementsUsingKey(*window, key, library);
        if (!elements.empty()) {
          // The key's code and its documents can change separately; a change of documents alone
          // writes no element row.
          if (key.CodeChanged)
            UpdateElementsToKey(*window, elements, key, library);
          if (key.DocumentsChanged)
            RefreshDocumentMarkers(*window, elements, key.DocumentLevel);
        } else if (key.TypeCode == tcHarmonicData) {
          // Harmonic data of a subclass other than 1 has no element rows to search, so the set is
          // empty and its results have to be dropped here. With subclass 1 this branch is reached
          // when no live busbar uses the key.
          InvalidateHarmonicResults(*window, key.Subclass);
        }
        window->ClearDiagramResults(true);
      }
    } catch (const std::exception &e) {
      ShowUpdateFailure(MessageOf(e));
    }
    handled.insert(shown);
    main.SaveHost().RefreshExplorer();
  }
}
