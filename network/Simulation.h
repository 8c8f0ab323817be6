#pragma once

#include "components/Collections.h"
#include "platform/base/Exception.h"

#include <cstdint>
#include <optional>

class QByteArray;
class TDataSet;
class TField;
class TRecObj;

KAVRO_EXCEPTION(ESimulation, Exception)

// Fields of a model's header record used here, as byte offsets (the record's own fields are
// in blox/core/RecObj.h).
constexpr int SimHeaderValueOffset = 32;
constexpr int SimHeaderInt1Offset = 48;
constexpr int SimHeaderInt2Offset = 52;
constexpr int SimRecordCountOffset = 92;
constexpr int SimTypeOffset = 108;
// Element rows up to this VERSION hold one model in the older form: the whole blob is its
// records, with neither a model count nor a record count.
constexpr int SimLastOldFormVersion = 10;
constexpr int MaxStoredSimulations = 4;

// One dynamic control model of an element: its 256-byte model records, header first. A
// record collection handed in or out (the block-model editor's) is a TqvBaseColl whose items
// are TRecObj; the model always keeps copies of its own.
class TSimulation {
public:
  TSimulation();
  ~TSimulation();
  TSimulation(const TSimulation &) = delete;
  TSimulation &operator=(const TSimulation &) = delete;

  void Assign(const TSimulation &AOther);
  void SetRecords(const TqvBaseColl &ARecords);
  // ARecords is emptied and filled with copies of this model's records.
  void CopyTo(TqvBaseColl &ARecords) const;
  static void CopyRecords(const TqvBaseColl &ASource, TqvBaseColl &ADestination);

  // Reads one model from the blob column of the element row at AOffset and moves AOffset
  // past it; see LoadFromBlob.
  void Load(const QString &ABlobName, TDataSet &ARow, int &AOffset);
  // AVersion is the element row's VERSION. From a newer row the header's record count says
  // how many records follow; from an older row the model is the whole blob and AOffset must
  // be 0. A count the blob cannot hold raises EBlobRoutines naming ABlobName.
  void LoadFromBlob(const QByteArray &ABlob, double AVersion, const QString &ABlobName, int &AOffset);
  // Writes the records at AOffset, the header carrying the record count, and moves AOffset
  // past them. The records held are left as they are.
  void SaveToBlob(QByteArray &ABlob, int &AOffset) const;

  int Count() const { return FRecords.Count(); }
  const TRecObj &GetItem(int AIndex) const;
  // The 12-character model name of the header; empty for a model without records.
  QString GetIdentifier() const;
  std::optional<int32_t> GetHeaderValue() const;
  // 0 for a model without records.
  int32_t GetHeaderInt(int AOffset) const;
  void SetLinkMode(int AMode);
  // The model type, whose low seven bits name it (CastSimType).
  int GetSimType() const;
  bool Differs(const TSimulation &AOther) const;

private:
  TRecObj &Header(const char *AOperation) const;
  void AddRecord(const TRecObj &ARecord);

  TqvBaseColl FRecords;
};

// The dynamic models of one element, stored in a blob of the element's data row: a 32-bit
// model count (1 to 4), then each model's records, its header carrying its record count. An
// empty collection stores an empty blob.
class TSimulationColl : public TqvBaseColl {
public:
  TSimulationColl();

  TSimulation *GetItem(int AIndex) const;
  // Adds a model made of copies of ARecords; nothing when ARecords is null.
  void AddFromRecords(const TqvBaseColl *ARecords);
  // Empties the collection and reads the models of the row's blob column. A blob too short
  // for a count, or with a count above 4, holds no model; a count or record count larger
  // than the blob can hold raises EBlobRoutines.
  void Load(const QString &ABlobName, TDataSet &ARow);
  void LoadFromBlob(const QByteArray &ABlob, double AVersion, const QString &ABlobName);
  // The field must be in edit mode; it is left empty when there is no model.
  void Save(TField &AField) const;
  QByteArray SaveToBytes() const;
};
