#include "library/shared/LibKeySortedColl.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"

namespace {

// The one sort setting of every key list in the program.
struct TLibKeySortSetting {
  int Column = 0;
  bool Descending = false;
};
TLibKeySortSetting LibKeySortSetting;

constexpr int LibKeyDisplayDecimals = 3;

int CompareKeyTexts(const QString &a, const QString &b) {
  if (ProgramSettings.NaturalTextComparison)
    return NaturalCompareText(a, b);
  return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive);
}

template <class T> int CompareKeyNumbers(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The columns every list shares: the description in column 1, the key name where a list
// has nothing else for a column.
int CompareCommonColumn(int column, const TLibKeyData &n, const TLibKeyData &e) {
  return column == 1 ? CompareKeyTexts(n.Description, e.Description) : CompareKeyTexts(n.KeyName, e.KeyName);
}

int CompareNonRelayColumn(int column, const TLibKeyDataNonRelayPD &n, const TLibKeyDataNonRelayPD &e) {
  switch (column) {
  case 2:
    return CompareKeyNumbers(n.RatedVoltage, e.RatedVoltage);
  case 3:
    return CompareKeyNumbers(n.MinRating, e.MinRating);
  default:
    return CompareCommonColumn(column, n, e);
  }
}

} // namespace

QString TLibKeyDataNonRelayPD::RatingsRangeText() const {
  const QString low = FormatRealTrimmed(LibKeyDisplayDecimals, MinRating);
  const QString high = FormatRealTrimmed(LibKeyDisplayDecimals, MaxRating);
  return low == high ? low : low + QLatin1Char('-') + high;
}

QString TLibKeyDataCable::CsaText() const {
  return FormatRealTrimmed(LibKeyDisplayDecimals, Csa) + QLatin1Char(' ') + CsaUnits;
}

QString TLibKeyDataCable::CoresText() const { return QString::number(Cores); }

TLibKeySortedColl::TLibKeySortedColl() { LibKeySortSetting = {}; }

TLibKeySortedColl::~TLibKeySortedColl() = default;

void TLibKeySortedColl::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw ELibKeySortedColl(QStringLiteral("CheckIndex: Invalid index  (%1).").arg(index));
}

void TLibKeySortedColl::SetSortColumn(int column) { LibKeySortSetting.Column = column; }
void TLibKeySortedColl::SetSortDescending(bool descending) { LibKeySortSetting.Descending = descending; }
int TLibKeySortedColl::SortColumn() { return LibKeySortSetting.Column; }
bool TLibKeySortedColl::SortDescending() { return LibKeySortSetting.Descending; }

void TLibKeySortedColl::Resort(int column, bool descending) {
  auto items = std::move(FItems);
  FItems.clear();
  LibKeySortSetting = {};
  for (auto &item : items)
    InsertKey(std::move(item));
  auto byName = std::move(FItems);
  FItems.clear();
  LibKeySortSetting = {column, descending};
  for (auto &item : byName)
    InsertKey(std::move(item));
}

TLibKeyData &TLibKeySortedColl::ItemAt(int index) const {
  CheckIndex(index);
  return *FItems[size_t(index)];
}

int TLibKeySortedColl::Compare(const TLibKeyData &newItem, const TLibKeyData &existing) const {
  const int result = CompareByColumn(LibKeySortSetting.Column, newItem, existing);
  return LibKeySortSetting.Descending ? -result : result;
}

void TLibKeySortedColl::InsertKey(std::unique_ptr<TLibKeyData> item) {
  // Halving search for the first item the new one does not sort after: among equal items
  // the one added last stands first.
  size_t low = 0, high = FItems.size();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (Compare(*item, *FItems[mid]) > 0)
      low = mid + 1;
    else
      high = mid;
  }
  FItems.insert(FItems.begin() + std::ptrdiff_t(low), std::move(item));
}

