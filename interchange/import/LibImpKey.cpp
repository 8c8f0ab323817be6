#include "interchange/import/LibImpKey.h"

#include "office/foundation/KavroMonitor.h"
#include "foundation/Utils.h"
#include "interchange/import/LibImpDeviceKeys.h"
#include "interchange/import/LibImpMachineKeys.h"
#include "interchange/import/LibImpSimpleKeys.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "library/shared/DocList.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QHash>

namespace {

const QString MemoLineBreak = QStringLiteral("$#D$#A");
const QString NotGiven = QStringLiteral("Qel_none");

bool IsNotGiven(const TDelimitedString &line, int index) {
  return index < line.Count() && line.GetStrField(index).compare(NotGiven, Qt::CaseInsensitive) == 0;
}

QString MemoText(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); }

QStringList MemoLinesOf(const QString &text) {
  if (text.isEmpty())
    return {};
  QString joined = text;
  joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return joined.split(QLatin1Char('\n'));
}

// A document list for the names of a record. Without names no document folder is looked for:
// the list stays empty and only the program's own folder stands behind it.
std::unique_ptr<TDocList> DocListFor(bool withFolders) {
  if (withFolders)
    return std::make_unique<TDocList>();
  return std::make_unique<TDocList>(std::make_unique<TDocPathList>(QStringList()));
}

// The documents' full names as the document list keeps them.
QString DocumentFileNames(const QString &names) {
  if (names.isEmpty())
    return {};
  const auto list = DocListFor(true);
  list->SetFromText(names);
  return list->GetFileNames();
}

QString StoredDocumentFileNames(TDataSet &keyRow, bool withFolders) {
  if (keyRow.FieldByName(QStringLiteral("DocList")).BlobSize() == 0)
    return {};
  const auto list = DocListFor(withFolders);
  list->LoadFromRecord(keyRow);
  return list->GetFileNames();
}

template <typename Kind> TLibImpKeyKind KindOf(int typeCode) {
  return {typeCode, [](const QString &name) { return std::make_unique<Kind>(name); }};
}

struct TKeywordTables {
  QHash<QString, TLibImpKeyKind> Keys;
  QHash<QString, TLibImpChildKind> Children;
};

