#pragma once

#include "components/Collections.h"
#include "protection/models/core/TuSettingColl.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTextStream;
class TDataSet;
class TManufacturerList;
class TMsDevice_TripUnit;
class TTable;
struct TLibraryWriter;

// The library type code of a circuit breaker.
constexpr int CbTypeCode = 6;

// A reference from a breaker's trip-unit combination to a trip-unit key of the same library.
// The library is opened only to read the key's version and, once after each key change, to
// load the device.
class TTripUnit {
public:
  TTripUnit();
  ~TTripUnit();
  TTripUnit(const TTripUnit &) = delete;
  TTripUnit &operator=(const TTripUnit &) = delete;

  void SetLibrary(const QString &prefix, const QString &databaseName);
  const QString &LibraryPrefix() const { return FPrefix; }
  const QString &DatabaseName() const { return FDatabaseName; }
  void AssignKey(const TTripUnit &other);
  // A key the library lacks reads as no key: version -1, deleted, nothing to load.
  void SetKeyId(int keyId);
  void ClearKey() { SetKeyId(0); }
  bool HasKey() const { return FKeyId != 0; }
  int KeyId() const { return FKeyId; }
  int KeyVersion() const { return FKeyVersion; }
  bool KeyDeleted() const { return FKeyDeleted; }
  bool EnsureLoaded();
  void LoadDevice();

  QString GetName();
  QString GetDescription();
  bool HasPhaseElement();
  bool HasEarthElement();
  int GetDeviceSubclass();
  int GetSubclass();
  const TTuRatingColl *GetRatingList();
  QString GetReleaseTypeText();

  QString StoredName;
  int StoredSubclass = -1;

private:
  bool FNeedsLoading = false;
  QString FPrefix;
  QString FDatabaseName;
  std::unique_ptr<TMsDevice_TripUnit> FDevice;
  std::optional<QString> FKeyName; // the key's name, read before the device is loaded
  int FKeyId = 0;
  int FKeyVersion = -1;
  bool FKeyDeleted = true;
};

// One trip-unit combination a breaker can be fitted with.
class TCbTripUnit {
public:
  // The field (from 0) of an import line at which the combination's ratings begin.
  static constexpr int RatingCountField = 7;

  TCbTripUnit();
  ~TCbTripUnit();

  void SetName(const QString &name);
  void SetDescription(const QString &description);
  const QString &Name() const { return FName; }
  const QString &Description() const { return FDescription; }
  const QString &NameUpper() const { return FNameUpper; }
  const QString &DescriptionUpper() const { return FDescriptionUpper; }
  void SetLibrary(const QString &prefix, const QString &databaseName);
  const TTuRatingColl *GetRatingColl();
  QString GetRatingLabel() const;
  int GetSubclass();
  QString GetReleaseTypeText();
  void Assign(TCbTripUnit &other);

  void Load(TDataSet &row, const QString &prefix, const QString &folder);
  void SaveToRecord(TDataSet &row) const;
  void ReadFromText(const QString &line);
  QString WriteToText();
  void WriteXml(QTextStream &file, int level);

  int Id = 0;
  QString RatingLabel;
  TTripUnit Phase;
  TTripUnit Earth;
  TTuRatingColl Ratings{RatingCountField};

private:
  TTripUnit &Leading() { return Phase.HasKey() ? Phase : Earth; }
  QString FNameUpper;
  QString FDescriptionUpper;
  QString FName;
  QString FDescription;
};