void TLibKeySortedColl::FillKey(TLibKeyData &item, int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                const QString &description) {
  item.KeyId = keyId;
  item.KeyVersion = keyVersion;
  item.LibraryNo = libraryNo;
  item.KeyName = keyName;
  item.Description = description;
}

void TLibKeySortedCollOther::AddKey(int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                    const QString &description) {
  auto item = std::make_unique<TLibKeyDataOther>();
  FillKey(*item, keyId, keyVersion, libraryNo, keyName, description);
  InsertKey(std::move(item));
}

TLibKeyDataOther &TLibKeySortedCollOther::GetItem(int index) const {
  return static_cast<TLibKeyDataOther &>(ItemAt(index));
}

int TLibKeySortedCollOther::CompareByColumn(int column, const TLibKeyData &n, const TLibKeyData &e) const {
  if (column == 2)
    return CompareKeyTexts(QStringLiteral("Library %1").arg(n.LibraryNo), QStringLiteral("Library %1").arg(e.LibraryNo));
  return CompareCommonColumn(column, n, e);
}

void TLibKeySortedCollMachine::AddKey(int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                      const QString &description, float ratedFrequency, float ratedVoltage) {
  auto item = std::make_unique<TLibKeyDataMachine>();
  FillKey(*item, keyId, keyVersion, libraryNo, keyName, description);
  item->RatedFrequency = ratedFrequency;
  item->RatedVoltage = ratedVoltage;
  InsertKey(std::move(item));
}

TLibKeyDataMachine &TLibKeySortedCollMachine::GetItem(int index) const {
  return static_cast<TLibKeyDataMachine &>(ItemAt(index));
}

int TLibKeySortedCollMachine::CompareByColumn(int column, const TLibKeyData &newItem, const TLibKeyData &existing) const {
  const auto &n = static_cast<const TLibKeyDataMachine &>(newItem);
  const auto &e = static_cast<const TLibKeyDataMachine &>(existing);
  switch (column) {
  case 2:
    return CompareKeyNumbers(n.RatedVoltage, e.RatedVoltage);
  case 3:
    return CompareKeyNumbers(n.RatedFrequency, e.RatedFrequency);
  default:
    return CompareCommonColumn(column, n, e);
  }
}

void TLibKeySortedCollRelayPD::AddKey(int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                      const QString &description, float rating) {
  auto item = std::make_unique<TLibKeyDataRelayPD>();
  FillKey(*item, keyId, keyVersion, libraryNo, keyName, description);
  item->Rating = rating;
  if (rating != TLibKeyDataRelayPD::NoRating)
    item->RatingText = FormatRealTrimmed(LibKeyDisplayDecimals, rating);
  InsertKey(std::move(item));
}

TLibKeyDataRelayPD &TLibKeySortedCollRelayPD::GetItem(int index) const {
  return static_cast<TLibKeyDataRelayPD &>(ItemAt(index));
}

void TLibKeySortedCollRelayPD::CopyFrom(const TLibKeySortedCollRelayPD &other) {
  for (int i = 0; i < other.Count(); ++i) {
    const TLibKeyDataRelayPD &item = other.GetItem(i);
    AddKey(item.KeyId, item.KeyVersion, item.LibraryNo, item.KeyName, item.Description, item.Rating);
  }
}

int TLibKeySortedCollRelayPD::CompareByColumn(int column, const TLibKeyData &newItem, const TLibKeyData &existing) const {
  const auto &n = static_cast<const TLibKeyDataRelayPD &>(newItem);
  const auto &e = static_cast<const TLibKeyDataRelayPD &>(existing);
  return column == 2 ? CompareKeyNumbers(n.Rating, e.Rating) : CompareCommonColumn(column, n, e);
}

void TLibKeySortedCollNonRelayPD::FillRatings(TLibKeyDataNonRelayPD &item, float ratedVoltage, float minRating,
                                              float maxRating) {
  item.RatedVoltage = ratedVoltage;
  item.MinRating = minRating;
  item.MaxRating = maxRating;
}

