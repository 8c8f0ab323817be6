#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class TDataSet;
class TTable;

KAVRO_EXCEPTION(ESimExtPar, Exception)

// One external parameter: the ordinal of its block in the model, its value for the element
// and its name (the block's label, at most 20 characters).
struct TSimExtParItem {
  static constexpr int MaxNameLength = 20;
  int32_t Ordinal = 0;
  float Value = 0;
  QString Name;
};

// The external parameters of an element's model. Every parameter block has an item in the
// ordinal list; blocks that share a name (without regard to case) share one item of the name
// list, which is what the user sees and edits. The element row's EXTRADATA blob keeps one
// (ordinal I4, value single) pair per parameter block.
class TSimExtPar {
public:
  static constexpr int PairSize = 8;

  void Clear();
  // Reads the model of the row's key slot keyNumber (1 to 3) from the network's libraries, then
  // the values of the row's EXTRADATA; pairs of ordinals the model no longer has are dropped.
  // Errors of reading the model propagate.
  void Load(int keyNumber, TDataSet &elementRow, int networkId);
  // Puts the table in edit state when it is browsing and writes the pairs of the ordinal list
  // into EXTRADATA (left empty when there is no parameter); the caller posts.
  void SaveToRecord(TTable &elementTable) const;
  // Every parameter block takes the value of the named item of its name.
  void ApplyNamedValues();

  int Count() const { return int(FByOrdinal.size()); }
  int NamedCount() const { return int(FByName.size()); }
  // The items of the name list; raise ESimExtPar for an index out of range.
  TSimExtParItem &GetItem(int index);
  QString GetLabel(int index) { return GetItem(index).Name + QLatin1Char(':'); }
  float GetValue(int index) { return GetItem(index).Value; }
  QString GetValueText(int index);
  // The (ordinal, value) pairs in ordinal order as the engine takes them; empty when there is
  // no parameter.
  QByteArray AsArray() const;

private:
  TSimExtParItem *FindByOrdinal(int32_t ordinal);
  TSimExtParItem *FindByName(const QString &name);
  void AddParameter(int32_t ordinal, const QString &label);

  std::vector<TSimExtParItem> FByOrdinal;
  std::vector<TSimExtParItem> FByName;
};
