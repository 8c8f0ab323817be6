/*
 * Keeps the library data of a circuit breaker: loads it from the library tables, saves it, lists
 * its differences from another breaker and writes it as text or XML. TCbLibData reads the
 * breaker's own fields and its current ratings first, then one trip unit combination from each
 * accepted child row. In the data table the breaker is record 0 and its combinations follow from
 * record 1. A combination names a phase and an earth trip unit by library key; the key is looked
 * up when it is set, while the device behind it is read when something first asks for it. Both
 * lists are sorted collections that use their own comparison to detect duplicates.
 */
#include "protection/models/core/CbLibData.h"

#include "foundation/BlobRoutines.h"
#include "foundation/LibDBTables.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/MarkupWriter.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/ManufacturerList.h"
#include "network/core/ChangeLog.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MsDevice.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextStream>
#include <QVariant>

#include <functional>

namespace {

constexpr double CbRowVersion = 13;
// Three doubles of 8 bytes: U at 0, Icu at 8 and Ics at 16. LoadItem and SaveItem both rely on
// this layout.
constexpr int CbRatingSize = 24;
// Upper end of the record numbers accepted for combinations, both in the table range and in the
// row filter.
constexpr int CbLastRecNumber = 32767;

TField &CbField(TDataSet &row, const char *name) { return row.FieldByName(name); }

QString CbQuoted(const QString &text) { return DoubleQuoteStr(text); }

// The XML form writes its flags in lower case, the text form as "True" and "False".
QString XmlTrueFalse(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

const TCbTripUnit &CbCombination(const void *item) { return *static_cast<const TCbTripUnit *>(item); }

const TCbCurrentRating &CbRating(const void *item) { return *static_cast<const TCbCurrentRating *>(item); }

} // namespace

// --- TTripUnit ---

TTripUnit::TTripUnit() = default;

TTripUnit::~TTripUnit() = default;

// Must come before SetKeyId, which looks the key up in this library at once. Changing the library
// alone leaves the version, the deleted flag and a loaded device as they were.
void TTripUnit::SetLibrary(const QString &prefix, const QString &databaseName) {
  FPrefix = prefix.trimmed();
  FDatabaseName = databaseName.trimmed();
}

// Copies the reference, not the loaded device. SetKeyId looks the key up again, so this object
// ends with its own version and status and loads its own device when needed.
void TTripUnit::AssignKey(const TTripUnit &other) {
  SetLibrary(other.FPrefix, other.FDatabaseName);
  StoredName = other.StoredName;
  StoredSubclass = other.StoredSubclass;
  SetKeyId(other.FKeyId);
}

namespace {

// Reads the library, opened read only for the call, or through the pass's one opening of it;
// nothing is read when it cannot be opened.
void ReadTripUnitLibrary(const QString &name, const QString &folder, const std::function<void(TLibDBTables &)> &read) {
  // A library obtained from the scope stays open here, because the scope goes on using it for
  // later reads. If the scope has no tables for it, the callback is not run.
  if (TLibraryReadScope *scope = TLibraryReadScope::Current()) {
    if (TLibDBTables *library = scope->Tables(name, folder))
      read(*library);
    return;
  }
  TLibDBTables library;
  // Failure to open is silent. Callers set their "not found" state beforehand and let the callback
  // overwrite it.
  if (!library.OpenLibraryTables(name, folder, false, true, false, false))
    return;
  try {
    read(library);
  } catch (...) {
    // Closes the tables before the exception travels on, so a failed read does not leave the
    // library open.
    library.CloseLibraryTables();
    throw;
  }
  library.CloseLibraryTables();
}

} // namespace

// Puts the object into the "deleted, nothing to load" state first and changes that when the key is
// found. A missing key or a library that cannot be opened therefore reads as deleted.
void TTripUnit::SetKeyId(int keyId) {
  FKeyId = keyId;
  FDevice.reset();
  FKeyName.reset();
  FKeyVersion = -1;
  FKeyDeleted = true;
  FNeedsLoading = false;
  if (keyId <= 0 || FPrefix.isEmpty() || FDatabaseName.isEmpty())
    return;
  ReadTripUnitLibrary(FPrefix, FDatabaseName, [this, keyId](TLibDBTables &library) {
    if (library.KeyTable().FindKey({keyId})) {
      FKeyVersion = CbField(library.KeyTable(), "CURRENT_VERSION").AsInteger();
      FKeyDeleted = CbField(library.KeyTable(), "KEYSTATUS").AsInteger() == -1;
      // Marks the device for loading on first use. This is set for a key with deleted status too,
      // so its name and device can still be read.
      FNeedsLoading = true;
    }
  });
}

// Gate for the accessors below: loads the device on the first call and reports whether there is
// one. After a failed load later calls return false without reading the library again, until
// SetKeyId is called.
bool TTripUnit::EnsureLoaded() {
  if (!HasKey())
    return false;
  if (FNeedsLoading) {
    LoadDevice();
    return FDevice != nullptr;
  }
  return FDevice != nullptr;
}

void TTripUnit::LoadDevice() {
  // Cleared before the read, so that neither a missing record nor an exception leads to another
  // attempt at every access.
  FNeedsLoading = false;
  FDevice.reset();
  ReadTripUnitLibrary(FPrefix, FDatabaseName, [this](TLibDBTables &library) {
    if (library.LocateKeyRecord(FKeyId, FKeyVersion, 0)) {
      // Built in a local pointer and handed over after loading; if LoadFromLibrary throws, FDevice
      // stays empty and no half-read device is seen.
      auto device = std::make_unique<TMsDevice_TripUnit>();
      device->LoadFromLibrary(library.KeyTable(), library.DataTable(), FKeyVersion, FKeyId);
      FDevice = std::move(device);
    }
  });
}

// Takes the name from the loaded device, else from the key record, else from StoredName. Listing
// many trip units by name thus costs one key read per unit and not a full device load.
QString TTripUnit::GetName() {
  if (FDevice || !FNeedsLoading)
    return FDevice ? FDevice->DeviceName : StoredName;
  // The name is the key's: read alone, without the device's stages and curves, from the rows
  // the device would load from. Without them the device would not load either.
  if (!FKeyName) {
    ReadTripUnitLibrary(FPrefix, FDatabaseName, [this](TLibDBTables &library) {
      if (library.LocateKeyRecord(FKeyId, FKeyVersion, 0))
        FKeyName = CbField(library.KeyTable(), "KEYNAME").AsString();
    });
    if (!FKeyName) {
      // Also stops EnsureLoaded from trying, so from here on the unit answers from its stored
      // values.
      FNeedsLoading = false;
      return StoredName;
    }
  }
  // Kept until SetKeyId resets it; later calls do not open the library.
  return *FKeyName;
}

QString TTripUnit::GetDescription() { return EnsureLoaded() ? FDevice->Description : QString(); }

bool TTripUnit::HasPhaseElement() { return EnsureLoaded() && FDevice->PhaseElement; }

bool TTripUnit::HasEarthElement() { return EnsureLoaded() && FDevice->EarthElement; }

// Differs from GetSubclass in its fallback: -1 says that no device could be loaded, whereas
// GetSubclass then answers with StoredSubclass.
int TTripUnit::GetDeviceSubclass() { return EnsureLoaded() ? FDevice->Subclass() : -1; }

int TTripUnit::GetSubclass() { return EnsureLoaded() ? FDevice->Subclass() : StoredSubclass; }

// The list belongs to the loaded device. The pointer is null without one and must not be kept
// across SetKeyId, which discards the device.
const TTuRatingColl *TTripUnit::GetRatingList() { return EnsureLoaded() ? &FDevice->Ratings : nullptr; }

QString TTripUnit::GetReleaseTypeText() { return EnsureLoaded() ? FDevice->GetReleaseTypeText() : QString(); }

// --- TCbTripUnit ---

TCbTripUnit::TCbTripUnit() = default;

TCbTripUnit::~TCbTripUnit() = default;

// The upper-case copy is what the collection sorts and searches by. Renaming an item that is
// already in a collection does not move it to its new place.
void TCbTripUnit::SetName(const QString &name) {
  FName = name;
  FNameUpper = name.toUpper();
}

void TCbTripUnit::SetDescription(const QString &description) {
  FDescription = description;
  FDescriptionUpper = description.toUpper();
}

// Both units of a combination refer to the same library, so this has to precede setting either
// key.
void TCbTripUnit::SetLibrary(const QString &prefix, const QString &databaseName) {
  Phase.SetLibrary(prefix, databaseName);
  Earth.SetLibrary(prefix, databaseName);
}

// Ratings entered on the combination win over those of the device. Otherwise the leading unit
// supplies them, which may load its device and gives null when there is none.
const TTuRatingColl *TCbTripUnit::GetRatingColl() {
  if (Ratings.Count() > 0)
    return &Ratings;
  return Leading().GetRatingList();
}

QString TCbTripUnit::GetRatingLabel() const { return RatingLabel.isEmpty() ? QStringLiteral("Rating") : RatingLabel; }

int TCbTripUnit::GetSubclass() { return Leading().GetSubclass(); }

QString TCbTripUnit::GetReleaseTypeText() { return Leading().GetReleaseTypeText(); }

void TCbTripUnit::Assign(TCbTripUnit &other) {
  if (&other == this)
    return;
  SetName(other.FName);
  SetDescription(other.FDescription);
  // Goes through the getter, so an empty label in the source arrives here as the text "Rating".
  RatingLabel = other.GetRatingLabel();
  Id = other.Id;
  Phase.AssignKey(other.Phase);
  Earth.AssignKey(other.Earth);
  Ratings.CopyFrom(other.Ratings);
}

// Reads one combination from the current row. The key ids are looked up immediately, but the
// devices are not loaded, so the folder has to stay reachable after this returns.
void TCbTripUnit::Load(TDataSet &row, const QString &prefix, const QString &folder) {
  if (!QDir(folder).exists())
    throw Exception(QStringLiteral("TCbTripUnit.Load: To postpone Msdevice load, ALibPath [") + folder +
                    QStringLiteral("] must be a valid path."));
  // SetKeyId gives up on an empty prefix or folder, so the library is set before either key.
  SetLibrary(prefix, folder);
  Id = CbField(row, "INTVAL3").AsInteger();
  Phase.SetKeyId(CbField(row, "INTVAL1").AsInteger());
  Earth.SetKeyId(CbField(row, "INTVAL2").AsInteger());
  const QByteArray blob = CbField(row, "EXTRADATA1").AsBytes();
  int offset = 0;
  // The blob holds the ratings, then the name, the description and the rating label. Each read
  // starts where the previous one ended, so this order must match SaveToRecord.
  Ratings.LoadFromBlob(blob, offset);
  QString text;
  offset += ReadStringFromBlob(blob, text, offset);
  SetName(text);
  offset += ReadStringFromBlob(blob, text, offset);
  SetDescription(text);
  ReadStringFromBlob(blob, RatingLabel, offset);
}

// Fills the fields of a row that the caller has already put into edit or append mode and will
// post. The library's name is not stored; Load receives it from its caller.
void TCbTripUnit::SaveToRecord(TDataSet &row) const {
  CbField(row, "INTVAL3").SetAsInteger(Id);
  CbField(row, "INTVAL1").SetAsInteger(Phase.KeyId());
  CbField(row, "INTVAL2").SetAsInteger(Earth.KeyId());
  QByteArray blob;
  int offset = 0;
  Ratings.Save(blob, offset);
  offset += WriteStringToBlob(blob, FName, offset);
  offset += WriteStringToBlob(blob, FDescription, offset);
  WriteStringToBlob(blob, RatingLabel, offset);
  CbField(row, "EXTRADATA1").SetAsBytes(blob);
}

void TCbTripUnit::ReadFromText(const QString &text) {
  TDelimitedString line;
  line.SetText(text);
  // Fields count from 1: id, name, description, phase name, earth name and rating label, followed
  // by the ratings. The id is checked before anything is assigned, so a refused line leaves the
  // combination unchanged.
  const int id = line.GetIntField(1);
  if (id < 0)
    throw Exception(QStringLiteral("Invalid trip unit ID (%1): Please ensure that it is greater than or equal to zero.")
                        .arg(id));
  Id = id;
  SetName(line.GetStrField(2));
  SetDescription(line.GetStrField(3));
  // Text carries names without keys, so just the stored names are set and no library is consulted.
  Phase.StoredName = line.GetStrField(4);
  Earth.StoredName = line.GetStrField(5);
  RatingLabel = line.GetStrField(6);
  Ratings.LoadFromDelimitedString(text);
}

QString TCbTripUnit::WriteToText() {
  const QString sep(ListSeparator());
  // A unit without a key still gets its empty field between separators; otherwise the fields after
  // it would shift and ReadFromText would take them for others. Asking for a name may read the
  // library.
  return QString::number(Id) + sep + CbQuoted(FName) + sep + CbQuoted(FDescription) + sep +
         (Phase.HasKey() ? CbQuoted(Phase.GetName()) : QString()) + sep +
         (Earth.HasKey() ? CbQuoted(Earth.GetName()) : QString()) + sep + CbQuoted(RatingLabel) + sep +
         Ratings.SaveToDelimitedString();
}

void TCbTripUnit::WriteXml(QTextStream &file, int level) {
  file << XmlIntegerElement(level, QStringLiteral("id"), Id) << '\n';
  file << XmlTextElement(level, QStringLiteral("name"), FName) << '\n';
  file << XmlTextElement(level, QStringLiteral("description"), FDescription) << '\n';
  for (auto [element, unit] : {std::pair{"phasename", &Phase}, std::pair{"earthname", &Earth}}) {
    const QString name = QString::fromLatin1(element);
    // The element is written even without a trip unit, as an empty tag, so both elements appear
    // for each combination.
    file << (unit->HasKey() ? XmlTextElement(level, name, unit->GetName()) : MarkupEmptyTag(level, name)) << '\n';
  }
  file << XmlTextElement(level, QStringLiteral("ratinglabel"), RatingLabel) << '\n';
  Ratings.WriteXml(file, level);
}

// --- TCbTripUnitColl ---

TCbTripUnitColl::TCbTripUnitColl() : TqvSortedColl(10) {
  SetDescription(QStringLiteral("trip unit combination"));
  SetXmlElementName(QStringLiteral("trip_units"));
  // One field, the name, which is what AddItemFromText reads.
  SetFieldsPerItem(1);
  // Combinations are stored as data rows of their own, never in a blob.
  SetItemSize(1);
}

// Orders by name and then by description, ignoring case. Two combinations that differ in nothing
// but case compare as equal, and AddCombination treats them as duplicates.
int TCbTripUnitColl::CompareItems(const void *left, const void *right) const {
  const TCbTripUnit &a = CbCombination(left);
  const TCbTripUnit &b = CbCombination(right);
  if (a.NameUpper() != b.NameUpper())
    return NaturalCompareText(a.NameUpper(), b.NameUpper());
  return NaturalCompareText(a.DescriptionUpper(), b.DescriptionUpper());
}

// Takes ownership. A duplicate is dropped silently and destroyed on return, unlike in AddRating,
// which raises.
void TCbTripUnitColl::AddCombination(std::unique_ptr<TCbTripUnit> combination) {
  int index = 0;
  if (Search(combination.get(), index))
    return;
  // Id 0 means "not numbered yet". With FNextId at 1, adding id 5 moves it to 6, and a following
  // combination with id 0 becomes 6.
  if (combination->Id == 0)
    combination->Id = FNextId;
  // A combination added with its own id must not have it handed out again.
  FNextId = std::max(FNextId, combination->Id + 1);
  Insert(std::move(combination));
}

// Searches from the start because the list is sorted by name, not by id. Returns -1 when no
// combination has the id.
int TCbTripUnitColl::IndexOfId(int id) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i)->Id == id)
      return i;
  }
  return -1;
}

