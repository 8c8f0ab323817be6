#include "library/manager/LibKeyCopy.h"

#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/CbTuList.h"
#include "library/core/LibraryTables.h"
#include "library/shared/LibKeyStaging.h"
#include "network/Switch.h"
#include "platform/tables/Database.h"
#include "platform/tables/DiscardChanges.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/TextCollation.h"

#include <QDateTime>
#include <QLocale>
#include <QProgressBar>
#include <algorithm>

namespace {

TLibKeyIdentity IdentityOf(const TSelectedLibKey &key) { return {key.TypeCode, key.SubClass, key.KeyId}; }

bool IsCopiedBreaker(const TSelectedLibKey &key) {
  return key.TypeCode == tcSwitch && TSwitch::IsBreakerSwitchType(key.SubClass);
}

// Fills the row being appended with the source row's values, field by field by name, so an
// older table of fewer fields still gives what it has.
void CopyRowValues(TDataSet &source, TDataSet &target) {
  for (int i = 0; i < target.FieldCount(); ++i)
    if (TField *from = source.FindField(target.Fields(i).FieldName()))
      target.Fields(i).SetValue(from->Value());
}

// The line a copied key's memo gains: where it came from, who copied it and when.
QString CopyMemoLine(const TLibDBTables &source, const QString &user) {
  const QDateTime now = QDateTime::currentDateTime();
  int count = 0;
  return FormatMessageText(5, 8001, 88,
                           {AddTrailingBackslash(source.LibraryFolder()) + source.LibraryName(), user,
                            QLocale().toString(now.time(), QLocale::ShortFormat),
                            QLocale().toString(now.date(), QLocale::ShortFormat)},
                           count);
}

} // namespace

TLibKeyCopy::TLibKeyCopy(TLibDBTables &source, TLibDBTables &target, TLibraryWriter writer)
    : FSource(source), FTarget(target), FWriter(std::move(writer)) {}

void TLibKeyCopy::AddTripUnits(TSharedKeySelection &keys) {
  std::vector<TSelectedLibKey> breakers;
  for (const TSelectedLibKey &key : keys.Entries())
    if (IsCopiedBreaker(key))
      breakers.push_back(key);
  if (breakers.empty())
    return;
  FFoundTripUnits.clear();
  TCbTuList tripUnits(FSource.LibraryFolder(), FSource.LibraryName());
  for (const TSelectedLibKey &breaker : breakers) {
    tripUnits.Open(breaker.KeyId, breaker.KeyVersion);
    for (tripUnits.First(); !tripUnits.Eof(); tripUnits.Next()) {
      const int keyId = tripUnits.GetKeyID();
      const int subClass = tripUnits.GetSubclass();
      const int version = tripUnits.GetCurrentVersion();
      const QString name = tripUnits.GetKeyName();
      if (FFoundTripUnits.count(keyId) || keys.Contains({tcProtectionDevice, subClass, keyId}))
        continue;
      if (FTarget.LocateKeyByName(tcProtectionDevice, name) && FSource.LocateKeyRecord(keyId, version, 0) &&
          FTarget.SameKeyData(FSource))
        FFoundTripUnits[keyId] = FTarget.GetKeyID();
      else
        keys.Add({tcProtectionDevice, subClass, keyId, version, name.left(12), false, 0});
    }
  }
}

