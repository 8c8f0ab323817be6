/*
 * Lists keys by name, description and library file, for kinds with no further values to show. A
 * load adds its rows to FKeys without emptying it, so loads of two libraries end up in one list,
 * and the grid is filled anew from the whole list after each load.
 */
#include "libraryforms/LibKeySelOther.h"

#include "library/shared/LibKeySortedColl.h"
#include "platform/tables/Query.h"

namespace {
constexpr int OtherDescriptionField = 1;
// Library is the single family column and so comes right after the description.
constexpr int OtherLibraryField = 2;
} // namespace

TFrm_LibKeySelOther::TFrm_LibKeySelOther(QWidget *owner, int typeCode, int subclass, const QString &kindBitmap)
    : TFrm_LibKeySel(owner), FKeys(std::make_unique<TLibKeySortedCollOther>()) {
  SetKind(typeCode, kindBitmap);
  ShowExplorer(false);
  SetSubclass(subclass);
}

TFrm_LibKeySelOther::~TFrm_LibKeySelOther() = default;

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySelOther::FamilyColumns() const {
  // A pseudo field, not queried: the file name of the key's library.
  static const std::vector<TColumnSetup> columns{{"Library", "Library", 120}};
  return columns;
}

void TFrm_LibKeySelOther::LoadLibraryKeys() {
  TKeyQuery spec;
  spec.Select = QStringLiteral("KT.KEYNAME, KT.DESCRIPTION");
  spec.OrderBy = SortColumnName();
  const auto query = OpenKeyQuery(spec);
  // Both libraries' keys stay in the list: the grid shows them together.
  for (query->First(); !query->Eof(); query->Next()) {
    const TKeyRowIdentity key = KeyRowIdentity(*query);
    // The library is stored with each key, as the current one may have changed by the time
    // FillKeyGrid looks up the file name.
    FKeys->AddKey(key.KeyId, key.KeyVersion, CurrentLibrary(), key.KeyName, key.Description);
  }
  FillKeyGrid();
}

void TFrm_LibKeySelOther::FillKeyGrid() {
  FillKeyRows(
      FKeys->Count(), [this](int i) -> const TLibKeyData & { return FKeys->GetItem(i); },
      [this](const TLibKeyData &key, int field) {
        return field == OtherDescriptionField ? key.Description
               : field == OtherLibraryField   ? LibraryFileName(key.LibraryNo)
                                              : QString();
      });
}

void TFrm_LibKeySelOther::ResortKeys() {
  // The keys of both libraries are sorted together as one list.
  FKeys->Resort(SortField(), SortDescending());
  FillKeyGrid();
}