TKeywordTables &KeywordTables() {
  static TKeywordTables tables = [] {
    TKeywordTables t;
    t.Keys = {{"LINE", KindOf<TLibImpKey_Line>(2)},
              {"CABLE", KindOf<TLibImpKey_Cable>(3)},
              {"SERIES", KindOf<TLibImpKey_Series>(14)},
              {"TAP", KindOf<TLibImpKey_Tap>(5)},
              {"SHUNT", KindOf<TLibImpKey_Shunt>(9)},
              {"HARMCURRENT", KindOf<TLibImpKey_HSource>(102)},
              {"HARMVOLTAGE", KindOf<TLibImpKey_HVoltage>(102)},
              {"TVF", KindOf<TLibImpKey_TVF>(19)},
              {"MECHLOAD", KindOf<TLibImpKey_MechLoad>(18)},
              {"INDMACHINE", KindOf<TLibImpKey_Ind>(7)},
              {"SYNCMACHINE", KindOf<TLibImpKey_Sync>(8)},
              {"TRANSFORMER", KindOf<TLibImpKey_TxClassic>(4)},
              {"TRANSFORMERNAMEPLATE", KindOf<TLibImpKey_TxNameplate>(4)},
              {"FUSE", KindOf<TLibImpKey_Fuse>(11)},
              {"PROT_CB_MCB", KindOf<TLibImpKey_MCB>(11)},
              {"ARC", KindOf<TLibImpKey_ARC>(11)},
              {"PROT_CB_IR", KindOf<TLibImpKey_Prot_CB_IR>(11)},
              {"PROT_CB_DAR", KindOf<TLibImpKey_Prot_CB_DAR>(11)},
              {"PROT_CB_MCCB", KindOf<TLibImpKey_Prot_CB_MCCB>(11)},
              {"RELAY_IEC", KindOf<TLibImpKey_RelIEC>(11)},
              {"RELAY_EQU", KindOf<TLibImpKey_RelEqu>(11)},
              {"RELAY_SINGLETM", KindOf<TLibImpKey_Rel_1Curve>(11)},
              {"RELAY_MULTIPLETM", KindOf<TLibImpKey_Rel_nCurve>(11)},
              {"RELAY_MULTISTAGE", KindOf<TLibImpKey_MsRelay>(11)},
              {"TU_MULTISTAGE", KindOf<TLibImpKey_TripUnit>(11)}};
    const char *const breakers[] = {"CB_AIR", "CB_MOULDEDCASE", "CB_VACUUM", "CB_OIL", "CB_SF6", "CB_RINGMAINUNIT"};
    for (int subclass = 1; subclass <= 6; ++subclass)
      t.Keys.insert(QString::fromLatin1(breakers[subclass - 1]),
                    {6, [subclass](const QString &name) { return std::make_unique<TLibImpKey_SW>(name, subclass); }});
    t.Children = {{"MP_INDROTORR", {1, 7}}, {"MP_INDROTORX", {1, 7}}, {"MP_SYNCROTORR", {1, 8}},
                  {"MP_SYNCROTORX", {1, 8}}, {"MP_MLOAD", {1, 18}},    {"MP_TVF", {1, 19}},
                  {"WINDING", {1, 4}},       {"MP_GENERALPROT", {1, 11}}, {"MP_TMCURVE", {1, 11}},
                  {"MS_STAGE", {1, 11}},     {"TU_BCMLIST", {1, 11}},  {"TU_RATINGLIST", {1, 11}},
                  {"CB_TRIPUNIT", {1, 6}},   {"CB_CURRENTRATINGLIST", {1, 6}},
                  {"MS_CURVECURRENTSETTING", {3, 11}}};
    for (const char *curve : {"MS_CURVEMP", "MS_CURVEDT", "MS_CURVEDTGRADIENT", "MS_CURVEINSTANTANEOUS", "MS_CURVEEQU",
                              "MS_CURVEIEC", "MS_CURVEIECSI", "MS_CURVEIECVI", "MS_CURVEIECEI", "MS_CURVEIECLTD"})
      t.Children.insert(QString::fromLatin1(curve), {2, 11});
    return t;
  }();
  return tables;
}

} // namespace

void RegisterLibImpKeyKind(const QString &keyword, TLibImpKeyKind kind) {
  KeywordTables().Keys.insert(keyword.toUpper(), std::move(kind));
}

void RegisterLibImpChildKind(const QString &keyword, TLibImpChildKind kind) {
  KeywordTables().Children.insert(keyword.toUpper(), kind);
}

const TLibImpKeyKind *FindLibImpKeyKind(const QString &keyword) {
  const auto &keys = KeywordTables().Keys;
  const auto found = keys.constFind(keyword.toUpper());
  return found == keys.constEnd() ? nullptr : &found.value();
}

const TLibImpChildKind *FindLibImpChildKind(const QString &keyword) {
  const auto &children = KeywordTables().Children;
  const auto found = children.constFind(keyword.toUpper());
  return found == children.constEnd() ? nullptr : &found.value();
}

std::unique_ptr<TLibImpKey> CreateLibKeyObject(const QString &keyword, const QString &keyName) {
  const TLibImpKeyKind *kind = FindLibImpKeyKind(keyword);
  return kind ? kind->Create(keyName) : nullptr;
}

TLibImpKey::TLibImpKey(const QString &keyName)
    : FName(keyName), FUpperName(keyName.toUpper()), FNameToWrite(keyName), FStartDate(QDate::currentDate()) {
  ExpectedFieldCount = 2;
}

TLibImpKey::~TLibImpKey() = default;