// Compares upper-case forms for equality, so case does not matter, but both texts must match in
// full.
int TCbTripUnitColl::IndexOfNames(const QString &name, const QString &description) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i)->NameUpper() == name.toUpper() && GetItem(i)->DescriptionUpper() == description.toUpper())
      return i;
  }
  return -1;
}

QString TCbTripUnitColl::LibraryPrefixOf(const QString &dataTableName) {
  // Drops a three-character suffix and, if present, a dot with a two-character extension:
  // "SITEDAT.DB" and "SITEDAT" both give "SITE". An extension of another length would cut at the
  // wrong place.
  const bool hasExtension = dataTableName.contains(QLatin1Char('.'));
  return dataTableName.left(dataTableName.size() - (hasExtension ? 6 : 3));
}

void TCbTripUnitColl::LoadFromLibrary(TTable &data, const QString &folder) {
  Clear();
  FNextId = 1;
  // The key and version come from the current row of the table, so the caller must have positioned
  // it on the breaker. With no valid key the list stays empty.
  const int keyId = CbField(data, "KEYID").AsInteger();
  if (keyId <= 0)
    return;
  const int keyVersion = CbField(data, "KEYVERSION").AsInteger();
  // A cursor of its own over the key's rows, narrowed by bound key values: the table's name
  // comes from another party's library and never reaches a statement's text. A pass over many
  // keys keeps one open.
  const TSecondCursor cursor(data, "breaker trip units");
  TTable &rows = *cursor;
  // Starts at record 1 to leave out record 0, which is the breaker's own row and has other
  // meanings in the same columns.
  rows.SetRange({keyId, keyVersion, 1}, {keyId, keyVersion, CbLastRecNumber});
  LoadFromRows(rows, LibraryPrefixOf(data.TableName()), folder);
}

