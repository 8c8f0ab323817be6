#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <QByteArray>

class TDosLibIndex;

// The folder the AVR and governor templates ("AVRLIB.INX", "AVRLIB.DTA", "AVRLIB.SGF") and the
// block-name list ("EP2.MN0") are read from: the program folder unless another was set.
QString AvrTemplateFolder();
void SetAvrTemplateFolder(const QString &folder);

// A dynamic block model of the DOS program, as the converted AVR and governor keys store it:
// its 128-byte records (the first one the key's, each further one a block) in a buffer of
// room for 51. A record beyond the model reads as zeros, so its block kind is 0.
class TDosModelBuffer {
public:
  static constexpr int Capacity = 51;
  int Count() const { return FCount; }
  // A 52nd record is refused (EDosLibRecord).
  void Append(const QByteArray &record);
  void Clear() { *this = TDosModelBuffer(); }
  int32_t Int32(int index, int offset) const;
  void SetWord(int index, int offset, uint32_t word);
  QByteArray Record(int index) const;
  // The records as stored: each linking to the next one's position (counted from 1).
  QByteArray LinkedRecords() const;
  // The block numbers (1 to 100) the blocks name at bytes 1 to 3, ascending, once each.
  std::vector<int> UsedBlocks() const;

private:
  QByteArray FBytes = QByteArray(Capacity * 128, '\0');
  int FCount = 0;
};

// The block-fill rule of a block kind: the words of the 128-byte block record (word w at byte
// (w - 1) x 4) that the first values given go into, in order; none for kinds that take no values.
std::vector<int> FilledBlockWords(int blockKind);

// The fixed AVR or governor type of a DOS key: its template model and fill rule, or why it is
// skipped or refused.
struct TFillModel;
struct TDosFixedType {
  const char *Model = nullptr; // the template's 4-character name; none: skipped or refused
  const TFillModel *Fill = nullptr;
  int Message = 0;      // 5/14012 number when there is no model
  bool Skipped = false; // the key is skipped (else refused)
};
TDosFixedType DosFixedType(int typeCode, int typeNumber);

// Fills the template model with the DOS key's parameters (the reals of its first record at the
// offsets the rule names). False, after saying why when the rule asks for it, when a record's
// block kind is outside 1 to 25 or a divisor is 0.
bool FillDosModel(const TFillModel &rule, const TDosBytes &keyRecord, TDosModelBuffer &model);

// The form that converts the AVR (type code 12) and governor (13) keys of a DOS library: each
// becomes a key whose data row holds the dynamic block model in the DOS record layout, the
// names of the blocks it uses and its signal records. It has no page of its own and is never
// shown.
class TLibraryAVRForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryAVRForm(QWidget *owner = nullptr);
  ~TLibraryAVRForm() override;

  // True when a key was written or the key was skipped (then LibCode, KeyName and the second
  // key are cleared); false when it failed, having said why.
  bool ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file,
                           const QString &dosLibName) override;
  // The AVR data of a DOS network element becomes no key.
  bool ConvertDosDataRecord(const TDosBytes &) override { return true; }
  // The base's key row with VERSION 8.0 and the DOS key's description.
  bool AddKeyRecord(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass) override;
  // The first record (from 0) of the template library's model of the type code and name.
  bool LoadSimulKey(int typeCode, const QString &modelName, int &recordNumber, TDosBytes &buffer);

  const TDosModelBuffer &Model() const { return FModel; }

private:
  enum TOutcome { coWritten = 0, coSkipped = 1, coFailed = -1 };
  TOutcome ConvertSimulation(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file);
  TOutcome ConvertFixedType(const TDosKeyDescriptor &key, const TDosBytes &record, const TDosLibFile &file);
  // Appends the chain that starts at the record to the model.
  void LoadChain(const TDosLibFile &file, const TDosBytes &start, int startIndex);
  // The model, its block names and its signals into a new data row; false, having said why.
  bool WriteDataRow(int typeCode, const QString &signalFile, const QString &selectingName);
  bool WriteBlockNames();
  bool WriteSignals(int typeCode, const QString &signalFile, const QString &selectingName);

  TDosModelBuffer FModel;
  QString FDescription;
  std::unique_ptr<TDosLibIndex> FTemplateIndex;
  std::unique_ptr<TDosLibFile> FTemplateData;
};

std::unique_ptr<TLibraryForm> MakeLibraryAVRForm(int subClass, QWidget *owner);
