#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <memory>
#include <vector>

class TDataSet;

KAVRO_EXCEPTION(EManufacturerList, Exception)

// REALVAL30 of a library data row holding a manufacturer that the list lacks; the typed
// name then stands at the start of EXTRADATA1.
inline constexpr int UnlistedManufacturer = -290662;
// The sub-list number of a kind that has none: every manufacturer is offered.
inline constexpr int NoManufacturerSubList = -170162;

struct TManufacturer {
  QString Name;        // at most 40 characters
  QString Description; // at most 80
  QString BitmapName;  // the logo's file name, at most 40
  int Code = 0;        // the catalogue row's MESSAGE_ID
};

// The sub-list of manufacturers of a kind and variant of library key.
int GetManufacturerContext(int typeCode, int subClass);

// The manufacturers of one kind of library key, read from the message catalogue of the
// configuration folder (rows of type 11, context 1: "name,description,bitmap"; rows of type
// 110 name the members of each sub-list by their code), kept in name order.
class TManufacturerList {
public:
  TManufacturerList();
  ~TManufacturerList();
  TManufacturerList(const TManufacturerList &) = delete;
  TManufacturerList &operator=(const TManufacturerList &) = delete;

  int Count() const { return int(FItems.size()); }
  void CheckIndex(int index, const QString &operation) const;
  const TManufacturer &GetItem(int index) const;
  // The logo file in the program's "ManufacturerBitmaps" folder; empty without a logo.
  QString GetBitmapPathName(int index) const;
  const TManufacturer *FindByCode(int code) const;
  // The code of the entry of that name (ignoring case), else UnlistedManufacturer.
  int GetCodeByName(const QString &name) const;

  // Two catalogue names equal but for case are one manufacturer: loading them fails.
  void Load(int typeCode, int subClass);

  // The manufacturer a data row names: empty, the typed name, the listed name or
  // "Value not recognised".
  void GetNameFromRecord(TDataSet &row, QString &name) const;
  // Stores a manufacturer into the row being edited; nothing is posted.
  void SetRecordFromName(TDataSet &row, const QString &name) const;

  int TypeCode() const { return FTypeCode; }
  int SubClass() const { return FSubClass; }

private:
  void Insert(TManufacturer entry);

  int FTypeCode = 0;
  int FSubClass = 0;
  std::vector<TManufacturer> FItems;
};
