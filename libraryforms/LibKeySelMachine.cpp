#include "libraryforms/LibKeySelMachine.h"

#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Query.h"

namespace {

struct TMachineColumn {
  const char *Field;
  const char *Caption;
  int Width;
};
constexpr TMachineColumn MachineColumns[] = {{"REALVAL3", "Rated Voltage (kV)", 105},
                                             {"REALVAL4", "Rated Frequency (Hz)", 120}};

const TMachineColumn *MachineColumnOf(const QString &field) {
  for (const TMachineColumn &c : MachineColumns)
    if (field == QLatin1String(c.Field))
      return &c;
  return nullptr;
}

} // namespace

TFrm_LibKeySelMachine::TFrm_LibKeySelMachine(QWidget *owner, int typeCode, const QString &kindBitmap)
    : TFrm_LibKeySel(owner), FKeys(std::make_unique<TLibKeySortedCollMachine>()) {
  SetKind(typeCode, kindBitmap);
}

TFrm_LibKeySelMachine::~TFrm_LibKeySelMachine() = default;

void TFrm_LibKeySelMachine::SetupColumn(const QString &field, QString &caption, int &width) {
  if (const TMachineColumn *column = MachineColumnOf(field)) {
    caption = QString::fromLatin1(column->Caption);
    width = column->Width;
  }
}

void TFrm_LibKeySelMachine::AddColumnFields() {
  TFrm_LibKeySel::AddColumnFields();
  for (const TMachineColumn &c : MachineColumns)
    ColumnFieldsRef() << QString::fromLatin1(c.Field);
}

QString TFrm_LibKeySelMachine::GetColumnMenuCaption(int fieldIndex) const {
  // Key Name and Description show their field names here.
  const QString field = ColumnFields().value(fieldIndex);
  const TMachineColumn *column = MachineColumnOf(field);
  return column ? QString::fromLatin1(column->Caption) : field;
}

void TFrm_LibKeySelMachine::LoadLibraryKeys() {
  TKeyQuery spec;
  spec.Select = QStringLiteral("KT.KEYNAME, KT.DESCRIPTION, LD.REALVAL3, LD.REALVAL4");
  spec.OrderBy = SortColumnName();
  FKeys->Clear();
  const auto query = OpenKeyQuery(spec);
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    FKeys->AddKey(key.KeyId, key.KeyVersion, CurrentLibrary(), key.KeyName, key.Description,
                  KeyRowValue(*query, QStringLiteral("REALVAL4")), KeyRowValue(*query, QStringLiteral("REALVAL3")));
  }
  FillKeyGrid();
}

void TFrm_LibKeySelMachine::FillKeyGrid() {
  FillKeyRows(
      FKeys->Count(), [this](int i) -> const TLibKeyData & { return FKeys->GetItem(i); },
      [](const TLibKeyData &item, int field) {
        const auto &key = static_cast<const TLibKeyDataMachine &>(item);
        return field == 1 ? key.Description
               : field == 2 ? KeyValueText(key.RatedVoltage)
               : field == 3 ? KeyValueText(key.RatedFrequency)
                            : QString();
      });
}

void TFrm_LibKeySelMachine::ResortKeys() {
  FKeys->Resort(SortField(), SortDescending());
  FillKeyGrid();
}