// The combinations of a breaker, sorted by name then description (as a person reads them,
// without regard to case), each with an id unique in the breaker.
class TCbTripUnitColl : public TqvSortedColl {
public:
  TCbTripUnitColl();
  // An equal combination already held: the new one is dropped. An id of 0 gets the next one,
  // which is always above every id in the list.
  void AddCombination(std::unique_ptr<TCbTripUnit> combination);
  TCbTripUnit *GetItem(int index) const { return static_cast<TCbTripUnit *>(ItemAt(index)); }
  int IndexOfId(int id) const;
  int IndexOfNames(const QString &name, const QString &description) const;
  // The combination rows of the breaker whose row 0 the data table stands on.
  void LoadFromLibrary(TTable &data, const QString &folder);
  // The combinations among rows of the breaker's key read already (any others are passed by),
  // their trip units in the library of the prefix in the folder.
  void LoadFromRows(TDataSet &rows, const QString &prefix, const QString &folder);
  int NextId() const { return FNextId; }
  // The library prefix of a data table's file name.
  static QString LibraryPrefixOf(const QString &dataTableName);

protected:
  int CompareItems(const void *left, const void *right) const override;
  void CompareItem(int index, const void *otherItem, QStringList &lines) const override;
  void LoadItem(const QByteArray &, int) override {}
  void SaveItem(int, QByteArray &, int) const override {}
  void AddItemFromText(int firstFieldIndex, const TDelimitedString &line) override;
  QString ItemToText(int index) const override;
  void WriteItemXml(QTextStream &file, int index, int level) const override;

private:
  int FNextId = 1;
};

struct TCbCurrentRating {
  double U = 0;
  double Icu = 0;
  double Ics = 0;
};

// The short-circuit ratings of a breaker by voltage, sorted by U, one per voltage.
class TCbCurrentRatingColl : public TqvSortedColl {
public:
  TCbCurrentRatingColl();
  static void CheckRating(double u, double icu, double ics);
  // Refused ratings raise Exception and leave the list as it was.
  void AddRating(double u, double icu, double ics);
  void SetRating(int index, double u, double icu, double ics);
  const TCbCurrentRating &GetItem(int index) const { return *static_cast<TCbCurrentRating *>(ItemAt(index)); }

protected:
  int CompareItems(const void *left, const void *right) const override;
  void CompareItem(int index, const void *otherItem, QStringList &lines) const override;
  void LoadItem(const QByteArray &blob, int position) override;
  void SaveItem(int index, QByteArray &blob, int position) const override;
  void AddItemFromText(int firstFieldIndex, const TDelimitedString &line) override;
  QString ItemToText(int index) const override;
  void WriteItemXml(QTextStream &file, int index, int level) const override;
};

// A circuit breaker of the equipment library: its ratings and the trip-unit combinations it
// can be fitted with.
class TCbLibData {
public:
  explicit TCbLibData(bool withManufacturerList = false);
  ~TCbLibData();
  TCbLibData(const TCbLibData &) = delete;
  TCbLibData &operator=(const TCbLibData &) = delete;

  void Clear();
  void SetMemo(const QString &text);
  QString GetMemo() const { return Memo.join(QStringLiteral("\r\n")); }
  void SetSubClass(int subclass);
  int SubClass() const { return FSubclass; }

  void LoadFromLibraryKey(const QString &libraryName, const QString &folder, int keyId, int keyVersion);
  void LoadFromLibrary(TDataSet &keyRow, TTable &dataRow, int keyId, int keyVersion, const QString &folder);
  // As LoadFromLibrary, from the key's rows read already: its key row, its row 0 and its other
  // rows, in the library of the prefix in the folder.
  void LoadFromRows(TDataSet &keyRow, TDataSet &dataRow, TDataSet &childRows, int keyId, int keyVersion,
                    const QString &prefix, const QString &folder);
  void Save(TTable &keys, TTable &data, const TLibraryWriter &writer);
  bool ListDifferences(TCbLibData &other, QStringList &list);
  QString WriteToText();
  void WriteXml(QTextStream &file, int level);

  TCbCurrentRatingColl CurrentRatings;
  QString Description;
  int KeyId = 0;
  int KeyVersion = 0;
  QString Manufacturer;
  QString Name;
  int NumberOfPoles = 3;
  double RatedVoltage = 0;
  double RatedCurrent = 0;
  bool ShuntTripAllowed = false;
  double ShuntTripOperateTime = 0;
  TCbTripUnitColl TripUnits;
  bool CurvesIncludeOpeningTime = true;
  QString StartId;
  QDate StartDate = QDate::currentDate();
  QStringList Memo;

private:
  // The key's fields, ratings and manufacturer from its key row and row 0.
  void LoadKeyFields(TDataSet &keyRow, TDataSet &dataRow, int keyId, int keyVersion);
  void WriteRowKey(TTable &data, int recNumber, const TLibraryWriter &writer) const;
  int FSubclass = 1;
  std::unique_ptr<TManufacturerList> FManufacturerList;
};
