/*
 * Fills the key selection grid for relays and trip units from one library at a time.
 * LoadLibraryKeys of a family builds a TKeyQuery and passes it to ListKeys, which copies the rows
 * into the sorted collection FKeys and then draws the grid from it. Sorting again works on FKeys
 * without a new query, so FKeys has to hold what the grid shows. The families differ in their
 * subclass, their conditions, their rating function and the text of their extra column.
 */
#include "libraryforms/LibKeySelRelayPD.h"

#include "library/core/LibraryTables.h"
#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Query.h"

namespace {

constexpr int ProtectionDeviceTypeCode = 11;
constexpr int RelayIecSubclass = 4;
constexpr int RelayUserEquationSubclass = 400;
constexpr int RelayMultiPointSubclass = 4000;

// The data table's own name of a value column; empty for any other name.
QString DataValueColumnName(const QString &column) {
  // The search covers just the value fields of the schema, so a key or name column is not accepted
  // even though the table has it. The second bound of the loop guards against a schema with fewer
  // fields than LastLibraryValueField. The comparison ignores case, but the schema's own spelling
  // is what comes back.
  const auto &fields = LibraryDataTableSchema().Fields;
  for (int i = FirstLibraryValueField; i <= LastLibraryValueField && i < int(fields.size()); ++i)
    if (fields[size_t(i)].Name.compare(column, Qt::CaseInsensitive) == 0)
      return fields[size_t(i)].Name;
  return QString();
}

} // namespace

TFrm_LibKeySelMsDevicePD::TFrm_LibKeySelMsDevicePD(QWidget *owner, const QString &kindBitmap)
    : TFrm_LibKeySel(owner), FKeys(std::make_unique<TLibKeySortedCollRelayPD>()) {
  // Relays and trip units share this type code; the subclass set by the derived constructors tells
  // them apart.
  SetKind(ProtectionDeviceTypeCode, kindBitmap);
}

// Defined here rather than in the header because FKeys points to a class that the header only
// declares, and deleting it needs the full type.
TFrm_LibKeySelMsDevicePD::~TFrm_LibKeySelMsDevicePD() = default;

// A family without an override, such as the trip units, gets an empty extra column.
QString TFrm_LibKeySelMsDevicePD::ExtraSubItemText(const TLibKeyDataRelayPD &) const { return QString(); }

void TFrm_LibKeySelMsDevicePD::ListKeys(const TKeyQuery &spec, const std::function<float(TDataSet &row)> &rating) {
  // The old keys must go first, since a reload would otherwise list them together with the new
  // ones.
  FKeys->Clear();
  const auto query = OpenKeyQuery(spec);
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    // The rating function reads the row the query stands on, so it has to be called before Next
    // moves on.
    FKeys->AddKey(key.KeyId, key.KeyVersion, CurrentLibrary(), key.KeyName, key.Description, rating(*query));
    NoteManufacturer(*query);
  }
  // Drawn once after the loop, when the collection is complete; an empty result gives a count of
  // 0.
  FillKeyGrid();
}

void TFrm_LibKeySelMsDevicePD::FillKeyGrid() {
  // The row count and both callbacks read FKeys directly, so grid rows follow the collection's
  // current order.
  FillKeyRows(
      FKeys->Count(), [this](int i) -> const TLibKeyData & { return FKeys->GetItem(i); },
      [this](const TLibKeyData &item, int field) {
        // The cast holds because the items handed in come from FKeys->GetItem in the callback
        // above. Field 1 is the description; any other field asked for is answered with the
        // family's extra text.
        const auto &key = static_cast<const TLibKeyDataRelayPD &>(item);
        return field == 1 ? key.Description : ExtraSubItemText(key);
      });
}

void TFrm_LibKeySelMsDevicePD::ResortKeys() {
  // Reorders the keys already loaded by the chosen field and direction; the grid must be filled
  // again afterwards to show the new order.
  FKeys->Resort(SortField(), SortDescending());
  FillKeyGrid();
}

TFrm_LibKeySelRelayPD::TFrm_LibKeySelRelayPD(QWidget *owner)
    : TFrm_LibKeySelMsDevicePD(owner, QStringLiteral("PD_Relay.bmp")) {
  // The IEC model is the dialog's own subclass and becomes the RelayModel parameter of the key
  // query.
  SetSubclass(RelayIecSubclass);
}

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelRelayPD::FamilyColumns() const {
  // Static, so the reference handed out stays valid after the call and the dialogs of this class
  // share one list.
  static const std::vector<TColumnSetup> columns{{"REALVAL1", "Rating (A)", 65}};
  return columns;
}