void TLibKeySortedCollNonRelayPD::AddKey(int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                         const QString &description, float ratedVoltage, float minRating,
                                         float maxRating) {
  auto item = std::make_unique<TLibKeyDataNonRelayPD>();
  FillKey(*item, keyId, keyVersion, libraryNo, keyName, description);
  FillRatings(*item, ratedVoltage, minRating, maxRating);
  InsertKey(std::move(item));
}

TLibKeyDataNonRelayPD &TLibKeySortedCollNonRelayPD::GetItem(int index) const {
  return static_cast<TLibKeyDataNonRelayPD &>(ItemAt(index));
}

int TLibKeySortedCollNonRelayPD::CompareByColumn(int column, const TLibKeyData &newItem,
                                                 const TLibKeyData &existing) const {
  return CompareNonRelayColumn(column, static_cast<const TLibKeyDataNonRelayPD &>(newItem),
                               static_cast<const TLibKeyDataNonRelayPD &>(existing));
}

void TLibKeySortedCollNonRelayPD_MCB::AddKey(int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                             const QString &description, float ratedVoltage, float minRating,
                                             float maxRating, const QString &tripType) {
  auto item = std::make_unique<TLibKeyDataNonRelayPD_MCB>();
  FillKey(*item, keyId, keyVersion, libraryNo, keyName, description);
  FillRatings(*item, ratedVoltage, minRating, maxRating);
  item->TripType = tripType;
  InsertKey(std::move(item));
}

TLibKeyDataNonRelayPD_MCB &TLibKeySortedCollNonRelayPD_MCB::GetItem(int index) const {
  return static_cast<TLibKeyDataNonRelayPD_MCB &>(ItemAt(index));
}

int TLibKeySortedCollNonRelayPD_MCB::CompareByColumn(int column, const TLibKeyData &newItem,
                                                     const TLibKeyData &existing) const {
  const auto &n = static_cast<const TLibKeyDataNonRelayPD_MCB &>(newItem);
  const auto &e = static_cast<const TLibKeyDataNonRelayPD_MCB &>(existing);
  return column == 4 ? CompareKeyTexts(n.TripType, e.TripType) : CompareNonRelayColumn(column, n, e);
}

void TLibKeySortedCollCable::AddKey(int keyId, int keyVersion, int libraryNo, const QString &keyName,
                                    const QString &description, const TLibKeyCableValues &values) {
  auto item = std::make_unique<TLibKeyDataCable>();
  FillKey(*item, keyId, keyVersion, libraryNo, keyName, description);
  static_cast<TLibKeyCableValues &>(*item) = values;
  InsertKey(std::move(item));
}

TLibKeyDataCable &TLibKeySortedCollCable::GetItem(int index) const {
  return static_cast<TLibKeyDataCable &>(ItemAt(index));
}

int TLibKeySortedCollCable::CompareByColumn(int column, const TLibKeyData &newItem, const TLibKeyData &existing) const {
  const auto &n = static_cast<const TLibKeyDataCable &>(newItem);
  const auto &e = static_cast<const TLibKeyDataCable &>(existing);
  switch (column) {
  case 2:
    return CompareKeyNumbers(n.RatedVoltage, e.RatedVoltage);
  case 3:
    return CompareKeyNumbers(n.Csa, e.Csa);
  case 4:
    return CompareKeyNumbers(n.Cores, e.Cores);
  case 5:
    return CompareKeyTexts(n.Conductor, e.Conductor);
  case 6:
    return CompareKeyTexts(n.Insulation, e.Insulation);
  case 7:
    return CompareKeyTexts(n.Armour, e.Armour);
  case 8:
    return CompareKeyNumbers(n.LibraryNo, e.LibraryNo);
  case 9:
    return CompareKeyNumbers(n.RatingInAir, e.RatingInAir);
  case 10:
    return CompareKeyNumbers(n.RatingInGround, e.RatingInGround);
  case 11:
    return CompareKeyNumbers(n.RatingInDuct, e.RatingInDuct);
  default:
    return CompareCommonColumn(column, n, e);
  }
}
