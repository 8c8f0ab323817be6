#include "libraryforms/LibKeySelCable.h"

#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"

namespace {

struct TCableColumn {
  const char *Field;
  const char *Caption;
  int Width;
  const char *Select; // the select list's term; null: the data column itself, empty: none
};
// In field index order.
constexpr TCableColumn CableColumns[] = {
    {"KeyName", "Key Name", 100, "KT.KEYNAME"},
    {"Description", "Description", 240, "KT.DESCRIPTION"},
    {"REALVAL4", "Rated Voltage (kV)", 110, nullptr},
    {"REALVAL11", "CSA", 60, nullptr},
    {"REALVAL15", "Cores", 45, nullptr},
    {"REALVAL13", "Conductor", 65, "tblCabConductor.Description AS Conductor"},
    {"REALVAL18", "Insulation", 60, "tblCabInsulation.Description AS Insulation"},
    {"REALVAL14", "Armour", 65, "tblCabArmour.Description AS Armour"},
    {"Library", "Library", 92, ""},
    {"REALVAL1", "Rating in Air (kA)", 95, nullptr},
    {"REALVAL2", "Rating in Ground (kA)", 120, nullptr},
    {"REALVAL3", "Rating in Duct (kA)", 110, nullptr},
};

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

const TCableColumn *CableColumnOf(const QString &field) {
  for (const TCableColumn &c : CableColumns)
    if (field == QLatin1String(c.Field))
      return &c;
  return nullptr;
}

} // namespace

TFrm_LibKeySelCable::TFrm_LibKeySelCable(QWidget *owner)
    : TFrm_LibKeySel(owner), FKeys(std::make_unique<TLibKeySortedCollCable>()) {
  SetKind(3, QStringLiteral("Cable.bmp"));
  SetSubclass(0);
}

TFrm_LibKeySelCable::~TFrm_LibKeySelCable() = default;

void TFrm_LibKeySelCable::SetupColumn(const QString &field, QString &caption, int &width) {
  if (const TCableColumn *column = CableColumnOf(field)) {
    caption = QString::fromLatin1(column->Caption);
    width = column->Width;
  }
}

void TFrm_LibKeySelCable::AddColumnFields() {
  TFrm_LibKeySel::AddColumnFields();
  for (const TCableColumn &c : CableColumns)
    if (!ColumnFields().contains(QLatin1String(c.Field)))
      ColumnFieldsRef() << QString::fromLatin1(c.Field);
}

QString TFrm_LibKeySelCable::GetColumnMenuCaption(int fieldIndex) const {
  const TCableColumn *column = CableColumnOf(ColumnFields().value(fieldIndex));
  return column ? QString::fromLatin1(column->Caption) : QString();
}

void TFrm_LibKeySelCable::LoadLibraryKeys() {
  TKeyQuery spec;
  QStringList select;
  for (const QString &field : ColumnFields()) {
    const TCableColumn *column = CableColumnOf(field);
    if (!column || (column->Select && !*column->Select))
      continue;
    select << (column->Select ? QString::fromLatin1(column->Select) : QStringLiteral("LD.") + field);
  }
  select << QStringLiteral("tblCabCSAUnits.Description AS CSAUnits");
  spec.Select = select.join(QStringLiteral(", "));
  spec.From = QStringLiteral("%KT% KT INNER JOIN %LD% LD ON KT.KEYID = LD.KEYID");
  for (const TCableLookup &lookup : CableLookups) {
    const QString table = QString::fromLatin1(lookup.Table);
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
