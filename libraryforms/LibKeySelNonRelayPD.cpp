/*
 * Lists protection devices and switches with a rated voltage and a span of ratings. RatingsQuery
 * builds the shared query, which names the span MinRating and MaxRating whether it comes from the
 * records after record 0 or from a single column. The Common forms pass that query to ListKeys,
 * which reads the rows into FKeys and fills the grid; the MCB form adds a join for the trip type
 * and runs its own loop into its own collection. Sorting again works on the collection alone,
 * without a query.
 */
#include "libraryforms/LibKeySelNonRelayPD.h"

#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"

namespace {

constexpr int McbSubclass = 16;
constexpr int McbTypeLookupContext = 8;
constexpr float NonRelayNoRating = -1;

// A rating column of a key row; keys without rating records show -1.
float NonRelayRating(TDataSet &row, const char *column) {
  const TField &field = row.FieldByName(QString::fromLatin1(column));
  // NULL arises when the left join in RatingsQuery finds no record after record 0 for the key, or
  // when the rating column itself is empty.
  return field.IsNull() ? NonRelayNoRating : float(field.AsFloat());
}

} // namespace

TFrm_LibKeySel::TKeyQuery TFrm_LibKeySelNonRelayPD::RatingsQuery(const QString &ratingColumn,
                                                                 bool ratingsFromLaterRecords) const {
  TKeyQuery spec;
  spec.SubclassRule = TKeyQuery::SubclassAlways;
  spec.From = QStringLiteral("%KT% KT INNER JOIN %LD% LD ON KT.KEYID = LD.KEYID");
  // Both value columns are selected because the voltage is in REALVAL2 for General and MCB but in
  // REALVAL1 for Switch.
  QStringList select{QStringLiteral("KT.KEYNAME"), QStringLiteral("KT.DESCRIPTION"), QStringLiteral("LD.REALVAL1"),
                     QStringLiteral("LD.REALVAL2")};
  // Grouping by key and version gives at most one R row for a key version, so the join does not
  // repeat keys. Records 1 to 3 rated 100, 250 and 160 give 100 and 250; the left join keeps a key
  // without such records, with NULL for both.
  if (ratingsFromLaterRecords) {
    // The ratings of every key in one pass over the data rows, rather than a query per key.
    spec.From += QStringLiteral(" LEFT JOIN (SELECT KEYID, KEYVERSION, MIN(%1) AS MinRating, MAX(%1) AS MaxRating "
                                "FROM %LD% WHERE RECNUMBER > 0 GROUP BY KEYID, KEYVERSION) R "
                                "ON R.KEYID = LD.KEYID AND R.KEYVERSION = LD.KEYVERSION")
                     .arg(ratingColumn);
    select << QStringLiteral("R.MinRating") << QStringLiteral("R.MaxRating");
  } else {
    // One column serves under both names, so a current of 630 gives 630 as smallest and as
    // greatest, and the code that reads the rows needs no second path.
    select << QStringLiteral("LD.%1 AS MinRating").arg(ratingColumn)
           << QStringLiteral("LD.%1 AS MaxRating").arg(ratingColumn);
  }
  spec.Select = select.join(QStringLiteral(", "));
  spec.OrderBy = SortColumnName();
  return spec;
}

TFrm_LibKeySelNonRelayPD_Common::TFrm_LibKeySelNonRelayPD_Common(QWidget *owner, int typeCode, int subclass,
                                                                 const QString &kindBitmap)
    : TFrm_LibKeySelNonRelayPD(owner), FKeys(std::make_unique<TLibKeySortedCollNonRelayPD>()) {
  SetKind(typeCode, kindBitmap);
  SetSubclass(subclass);
}

TFrm_LibKeySelNonRelayPD_Common::~TFrm_LibKeySelNonRelayPD_Common() = default;

// The spec must supply MinRating, MaxRating and the voltage column by name. The list is emptied
// first, so that keys of an earlier load do not stay in it.
void TFrm_LibKeySelNonRelayPD_Common::ListKeys(const TKeyQuery &spec, const QString &voltageColumn) {
  FKeys->Clear();
  const auto query = OpenKeyQuery(spec);
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    FKeys->AddKey(key.KeyId, key.KeyVersion, CurrentLibrary(), key.KeyName, key.Description,
                  KeyRowValue(*query, voltageColumn), NonRelayRating(*query, "MinRating"),
                  NonRelayRating(*query, "MaxRating"));
    NoteManufacturer(*query);
  }
  FillKeyGrid();
}