void TLibKeyCopy::Stage(TSharedKeySelection &keys, const std::function<void()> &step) {
  TTable &sourceKeys = FSource.KeyTable();
  sourceKeys.SetFiltered(false);
  sourceKeys.SetIndexName(QString());
  sourceKeys.Refresh();
  FTarget.KeyTable().SetIndexName(QString());
  AddTripUnits(keys);
  int next = FTarget.FindNextID();
  if (next < 0)
    throw Exception(QStringLiteral("Error locating next Key ID"));
  FCopiedBreakers.clear();
  for (const TSelectedLibKey &entry : keys.Entries()) {
    if (!sourceKeys.FindKey({entry.KeyId}))
      throw ELibKeyCopy(ELibKeyCopy::ksMissingKey, entry.KeyId,
                        QStringLiteral("Failed to find key with ID ") + QString::number(entry.KeyId));
    // The version the selection names (a pasted element's own), else the key's current one.
    const int version =
        entry.KeyVersion > 0 ? entry.KeyVersion : sourceKeys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
    const int typeCode = sourceKeys.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const QString name =
        entry.Rename ? entry.KeyName : sourceKeys.FieldByName(QStringLiteral("KEYNAME")).AsString();
    if (FindLibraryKeyByName(FTarget.KeyTable(), typeCode, name))
      throw ELibKeyCopy(ELibKeyCopy::ksNameTaken, entry.KeyId,
                        QStringLiteral("The library ") + FTarget.LibraryName() +
                            QStringLiteral(" already holds a key of this kind named ") + name.trimmed() +
                            QStringLiteral(". Please give the key another name."));
    CopyKeyRow(entry, next, name);
    try {
      CopyDataRows(entry.KeyId, version, next);
    } catch (const ELibKeyCopy &) {
      throw;
    } catch (const std::exception &e) {
      throw ELibKeyCopy(ELibKeyCopy::ksDataRows, entry.KeyId, MessageOf(e));
    }
    keys.Find(IdentityOf(entry))->NewKeyId = next;
    if (IsCopiedBreaker(entry))
      FCopiedBreakers.push_back(next);
    ++next;
    if (step)
      step();
  }
  RenumberTripUnits(keys);
}

void TLibKeyCopy::Copy(TSharedKeySelection &keys, const std::function<void()> &step) {
  try {
    Stage(keys, step);
  } catch (...) {
    CancelStaged();
    for (const TSelectedLibKey &entry : keys.Entries())
      keys.Find(IdentityOf(entry))->NewKeyId = 0;
    throw;
  }
  try {
    FTarget.ApplyUpdates();
  } catch (const std::exception &e) {
    CancelStaged();
    for (const TSelectedLibKey &entry : keys.Entries())
      keys.Find(IdentityOf(entry))->NewKeyId = 0;
    throw ELibKeyCopy(ELibKeyCopy::ksApply, 0, MessageOf(e));
  }
}

void TLibKeyCopy::CancelStaged() { DiscardTableChanges({&FTarget.KeyTable(), &FTarget.DataTable()}); }

void TLibKeyCopy::CopyKeyRow(const TSelectedLibKey &entry, int newKeyId, const QString &keyName) {
  TTable &source = FSource.KeyTable();
  TTable &target = FTarget.KeyTable();
  target.Append();
  CopyRowValues(source, target);
  const QString memo = source.FieldByName(QStringLiteral("KEYMEMO")).AsString();
  const QString line = CopyMemoLine(FSource, FWriter.UserName);
  target.FieldByName(QStringLiteral("KEYID")).SetAsInteger(newKeyId);
  target.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(FWriter.Today);
  target.FieldByName(QStringLiteral("START_ID")).SetAsString(FWriter.UserName);
  target.FieldByName(QStringLiteral("RECDATE")).SetAsDate(FWriter.Today);
  target.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(FWriter.UserName);
  target.FieldByName(QStringLiteral("CURRENT_VERSION")).SetAsInteger(1);
  target.FieldByName(QStringLiteral("KEYNAME")).SetAsString(entry.Rename ? keyName.left(12) : keyName);
  target.FieldByName(QStringLiteral("KEYMEMO")).SetAsString(memo.isEmpty() ? line : memo + QStringLiteral("\r\n") + line);
  target.Post();
}