void TCbTripUnitColl::LoadFromRows(TDataSet &rows, const QString &prefix, const QString &folder) {
  Clear();
  FNextId = 1;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // Repeats the range test for callers that pass rows directly, where the breaker's record 0 may
    // be among them.
    if (const int recNumber = CbField(rows, "RECNUMBER").AsInteger(); recNumber < 1 || recNumber > CbLastRecNumber)
      continue;
    auto combination = std::make_unique<TCbTripUnit>();
    combination->Load(rows, prefix, folder);
    AddCombination(std::move(combination));
  }
  int largest = 0;
  for (int i = 0; i < Count(); ++i)
    largest = std::max(largest, GetItem(i)->Id);
  // Numbering goes on after the highest id held: ids 2 and 7 give 8, and an empty list gives 1.
  FNextId = largest + 1;
}

void TCbTripUnitColl::CompareItem(int index, const void *otherItem, QStringList &lines) const {
  TCbTripUnit &mine = *GetItem(index);
  // Cast because the collection passes items as untyped constants while KeyId and the names are
  // reached through a plain reference; the other item is read here, not changed.
  TCbTripUnit &other = *static_cast<TCbTripUnit *>(const_cast<void *>(otherItem));
  const QString of = Description() + QStringLiteral(" no.") + QString::number(index);
  LogStringChange(mine.Name(), other.Name(), QStringLiteral("Name of ") + of, lines);
  LogStringChange(mine.Description(), other.Description(), QStringLiteral("Description of ") + of, lines);
  LogIntegerChange(mine.Phase.KeyId(), other.Phase.KeyId(), QStringLiteral("Phase trip unit of ") + of, lines);
  LogIntegerChange(mine.Earth.KeyId(), other.Earth.KeyId(), QStringLiteral("Earth trip unit of ") + of, lines);
  // The label and ratings of the combination are compared for electronic trip units alone. The
  // subclass is that of this side's item, and asking for it may load the device.
  if (mine.GetSubclass() != MsElectronicTripUnit)
    return;
  LogStringChange(mine.RatingLabel, other.RatingLabel, QStringLiteral("Rating Label of ") + of, lines);
  mine.Ratings.ListDifferences(other.Ratings, lines);
}