void TFrm_LibKeySelRelayPD::LoadLibraryKeys() {
  TKeyQuery spec;
  spec.Select = QStringLiteral("KT.KEYNAME, KT.DESCRIPTION, LD.REALVAL1");
  // The subclass test is written out in Conditions, because the list spans several subclasses and
  // not just the dialog's own.
  spec.SubclassRule = TKeyQuery::SubclassInConditions;
  // Every relay model: the dialog's own and the multi-stage, user-equation and multi-point ones.
  spec.Conditions = QStringLiteral("AND (KT.SUBCLASS = :RelayModel OR KT.SUBCLASS IN (4000, 400, 40))");
  // With the subclass 4 from the constructor the condition accepts 4, 40, 400 and 4000.
  spec.Params[QStringLiteral("RelayModel")] = Subclass();
  spec.OrderBy = SortColumnName();
  // The rating is decided row by row: subclasses 4 and 40 take REALVAL1, while 400 and 4000 take
  // NoRating whatever that column holds.
  ListKeys(spec, [](TDataSet &row) {
    const int subclass = row.FieldByName(QStringLiteral("SUBCLASS")).AsInteger();
    // Equation and point models carry no single rating.
    return subclass == RelayMultiPointSubclass || subclass == RelayUserEquationSubclass
               ? TLibKeyDataRelayPD::NoRating
               : KeyRowValue(row, QStringLiteral("REALVAL1"));
  });
}

QString TFrm_LibKeySelRelayPD::ExtraSubItemText(const TLibKeyDataRelayPD &key) const { return key.RatingText; }

TFrm_LibKeySelTripUnitPD::TFrm_LibKeySelTripUnitPD(QWidget *owner, int subclass)
    : TFrm_LibKeySelMsDevicePD(owner, QStringLiteral("PD_TripUnit.bmp")) {
  SetSubclass(subclass);
}

void TFrm_LibKeySelTripUnitPD::SetRequiredPositiveColumn(const QString &column) {
  // The name is looked up in the schema because it later becomes part of the query text, where a
  // column name can't be a bound parameter. An empty column gives an empty name and removes the
  // filter. An unknown one throws before the field is assigned, so the previous filter stays in
  // force.
  const QString name = DataValueColumnName(column);
  if (!column.isEmpty() && name.isEmpty())
    throw ELibKeySel(QStringLiteral("Not a value column of the library data: ") + column);
  FRequiredPositiveColumn = name;
}

void TFrm_LibKeySelTripUnitPD::LoadLibraryKeys() {
  TKeyQuery spec;
  spec.Select = QStringLiteral("KT.KEYNAME, KT.DESCRIPTION");
  // One dialog lists one release type, so the subclass rule does the selection and Conditions is
  // left free for the positive-value filter.
  spec.SubclassRule = TKeyQuery::SubclassAlways;
  if (!FRequiredPositiveColumn.isEmpty())
    spec.Conditions = QStringLiteral("AND LD.%1 > 0").arg(FRequiredPositiveColumn);
  spec.OrderBy = SortColumnName();
  // Trip units show no rating, so each key gets the same 0.
  ListKeys(spec, [](TDataSet &) { return 0.0f; });
}

TFrm_LibKeySelTripUnitElectronicPD::TFrm_LibKeySelTripUnitElectronicPD(QWidget *owner)
    : TFrm_LibKeySelTripUnitPD(owner, 17) {
  // The concrete class is named here because the shared base constructor receives just a subclass
  // number. The numbers 17, 18 and 19 in these three constructors match the order of the choices
  // in the trip unit type dialog.
  SetFormClass(&LibKeySelClass<TFrm_LibKeySelTripUnitElectronicPD>);
}

TFrm_LibKeySelTripUnitThermalMagneticPD::TFrm_LibKeySelTripUnitThermalMagneticPD(QWidget *owner)
    : TFrm_LibKeySelTripUnitPD(owner, 18) {
  SetFormClass(&LibKeySelClass<TFrm_LibKeySelTripUnitThermalMagneticPD>);
}

TFrm_LibKeySelTripUnitMagneticPD::TFrm_LibKeySelTripUnitMagneticPD(QWidget *owner)
    : TFrm_LibKeySelTripUnitPD(owner, 19) {
  SetFormClass(&LibKeySelClass<TFrm_LibKeySelTripUnitMagneticPD>);
}
