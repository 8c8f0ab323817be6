#pragma once

#include "engines/tessik/TessikRecords.h"
#include "platform/base/Exception.h"
#include "studies/ElementStudyContext.h"

#include <array>
#include <functional>
#include <memory>

class TIEC909Engine;

// Packed type codes of the sub-elements of machines: (element type code) × 256 + (part type code).
constexpr int IndMachineCableTypeCode = 1795;  // induction machine (7), its cable (3)
constexpr int SyncMachineCableTypeCode = 2051; // synchronous machine (8), its cable (3)
constexpr int SyncMachineTxTypeCode = 2052;    // synchronous machine (8), its transformer (4)
// The windings of a synchronous machine's transformer: 2089 to 2092.
constexpr int SyncMachineWinding1TypeCode = SyncMachineTxTypeCode - 4 + 41;

// The IEC 60909 study's context of its element adapters: the shared one with the engine.
class TIEC909StudyContext : public TElementStudyContext {
public:
  TIEC909StudyContext(TIEC909Engine &engine, TStudyTables &tables, TStudyMessageSink &sink, TStudyResultWriter &writer)
      : TElementStudyContext(tables, sink, writer), FEngine(engine) {}
  TIEC909Engine &Engine() const { return FEngine; }
  // Told once per busbar result read.
  std::function<void()> ResultRead;
  // Shows the study's own catalogue message of the index and number, the text after it.
  void ShowStudyMessage(int index, int number, const QString &extra) const;

private:
  TIEC909Engine &FEngine;
};

// A built transformer record with the winding records, neutral earths and cables it references.
struct TIecWindingRecord {
  TTkWindingData Data{};
  std::unique_ptr<TTkNeutralEarthData> Earth;
  std::unique_ptr<TTkLineCableData> Cable;
};
struct TIecTxRecord {
  TTkTxData Data{};
  std::array<std::unique_ptr<TIecWindingRecord>, 4> Windings;
};

// Turns the element rows of one kind into the IEC 60909 engine's records and passes them; the
// busbars' adapter also reads the results back. One adapter serves every element of its kind in
// a run; a record lives from its build to its pass and is freed on every path.
class TElementIEC909 {
public:
  explicit TElementIEC909(TIEC909StudyContext &study) : FStudy(study) {}
  virtual ~TElementIEC909();
  TElementIEC909(const TElementIEC909 &) = delete;
  TElementIEC909 &operator=(const TElementIEC909 &) = delete;

  // Builds the record of an element row; false, after the element's message, when it cannot.
  virtual bool LoadElementData(TDataSet &) { return false; }
  // Reads the engine's results of the kind into the element-result table; false when they
  // cannot be stored.
  virtual bool GetResults(TTable &, int) { return false; }
  // Passes the built record to the engine and frees it, whether the engine took it or not.
  virtual bool PassElementData() { return false; }

  // The engine's code of the last entry called.
  int32_t LastError() const { return FLastError; }

protected:
  // The catalogue numbers of the kind: the build's failure, the library key's absence and the
  // pass's refusal.
  struct TMessages {
    int Build = 0;
    int MissingKey = 0;
    int Pass = 0;
  };
  virtual TMessages Messages() const { return {}; }
  virtual void FreeRecord() {}
  // The build message's arguments for the row: its sequence number, or type code and number.
  virtual QStringList BuildArgs(TDataSet &row) const;

  // Builds with the kind's failure handling: a failure shows the build message (the element
  // number and the error's text), then the record is freed.
  bool GuardBuild(TDataSet &row, const std::function<void()> &build);
  // Calls the Load entry and frees the record in every case; a refusing code shows the pass
  // message, an error the build message.
  bool GuardPass(const std::function<int32_t()> &pass);
  // The library data row of the element's key (record number recNumber); its absence is shown
  // with the kind's message and fails the build. The key's name goes into keyName.
  TTable &LocateKey(TDataSet &row, char (&keyName)[TkNameWidth], int recNumber = 0);
  // The connection state of the element's ends; a broken chain fails the build once shown.
  int ConnectionState(TDataSet &row, int ends);
  // The neutral earth of a parent element, nullptr when it has none that is live.
  std::unique_ptr<TTkNeutralEarthData> FillNeutralEarthRecord(int parentTypeCode, int parentSeqNo);
  // A copy of the line-and-cable record of an embedded cable (sub-element type code of the
  // owner's sequence number), nullptr when it has none; a failing build fails the owner's.
  std::unique_ptr<TTkLineCableData> EmbeddedCable(int typeCode, int seqNo);