void TCbTripUnitColl::AddItemFromText(int firstFieldIndex, const TDelimitedString &line) {
  auto combination = std::make_unique<TCbTripUnit>();
  combination->SetName(line.GetStrField(firstFieldIndex));
  AddCombination(std::move(combination));
}

QString TCbTripUnitColl::ItemToText(int index) const { return GetItem(index)->WriteToText(); }

void TCbTripUnitColl::WriteItemXml(QTextStream &file, int index, int level) const {
  GetItem(index)->WriteXml(file, level);
}

// --- TCbCurrentRatingColl ---

TCbCurrentRatingColl::TCbCurrentRatingColl() : TqvSortedColl(10) {
  SetDescription(QStringLiteral("Current Rating"));
  SetXmlElementName(QStringLiteral("current_ratings"));
  // U, Icu and Ics, in the order in which AddItemFromText and ItemToText handle them.
  SetFieldsPerItem(3);
  SetItemSize(CbRatingSize);
}

void TCbCurrentRatingColl::CheckRating(double u, double icu, double ics) {
  // Written as a negated comparison so that NaN is refused as well; a test for u <= 0 would let it
  // through.
  if (!(u > 0))
    throw Exception(QStringLiteral("Please ensure that U is greater than zero"));
  if (!(icu > 0))
    throw Exception(QStringLiteral("Please ensure that Icu is greater than zero"));
  if (!(ics > 0))
    throw Exception(QStringLiteral("Please ensure that Ics is greater than zero"));
}

