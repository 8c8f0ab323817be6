#pragma once

#include "foundation/StepRunner.h"
#include "library/core/DosLibRecords.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TDBLoadForm;
class TDosNetFile;
class TLibraryImport;
class TTable;

// The conversion of a network of the old DOS program into a new network of the working
// database. A DOS network is a folder of fixed-record files named after its three-character
// name: the system data file ("<N>SYS.SDF", 144-byte element records), the graphics file
// ("<N>SYS.GDF", 95-byte drawing records), one study file per DOS study ("<N>SY?.STV",
// 128-byte records) and, when the network names one, a DOS library whose keys the elements
// refer to. Every file is read once, whole; every record number and link is checked against
// its file before it is followed, so a damaged file ends the conversion with a step code and
// a message instead of being read past its end or round a loop.

// A short record: the file ends inside or before it.
KAVRO_EXCEPTION(EDosShortRecord, EDosLibRecord)
// The neutral earths' sequence numbers ran out.
KAVRO_EXCEPTION(EDosNeutralNumber, EDosLibRecord)

inline constexpr int DosGraphicsRecordSize = 95;
inline constexpr int DosStudyRecordSize = 128;
// Study files of this size or less hold no status record and are passed over.
inline constexpr int DosStudyFileMinimum = 256;

// The conversion's step codes: the one returned names what failed (0: the network was written).
enum TDosStep : int {
  dsSystemShort = 3001,
  dsSystemRecordLength = 3002,
  dsGraphicsShort = 3003,
  dsGraphicsRecordLength = 3004,
  dsNetworkRecord = 3009,
  dsNetworkRecordShort = 3010,
  dsGraphics = 3011,
  dsGraphicsRecordShort = 3012,
  dsGraphicsConverter = 3013,
  dsGraphicsRow = 3014,
  dsElements = 3015,
  dsElementRecordShort = 3016,
  dsElementConverter = 3017,
  dsElementRow = 3018,
  dsNeutralNumber = 3019,
  dsStudyFiles = 3020,
  dsDataState0 = 3022,
  dsStudyRecordShort = 3023,
  dsApplyStatus = 3024,
  dsLinkFirst = 3025, // 3025 to 3031: type codes 5, 6, 11, 41, 42, 43, 44
  dsSwitchEnd1 = 3040,
  dsOpenEnd1 = 3041,
  dsSwitchEnd2 = 3042,
  dsOpenEnd2 = 3043,
  dsSwitchSingleEnd = 3044,
  dsDataStateTable = 3050,
  dsDataStateBase = 3051,
  // The repairs after the element pass; each aborts with a code of its own, so that no
  // conversion that ended early can answer 0 and be opened.
  dsCorrectTxSwitch = 3060,
  dsCorrectAttachmentPoints = 3061,
  dsThreeWindingTransformers = 3062,
  dsApplyLibrary = 3063,
  dsSwitchChains = 3300,
};

// A DOS file of fixed-length records, read whole. Reading a record the file does not hold
// whole raises EDosShortRecord.
class TDosRecordFile {
public:
  TDosRecordFile() = default;
  TDosRecordFile(QByteArray bytes, int recordSize) : FBytes(std::move(bytes)), FSize(recordSize) {}
  // Whole records, the header (record 0) included.
  int Count() const { return FSize > 0 ? int(FBytes.size() / FSize) : 0; }
  TDosBytes Record(int index) const;
  const QByteArray &Bytes() const { return FBytes; }
  int RecordSize() const { return FSize; }

private:
  QByteArray FBytes;
  int FSize = 0;
};

// The sizes, in diagram units, of the switch and protection-device symbols, by which a drawing
// is lengthened at an end that carries one.
struct TDosSymbolSizes {
  int Switch = 0;
  int Protection = 0;
};

// The status-bar progress of a conversion.
struct TDosProgress {
  std::function<void(const QString &text, int steps)> Begin;
  std::function<void()> Step;
  std::function<void()> End;
};

// A library key the conversion made or found: key id and name, and the second key a kind
// brings with it (a machine's mechanical load).
struct TDosKey {
  int32_t Id = 0;
  int32_t SecondId = 0;
  QString Name;
  QString SecondName;
};

// The conversion of one DOS network: created for one conversion, released at its end.
class TDosConvert {
public:
  TDosConvert(TLibraryImport &import, TDosSymbolSizes sizes, TDosProgress progress = {});
  ~TDosConvert();
  TDosConvert(const TDosConvert &) = delete;
  TDosConvert &operator=(const TDosConvert &) = delete;

