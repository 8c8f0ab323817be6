#pragma once

#include "blox/core/RecObj.h"

#include <QString>

#include <algorithm>
#include <vector>

KAVRO_EXCEPTION(EBloxRecCollection, Exception)

// An ordered list of model records that owns its records.
class TBloxRecCollection {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EBloxRecCollection for an index outside the list.
  TRecObj &Item(int AIndex);
  const TRecObj &Item(int AIndex) const;
  void Add(const TRecObj &ARecord) { FItems.push_back(ARecord); }
  // Makes room for ACount records in all, so that adding up to that many moves none.
  void Reserve(int ACount) { FItems.reserve(static_cast<size_t>(std::max(ACount, 0))); }
  // Appends a record made of RecObjSize bytes.
  void AddBytes(const char *AData);
  void Clear() { FItems.clear(); }

private:
  std::vector<TRecObj> FItems;
};

// The program-wide collections every model passes through (the model file, the socket
// exchange, the diagram's own reading and writing) and the one the old layout's connection
// graphics are kept in while such a model is read. Both are absent until
// CreateOrClearBloxRecCollection makes them.
TBloxRecCollection *BloxRecCollection();
TBloxRecCollection *LegacyGraphicsCollection();
// Replaces both collections by empty ones.
bool CreateOrClearBloxRecCollection();

// Reads a model file into fresh collections. A file that is not a whole number of records is
// damaged: it is refused in an error box, false is returned and the collections stay as they
// were.
bool LoadFromFile(const QString &AFileName);
// Writes the records in order as a model file. The file is replaced only once the new one is
// whole: any failure is shown in an error box, leaves an existing file as it was and gives
// false.
bool SaveToFile(const TBloxRecCollection &ACollection, const QString &AFileName);