// Sorts by rising voltage. Icu and Ics take no part, so two ratings at the same U are duplicates
// whatever their breaking values.
int TCbCurrentRatingColl::CompareItems(const void *left, const void *right) const {
  const double a = CbRating(left).U;
  const double b = CbRating(right).U;
  if (FloatsEqual(a, b, 0))
    return 0;
  return a > b ? 1 : -1;
}

void TCbCurrentRatingColl::AddRating(double u, double icu, double ics) {
  // The values are checked before the search, and the search is made before the insert, so a
  // refused rating leaves the list untouched.
  CheckRating(u, icu, ics);
  const TCbCurrentRating rating{u, icu, ics};
  int index = 0;
  if (Search(&rating, index))
    throw Exception(QStringLiteral("The value of U [") + FloatToGeneral5(u) +
                    QStringLiteral("] has already been specified. Duplicates are not allowed."));
  Insert(std::make_unique<TCbCurrentRating>(rating));
}

void TCbCurrentRatingColl::SetRating(int index, double u, double icu, double ics) {
  CheckIndex(index);
  CheckRating(u, icu, ics);
  auto &held = *static_cast<TCbCurrentRating *>(ItemAt(index));
  // With the voltage unchanged the item keeps its place and is edited directly. The search below
  // would otherwise find this very item and refuse the edit as a duplicate.
  if (FloatsEqual(held.U, u, 0)) {
    held.Icu = icu;
    held.Ics = ics;
    return;
  }
  // Test the new voltage against the other ratings before the old one goes, so a refused
  // edit leaves the list as it was.
  const TCbCurrentRating rating{u, icu, ics};
  int at = 0;
  if (Search(&rating, at))
    throw Exception(QStringLiteral("The value of U [") + FloatToGeneral5(u) +
                    QStringLiteral("] has already been specified. Duplicates are not allowed."));
  // Removed and inserted again because the new voltage may belong elsewhere in the order. The
  // caller's index may then point to a different rating.
  DeleteItem(index);
  Insert(std::make_unique<TCbCurrentRating>(rating));
}

void TCbCurrentRatingColl::CompareItem(int index, const void *otherItem, QStringList &lines) const {
  const TCbCurrentRating &a = GetItem(index);
  const TCbCurrentRating &b = CbRating(otherItem);
  const QString no = QStringLiteral(" for current rating no.") + QString::number(index);
  LogFloatChange(QStringLiteral("U") + no, lines, a.U, b.U);
  LogFloatChange(QStringLiteral("Icu") + no, lines, a.Icu, b.Icu);
  LogFloatChange(QStringLiteral("Ics") + no, lines, a.Ics, b.Ics);
}

