#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTable;

// A fault list or fault result that cannot be read or used.
KAVRO_EXCEPTION(EProtFault, Exception)

// The parameters of one fault of the protection fault survey.
class TProtFaultParams {
public:
  int32_t FaultType = 1;        // 1 to 4
  int32_t ReactOption = 1;      // 1 to 3
  int32_t OutputOption = 2;
  int32_t ProtTabOption = 1;
  float Position = 0;           // per cent along a line or cable
  float Rph = 0, Xph = 0, Rgrnd = 0, Xgrnd = 0;
  bool IncludeMotorContribution = false;
  bool ApplyToSimpleModel = false;

  // Fault types 2 and 4 have no earth path: their earth impedance is cleared.
  void SetFaultType(int32_t type);
  void SetReactOption(int32_t option);
  QString GetFaultTypeText() const;
  QString GetReactOptionText() const;
};

// What the fault survey found of one fault.
class TProtFaultResults {
public:
  float MaxCableWithstand = 0;
  int32_t FaultCleared = 0;
  float StudyDuration = 0, MinDiscriminationTime = 0, MaxStageTime = 0;
  int32_t NoOfStages = 0, NoOfSaturatedCTs = 0, NoOfFailedDirectionalRelays = 0, NotInFaultPath = 0;
  int32_t OnZone1 = 0, OnZone2OrHigher = 0, NoOfDisconnectedBusbars = 0;

  // Reads the record at offset (either layout) and moves offset past it.
  void LoadFromBlob(const QByteArray &blob, int &offset);
  void SaveToBlob(QByteArray &blob, int &offset) const;
};

// The element a fault lies at, as the network shows it.
struct TFaultElementInfo {
  bool Found = false;
  QString Name;
  QString KindText;
};
using TFaultElementLookup = std::function<TFaultElementInfo(int typeCode, int seqNo)>;

class TProtFault {
public:
  TProtFault(int typeCode, int seqNo, const TFaultElementLookup &lookup);

  bool Found = false;
  TProtFaultParams Params;
  TProtFaultResults Results;
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  QString ElementName;
  QString KindText;

  // "Not defined" without an element; otherwise, with the position of a line or cable, the
  // per cent along it, then the kind and the element's name.
  QString GetLocationText(bool withPosition) const;
};

// One fault as a fault-list blob holds it.
struct TStoredProtFault {
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  TProtFaultParams Params;
};
// Reads a fault list blob of either version; a count the blob cannot hold raises EProtFault.
std::vector<TStoredProtFault> ReadProtFaultList(const QByteArray &blob);
// Reads the results blob of a list of count faults: each fault's key and its results.
struct TStoredProtFaultResult {
  int32_t TypeCode = 0, SeqNo = 0, FaultType = 0;
  TProtFaultResults Results;
};
std::vector<TStoredProtFaultResult> ReadProtFaultResults(const QByteArray &blob, int count);

// The faults of a protection fault survey, in order of type code, sequence number and fault
// type; two faults equal in all three are the same fault.
class TProtFaultColl {
public:
  // lookup names each fault's element; energised tells whether it is live on the diagram.
  TProtFaultColl(TFaultElementLookup lookup, std::function<bool(int, int)> energised);
  ~TProtFaultColl();

  int Count() const { return int(FItems.size()); }
  TProtFault &GetItem(int index) const;
  void Delete(int index);
  void Clear() { FItems.clear(); }
  // A fault equal to one listed is dropped.
  void AddFault(int32_t typeCode, int32_t seqNo, int32_t faultType, int32_t reactOption, float position, float rph,
                float xph, float rgrnd, float xgrnd, bool motorContribution, bool applyToSimpleModel);

  // Put the table's current row into edit and write EXTRADATA1; the caller posts.
  void SaveToSetup(TTable &setup) const;
  void SaveResults(TTable &summary) const;
  // The list of the set-up row, without faults whose element is gone or not energised; with a
  // summary row, each fault's results.
  void Load(TTable &setup, TTable *summary);

private:
  void CheckItemIndex(int index) const;
  int InsertPlace(const TProtFault &fault, bool &equal) const;

  TFaultElementLookup FLookup;
  std::function<bool(int, int)> FEnergised;
  std::vector<std::unique_ptr<TProtFault>> FItems;
};