  // Converts the network of the folder into a new network: 0 with its id, else the code of
  // the step that failed (the failure has been told, and nothing of the new network or of
  // the library's new keys is left).
  int Convert(const QString &folder, const QString &networkName, int &networkId);

  // What the record converters reach.
  TLibraryImport &Import;
  const TDosSymbolSizes Sizes;
  int NetworkId() const { return FNetworkId; }
  bool DosLibraryOpen() const { return FDosLibraryOpen; }
  const TDosRecordFile &SystemFile() const { return FSystem; }
  const TDosRecordFile &GraphicsFile() const { return FGraphics; }
  // The system file's whole records, as the library's record conversions read them.
  const TDosNetFile &NetFile() const { return *FNetFile; }

  // Keys made from DOS library entries, by their 4-character name.
  std::map<QString, TDosKey> LibraryKeys;
  // Keys made from element records, by type code, in the order they were made.
  struct TRecordKey {
    TDosBytes Record;
    TDosKey Key;
  };
  std::multimap<int, TRecordKey> RecordKeys;
  // Switch and bus-section symbols' states from the graphics pass (bit 0: closed), by
  // (type code, sequence number); the first entry of a pair counts.
  std::map<std::pair<int, int>, int> SwitchStates;
  // The busbar symbols whose rectangles element ends are moved onto, by sequence number.
  std::multimap<int, QRect> BusbarRectangles;
  // Switches drawn on a transformer: switch sequence number -> transformer sequence number.
  std::map<int, int> TransformerSwitches;
  // The next neutral-earth sequence number; raises a dsNeutralNumber failure when it is not
  // positive.
  int NextNeutralNumber();
  // The voltage of the first busbar record with the sequence number; 0 when there is none.
  float BusbarVoltage(int seqNo) const;

private:
  std::vector<TStep> Steps();
  Result<void> OpenSystemFile();
  Result<void> OpenGraphicsFile();
  Result<void> CreateNetwork();
  Result<void> WriteNetworkRecord();
  Result<void> ConvertGraphicsRecords();
  Result<void> ConvertElementRecords();
  Result<void> CorrectTxSwitch();
  Result<void> UpdatePointers();
  Result<void> LinkChildren(int typeCode, int step);
  Result<void> LoadDataStates();
  Result<void> LoadDataState(const QString &path, int stateId);
  Result<void> ApplyStatus(TTable &state0, TTable *copy, int stateId, const TDosBytes &record);
  Result<void> SetSwitchState(TTable &row, TTable *copy, int stateId, int value, int step);
  Result<void> CorrectAttachmentPoints();
  Result<void> CheckSwitches();
  Result<void> CheckThreeWindingTransformers();
  Result<void> ApplyLibrary();
  void ReportErroneousChain(TTable &ed, const std::vector<int64_t> &chain, int busbar1, int busbar2);
  void Discard();
  void StepProgress();
  QString FilePath(const QString &name) const;
  QString ElementTableName(int stateId) const;

  TDosProgress FProgress;
  QString FFolder;
  QString FName;
  QString FDosLibraryName;
  bool FDosLibraryOpen = false;
  int FNetworkId = 0;
  int FNeutralCounter = 0;
  TDosRecordFile FSystem;
  TDosRecordFile FGraphics;
  std::unique_ptr<TDosNetFile> FNetFile;
  std::map<int, float> FBusbarVoltages;
  std::unique_ptr<TDBLoadForm> FLoader;
  std::unique_ptr<TTable> FElements;
};

// Shows a message of the conversion (type 2, context 3000) with its values.
void ShowDosMessage(int number, const QStringList &args = {});
// A fixed-width text of a record: Windows-1252, NULs as blanks.
QString DosText(const TDosBytes &record, int offset, int length);

// Runs one conversion through a conversion object of its own: 0 with the new network's id, or
// the code of the step that failed.
int ConvertDosNetwork(const QString &folder, const QString &networkName, TLibraryImport &import,
                      const TDosSymbolSizes &sizes, const TDosProgress &progress, int &networkId);

// The element names of the element-table rows and the column values the converters write:
// the 8 characters at the type code's offset, characters below 33 trimmed from both ends.
QString DosElementName(const TDosBytes &record);

// Deletes every working table of the network id, whatever its kind and data state.
void DiscardDosNetworkTables(int networkId);
