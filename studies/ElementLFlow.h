#pragma once

#include "engines/vostrel/Vostrel.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"
#include "studies/LoadflowFacade.h"
#include "studies/LoadflowModule.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSet;
class TLfStudyContext;
class TTable;

// The catalogue messages of one element kind (load-flow context); 0 for none.
struct TLfKindMessages {
  int Build;
  int Pass;
  int Store;
  int BuildAbort = 0; // shown when a step of the build has already reported its failure
};

// Reads the element rows of one kind into the typed study network through the kind's reader,
// passes each to the engine through the load-flow facade, and stores the engine's results of
// that kind. An adapter serves one kind in one phase: passing, where each element read lives
// until it is passed, or storing.
class TElementLFlow {
public:
  explicit TElementLFlow(TLfStudyContext &study);
  virtual ~TElementLFlow();
  TElementLFlow(const TElementLFlow &) = delete;
  TElementLFlow &operator=(const TElementLFlow &) = delete;

  // Forgets the element read.
  virtual void FreeRecord() = 0;
  // Reads the element of a row; false, after the kind's message, when it cannot.
  virtual bool BuildRecord(TDataSet &row) = 0;
  // Fetches the engine's results of the kind until there are none and stores each.
  virtual bool StoreResults(TTable &er, int typeCode) = 0;
  // Passes the element read to the engine and forgets it, whether the engine took it or not.
  virtual bool PassRecord() = 0;

  void FocusFailedElement(int typeCode, int seqNo);

protected:
  // Reads with the kind's failure handling: a failure shows the build message, then the element
  // is forgotten and, with focus, shown on the diagram.
  bool GuardBuild(TDataSet &row, const std::function<void()> &build, bool focus);
  // Passes with the kind's failure handling and forgets the element in every case.
  bool GuardPass(const std::function<void()> &pass);
  // Passes the element read through the facade and keeps it in the run's network.
  template <class TElement> bool PassInto(std::optional<TElement> &element, std::vector<TElement> &network) {
    return GuardPass([&] {
      FFacade.Pass(*element);
      network.push_back(std::move(*element));
    });
  }
  // The store loop of the kinds whose results are one row each: fetch gives the next result.
  // A row that cannot be written ends the loop: cancelled, or with abortShows left in edit and
  // reported by the kind's store message.
  bool StoreEach(TTable &er, int typeCode, const std::function<const void *()> &fetch, TLfResultSlots slotTable,
                 bool abortShows = false);
  // The build message's arguments for the row: its sequence number, or type code and number.
  virtual QStringList BuildArgs(TDataSet &row) const;
  virtual TLfKindMessages Messages() const = 0;
  int CurrentSeqNo() const { return FSeqNo; }

  TLfStudyContext &FStudy;
  TLoadflowFacade FFacade;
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
  std::optional<TStudyBusbar> FElement;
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
  std::optional<TStudyBusSection> FElement;
};

// Lines and cables, and the cables embedded in transformers and machines.
class TLineCableLFlow : public TElementLFlow {
public:
  using TElementLFlow::TElementLFlow;
  void FreeRecord() override;
  bool BuildRecord(TDataSet &row) override;
  bool StoreResults(TTable &er, int typeCode) override;
  bool PassRecord() override;

protected:
  TLfKindMessages Messages() const override { return {6, 7, 8, 10}; }
  QStringList BuildArgs(TDataSet &row) const override;

private:
  std::optional<TStudyLineCable> FElement;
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
  std::optional<TStudySeriesElement> FSeriesElement;
};

// The adapter of a type code; nullptr for the codes that are never passed (6, 11, 12, 13) and
// any code without an adapter.
std::unique_ptr<TElementLFlow> CreateElementLFlow(int typeCode, TLfStudyContext &study);
