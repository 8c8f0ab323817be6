/*
 * Lists machine keys with their rated voltage and frequency, for the induction and the synchronous
 * form alike, which differ in the type code and bitmap they give the constructor. A load empties
 * FKeys, reads the query's rows into it and fills the grid; a new sort order rearranges FKeys in
 * memory and fills the grid again.
 */
#include "libraryforms/LibKeySelMachine.h"

#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Query.h"


TFrm_LibKeySelMachine::TFrm_LibKeySelMachine(QWidget *owner, int typeCode, const QString &kindBitmap)
    : TFrm_LibKeySel(owner), FKeys(std::make_unique<TLibKeySortedCollMachine>()) {
  SetKind(typeCode, kindBitmap);
}

TFrm_LibKeySelMachine::~TFrm_LibKeySelMachine() = default;

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelMachine::FamilyColumns() const {
  static const std::vector<TColumnSetup> columns{{"REALVAL3", "Rated Voltage (kV)", 105},
                                                 {"REALVAL4", "Rated Frequency (Hz)", 120}};
  return columns;
}

void TFrm_LibKeySelMachine::LoadLibraryKeys() {
  TKeyQuery spec;
  spec.Select = QStringLiteral("KT.KEYNAME, KT.DESCRIPTION, LD.REALVAL3, LD.REALVAL4");
  spec.OrderBy = SortColumnName();
  FKeys->Clear();
  const auto query = OpenKeyQuery(spec);
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    // The frequency, REALVAL4, goes in before the voltage, REALVAL3, the reverse of the column
    // order; both come from KeyRowValue with the same type, so a swap would compile unnoticed.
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
        // Fields 2 and 3 follow the order of FamilyColumns; other indexes, 0 included, give an
        // empty text.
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
