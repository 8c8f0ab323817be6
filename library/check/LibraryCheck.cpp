/*
 * Checks the library keys named by a network's element rows against the key tables of the
 * network's one or two libraries. CheckNetworkLibraryKeys opens the libraries first, then scans
 * the element table once; each filled key slot is looked up, given a status and added to a list
 * with a count per status. Lookups are remembered by code and library, so a key shared by many
 * elements is searched for once. Afterwards one form is loaded for each kind of problem found.
 * InstallLibraryChecks registers the check to be run for a network's window.
 */
#include "library/check/LibraryCheck.h"

#include "library/check/ElementRows.h"
#include "library/check/LibKeyErrorsForm.h"

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Elements.h"
#include "network/core/ElementColl.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <QFileInfo>
#include <QLabel>
#include <QTextStream>

#include <algorithm>

namespace {


// The element kinds whose rows are examined as they stand; tap changers, switches and
// protection devices are examined only when the state has not deleted them.
bool IsPlainCheckedKind(int32_t typecode) {
  // Kinds in neither this list nor IsAttachedKind are passed over by the check, whatever their key
  // slots hold.
  static constexpr int32_t kinds[] = {tcBusbar, tcLine, tcCable, tcTransformer, tcInductionMachine,
                                      tcSynchronousMachine, tcShunt, tcSeriesElement, tcWindTurbineGenerator,
                                      1795, 2051, 2052, 10499, 10755, 11011, 11267};
  return std::find(std::begin(kinds), std::end(kinds), typecode) != std::end(kinds);
}

bool IsAttachedKind(int32_t typecode) {
  return typecode == tcTapChanger || typecode == tcSwitch || typecode == tcProtectionDevice;
}

// Slot 1 of these kinds must hold a key of the element's own kind; of switches only the
// circuit breakers have one.
bool ComparesKind(int32_t typecode, int switchKind) {
  // Also serves CheckElementTable as the test that a switch is a circuit breaker. For kinds that
  // answer false here, a key of another kind is not reported.
  switch (typecode) {
  case tcLine:
  case tcCable:
  case tcTransformer:
  case tcTapChanger:
  case tcInductionMachine:
  case tcSynchronousMachine:
  case tcShunt:
  case tcProtectionDevice:
  case tcSeriesElement:
    return true;
  case tcSwitch:
    return IsCircuitBreakerKind(switchKind);
  default:
    return false;
  }
}

// The columns of an element row the check reads, read for all rows in one pass: walking the
// table's cursor would read every column of every row.
enum TCheckedColumn : size_t { ccTypecode, ccSeqNo, ccRecType, ccIntVal1, ccIntVal3, ccIntVal4, ccFirstSlot };
constexpr int MaxKeySlots = 4;
// The order must match TCheckedColumn, whose values index the scanned row. Six fixed columns come
// first, then a code and library pair for each slot: slot 1 at 6 and 7, slot 2 at 8 and 9, up to
// slot 4 at 12 and 13.
QStringList CheckedColumns() {
  QStringList columns{QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"),   QStringLiteral("RECTYPE"),
                      QStringLiteral("INTVAL1"),  QStringLiteral("INTVAL3"), QStringLiteral("INTVAL4")};
  for (int n = 1; n <= MaxKeySlots; ++n)
    columns << KeySlotField("KEY%1CODE", n) << KeySlotField("KEY%1LIB", n);
  return columns;
}
// Slots are numbered from 1, as in the field names; n = 3 reads index 6 + 2 * 2 = 10.
int SlotCode(const std::vector<int> &row, int n) { return row[ccFirstSlot + size_t(2 * (n - 1))]; }
int SlotLibrary(const std::vector<int> &row, int n) { return row[ccFirstSlot + size_t(2 * (n - 1)) + 1]; }

void ShowMessageWithError(int context, int number, const QString &error) {
  ShowErrorMessage(GetMessageText(2, context, number) + QLatin1Char(' ') + error);
}

// A failure already shown to the user; the opening ends without another message.
struct TReported {};

} // namespace