bool TLibImpKey::LoadFromLine(const TDelimitedString &line, int lineNumber) {
  FieldError = false;
  LineNumber = lineNumber;
  if (line.Count() < CommonFieldCount) {
    AddError(QStringLiteral("Not enough fields. Must be at least %1").arg(CommonFieldCount), FieldError);
    return false;
  }
  FName = line.GetStrField(1);
  FUpperName = FName.toUpper();
  FNameToWrite = FName;
  const int keyId = ReadIntField(line, 2, QStringLiteral("KeyID"));
  if (keyId > 0) {
    FKeyID = keyId;
    FCameWithKeyID = true;
    FKeyVersion = ReadIntField(line, 3, QStringLiteral("KeyVersion"));
    // A key code holds the id and the version in 16 bits each.
    if (FKeyID > TqvLibCode::MaxKeyId)
      AddError(QStringLiteral("KeyID (%1) must be between 1 and %2").arg(FKeyID).arg(TqvLibCode::MaxKeyId),
               FieldError);
    if (FKeyVersion < 1 || FKeyVersion > TqvLibCode::MaxKeyVersion)
      AddError(QStringLiteral("KeyVersion (%1) must be between 1 and %2")
                   .arg(FKeyVersion)
                   .arg(TqvLibCode::MaxKeyVersion),
               FieldError);
  }
  Description = line.GetStrField(4);
  QString memo = line.GetStrField(5);
  memo.replace(MemoLineBreak, QStringLiteral("\n"));
  FMemoLines = MemoLinesOf(memo);
  FDocumentNames = line.GetStrField(6);
  try {
    DocumentFileNames(FDocumentNames);
  } catch (const Exception &e) {
    AddError(QStringLiteral("DocList: ") + e.Message(), FieldError);
  }
  if (CheckFieldCount(line))
    ReadFields(line);
  return !FieldError;
}

bool TLibImpKey::LoadChildRecord(const QString &keyword, const TDelimitedString &, int lineNumber) {
  Errors.clear();
  const int keyLine = LineNumber;
  LineNumber = lineNumber;
  AddError(QStringLiteral("A key of this kind (%1) takes no \"%2\" records.").arg(FName, keyword), FieldError);
  LineNumber = keyLine;
  return false;
}

void TLibImpKey::ResolveReferences(const TLibImpKeyFinder &, TLibImport &) {}

bool TLibImpKey::Validate() {
  CheckError = false;
  CheckMaxLength(FName, MaxKeyNameLength, QStringLiteral("Key name"));
  CheckMaxLength(Description, MaxDescriptionLength, QStringLiteral("Key description"));
  return !CheckError;
}

bool TLibImpKey::CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) {
  Q_UNUSED(dataRow);
  FDifferences.clear();
  FStartId = keyRow.FieldByName(QStringLiteral("START_ID")).AsString();
  FStartDate = keyRow.FieldByName(QStringLiteral("STARTDATE")).AsDate();
  bool differs = CompareText(QStringLiteral("KeyName"), FName, keyRow.FieldByName(QStringLiteral("KEYNAME")).AsString());
  differs |= CompareText(QStringLiteral("Description"), Description,
                         keyRow.FieldByName(QStringLiteral("DESCRIPTION")).AsString());
  differs |= CompareText(QStringLiteral("Memo"), MemoText(FMemoLines),
                         MemoText(MemoLinesOf(keyRow.FieldByName(QStringLiteral("KEYMEMO")).AsString())));
  differs |= CompareText(QStringLiteral("DocList"), DocumentFileNames(FDocumentNames),
                         StoredDocumentFileNames(keyRow, !FDocumentNames.isEmpty()));
  return differs;
}

void TLibImpKey::WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) {
  if (Saved)
    return;
  LocateOrAppendRows(keyTable, dataTable);
  WriteKeyRow(keyTable, writer);
  WriteDataRowHeader(dataTable, 0, writer);
  WriteLibraryRecord(dataTable);
  keyTable.Post();
  dataTable.Post();
  Saved = true;
}

void TLibImpKey::LocateOrAppendRows(TTable &keyTable, TTable &dataTable) {
  if (!FCameWithKeyID) {
    keyTable.Append();
    dataTable.Append();
    return;
  }
  if (keyTable.FindKey({FKeyID})) {
    keyTable.Edit();
  } else {
    keyTable.Append();
    KavroMonitor().SendString(QStringLiteral("Key record for key with name %1 could not be found. A new record has "
                                              "been created.")
                                    .arg(FName),
                              0);
  }
  if (dataTable.FindKey({FKeyID, FKeyVersion, 0})) {
    dataTable.Edit();
  } else {
    dataTable.Append();
    KavroMonitor().SendString(QStringLiteral("Data record for key with name %1 could not be found. A new record "
                                              "has been created.")
                                    .arg(FName),
                              0);
  }
}

