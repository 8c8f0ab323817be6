#include "companions/tallyon/Tallyon.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "library/shared/LibraryKeyUses.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int KeySlots = 4;
// The breaker keys whose current data may name a trip unit, and where.
constexpr int BreakerSubclassFirst = 1;
constexpr int BreakerSubclassLast = 5;

QString KeyTableName(const QString &ALibraryName) { return ALibraryName + QLatin1String(KeyTableSuffix); }
QString DataTableName(const QString &ALibraryName) { return ALibraryName + QLatin1String(DataTableSuffix); }

bool IsTripUnitKey(const TLibraryKey &AKey) {
  return AKey.TypeCode == tcProtectionDevice && IsTripUnitSubclass(AKey.SubClass);
}

bool SameText(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// The packed key codes the network's live elements name in their key keySlots for the library
// of this number: one pass over the network's element rows.
std::unordered_set<int32_t> NetworkKeyCodes(const QString &ADatabasePath, const QString &ADatabaseName, int ANetworkId,
                                            int ALibraryNumber) {
  TQuery elements(ADatabasePath);
  QStringList columns;
  for (int n = 1; n <= KeySlots; ++n)
    columns << QStringLiteral("KEY%1CODE, KEY%1LIB").arg(n);
  elements.SetSQL(QStringList{QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")), QStringLiteral("FROM ") +
                              SqlIdentifier(ADatabaseName + QStringLiteral("_ED")),
                              QStringLiteral("WHERE (NETID = :NetId) AND (RECTYPE = 0)")});
  elements.ParamByName(QStringLiteral("NetId")).SetAsInteger(ANetworkId);
  elements.Open();
  std::vector<std::pair<TField *, TField *>> keySlots;
  for (int n = 1; n <= KeySlots; ++n)
    keySlots.emplace_back(&elements.FieldByName(QStringLiteral("KEY%1CODE").arg(n)),
                       &elements.FieldByName(QStringLiteral("KEY%1LIB").arg(n)));
  std::unordered_set<int32_t> codes;
  for (elements.First(); !elements.Eof(); elements.Next())
    for (const auto &[code, library] : keySlots)
      if (library->AsInteger() == ALibraryNumber)
        codes.insert(int32_t(code->AsInteger()));
  return codes;
}

// The trip units that the current data rows of the library's live breaker keys name.
std::unordered_set<int> TripUnitsNamedByBreakers(const TDatabase &ALibrary, const QString &ALibraryName) {
  std::unordered_map<int, int> breakerVersions; // key id: current version
  {
    TTable keys(ALibrary, KeyTableName(ALibraryName));
    keys.SetReadOnly(true);
    keys.Open();
    keys.ScanIntegers({QStringLiteral("KEYID"), QStringLiteral("TYPECODE"), QStringLiteral("SUBCLASS"),
                       QStringLiteral("KEYSTATUS"), QStringLiteral("CURRENT_VERSION")},
                      [&](qint64, const std::vector<int> &v) {
                        if (v[1] == tcSwitch && v[2] >= BreakerSubclassFirst && v[2] <= BreakerSubclassLast &&
                            v[3] == KeyStatusLive)
                          breakerVersions[v[0]] = v[4];
                      });
  }
  std::unordered_set<int> named;
  if (breakerVersions.empty())
    return named;
  TTable data(ALibrary, DataTableName(ALibraryName));
  data.SetReadOnly(true);
  data.Open();
  data.ScanIntegers({QStringLiteral("KEYID"), QStringLiteral("KEYVERSION"), QStringLiteral("INTVAL1"),
                     QStringLiteral("INTVAL2")},
                    [&](qint64, const std::vector<int> &v) {
                      const auto breaker = breakerVersions.find(v[0]);
                      if (breaker == breakerVersions.end() || breaker->second != v[1])
                        return;
                      named.insert(v[2]);
                      named.insert(v[3]);
                    });
  return named;
}

// Deletes the rows of these keys from an open table; returns how many.
int DeleteKeyRows(TTable &ATable, const std::set<int> &AIds) {
  std::vector<qint64> rows;
  ATable.ScanIntegers({QStringLiteral("KEYID")}, [&](qint64 bookmark, const std::vector<int> &v) {
    if (AIds.count(v[0]))
      rows.push_back(bookmark);
  });
  if (!rows.empty())
    ATable.DeleteBookmarks(rows);
  return int(rows.size());
}

} // namespace