// Decides whether an empty first slot is a problem. Some kinds depend on a value of the row: trip
// units, grid infeed machines and switches other than circuit breakers may go without a key.
bool ElementNeedsLibraryKey(int32_t typecode, int intVal1, int intVal3, int intVal4) {
  switch (typecode) {
  case tcLine:
  case tcCable:
  case tcTransformer:
  case tcTapChanger:
  case tcInductionMachine:
  case tcShunt:
  case tcSeriesElement:
    return true;
  case tcProtectionDevice:
    // Each of the three values matters to one kind only: intVal1 here, intVal4 for synchronous
    // machines and intVal3 for switches.
    return !IsTripUnitSubclass(intVal1);
  case tcSynchronousMachine:
    return intVal4 != GridInfeedVariant;
  case tcSwitch:
    return IsCircuitBreakerKind(intVal3);
  default:
    return false;
  }
}

// --- The entry list ---

void TLibKeyCheckList::Add(TLibKeyCheckEntry entry) { FItems.push_back(std::move(entry)); }

// Orders by key code, then library number, and only when entries were added since the last call;
// FOrdered tells how many leading entries are already in order. Entries for missing keys have code
// 0 and so come first. A later Add may move the vector's storage, so the returned reference should
// not be held across it.
const std::vector<TLibKeyCheckEntry> &TLibKeyCheckList::Items() const {
  if (FOrdered < FItems.size()) {
    const auto less = [](const TLibKeyCheckEntry &a, const TLibKeyCheckEntry &b) {
      return a.KeyCode != b.KeyCode ? a.KeyCode < b.KeyCode : a.LibraryNumber < b.LibraryNumber;
    };
    // The new entries, latest first, ahead of the ordered ones: a stable sort then puts each
    // new entry before the equal ones already there, as inserting it in order would.
    std::reverse(FItems.begin() + std::ptrdiff_t(FOrdered), FItems.end());
    // With A and B in order and C, then D added, the reversal gives A B D C and the rotation D C A
    // B. If all four compare equal, that is the final order.
    std::rotate(FItems.begin(), FItems.begin() + std::ptrdiff_t(FOrdered), FItems.end());
    std::stable_sort(FItems.begin(), FItems.end(), less);
    FOrdered = FItems.size();
  }
  return FItems;
}

// --- The network's libraries ---

TNetworkLibraryPair::TNetworkLibraryPair() = default;
TNetworkLibraryPair::~TNetworkLibraryPair() = default;

// Null for any number but 1 and 2, and for a library the network does not name or that failed to
// open. The pair keeps ownership.
TLibDBTables *TNetworkLibraryPair::Library(int number) const {
  return number == 1 || number == 2 ? FLibraries[size_t(number - 1)].get() : nullptr;
}

// A network that names no library still opens successfully; its slots stay null, and Lookup then
// finds nothing for its keys. A failure is shown to the user before false is returned, so callers
// need not report it again.
bool TNetworkLibraryPair::Open(int networkId) {
  try {
    QString library1, library2;
    try {
      TTable network(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, networkId));
      network.Open();
      if (!network.Locate(QStringLiteral("RECTYPE"), {RecTypeNetwork}))
        throw Exception(QStringLiteral("The network has no network record"));
      library1 = network.FieldByName(QStringLiteral("LIBRARY_1")).AsString().trimmed();
      library2 = network.FieldByName(QStringLiteral("LIBRARY_2")).AsString().trimmed();
      // A bare name is a library beside the network database; the network keeps the full path
      // from now on.
      if (!library1.isEmpty() && LibraryPathPart(library1).isEmpty()) {
        // Saved at once, before the library is opened, so the full path stays in the network
        // record even if the opening then fails.
        library1 = AddTrailingBackslash(ProgramSettings.NetDBPath) + library1;
        network.Edit();
        network.FieldByName(QStringLiteral("LIBRARY_1")).SetAsString(library1);
        network.Post();
      }
      network.Close();
    } catch (const std::exception &e) {
      ShowMessageWithError(14100, 1, MessageOf(e));
      return false;
    }
    if (!library1.isEmpty() && !OpenOne(1, library1))
      return false;
    if (!library2.isEmpty() && !OpenOne(2, library2))
      return false;
    return true;
  } catch (const TReported &) {
    return false;
  } catch (const std::exception &e) {
    ShowMessageWithError(14100, 4, MessageOf(e));
    return false;
  }
}