void TLibImpKey::WriteKeyRow(TTable &keyRow, const TLibraryWriter &writer) {
  const auto field = [&](const char *name) -> TField & { return keyRow.FieldByName(QString::fromLatin1(name)); };
  field("KEYID").SetAsInteger(FKeyID);
  field("KEYSTATUS").SetAsInteger(KeyStatusLive);
  field("TYPECODE").SetAsInteger(Typecode);
  field("SUBCLASS").SetAsInteger(FSubclass);
  field("STARTDATE").SetAsDate(FStartDate.isValid() ? FStartDate : writer.Today);
  field("START_ID").SetAsString(FStartId.isEmpty() ? writer.UserName : FStartId);
  field("RECDATE").SetAsDate(writer.Today);
  field("CHANGE_ID").SetAsString(writer.UserName);
  field("VERSION").SetAsFloat(RowVersion);
  field("KEYNAME").SetAsString(FNameToWrite);
  field("DESCRIPTION").SetAsString(Description);
  field("CURRENT_VERSION").SetAsInteger(FKeyVersion);
  field("DOSLIBNAME").SetAsString(QString());
  field("DOSLIBKEY").SetAsString(QString());
  field("KEYMEMO").SetAsString(MemoText(FMemoLines));
  const auto documents = DocListFor(!FDocumentNames.isEmpty());
  documents->SetFromText(FDocumentNames);
  documents->SaveToRecord(keyRow);
}

void TLibImpKey::WriteDataRowHeader(TTable &dataRow, int recNumber, const TLibraryWriter &writer) {
  SetLibraryDataKeyFields(dataRow, FKeyID, FKeyVersion, recNumber, Typecode, FSubclass, writer);
  dataRow.FieldByName(QStringLiteral("VERSION")).SetAsFloat(RowVersion);
}

int32_t TLibImpKey::GetKeyCode() const { return TqvLibCode::Make(FKeyID, FKeyVersion); }

void TLibImpKey::SetKeyID(int id) {
  if (id < 1)
    throw ELibImpKey(QStringLiteral("TLibImpKey.SetKeyID: Invalid KeyID (%1): Must be greater than zero").arg(id));
  FKeyID = id;
}

void TLibImpKey::SetKeyIDAndVersion(int id, int version) {
  if (id < 1)
    throw ELibImpKey(
        QStringLiteral("TLibImpKey.SetKeyIDAndVersion: Invalid KeyID (%1): Must be greater than zero").arg(id));
  if (version < 1)
    throw ELibImpKey(
        QStringLiteral("TLibImpKey.SetKeyIDAndVersion: Invalid KeyVersion (%1): Must be greater than zero").arg(version));
  FKeyID = id;
  FKeyVersion = version;
  FCameWithKeyID = true;
}

bool TLibImpKey::AddDifference(const QString &name, const QString &newValue, const QString &oldValue) {
  FDifferences.append(name + QStringLiteral(": New value = ") + newValue + QStringLiteral(": Old value = ") + oldValue);
  return true;
}

bool TLibImpKey::CompareInt(const QString &name, int fileValue, int libraryValue) {
  return fileValue != libraryValue &&
         AddDifference(name, QString::number(fileValue), QString::number(libraryValue));
}

bool TLibImpKey::CompareFloat(const QString &name, double libraryValue, double fileValue) {
  return !FloatsEqual(fileValue, libraryValue, 0) &&
         AddDifference(name, FloatToGeneral5(fileValue), FloatToGeneral5(libraryValue));
}

bool TLibImpKey::CompareText(const QString &name, const QString &fileText, const QString &libraryText) {
  return fileText.compare(libraryText, Qt::CaseInsensitive) != 0 && AddDifference(name, fileText, libraryText);
}

double TLibImpKey::ReadFloatOrNone(const TDelimitedString &line, int index, const QString &fieldName) {
  return IsNotGiven(line, index) ? 0.0 : ReadFloatField(line, index, fieldName);
}

int TLibImpKey::ReadIntOrNone(const TDelimitedString &line, int index, const QString &fieldName) {
  return IsNotGiven(line, index) ? 0 : ReadIntField(line, index, fieldName);
}