TTallyon::TTallyon(QProgressBar *AProgressBar) : FProgressBar(AProgressBar) {}

TTallyon::~TTallyon() = default;

bool TTallyon::InputsAreValid() const {
  const bool valid = !FLibraryDatabase.isEmpty() && !FLibraryName.isEmpty() && !FNetworkDatabasePath.isEmpty() &&
                     !FNetworkDatabaseName.isEmpty() && FNetworkId > 0;
  if (!valid)
    ShowInfoMessage(QStringLiteral("Error in Tallyon: Attempted to execute but parameters were not passed in"));
  return valid;
}

void TTallyon::Execute(const QString &ALibraryDatabasePath, const QString &ALibraryDatabaseName,
                       const QString &ANetworkDatabasePath, const QString &ANetworkDatabaseName, int ANetworkID) {
  FLibraryDatabase = ALibraryDatabasePath;
  FLibraryName = ALibraryDatabaseName;
  FNetworkDatabasePath = ANetworkDatabasePath;
  FNetworkDatabaseName = ANetworkDatabaseName;
  FNetworkId = ANetworkID;
  Execute();
}

void TTallyon::Execute() {
  if (!InputsAreValid())
    return;
  FLibraryKeys.clear();
  if (!FindLibraryNumber())
    return;
  if (!QFileInfo(FLibraryDatabase).isDir()) {
    ShowInfoMessage(QStringLiteral("Library path does not exist: ") + FLibraryDatabase);
    return;
  }
  LoadKeys();
  ScanKeys();
}

bool TTallyon::FindLibraryNumber() {
  FLibraryNumber = 0;
  QString stored[2];
  try {
    TQuery network(FNetworkDatabasePath);
    network.SetSQL(QStringList{QStringLiteral("SELECT LIBRARY_1, LIBRARY_2"),
                               QStringLiteral("FROM ") + SqlIdentifier(FNetworkDatabaseName + QStringLiteral("_NT")),
                               QStringLiteral("WHERE (RECTYPE = 1) AND (NETID = :NetId)")});
    network.ParamByName(QStringLiteral("NetId")).SetAsInteger(FNetworkId);
    network.Open();
    if (!network.IsEmpty())
      for (int n = 0; n < 2; ++n)
        stored[n] = network.FieldByName(QStringLiteral("LIBRARY_%1").arg(n + 1)).AsString().trimmed();
  } catch (const EDBEngineError &e) {
    ShowInfoMessage(QStringLiteral("Database Error: ") + e.Message());
    return false;
  }
  const QString fullName = AddTrailingBackslash(FLibraryDatabase) + FLibraryName;
  for (int n = 0; n < 2 && FLibraryNumber == 0; ++n) {
    // A name stored under the marker folder of an archived network lies beside the database.
    const QString entry = WithoutMarkerFolder(stored[n], FNetworkDatabasePath);
    if (!entry.isEmpty() && (SameText(entry, fullName) || SameText(entry, FLibraryName)))
      FLibraryNumber = n + 1;
  }
  if (FLibraryNumber == 0)
    ShowInfoMessage(QStringLiteral("The library called ") + FLibraryName +
                    QStringLiteral(" is not used by the selected network, which uses Library 1: ") + stored[0] +
                    QStringLiteral(", and library 2: ") + stored[1]);
  return FLibraryNumber > 0;
}