// The path is the folder and library name without a suffix; adding the key table's suffix gives
// the file whose existence is tested before any opening is tried.
bool TNetworkLibraryPair::OpenOne(int number, const QString &path) {
  const QString name = LibraryFilePart(path);
  const QString folder = LibraryPathPart(path);
  if (!QFileInfo::exists(path + QLatin1String(KeyTableSuffix))) {
    int count = 0;
    ShowErrorMessage(FormatMessageText(2, 14100, 3, {name, folder}, count));
    return false;
  }
  FPaths[size_t(number - 1)] = path;
  auto library = std::make_unique<TLibDBTables>();
  try {
    // The library's own opening shows what went wrong.
    if (!library->OpenLibraryTables(name, folder, false, true, false, false))
      return false;
  } catch (const std::exception &e) {
    ShowMessageWithError(14100, 2, MessageOf(e));
    return false;
  }
  // Stored only after a successful opening, so Library does not hand out tables that failed to
  // open.
  FLibraries[size_t(number - 1)] = std::move(library);
  return true;
}

// --- The check ---

int TLibraryCheck::ProblemCount() const {
  // These are the same four kinds for which CheckNetworkLibraryKeys loads forms; a kind added to
  // one place must be added to the other, or its entries go unlisted.
  return FCounts[lksVersionDiffers] + FCounts[lksDeleted] + FCounts[lksMissing] + FCounts[lksWrongKind];
}

// Retired rows of attached kinds are noted in the same pass that examines the live ones. A retired
// row therefore keeps its element from being checked only if the scan delivers it before the live
// row.
void TLibraryCheck::CheckElementTable(TTable &elements) {
  FCounts = {};
  TDelElmColl deleted;
  elements.ScanIntegers(CheckedColumns(), [&](qint64, const std::vector<int> &row) {
    const int32_t typecode = row[ccTypecode];
    const int32_t seqNo = row[ccSeqNo];
    if (row[ccRecType] != RecTypeLive) {
      // An element may hold several retired rows (one per phase and change).
      if (IsAttachedKind(typecode) && !deleted.Contains(typecode, seqNo))
        deleted.Add(typecode, seqNo);
      return;
    }
    // Plain kinds need no look at the retired rows. Of the attached kinds, a switch must also be a
    // circuit breaker; other switches are skipped even if a slot holds a code.
    if (IsPlainCheckedKind(typecode))
      CheckElementKeys(row);
    else if (IsAttachedKind(typecode) && !deleted.Contains(typecode, seqNo) &&
             (typecode != tcSwitch || ComparesKind(tcSwitch, row[ccIntVal3])))
      CheckElementKeys(row);
  });
}

void TLibraryCheck::CheckElementKeys(const std::vector<int> &row) {
  const int32_t typecode = row[ccTypecode];
  const int32_t seqNo = row[ccSeqNo];
  // Capped because only MaxKeySlots pairs of columns are scanned; a higher slot number would read
  // past the end of the row.
  const int slotCount = std::min(GetLibraryKeyCount(typecode), MaxKeySlots);
  for (int n = 1; n <= slotCount; ++n) {
    const int32_t code = SlotCode(row, n);
    if (code <= 0) {
      // Only the first slot can be reported as missing; the others may be empty for any kind.
      if (n == 1 && ElementNeedsLibraryKey(typecode, row[ccIntVal1], row[ccIntVal3], row[ccIntVal4]))
        AddEntry({typecode, seqNo, 0, QString(), 0, 0, 0, lksMissing});
      continue;
    }
    const int32_t library = SlotLibrary(row, n);
    const TKeyLookup &key = Lookup(code, library);
    TLibKeyCheckEntry entry{typecode, seqNo, code, key.Name, library, key.TypeCode, key.Subclass, key.Status};
    // The kind is judged per element: two elements of different kinds may share one key.
    if (n == 1 && key.Found && key.TypeCode != typecode && ComparesKind(typecode, row[ccIntVal3]))
      entry.Status = lksWrongKind;
    AddEntry(std::move(entry));
  }
}

void TLibraryCheck::AddEntry(TLibKeyCheckEntry entry) {
  // Counted before the move, while the entry is still whole.
  ++FCounts[entry.Status];
  FEntries.Add(std::move(entry));
}

