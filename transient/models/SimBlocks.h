#pragma once

#include "components/Collections.h"
#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class TDataSet;
class TNetLibrary;
class TRecObj;

KAVRO_EXCEPTION(ESimBlocks, Exception)

// The block kinds that matter to the element's side of a model.
constexpr uint8_t BlockKindInputSignal = 10;
constexpr uint8_t BlockKindOutput = 11;
constexpr uint8_t BlockKindExternalParameter = 14;
// The block kind given to a type code the kind table lacks.
constexpr uint8_t BlockKindUnknown = 0;

// Model kinds by library type; ModelKindNone is a key that holds no model.
constexpr int ModelKindWindTurbine = 5;
constexpr int ModelKindNone = 6;

// The display names of the block type codes, read once at start-up from the message
// catalogue and sorted by type code.
class TBlockTypeNames {
public:
  struct TEntry {
    int32_t TypeCode;
    QString Name;
  };
  static constexpr int MaxNameLength = 40;
  void Add(int32_t typeCode, const QString &name);
  // nullptr when the code has no name.
  const QString *Find(int32_t typeCode) const;
  int Count() const { return int(FEntries.size()); }

private:
  std::vector<TEntry> FEntries;
};

// The program-wide list; empty until LoadSimulationCodeNames has run.
extern std::unique_ptr<TBlockTypeNames> Coll_BlockTypeNames;
// Fills Coll_BlockTypeNames from the configuration folder's message catalogue.
void LoadSimulationCodeNames();
void FreeSimulationCodeNames();

// The block kind of a type code; BlockKindUnknown (after the error box) for one not in the
// table.
uint8_t BlockKindFromTSCode(int32_t typeCode);
int ModelKindFromLibraryType(int typeCode, int subclass);
// The first 12 characters of the name, zero-padded, into the header's model name, and a
// zero into the kind byte after it.
void SetModelNameInRecord(const QString &name, TRecObj &header);
void SetModelKindInRecord(int typeCode, int subclass, TRecObj &header);

// One block of a model: its definition record, kind, type and label, and its ordinal (from 1,
// in record order), by which external parameters and block plots name it.
class TBlock {
public:
  // Raises ESimBlocks when the block type names have not been loaded.
  TBlock(const TRecObj &definition, int ordinal, const TRecObj &endRecord);
  ~TBlock();
  const TRecObj &Definition() const { return *FDefinition; }
  uint8_t Kind() const { return FKind; }
  const QString &Caption() const { return FCaption; }
  const QString &Label() const { return FLabel; }
  int Ordinal() const { return FOrdinal; }
  int32_t TypeCode() const { return FTypeCode; }
  const QString &TypeName() const { return FTypeName; }
  // The I4 at word n of the definition record (word 2: bytes 8-11, word 3: bytes 12-15).
  int32_t Word(int n) const;

private:
  std::unique_ptr<TRecObj> FDefinition;
  uint8_t FKind = BlockKindUnknown;
  QString FCaption;
  QString FLabel;
  int FOrdinal = 0;
  int32_t FTypeCode = 0;
  QString FTypeName;
};

// The blocks of one library model, in record order, with the model's kind, and the network's
// libraries the models are read from.
class TSimBlocks : public TqvBaseColl {
public:
  using TSignalCodes = std::span<const int32_t>;

  // Opens the libraries named by the network's row in the working database.
  explicit TSimBlocks(int networkId);
  ~TSimBlocks() override;

  // Reads the model of a packed key code of library 1 or 2. Code 0 gives an empty list; a key
  // the library lacks gives kind 6 and an empty list. Raises ESimBlocks for a damaged model,
  // leaving the blocks read so far.
  void LoadFromLib(int libNum, int32_t keyCode);
  // The model of key slot keyNumber of an element of the data state's element table.
  void LoadFromNet(int typeCode, int seqNo, int keyNumber, int stateId, int networkId);

  TBlock *GetBlock(int index) const { return static_cast<TBlock *>(GetItem(index)); }
  int ModelKind() const { return FModelKind; }
  const QString &ModelKindName() const { return FModelKindName; }

  bool HasBlockWithSignal(uint8_t blockKind, int32_t signal, int word) const;
  bool HasAnyBlockWithSignal(uint8_t blockKind, TSignalCodes codes, int word) const;
  bool HasAnyInputSignal(TSignalCodes codes) const;
  bool UsesSensedBusbarSignals() const;
  bool UsesSensedBranchSignals() const;
  bool UsesSensedMachineSignals() const;
  bool UsesSyncSwitchSignals() const;
  // Raise EqvBaseColl naming every required signal when any one of them is missing.
  void CheckRequiredInputs(TSignalCodes codes) const;
  void CheckRequiredOutputs(TSignalCodes codes) const;
  void CheckRequiredSignals(uint8_t blockKind, TSignalCodes codes, int word) const;

private:
  std::unique_ptr<TNetLibrary> FLibraries;
  int FModelKind = ModelKindNone;
  QString FModelKindName;
};

// The engine copy of the model of an element's key slot ("1", "2" or "3"): the model's
// records with the header's mode 1, or nullptr for an element without a key or a model of
// the old format. A key the library lacks raises ESimBlocks.
std::unique_ptr<TqvBaseColl> SimulationAsCollection(TNetLibrary &libraries, TDataSet &elementRow,
                                                    const QString &keyNumber);
