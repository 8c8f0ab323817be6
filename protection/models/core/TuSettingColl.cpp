#include "protection/models/core/TuSettingColl.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "network/core/ChangeLog.h"
#include "office/foundation/DelimitedString.h"

#include <QByteArray>
#include <QTextStream>

namespace {

constexpr int TuItemSize = 8;

double TuItemValue(const void *item) { return *static_cast<const double *>(item); }

} // namespace

TTuSettingColl::TTuSettingColl(const QString &displayName, const QString &xmlName, int countField)
    : TqvSortedColl(MaxValues), FDisplayName(displayName) {
  SetDescription(displayName);
  SetItemSize(TuItemSize);
  SetFieldsPerItem(1);
  SetCountFieldIndex(countField);
  SetXmlElementName(xmlName);
}

double TTuSettingColl::GetValue(int index) const { return TuItemValue(ItemAt(index)); }

void TTuSettingColl::CheckPositive(double value) const {
  if (!(value > 0))
    throw Exception(QStringLiteral("Please ensure that the ") + FDisplayName + QStringLiteral(" is greater than zero"));
}

void TTuSettingColl::CheckNotHeld(double value, int exceptIndex) const {
  const int at = IndexOfValue(value);
  if (at >= 0 && at != exceptIndex)
    throw Exception(QStringLiteral("The ") + FDisplayName + QStringLiteral(" [") + FloatToGeneral5(value) +
                    QStringLiteral("] has already been specified. Duplicates are not allowed."));
}

void TTuSettingColl::AddValue(double value) {
  CheckPositive(value);
  CheckNotHeld(value, -1);
  if (Count() >= MaxValues)
    throw Exception(QStringLiteral("The ") + FDisplayName +
                    QStringLiteral(" list already holds the most values it can (%1).").arg(MaxValues));
  Insert(std::make_unique<double>(value));
}

void TTuSettingColl::SetValue(int index, double value) {
  CheckIndex(index);
  CheckPositive(value);
  if (FloatsEqual(GetValue(index), value, 0))
    return;
  // Test the new value against the others before the old one goes, so a refused edit
  // leaves the list as it was.
  CheckNotHeld(value, index);
  DeleteItem(index);
  Insert(std::make_unique<double>(value));
}

bool TTuSettingColl::ContainsValue(double value) const {
  for (int i = 0; i < Count(); ++i) {
    if (FloatsEqual(GetValue(i), value, 0))
      return true;
  }
  return false;
}

int TTuSettingColl::IndexOfValue(double value) const {
  int index = 0;
  return Search(&value, index) ? index : -1;
}

int TTuSettingColl::IndexAtOrAbove(double value) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetValue(i) > value || FloatsEqual(GetValue(i), value, 0))
      return i;
  }
  return 0;
}

int TTuSettingColl::CompareItems(const void *left, const void *right) const {
  const double a = TuItemValue(left);
  const double b = TuItemValue(right);
  if (FloatsEqual(a, b, 0))
    return 0;
  return a < b ? -1 : 1;
}

void TTuSettingColl::CompareItem(int index, const void *otherItem, QStringList &lines) const {
  LogFloatChange(FDisplayName + QStringLiteral(" no.") + QString::number(index), lines, GetValue(index),
                 TuItemValue(otherItem));
}

void TTuSettingColl::LoadItem(const QByteArray &blob, int position) {
  if (position + TuItemSize > blob.size())
    return;
  double value = 0;
  ReadDoubleFromBlob(blob, value, position);
  AddValue(value);
}

void TTuSettingColl::SaveItem(int index, QByteArray &blob, int position) const {
  try {
    WriteDoubleToBlob(blob, GetValue(index), position);
  } catch (const EBlobRoutines &) {
    throw Exception(QStringLiteral("TTuSettingColl.SaveItem: Error writing item (%1) to blob").arg(index));
  }
}

void TTuSettingColl::AddItemFromText(int firstFieldIndex, const TDelimitedString &line) {
  AddValue(line.GetFloatField(firstFieldIndex));
}

QString TTuSettingColl::ItemToText(int index) const { return FloatToGeneral5(GetValue(index)); }

void TTuSettingColl::WriteItemXml(QTextStream &file, int index, int level) const {
  file << XmlRealElement(level, QStringLiteral("value"), QString(), GetValue(index)) << '\n';
}

TTuBaseCurrentMultiplierColl::TTuBaseCurrentMultiplierColl()
    : TTuSettingColl(QStringLiteral("base current multiplier"), QStringLiteral("base_current_multiplier"), 4),
      Label(QStringLiteral("In")) {}

bool TTuBaseCurrentMultiplierColl::HasValues() const {
  return Count() > 1 || (Count() == 1 && !FloatsEqual(GetValue(0), 1, 0));
}

void TTuBaseCurrentMultiplierColl::Reset() {
  Clear();
  AddValue(1);
  DefaultValue = 1;
  Label = QStringLiteral("Io");
}

void TTuBaseCurrentMultiplierColl::WriteXmlHeader(QTextStream &file, int level) const {
  file << XmlTextElement(level, QStringLiteral("label"), Label) << '\n';
  file << XmlRealElement(level, QStringLiteral("defaultvalue"), QString(), DefaultValue) << '\n';
}

TTuRatingColl::TTuRatingColl(int countField)
    : TTuSettingColl(QStringLiteral("rating"), QStringLiteral("rating"), countField) {}

void TTuRatingColl::CopyFrom(const TTuRatingColl &other) {
  Clear();
  for (int i = 0; i < other.Count(); ++i)
    AddValue(other.GetValue(i));
}