void TLibKeyCopy::CopyDataRows(int sourceKeyId, int version, int newKeyId) {
  TTable &source = FSource.DataTable();
  TTable &target = FTarget.DataTable();
  source.SetFiltered(false);
  source.SetIndexName(QString());
  source.SetRange({sourceKeyId, version}, {sourceKeyId, version});
  try {
    for (source.First(); !source.Eof(); source.Next()) {
      target.Append();
      CopyRowValues(source, target);
      target.FieldByName(QStringLiteral("KEYID")).SetAsInteger(newKeyId);
      target.FieldByName(QStringLiteral("KEYVERSION")).SetAsInteger(1);
      target.FieldByName(QStringLiteral("RECDATE")).SetAsDate(FWriter.Today);
      target.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(FWriter.UserName);
      target.Post();
    }
  } catch (...) {
    source.CancelRange();
    throw;
  }
  source.CancelRange();
}

void TLibKeyCopy::RenumberTripUnits(const TSharedKeySelection &keys) {
  if (FCopiedBreakers.empty())
    return;
  std::map<int, int> renumbered = FFoundTripUnits;
  for (const TSelectedLibKey &key : keys.Entries())
    if (key.TypeCode == tcProtectionDevice && key.NewKeyId > 0)
      renumbered[key.KeyId] = key.NewKeyId;
  TTable &data = FTarget.DataTable();
  data.SetIndexName(QString());
  for (int breaker : FCopiedBreakers) {
    data.SetRange({breaker, 1}, {breaker, 1});
    for (data.First(); !data.Eof(); data.Next()) {
      if (data.FieldByName(QStringLiteral("RECNUMBER")).AsInteger() <= 0)
        continue;
      data.Edit();
      for (const char *field : {"INTVAL1", "INTVAL2"}) {
        TField &reference = data.FieldByName(QLatin1String(field));
        if (reference.AsInteger() < 1)
          continue;
        const auto found = renumbered.find(reference.AsInteger());
        reference.SetAsInteger(found == renumbered.end() ? -1 : found->second);
      }
      data.Post();
    }
    data.CancelRange();
  }
}

// The selection orders its keys by kind, subclass and id; each staged key takes back its new id.
// A pasted element names its key by kind, id and the version it uses, and gives its own status
// as the subclass (none for a trip unit): the key's own subclass tells a breaker that brings its
// trip units, and lets the trip units staged beside it be known as those.
void InstallLibraryKeyStaging() {
  LibraryKeyStager() = [](TLibDBTables &source, TLibDBTables &target, std::vector<TStagedLibKey> &keys) {
    TTable &sourceKeys = source.KeyTable();
    sourceKeys.SetFiltered(false);
    sourceKeys.SetIndexName(QString());
    TSharedKeySelection selection;
    std::vector<TLibKeyIdentity> staged;
    for (const TStagedLibKey &key : keys) {
      TStagedLibKey own = key;
      if (sourceKeys.FindKey({key.KeyId}))
        own.SubClass = sourceKeys.FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
      selection.Add(own);
      staged.push_back({own.TypeCode, own.SubClass, own.KeyId});
    }
    TLibKeyCopy(source, target, TLibraryWriter{ProgramSettings.UserName, 0, QDate::currentDate()}).Stage(selection);
    for (size_t i = 0; i < keys.size(); ++i)
      if (const TSelectedLibKey *copied = selection.Find(staged[i]))
        keys[i].NewKeyId = copied->NewKeyId;
  };
}

QList<int> OrphanLibraryDataKeys(const QString &libraryName, const QString &folder) {
  const QString keys = SqlIdentifier(libraryName + QString::fromLatin1(KeyTableSuffix));
  const QString data = SqlIdentifier(libraryName + QString::fromLatin1(DataTableSuffix));
  TQuery query{TDatabase(folder)};
  query.SetSQL(QStringList{QStringLiteral("SELECT DISTINCT d.KEYID"), QStringLiteral("FROM ") + data +
                                                                             QStringLiteral(" d LEFT JOIN ") + keys +
                                                                             QStringLiteral(" k ON k.KEYID = d.KEYID"),
                           QStringLiteral("WHERE k.KEYID IS NULL"), QStringLiteral("ORDER BY d.KEYID")});
  query.Open();
  QList<int> orphans;
  for (query.First(); !query.Eof(); query.Next())
    orphans << query.Fields(0).AsInteger();
  return orphans;
}