  template <class TRecord> static void FillHead(TRecord &r, TDataSet &row) {
    r.Seqno = LfInt(row, QStringLiteral("SEQNO"));
    r.TypeCode = LfInt(row, QStringLiteral("TYPECODE"));
    LfSetText(r.Name, LfString(row, QStringLiteral("ELEMENT_NAME")));
  }
  template <class TRecord> void FillOneEnded(TRecord &r, TDataSet &row) {
    FillHead(r, row);
    r.Busbar1 = LfInt(row, QStringLiteral("BUSBAR1"));
    r.Connected = ConnectionState(row, 1) & 1;
  }
  template <class TRecord> void FillTwoEnded(TRecord &r, TDataSet &row) {
    FillHead(r, row);
    r.Busbar1 = LfInt(row, QStringLiteral("BUSBAR1"));
    r.Busbar2 = LfInt(row, QStringLiteral("BUSBAR2"));
    const int state = ConnectionState(row, 2);
    r.Connected1 = state & 1;
    r.Connected2 = (state >> 1) & 1;
  }

  TIEC909StudyContext &FStudy;
  int32_t FLastError = 0;
  int FSeqNo = 0;
  int FTypeCode = 0;
};

class TBBIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool GetResults(TTable &er, int typeCode) override;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {3, 3, 4}; }
  void FreeRecord() override { FRecord.reset(); }

private:
  std::unique_ptr<TTkBusbarData> FRecord;
};

// Lines and cables, and the cables embedded in machines and transformer windings.
class TLineCableIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;
  const TTkLineCableData *Record() const { return FRecord.get(); }

protected:
  TMessages Messages() const override { return {6, 10, 7}; }
  QStringList BuildArgs(TDataSet &row) const override;
  void FreeRecord() override { FRecord.reset(); }

private:
  std::unique_ptr<TTkLineCableData> FRecord;
};

class TSeriesElementIEC909 : public TLineCableIEC909 {
public:
  using TLineCableIEC909::TLineCableIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {37, 36, 38}; }
  QStringList BuildArgs(TDataSet &row) const override { return TElementIEC909::BuildArgs(row); }
  void FreeRecord() override { FSeriesRecord.reset(); }

private:
  std::unique_ptr<TTkSeriesElementData> FSeriesRecord;
};

class TTransformerIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;
  // Hands the built record over to an owner that embeds it (a synchronous machine).
  std::unique_ptr<TIecTxRecord> TakeRecord() { return std::move(FRecord); }

protected:
  TMessages Messages() const override { return {13, 12, 14}; }
  void FreeRecord() override { FRecord.reset(); }

private:
  void BuildWinding(TDataSet &row, int w);
  std::unique_ptr<TIecTxRecord> FRecord;
};

// A built induction-machine record with its embedded cable.
struct TIecIndMachineRecord {
  TTkIndMachineData Data{};
  std::unique_ptr<TTkLineCableData> Cable;
};

class TMotorIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {22, 21, 23}; }
  void FreeRecord() override { FRecord.reset(); }

private:
  std::unique_ptr<TIecIndMachineRecord> FRecord;
};

// A built synchronous-machine record with its neutral earth, cable and transformer.
struct TIecSyncMachineRecord {
  TTkSyncMachineData Data{};
  std::unique_ptr<TTkNeutralEarthData> Earth;
  std::unique_ptr<TTkLineCableData> Cable;
  std::unique_ptr<TIecTxRecord> Transformer;
};

// Synchronous machines, and grid infeeds (rows whose INTVAL4 is 10).
class TGeneratorIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {26, 25, 27}; }
  void FreeRecord() override {
    FInfeed.reset();
    FMachine.reset();
  }

private:
  void BuildSyncMachine(TDataSet &row);
  bool FIsInfeed = false;
  std::unique_ptr<TTkInfiniteGeneratorData> FInfeed;
  std::unique_ptr<TIecSyncMachineRecord> FMachine;
};

class TShuntIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {30, 29, 31}; }
  void FreeRecord() override { FRecord.reset(); }

private:
  std::unique_ptr<TTkShuntData> FRecord;
  int FKind = 0;
  bool FControlledNoticeShown = false;
};

class TBusSectionIEC909 : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {33, 33, 34}; }
  void FreeRecord() override { FRecord.reset(); }

private:
  std::unique_ptr<TTkBusSectionData> FRecord;
};

// The adapter of a type code: the base class, which builds and passes nothing, for the codes
// without one of their own.
std::unique_ptr<TElementIEC909> CreateElementIEC909(int typeCode, TIEC909StudyContext &study);