void TCbCurrentRatingColl::LoadItem(const QByteArray &blob, int position) {
  // Skips an item that does not fit whole: at position 24 of a 40-byte blob, 48 bytes would be
  // needed.
  if (position + CbRatingSize > blob.size())
    return;
  TCbCurrentRating r;
  ReadDoubleFromBlob(blob, r.U, position);
  ReadDoubleFromBlob(blob, r.Icu, position + 8);
  ReadDoubleFromBlob(blob, r.Ics, position + 16);
  // Stored values pass the same checks as entered ones, so a zero value or a repeated voltage
  // raises. LoadKeyFields catches this and reports it.
  AddRating(r.U, r.Icu, r.Ics);
}

void TCbCurrentRatingColl::SaveItem(int index, QByteArray &blob, int position) const {
  const TCbCurrentRating &r = GetItem(index);
  try {
    WriteDoubleToBlob(blob, r.U, position);
    WriteDoubleToBlob(blob, r.Icu, position + 8);
    WriteDoubleToBlob(blob, r.Ics, position + 16);
  } catch (const EBlobRoutines &) {
    // Replaces the blob error with one that names the item, since the original does not know which
    // rating was being written.
    throw Exception(QStringLiteral("TCbCurrentRatingColl.SaveItem: Error writing item (%1) to blob").arg(index));
  }
}

void TCbCurrentRatingColl::AddItemFromText(int firstFieldIndex, const TDelimitedString &line) {
  AddRating(line.GetFloatField(firstFieldIndex), line.GetFloatField(firstFieldIndex + 1),
            line.GetFloatField(firstFieldIndex + 2));
}

QString TCbCurrentRatingColl::ItemToText(int index) const {
  const TCbCurrentRating &r = GetItem(index);
  return QStringList{FloatToGeneral5(r.U), FloatToGeneral5(r.Icu), FloatToGeneral5(r.Ics)}.join(ListSeparator());
}

void TCbCurrentRatingColl::WriteItemXml(QTextStream &file, int index, int level) const {
  const TCbCurrentRating &r = GetItem(index);
  file << XmlRealElement(level, QStringLiteral("u"), QString(), r.U) << '\n';
  file << XmlRealElement(level, QStringLiteral("icu"), QString(), r.Icu) << '\n';
  file << XmlRealElement(level, QStringLiteral("ics"), QString(), r.Ics) << '\n';
}

// --- TCbLibData ---

TCbLibData::TCbLibData(bool withManufacturerList) {
  if (withManufacturerList)
    FManufacturerList = std::make_unique<TManufacturerList>();
}

TCbLibData::~TCbLibData() = default;

// Empties the lists and the texts named here. The key, the numbers and the flags keep their
// values; LoadKeyFields calls this and then assigns them from the rows.
void TCbLibData::Clear() {
  CurrentRatings.Clear();
  TripUnits.Clear();
  Memo.clear();
  Name.clear();
  Description.clear();
}

