/*
 * Lists the cable keys of a library in a grid, with the construction shown as words rather than as
 * the IDs the data rows hold. LoadLibraryKeys builds one query from two tables of this code, the
 * select terms and the lookup joins, reads the rows into FKeys and fills the grid from there. A
 * change of sort reorders FKeys and fills the grid again without a new query. The order of
 * FamilyColumns, the case numbers in FillKeyGrid and the field names read in the row loop have to
 * be kept in step.
 */
#include "libraryforms/LibKeySelCable.h"

#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"

namespace {

// The select list's term of a field, where it is not the data column itself; the pseudo
// field Library is not queried.
struct TCableSelectTerm {
  const char *Field;
  const char *Term;
};
// REALVAL13, REALVAL18 and REALVAL14 hold lookup IDs, so their terms fetch the description from
// the joined table; the aliases are the names the row loop reads by.
constexpr TCableSelectTerm CableSelectTerms[] = {{"KeyName", "KT.KEYNAME"},
                                                 {"Description", "KT.DESCRIPTION"},
                                                 {"REALVAL13", "tblCabConductor.Description AS Conductor"},
                                                 {"REALVAL18", "tblCabInsulation.Description AS Insulation"},
                                                 {"REALVAL14", "tblCabArmour.Description AS Armour"},
                                                 {"Library", ""}};

// The match is case-sensitive. REALVAL4 has no entry and becomes LD.REALVAL4, REALVAL14 becomes
// the Armour term, and Library gives an empty text, which tells the caller to leave it out.
QString CableSelectTerm(const QString &field) {
  for (const TCableSelectTerm &t : CableSelectTerms)
    if (field == QLatin1String(t.Field))
      return QString::fromLatin1(t.Term);
  return QStringLiteral("LD.") + field;
}

struct TCableLookup {
  const char *Table;
  int Context;
  const char *Column;
};
// The construction lookups, made afresh for each load as tables of the query's connection.
constexpr TCableLookup CableLookups[] = {{"tblCabInsulation", 6, "REALVAL18"},
                                         {"tblCabConductor", 1, "REALVAL13"},
                                         {"tblCabArmour", 3, "REALVAL14"},
                                         {"tblCabCSAUnits", 7, "REALVAL12"}};

} // namespace

TFrm_LibKeySelCable::TFrm_LibKeySelCable(QWidget *owner)
    : TFrm_LibKeySel(owner), FKeys(std::make_unique<TLibKeySortedCollCable>()) {
  SetKind(3, QStringLiteral("Cable.bmp"));
  SetSubclass(0);
}

// Defined here because the header merely forward-declares the collection, and unique_ptr needs the
// complete type to delete it.
TFrm_LibKeySelCable::~TFrm_LibKeySelCable() = default;

// Field 1 is the description, so the first entry here is field 2 and the last, REALVAL3, is field
// 11; moving an entry means moving its case in FillKeyGrid too.
const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelCable::FamilyColumns() const {
  static const std::vector<TColumnSetup> columns{
      {"REALVAL4", "Rated Voltage (kV)", 110},  {"REALVAL11", "CSA", 60},
      {"REALVAL15", "Cores", 45},               {"REALVAL13", "Conductor", 65},
      {"REALVAL18", "Insulation", 60},          {"REALVAL14", "Armour", 65},
      {"Library", "Library", 92},               {"REALVAL1", "Rating in Air (kA)", 95},
      {"REALVAL2", "Rating in Ground (kA)", 120}, {"REALVAL3", "Rating in Duct (kA)", 110}};
  return columns;
}

void TFrm_LibKeySelCable::LoadLibraryKeys() {
  TKeyQuery spec;
  QStringList select;
  for (const QString &field : ColumnFields()) {
    const QString term = CableSelectTerm(field);
    if (!term.isEmpty())
      select << term;
  }
  // FamilyColumns has no entry for the units, so their term is added by hand; the row loop reads
  // them for the CSA text.
  select << QStringLiteral("tblCabCSAUnits.Description AS CSAUnits");
  spec.Select = select.join(QStringLiteral(", "));
  spec.From = QStringLiteral("%KT% KT INNER JOIN %LD% LD ON KT.KEYID = LD.KEYID");
  for (const TCableLookup &lookup : CableLookups) {
    const QString table = QString::fromLatin1(lookup.Table);
    // For the armour this adds LEFT JOIN tblCabArmour ON LD.REALVAL14 = tblCabArmour.ID. The left
    // join keeps a cable whose ID has no entry in the lookup; an inner join would drop it from the
    // list.
    spec.From += QStringLiteral(" LEFT JOIN %1 ON LD.%2 = %1.ID").arg(table, QString::fromLatin1(lookup.Column));
    spec.LookupTables.push_back({table, LookupTableRows(lookup.Context)});
  }
  spec.SubclassRule = TKeyQuery::SubclassAlways;
  spec.OrderBy = SortColumnName();
  FKeys->Clear();
  const auto query = OpenKeyQuery(spec);
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    TLibKeyCableValues values;
    values.RatedVoltage = KeyRowValue(*query, QStringLiteral("REALVAL4"));
    values.Csa = KeyRowValue(*query, QStringLiteral("REALVAL11"));
    values.RatingInAir = KeyRowValue(*query, QStringLiteral("REALVAL1"));
    values.RatingInGround = KeyRowValue(*query, QStringLiteral("REALVAL2"));
    values.RatingInDuct = KeyRowValue(*query, QStringLiteral("REALVAL3"));
    values.CsaUnits = query->FieldByName(QStringLiteral("CSAUnits")).AsString();
    values.Armour = query->FieldByName(QStringLiteral("Armour")).AsString();
    values.Insulation = query->FieldByName(QStringLiteral("Insulation")).AsString();
    values.Conductor = query->FieldByName(QStringLiteral("Conductor")).AsString();
    // The cast cuts off decimals: 3.7 would become 3.
    values.Cores = int(KeyRowValue(*query, QStringLiteral("REALVAL15")));
    FKeys->AddKey(key.KeyId, key.KeyVersion, CurrentLibrary(), key.KeyName, key.Description, values);
    NoteManufacturer(*query);
  }
  FillKeyGrid();
}

void TFrm_LibKeySelCable::FillKeyGrid() {
  FillKeyRows(
      FKeys->Count(), [this](int i) -> const TLibKeyData & { return FKeys->GetItem(i); },
      [this](const TLibKeyData &item, int field) {
        const auto &key = static_cast<const TLibKeyDataCable &>(item);
        switch (field) {
        case 1:
          return key.Description;
        case 2:
          return KeyValueText(key.RatedVoltage);
        case 3:
          return key.CsaText();
        case 4:
          return key.CoresText();
        case 5:
          return key.Conductor;
        case 6:
          return key.Insulation;
        case 7:
          return key.Armour;
        case 8:
          // The key holds a library number and the file name is found from it here, which is why
          // the query can do without this column.
          return LibraryFileName(key.LibraryNo);
        case 9:
          return KeyValueText(key.RatingInAir);
        case 10:
          return KeyValueText(key.RatingInGround);
        case 11:
          return KeyValueText(key.RatingInDuct);
        default:
          return QString();
        }
      });
}

void TFrm_LibKeySelCable::ResortKeys() {
  FKeys->Resort(SortField(), SortDescending());
  FillKeyGrid();
}