// Unsuccessful searches are remembered as well, so a code absent from its library is not searched
// for again. FLookupCount rises only when a key table is actually searched, not for remembered
// keys or for a library that is not open.
const TLibraryCheck::TKeyLookup &TLibraryCheck::Lookup(int32_t code, int32_t library) {
  const auto held = FLookups.find({code, library});
  if (held != FLookups.end())
    return held->second;
  TKeyLookup key;
  if (TLibDBTables *tables = FLibraries.Library(library)) {
    ++FLookupCount;
    TTable &keys = tables->KeyTable();
    // The code packs a key id and a version. The row is found by id alone, and the version is
    // compared with the library's current one below.
    if (keys.Locate(QStringLiteral("KEYID"), {TqvLibCode::GetKeyId(code)})) {
      key.Found = true;
      key.Name = keys.FieldByName(QStringLiteral("KEYNAME")).AsString().left(12);
      key.TypeCode = RowInt(keys, "TYPECODE");
      key.Subclass = RowInt(keys, "SUBCLASS");
      // Deletion is tested before the version, so a deleted key with an outdated version is
      // reported as deleted.
      if (RowInt(keys, "KEYSTATUS") < KeyStatusLive)
        key.Status = lksDeleted;
      else if (RowInt(keys, "CURRENT_VERSION") != TqvLibCode::GetKeyVersion(code))
        key.Status = lksVersionDiffers;
      else
        key.Status = lksInOrder;
    }
  }
  return FLookups.emplace(std::make_pair(code, library), key).first->second;
}

// --- On opening a network ---

namespace {

// Both the network and the state must match; the same network shown in another state does not
// count. The window being opened is itself left out of the search.
bool ShownInAnotherWindow(int networkId, int stateId, const TNetDiagWin &window) {
  const TMainAppWin &main = window.MainWindow();
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot) {
    const TShellDiagramWindow *other = main.GetDiagramWindow(slot);
    if (other && other != &window && other->NetworkID() == networkId && other->DataStateID() == stateId)
      return true;
  }
  return false;
}

} // namespace

// True means that the check ran or was not needed, not that the keys are in order: problems are
// listed and the answer is still true. False means that a library could not be opened or that an
// error stopped the check.
bool CheckNetworkLibraryKeys(int networkId, int stateId, TNetDiagWin &window, TLibKeyListing listing) {
  if (ShownInAnotherWindow(networkId, stateId, window))
    return true;
  TNetworkLibraryPair libraries;
  if (!libraries.Open(networkId))
    return false;
  TTable elements(WorkingDBAlias, window.GetEDTableName());
  bool result = false;
  try {
    elements.SetIndexName(QLatin1String(ElementIndexName));
    // Switched on before the table is opened, so that changes made from a form stay pending until
    // applied or cancelled.
    elements.SetCachedUpdates(true);
    elements.Open();
    TLibraryCheck check(libraries);
    check.CheckElementTable(elements);
    if (check.ProblemCount() > 0)
      for (int kind : {lksVersionDiffers, lksDeleted, lksMissing, lksWrongKind})
        if (check.Count(kind) > 0) {
          // The entries come from the single scan above. The table is not scanned again between
          // forms, so a later form shows statuses found before any change made in an earlier one.
          TLibKeyErrorsForm form(&window);
          form.LoadErrors(elements, check.Entries(), window, libraries, kind);
          if (listing == TLibKeyListing::Modal)
            form.exec();
          else
            QTextStream(stderr) << "Kavro: " << form.windowTitle() << ": " << form.ErrorLabel->text() << "\n";
        }
    result = true;
  } catch (const std::exception &e) {
    ShowMessageWithError(14000, 19, MessageOf(e));
  }
  // Reached after an error too, since exceptions are caught above. Changes nobody applied are
  // dropped before the table is closed.
  if (elements.CachedUpdates() && elements.UpdatesPending())
    elements.CancelUpdates();
  elements.Close();
  return result;
}

void InstallLibraryChecks(TLibKeyListing listing) {
  SetNetworkLibraryCheck([listing](int networkId, TShellDiagramWindow &window) {
    auto *diagram = dynamic_cast<TNetDiagWin *>(&window);
    // A window of another class has no element table to check here and passes with true.
    return !diagram || CheckNetworkLibraryKeys(networkId, diagram->DataStateID(), *diagram, listing);
  });
}
