#pragma once

#include "engines/vostrel/Vostrel.h"
#include "platform/base/Exception.h"
#include "studies/ElementStudyContext.h"
#include "studies/LoadflowModule.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class TDataSet;
class TLfStudyContext;
class TTable;

KAVRO_EXCEPTION(EElementLFlow, Exception)
// A failure that has been reported where it happened: the element fails without a further
// message.
KAVRO_EXCEPTION(EElementLFlowAbort, EElementLFlow)

// The catalogue messages of one element kind (load-flow context); 0 for none.
struct TLfKindMessages {
  int Build;
  int Pass;
  int Store;
  int BuildAbort = 0; // shown when a step of the build has already reported its failure
};

// Turns the element rows of one kind into the engine's records and stores the engine's results
// of that kind. An adapter serves one kind in one phase: passing, where each record lives from
// its build to its pass, or storing.
class TElementLFlow {
public:
  explicit TElementLFlow(TLfStudyContext &study);
  virtual ~TElementLFlow();
  TElementLFlow(const TElementLFlow &) = delete;
  TElementLFlow &operator=(const TElementLFlow &) = delete;

  // Frees the built record with everything it references.
  virtual void FreeRecord() = 0;
  // Builds the record of an element row; false, after the kind's message, when it cannot.
  virtual bool BuildRecord(TDataSet &row) = 0;
  // Fetches the engine's results of the kind until there are none and stores each.
  virtual bool StoreResults(TTable &er, int typeCode) = 0;
  // Passes the built record to the engine and frees it, whether the engine took it or not.
  virtual bool PassRecord() = 0;

  // Bit 0: end 1 is in service, bit 1: end 2; a closed or absent switch leaves an end in. A
  // damaged chain of child elements, once reported, raises EElementLFlowAbort.
  int GetSwitchState(TDataSet &row, int ends);
  // Positions the cursor on the element's live row when the element's latest row is live.
  bool LocateSubElement(TTable &cursor, int typeCode, int seqNo);
  // The neutral earth of a parent element, nullptr when it has none that is live.
  std::unique_ptr<TLfNeutralEarthData> FillNeutralEarth(int parentTypeCode, int parentSeqNo);
  // The 12-character KEYNAME of the library's current key.
  QString GetKeyName(int library);
  void FocusFailedElement(int typeCode, int seqNo);

protected:
  // Builds with the kind's failure handling: a failure shows the build message, then the record
  // is freed and, with focus, the element shown on the diagram.
  bool GuardBuild(TDataSet &row, const std::function<void()> &build, bool focus);
  // Passes with the kind's failure handling and frees the record in every case.
  bool GuardPass(const std::function<void()> &pass);
  // The store loop of the kinds whose results are one row each: fetch gives the next result.
  // A row that cannot be written ends the loop: cancelled, or with abortShows left in edit and
  // reported by the kind's store message.
  bool StoreEach(TTable &er, int typeCode, const std::function<const void *()> &fetch, TLfResultSlots slotTable,
                 bool abortShows = false);
  // The build message's arguments for the row: its sequence number, or type code and number.
  virtual QStringList BuildArgs(TDataSet &row) const;
  virtual TLfKindMessages Messages() const = 0;
  int CurrentSeqNo() const { return FSeqNo; }

  // The data row of the element's key slot ("1": KEY1LIB, KEY1CODE), with the key's name
  // written into keyName.
  TTable &LocateRowKey(TDataSet &row, char (&keyName)[LfNameWidth], const char *slot = "1");
  // The fields every one-ended element record starts with: sequence number, type code,
  // busbar, in-service flag and name.
  template <class TRecord> void FillOneEnded(TRecord &r, TDataSet &row) {
    FillHead(r, row);
    r.Busbar1 = LfInt(row, QStringLiteral("BUSBAR1"));
    r.InService = GetSwitchState(row, 1) & 1;
  }
  // The fields every branch record starts with: both busbars and both in-service flags.
  template <class TRecord> void FillTwoEnded(TRecord &r, TDataSet &row) {
    FillHead(r, row);
    r.Busbar1 = LfInt(row, QStringLiteral("BUSBAR1"));
    r.Busbar2 = LfInt(row, QStringLiteral("BUSBAR2"));
    const int inService = GetSwitchState(row, 2);
    r.InService1 = inService & 1;
    r.InService2 = (inService >> 1) & 1;
  }
  template <class TRecord> static void FillHead(TRecord &r, TDataSet &row) {
    r.Seqno = LfInt(row, QStringLiteral("SEQNO"));
    r.TypeCode = LfInt(row, QStringLiteral("TYPECODE"));
    LfSetText(r.Name, LfString(row, QStringLiteral("ELEMENT_NAME")));
  }

  TLfStudyContext &FStudy;
  int FSeqNo = 0;
  int FTypeCode = 0;
};

class TBBLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {3, 4, 5}; }

private:
  std::unique_ptr<TLfBusbarData> FRecord;
};

class TBusSectionLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {33, 34, 35}; }

private:
  std::unique_ptr<TLfBusSectionData> FRecord;
};

// Lines and cables, and the cables embedded in transformers and machines.
class TLineCableLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;
  // The record built, for an owner that embeds it; nullptr when there is none.
  const TLfLineCableData *Record() const { return FRecord.get(); }

protected:
  TLfKindMessages Messages() const override { return {6, 7, 8, 10}; }
  QStringList BuildArgs(TDataSet &row) const override;

private:
  std::unique_ptr<TLfLineCableData> FRecord;
};

class TSeriesElementLFlow : public TLineCableLFlow {
public:
  using TLineCableLFlow::TLineCableLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {37, 38, 8}; }
  QStringList BuildArgs(TDataSet &row) const override;

private:
  std::unique_ptr<TLfSeriesElementData> FSeriesRecord;
};

// The adapter of a type code; nullptr for the codes that are never passed (6, 11, 12, 13) and
// any code without an adapter.
std::unique_ptr<TElementLFlow> CreateElementLFlow(int typeCode, TLfStudyContext &study);

// A copy of the line-and-cable record of an embedded cable row, or nullptr when its build fails.
std::unique_ptr<TLfLineCableData> BuildEmbeddedCable(TLfStudyContext &study, TDataSet &cableRow);