void TCbLibData::SetMemo(const QString &text) {
  // The pair \r\n stands first in the pattern so that it counts as one break and does not produce
  // an empty line. Empty text is handled apart because splitting it would give one empty line
  // instead of none.
  Memo = text.isEmpty() ? QStringList() : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

void TCbLibData::SetSubClass(int subclass) {
  if (subclass < 1 || subclass > 6)
    throw Exception(QStringLiteral(" TCbLibData.SetSubClass: invalid subclass: %1").arg(subclass));
  FSubclass = subclass;
  // The manufacturers offered depend on the subclass, so the list is reloaded with it.
  if (FManufacturerList)
    FManufacturerList->Load(CbTypeCode, subclass);
}

// Opens the library itself and raises when the library or the key version is missing, where a trip
// unit reference would quietly stay empty. The tables are closed on success and on failure alike.
void TCbLibData::LoadFromLibraryKey(const QString &libraryName, const QString &folder, int keyId, int keyVersion) {
  TLibDBTables library;
  if (!library.OpenLibraryTables(libraryName, folder, false, true, false, false))
    throw Exception(QStringLiteral("TCbLibData.LoadFromLibraryKey: library %1 could not be opened.").arg(libraryName));
  try {
    if (!library.LocateKeyRecord(keyId, keyVersion, 0))
      throw Exception(QStringLiteral("TCbLibData.LoadFromLibraryKey: library %1 holds no key %2 version %3.")
                          .arg(libraryName)
                          .arg(keyId)
                          .arg(keyVersion));
    LoadFromLibrary(library.KeyTable(), library.DataTable(), keyId, keyVersion, folder);
  } catch (...) {
    library.CloseLibraryTables();
    throw;
  }
  library.CloseLibraryTables();
}

void TCbLibData::LoadFromLibrary(TDataSet &keyRow, TTable &dataRow, int keyId, int keyVersion,
                                 const QString &folder) {
  LoadKeyFields(keyRow, dataRow, keyId, keyVersion);
  // Finds the combinations by the key and version stored in dataRow, not by the arguments, so the
  // row must belong to the same key version.
  TripUnits.LoadFromLibrary(dataRow, folder);
}

// Variant for callers that already hold the combination rows. The prefix is passed in, as it is
// not derived from a table name here.
void TCbLibData::LoadFromRows(TDataSet &keyRow, TDataSet &dataRow, TDataSet &childRows, int keyId, int keyVersion,
                              const QString &prefix, const QString &folder) {
  LoadKeyFields(keyRow, dataRow, keyId, keyVersion);
  TripUnits.LoadFromRows(childRows, prefix, folder);
}

void TCbLibData::LoadKeyFields(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion) {
  Clear();
  KeyId = keyId;
  KeyVersion = keyVersion;
  Name = CbField(keyRow, "KEYNAME").AsString();
  Description = CbField(keyRow, "DESCRIPTION").AsString();
  SetMemo(CbField(keyRow, "KEYMEMO").AsString());
  StartDate = CbField(keyRow, "STARTDATE").AsDate();
  StartId = CbField(keyRow, "START_ID").AsString();
  FSubclass = CbField(dataRow, "SUBCLASS").AsInteger();
  NumberOfPoles = CbField(dataRow, "INTVAL1").AsInteger();
  RatedVoltage = CbField(dataRow, "REALVAL1").AsFloat();
  RatedCurrent = CbField(dataRow, "REALVAL2").AsFloat();
  ShuntTripOperateTime = CbField(dataRow, "REALVAL3").AsFloat();
  ShuntTripAllowed = CbField(dataRow, "INTVAL2").AsInteger() == 1;
  // An empty field counts as true, so a row that has no value here is taken to include the opening
  // time.
  CurvesIncludeOpeningTime = CbField(dataRow, "INTVAL3").IsNull() || CbField(dataRow, "INTVAL3").AsInteger() == 1;
  try {
    int offset = 0;
    CurrentRatings.LoadFromBlob(CbField(dataRow, "EXTRADATA2").AsBytes(), offset);
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TCbLibData.LoadFromLibrary"), QString(), e.Message());
  }
  if (FManufacturerList) {
    // Loaded for the subclass just read, and before the name is looked up in it.
    FManufacturerList->Load(CbTypeCode, FSubclass);
    FManufacturerList->GetNameFromRecord(dataRow, Manufacturer);
  }
}

// Used for the breaker's row and its combination rows alike, so they share key, version, type and
// subclass and differ in record number.
void TCbLibData::WriteRowKey(TTable &data, int recNumber, const TLibraryWriter &writer) const {
  SetLibraryDataKeyFields(data, KeyId, KeyVersion, recNumber, CbTypeCode, FSubclass, writer);
  CbField(data, "VERSION").SetAsFloat(CbRowVersion);
}

// Writes the key row, then the breaker's data row, then one row per combination. The caller
// supplies both tables, positioned or already in insert mode, and sets KeyId and KeyVersion
// beforehand.
void TCbLibData::Save(TTable &keys, TTable &data, const TLibraryWriter &writer) {
  if (KeyId == 0)
    throw Exception(QStringLiteral("TCbLibData.Save: KeyID has not been set."));
  if (KeyVersion == 0)
    throw Exception(QStringLiteral("TCbLibData.Save: KeyVersion has not been set."));
  // A table that is being browsed is switched to editing its current row; one already in edit or
  // insert mode is left so, which is how a new row is filled.
  if (keys.State() == TDataSetState::dsBrowse)
    keys.Edit();
  CbField(keys, "KEYID").SetAsInteger(KeyId);
  // Status 0 also lifts a deletion, which is marked by -1.
  CbField(keys, "KEYSTATUS").SetAsInteger(0);
  CbField(keys, "TYPECODE").SetAsInteger(CbTypeCode);
  CbField(keys, "SUBCLASS").SetAsInteger(FSubclass);
  CbField(keys, "STARTDATE").SetAsDate(StartDate);
  CbField(keys, "START_ID").SetAsString(StartId);
  // The record date and changing user come from the writer, while the start date and start id
  // above keep the values held by this object.
  CbField(keys, "RECDATE").SetAsDate(writer.Today);
  CbField(keys, "CHANGE_ID").SetAsString(writer.UserName);
  CbField(keys, "VERSION").SetAsFloat(CbRowVersion);
  CbField(keys, "KEYNAME").SetAsString(Name);
  CbField(keys, "DESCRIPTION").SetAsString(Description);
  CbField(keys, "CURRENT_VERSION").SetAsInteger(KeyVersion);
  CbField(keys, "DOSLIBNAME").SetAsString(QString());
  CbField(keys, "DOSLIBKEY").SetAsString(QString());
  CbField(keys, "KEYMEMO").SetAsString(GetMemo());
  keys.Post();

  if (data.State() == TDataSetState::dsBrowse)
    data.Edit();
  WriteRowKey(data, 0, writer);
  CbField(data, "INTVAL1").SetAsInteger(NumberOfPoles);
  CbField(data, "REALVAL1").SetAsFloat(RatedVoltage);
  CbField(data, "REALVAL2").SetAsFloat(RatedCurrent);
  CbField(data, "REALVAL3").SetAsFloat(ShuntTripOperateTime);
  CbField(data, "INTVAL2").SetAsInteger(ShuntTripAllowed ? 1 : 0);
  CbField(data, "INTVAL3").SetAsInteger(CurvesIncludeOpeningTime ? 1 : 0);
  QByteArray ratings;
  int offset = 0;
  CurrentRatings.Save(ratings, offset);
  CbField(data, "EXTRADATA2").SetAsBytes(ratings);
  if (FManufacturerList)
    FManufacturerList->SetRecordFromName(data, Manufacturer);
  data.Post();
  for (int i = 0; i < TripUnits.Count(); ++i) {
    data.Append();
    // Three combinations become records 1 to 3. These rows are appended, and rows stored earlier
    // for the key version are not removed here.
    WriteRowKey(data, i + 1, writer);
    TripUnits.GetItem(i)->SaveToRecord(data);
    data.Post();
  }
}

bool TCbLibData::ListDifferences(TCbLibData &other, QStringList &list) {
  // The caller's list may already hold lines, so the result is judged by growth: true means that
  // this call added at least one.
  const qsizetype start = list.size();
  LogStringChange(Name, other.Name, QStringLiteral("Name"), list);
  LogStringChange(Description, other.Description, QStringLiteral("Description"), list);
  LogStringChange(GetMemo(), other.GetMemo(), QStringLiteral("Memo"), list);
  LogStringChange(Manufacturer, other.Manufacturer, QStringLiteral("Manufacturer"), list);
  LogIntegerChange(NumberOfPoles, other.NumberOfPoles, QStringLiteral("Number of poles"), list);
  LogFloatChange(QStringLiteral("Rated voltage (kV)"), list, RatedVoltage, other.RatedVoltage);
  LogFloatChange(QStringLiteral("Rated current (A)"), list, RatedCurrent, other.RatedCurrent);
  LogBooleanChange(ShuntTripAllowed, other.ShuntTripAllowed, QStringLiteral("Shunt trip allowed"), list);
  LogFloatChange(QStringLiteral("Shunt trip operate time (ms)"), list, ShuntTripOperateTime,
                 other.ShuntTripOperateTime);
  LogBooleanChange(CurvesIncludeOpeningTime, other.CurvesIncludeOpeningTime,
                   QStringLiteral("Trip unit curves include circuit breaker opening time"), list);
  if (CurrentRatings.Differs(other.CurrentRatings))
    list << CurrentRatings.Differences();
  if (TripUnits.Differs(other.TripUnits))
    list << TripUnits.Differences();
  return list.size() > start;
}

// The first line holds the breaker's own values. The ratings line and the combination lines begin
// with a marker and the breaker's name, which ties them to it. The last line ends in a line break
// too, so texts can be joined directly.
QString TCbLibData::WriteToText() {
  const QString sep(ListSeparator());
  QStringList lines;
  lines << QStringList{CbQuoted(Manufacturer),
                       FloatToGeneral5(RatedVoltage),
                       FloatToGeneral5(RatedCurrent),
                       QString::number(NumberOfPoles),
                       BoolToTrueFalse(ShuntTripAllowed),
                       FloatToGeneral5(ShuntTripOperateTime),
                       BoolToTrueFalse(CurvesIncludeOpeningTime)}
               .join(sep);
  if (CurrentRatings.Count() > 0)
    lines << CbQuoted(QStringLiteral("CB_CurrentRatingList")) + sep + CbQuoted(Name) + sep +
                 CurrentRatings.SaveToDelimitedString();
  for (int i = 0; i < TripUnits.Count(); ++i)
    lines << CbQuoted(QStringLiteral("CB_TripUnit")) + sep + CbQuoted(Name) + sep + TripUnits.GetItem(i)->WriteToText();
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Writes the child elements at the given level and leaves the enclosing element to the caller.
// Trip unit names may be read from the library while writing.
void TCbLibData::WriteXml(QTextStream &file, int level) {
  file << XmlTextElement(level, QStringLiteral("manufacturer"), Manufacturer) << '\n';
  file << XmlRealElement(level, QStringLiteral("ratedkv"), QString(), RatedVoltage) << '\n';
  file << XmlRealElement(level, QStringLiteral("ratedcurrent"), QString(), RatedCurrent) << '\n';
  file << XmlIntegerElement(level, QStringLiteral("numberofpoles"), NumberOfPoles) << '\n';
  file << XmlTextElement(level, QStringLiteral("shunttripallowed"), XmlTrueFalse(ShuntTripAllowed)) << '\n';
  file << XmlRealElement(level, QStringLiteral("shunttripoptime"), QString(), ShuntTripOperateTime) << '\n';
  file << XmlTextElement(level, QStringLiteral("curvesinccboptime"), XmlTrueFalse(CurvesIncludeOpeningTime))
       << '\n';
  CurrentRatings.WriteXml(file, level);
  TripUnits.WriteXml(file, level);
}