void TTallyon::LoadKeys() {
  TTable table(TDatabase(FLibraryDatabase), KeyTableName(FLibraryName));
  table.SetReadOnly(true);
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    auto key = std::make_unique<TLibraryKey>();
    key->Id = table.FieldByName(QStringLiteral("KEYID")).AsInteger();
    key->TypeCode = table.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    key->SubClass = table.FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
    key->CurrentVersion = table.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
    key->Name = table.FieldByName(QStringLiteral("KEYNAME")).AsString();
    key->Description = table.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
    key->TypeCodeAsString = ElementTypeName(key->TypeCode, key->SubClass);
    key->Deleted = table.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() != KeyStatusLive;
    FLibraryKeys.push_back(std::move(key));
  }
  std::stable_sort(FLibraryKeys.begin(), FLibraryKeys.end(), [](const auto &A, const auto &B) {
    if (A->TypeCode != B->TypeCode)
      return A->TypeCode < B->TypeCode;
    if (A->SubClass != B->SubClass)
      return A->SubClass < B->SubClass;
    return A->Name.compare(B->Name, Qt::CaseInsensitive) < 0;
  });
}

void TTallyon::ScanKeys() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ProgressStart(int(FLibraryKeys.size()));
  const auto done = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    ProgressEnd();
  });
  const std::unordered_set<int32_t> codes =
      NetworkKeyCodes(FNetworkDatabasePath, FNetworkDatabaseName, FNetworkId, FLibraryNumber);
  const std::unordered_set<int> tripUnits = TripUnitsNamedByBreakers(TDatabase(FLibraryDatabase), FLibraryName);
  for (const auto &key : FLibraryKeys) {
    const auto check = [&](int AVersion) {
      const bool used =
          IsTripUnitKey(*key) ? tripUnits.count(key->Id) > 0 : codes.count(TqvLibCode::Make(key->Id, AVersion)) > 0;
      if (!used)
        return;
      key->InUse = true;
      key->VersionsInUse << QString::number(AVersion);
    };
    check(key->CurrentVersion);
    for (int version = 1; version < key->CurrentVersion; ++version)
      check(version);
    ProgressStep();
  }
}

int TTallyon::DeleteAllUnused() {
  std::set<int> ids;
  for (const auto &key : FLibraryKeys)
    if (!key->InUse && key->Id != LibraryHeaderKeyId)
      ids.insert(key->Id);
  // The library is shared: a key another network of the database uses stays.
  for (const TLibraryKeyUse &use :
       LibraryKeyUses(FNetworkDatabaseName, FNetworkDatabasePath, AddTrailingBackslash(FLibraryDatabase) + FLibraryName))
    ids.erase(use.KeyId);
  if (ids.empty())
    return 0;
  ProgressStart(2);
  const auto done = qScopeGuard([this] { ProgressEnd(); });
  const TDatabase library(FLibraryDatabase);
  TTable keys(library, KeyTableName(FLibraryName));
  TTable data(library, DataTableName(FLibraryName));
  keys.Open();
  data.Open();
  // The data rows are the larger change: their file commits last.
  TTransaction transaction({&keys, &data});
  const int deleted = DeleteKeyRows(keys, ids);
  ProgressStep();
  DeleteKeyRows(data, ids);
  ProgressStep();
  transaction.Commit();
  return deleted;
}

void TTallyon::ProgressStart(int AMaximum) {
  if (!FProgressBar)
    return;
  FProgressBar->setRange(0, AMaximum);
  FProgressBar->setValue(0);
  FProgressBar->show();
}

void TTallyon::ProgressStep() {
  if (!FProgressBar)
    return;
  FProgressBar->setValue(FProgressBar->value() + 1);
  FProgressBar->repaint();
  QCoreApplication::processEvents();
}

void TTallyon::ProgressEnd() {
  if (FProgressBar)
    FProgressBar->hide();
}