int MarkTakenKeyNames(TSharedKeySelection &keys, TTable &targetKeys) {
  int marked = 0;
  std::vector<std::pair<int, QString>> earlier;
  for (const TSelectedLibKey &entry : keys.Entries()) {
    const auto sameKind = [&entry](const std::pair<int, QString> &other) {
      return other.first == entry.TypeCode && CompareTextNoCase(other.second, entry.KeyName.trimmed()) == 0;
    };
    const bool taken = FindLibraryKeyByName(targetKeys, entry.TypeCode, entry.KeyName) != 0 ||
                       std::any_of(earlier.begin(), earlier.end(), sameKind);
    earlier.emplace_back(entry.TypeCode, entry.KeyName.trimmed());
    if (!taken)
      continue;
    keys.Find(IdentityOf(entry))->Rename = true;
    ++marked;
  }
  return marked;
}

int CountKeysNamed(const QString &libraryName, const QString &folder, const QString &keyName) {
  TQuery query{TDatabase(folder)};
  query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(KEYID) AS Cnt"),
                           QStringLiteral("FROM ") + SqlIdentifier(libraryName + QString::fromLatin1(KeyTableSuffix)),
                           QStringLiteral("WHERE TRIM(KEYNAME)=:KN COLLATE NOCASE")});
  query.ParamByName(QStringLiteral("KN")).SetAsString(keyName.trimmed());
  query.Open();
  return query.Fields(0).AsInteger();
}

bool CheckLibraryConsistency(const QString &libraryName, const QString &folder) {
  const QList<int> orphans = OrphanLibraryDataKeys(libraryName, folder);
  if (orphans.isEmpty())
    return true;
  QStringList ids;
  for (int id : orphans)
    ids << QString::number(id);
  ShowInfoMessage(QStringLiteral("The target library (\"") + libraryName +
                  QStringLiteral("\") is not in order: it holds data rows for the following KeyID values without "
                                 "their keys: ") +
                  ids.join(QLatin1Char(',')) + QStringLiteral(".\r\nPlease use the \"Zip\" option ") +
                  QStringLiteral("in the Library menu to send this library to the KAVRO Team who ") +
                  QStringLiteral("will investigate further."));
  return false;
}

bool CopyLibraryKeys(TLibDBTables &source, TSharedKeySelection &keys, const QString &targetName,
                     const QString &targetFolder, QProgressBar *progress) {
  if (!CheckLibraryConsistency(targetName, targetFolder))
    return false;
  AddKeyTableFields(targetName, targetFolder);
  TLibDBTables target;
  if (!target.OpenLibraryTables(targetName, targetFolder, true, false, false, false))
    return false;
  TLibKeyCopy copy(source, target, TLibraryWriter{ProgramSettings.UserName, 0, QDate::currentDate()});
  bool copied = false;
  try {
    std::function<void()> step;
    if (progress) {
      copy.AddTripUnits(keys);
      progress->setRange(0, keys.Count());
      progress->setValue(0);
      progress->show();
      step = [progress] { progress->setValue(progress->value() + 1); };
    }
    copy.Copy(keys, step);
    copied = true;
  } catch (const ELibKeyCopy &e) {
    switch (e.Stage()) {
    case ELibKeyCopy::ksDataRows:
      ShowAdviseIssueError(QStringLiteral("TLibManForm.CopyLDRecords"),
                           QStringLiteral("Error copying library keyID (") + QString::number(e.KeyId()) +
                               QStringLiteral("): "),
                           e.Message());
      break;
    case ELibKeyCopy::ksApply:
      ShowErrorMessage(QStringLiteral("Error applying updates."));
      break;
    default:
      ShowErrorMessage(e.Message());
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.CopyKeys"), QString(), MessageOf(e));
  }
  if (progress)
    progress->hide();
  return copied;
}
