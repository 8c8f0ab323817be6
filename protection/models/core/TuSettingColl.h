#pragma once

#include "components/Collections.h"

#include <QString>

// A trip unit's plain value list: positive doubles, ascending, two values equal by the
// shared relative test counting as one, at most 20.
class TTuSettingColl : public TqvSortedColl {
public:
  static constexpr int MaxValues = 20;

  double GetValue(int index) const;
  // Refused values raise Exception and leave the list as it was.
  void AddValue(double value);
  void SetValue(int index, double value);
  bool ContainsValue(double value) const;
  int IndexOfValue(double value) const;
  // The first value at or above the given one; 0 when there is none.
  int IndexAtOrAbove(double value) const;
  virtual bool HasValues() const = 0;
  int MaxCount() const { return MaxValues; }
  const QString &DisplayName() const { return FDisplayName; }

protected:
  TTuSettingColl(const QString &displayName, const QString &xmlName, int countField);
  void CheckPositive(double value) const;
  void CheckNotHeld(double value, int exceptIndex) const;

  int CompareItems(const void *left, const void *right) const override;
  void CompareItem(int index, const void *otherItem, QStringList &lines) const override;
  void LoadItem(const QByteArray &blob, int position) override;
  void SaveItem(int index, QByteArray &blob, int position) const override;
  void AddItemFromText(int firstFieldIndex, const TDelimitedString &line) override;
  QString ItemToText(int index) const override;
  void WriteItemXml(QTextStream &file, int index, int level) const override;

private:
  QString FDisplayName;
};

// The base current multipliers of a trip unit, with their label and default.
class TTuBaseCurrentMultiplierColl : public TTuSettingColl {
public:
  TTuBaseCurrentMultiplierColl();
  // Holds more than the single value 1.
  bool HasValues() const override;
  // Back to the single value 1, default 1, label "Io".
  void Reset();

  QString Label;
  float DefaultValue = 1.0f;

protected:
  void WriteXmlHeader(QTextStream &file, int level) const override;
  bool HasXmlHeader() const override { return true; }
};

// The ratings of a trip unit; countField is where the count stands in its text line.
class TTuRatingColl : public TTuSettingColl {
public:
  explicit TTuRatingColl(int countField = 2);
  bool HasValues() const override { return Count() > 0; }
  void CopyFrom(const TTuRatingColl &other);
};