// Field 4, the trip type of the MCB form, is unknown here and would come back empty; that form
// answers it before calling.
QString TFrm_LibKeySelNonRelayPD::CellText(const TLibKeyDataNonRelayPD &key, int fieldIndex) {
  switch (fieldIndex) {
  case 1:
    return key.Description;
  case 2:
    return KeyValueText(key.RatedVoltage);
  case 3:
    return key.RatingsRangeText();
  default:
    return QString();
  }
}

void TFrm_LibKeySelNonRelayPD_Common::FillKeyGrid() {
  FillKeyRows(
      FKeys->Count(), [this](int i) -> const TLibKeyData & { return FKeys->GetItem(i); },
      [](const TLibKeyData &item, int field) {
        return CellText(static_cast<const TLibKeyDataNonRelayPD &>(item), field);
      });
}

void TFrm_LibKeySelNonRelayPD_Common::ResortKeys() {
  FKeys->Resort(SortField(), SortDescending());
  FillKeyGrid();
}

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelNonRelayPD_General::FamilyColumns() const {
  static const std::vector<TColumnSetup> columns{{"REALVAL2", "Rated Voltage (kV)", 110}, {"REALVAL1", "Ratings (A)", 70}};
  return columns;
}

void TFrm_LibKeySelNonRelayPD_General::LoadLibraryKeys() {
  ListKeys(RatingsQuery(QStringLiteral("REALVAL1"), true), QStringLiteral("REALVAL2"));
}

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelNonRelayPD_Switch::FamilyColumns() const {
  static const std::vector<TColumnSetup> columns{{"REALVAL1", "Rated Voltage (kV)", 110},
                                            {"REALVAL2", "Rated Current (A)", 100}};
  return columns;
}

// Switches keep the voltage in REALVAL1 and the current in REALVAL2, the reverse of General, and
// take the current from the key's own row rather than from later records.
void TFrm_LibKeySelNonRelayPD_Switch::LoadLibraryKeys() {
  ListKeys(RatingsQuery(QStringLiteral("REALVAL2"), false), QStringLiteral("REALVAL1"));
}

TFrm_LibKeySelNonRelayPD_MCB::TFrm_LibKeySelNonRelayPD_MCB(QWidget *owner)
    : TFrm_LibKeySelNonRelayPD(owner), FKeys(std::make_unique<TLibKeySortedCollNonRelayPD_MCB>()) {
  SetKind(11, QStringLiteral("PD_MCB.bmp"));
  SetSubclass(McbSubclass);
}

TFrm_LibKeySelNonRelayPD_MCB::~TFrm_LibKeySelNonRelayPD_MCB() = default;

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelNonRelayPD_MCB::FamilyColumns() const {
  static const std::vector<TColumnSetup> columns{
      {"REALVAL2", "Rated Voltage (kV)", 110}, {"REALVAL1", "Ratings (A)", 70}, {"INTVAL3", "Trip Type", 65}};
  return columns;
}

void TFrm_LibKeySelNonRelayPD_MCB::LoadLibraryKeys() {
  TKeyQuery spec = RatingsQuery(QStringLiteral("REALVAL1"), true);
  spec.Select += QStringLiteral(", tblMcbType.Description AS McbType");
  spec.From += QStringLiteral(" LEFT JOIN tblMcbType ON LD.INTVAL3 = tblMcbType.ID");
  spec.LookupTables.push_back({QStringLiteral("tblMcbType"), LookupTableRows(McbTypeLookupContext)});
  // INTVAL3 holds the ID of the trip type, so sorting by it would follow the ID numbers; the alias
  // sorts by the text shown in the column.
  if (SortColumnName() == QLatin1String("LD.INTVAL3"))
    spec.OrderBy = QStringLiteral("McbType");
  FKeys->Clear();
  const auto query = OpenKeyQuery(spec);
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    FKeys->AddKey(key.KeyId, key.KeyVersion, CurrentLibrary(), key.KeyName, key.Description,
                  KeyRowValue(*query, QStringLiteral("REALVAL2")), NonRelayRating(*query, "MinRating"),
                  NonRelayRating(*query, "MaxRating"), query->FieldByName(QStringLiteral("McbType")).AsString());
    NoteManufacturer(*query);
  }
  FillKeyGrid();
}

void TFrm_LibKeySelNonRelayPD_MCB::FillKeyGrid() {
  FillKeyRows(
      FKeys->Count(), [this](int i) -> const TLibKeyData & { return FKeys->GetItem(i); },
      [](const TLibKeyData &item, int field) {
        const auto &key = static_cast<const TLibKeyDataNonRelayPD_MCB &>(item);
        // The description is field 1 and Trip Type is the third family column, hence 4.
        return field == 4 ? key.TripType : CellText(key, field);
      });
}

void TFrm_LibKeySelNonRelayPD_MCB::ResortKeys() {
  FKeys->Resort(SortField(), SortDescending());
  FillKeyGrid();
}
