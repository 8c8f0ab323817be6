#pragma once

#include "engines/tessik/TessikRecords.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"
#include "studies/Iec60909Facade.h"

#include <functional>
#include <memory>
#include <optional>

class TIEC909Engine;

// The IEC 60909 study's context of its element adapters: the shared one with the engine.
class TIEC909StudyContext : public TElementStudyContext {
public:
  // Its readers refuse an element with a part that cannot be read.
  TIEC909StudyContext(TIEC909Engine &engine, TStudyTables &tables, TStudyMessageSink &sink, TStudyResultWriter &writer);
  TIEC909Engine &Engine() const { return FEngine; }
  // Told once per busbar result read.
  std::function<void()> ResultRead;
  // Shows the study's own catalogue message of the index and number, the text after it.
  void ShowStudyMessage(int index, int number, const QString &extra) const;

private:
  TIEC909Engine &FEngine;
};

// Reads the element rows of one kind with the kind's reader and passes each element through the
// IEC 60909 facade; the busbars' adapter also reads the results back. One adapter serves every
// element of its kind in a run; an element lives from its read to its pass and is freed on
// every path.
class TElementIEC909 {
public:
  explicit TElementIEC909(TIEC909StudyContext &study) : FStudy(study), FFacade(study.Engine()) {}
  virtual ~TElementIEC909();
  TElementIEC909(const TElementIEC909 &) = delete;
  TElementIEC909 &operator=(const TElementIEC909 &) = delete;

  // Reads the element of a row; false, after the element's message, when it cannot.
  virtual bool LoadElementData(TDataSet &) { return false; }
  // Reads the engine's results of the kind into the element-result table; false when they
  // cannot be stored.
  virtual bool GetResults(TTable &, int) { return false; }
  // Passes the element read to the engine and frees it, whether the engine took it or not.
  virtual bool PassElementData() { return false; }

  // The engine's code of the last entry called.
  int32_t LastError() const { return FLastError; }

protected:
  // The catalogue numbers of the kind: the read's failure, the library key's absence and the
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

  // Reads with the kind's failure handling: a missing key shows the kind's key message, another
  // failure its build message (each with the element and the error's text), one told where it
  // happened nothing more; then the element is freed.
  bool GuardBuild(TDataSet &row, const std::function<void()> &read);
  // Calls the Load entry and frees the element in every case; a refusing code shows the pass
  // message, an error the build message.
  bool GuardPass(const std::function<int32_t()> &pass);

  TIEC909StudyContext &FStudy;
  TIec60909Facade FFacade;
  int32_t FLastError = 0;
  int FSeqNo = 0;
  int FTypeCode = 0;
};

// The adapter of a kind: its reader's element, passed through the facade.
template <class TElement, TElement (*Read)(TElementStudyContext &, TDataSet &)>
class TIecKindAdapter : public TElementIEC909 {
public:
  using TElementIEC909::TElementIEC909;
  bool LoadElementData(TDataSet &row) override {
    return GuardBuild(row, [&] { FElement = Read(FStudy, row); });
  }
  bool PassElementData() override {
    return GuardPass([&] { return FFacade.Pass(*FElement); });
  }

protected:
  void FreeRecord() override { FElement.reset(); }
  std::optional<TElement> FElement;
};

class TBBIEC909 : public TIecKindAdapter<TStudyBusbar, ReadBusbar> {
public:
  using TIecKindAdapter::TIecKindAdapter;
  bool GetResults(TTable &er, int typeCode) override;

protected:
  TMessages Messages() const override { return {3, 3, 4}; }
};

// Lines and cables.
class TLineCableIEC909 : public TIecKindAdapter<TStudyLineCable, ReadLineCable> {
public:
  using TIecKindAdapter::TIecKindAdapter;

protected:
  TMessages Messages() const override { return {6, 10, 7}; }
  QStringList BuildArgs(TDataSet &row) const override;
};

class TSeriesElementIEC909 : public TIecKindAdapter<TStudySeriesElement, ReadSeriesElement> {
public:
  using TIecKindAdapter::TIecKindAdapter;

protected:
  TMessages Messages() const override { return {37, 36, 38}; }
};

class TTransformerIEC909 : public TIecKindAdapter<TStudyTransformer, ReadTransformer> {
public:
  using TIecKindAdapter::TIecKindAdapter;

protected:
  TMessages Messages() const override { return {13, 12, 14}; }
};

class TMotorIEC909 : public TIecKindAdapter<TStudyInductionMachine, ReadInductionMachine> {
public:
  using TIecKindAdapter::TIecKindAdapter;

protected:
  TMessages Messages() const override { return {22, 21, 23}; }
};

// Synchronous machines, and grid infeeds: the element read is one or the other.
class TGeneratorIEC909 : public TIecKindAdapter<TStudyNetwork::TMachine, ReadSynchronousMachine> {
public:
  using TIecKindAdapter::TIecKindAdapter;
  bool LoadElementData(TDataSet &row) override;

protected:
  TMessages Messages() const override { return {26, 25, 27}; }
};

class TShuntIEC909 : public TIecKindAdapter<TStudyShunt, ReadShuntData> {
public:
  using TIecKindAdapter::TIecKindAdapter;
  bool PassElementData() override;

protected:
  TMessages Messages() const override { return {30, 29, 31}; }

private:
  bool FControlledNoticeShown = false;
};

class TBusSectionIEC909 : public TIecKindAdapter<TStudyBusSection, ReadBusSection> {
public:
  using TIecKindAdapter::TIecKindAdapter;

protected:
  TMessages Messages() const override { return {33, 33, 34}; }
};

// The adapter of a type code: the base class, which builds and passes nothing, for the codes
// without one of their own.
std::unique_ptr<TElementIEC909> CreateElementIEC909(int typeCode, TIEC909StudyContext &study);
