#pragma once

#include "components/Collections.h"
#include "platform/base/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class QProgressBar;
class TStudyResultWriter;
class TTable;
class TWithstandCurve;
class TWithstandCurveColl;
namespace galdric {
struct TCableResultRec;
}

KAVRO_EXCEPTION(EWithstandReport, Exception)

// One cable of a withstand report: its withstand characteristic (the collection's) and how the
// report reads the characteristic's results.
class TWithstandReportItem {
public:
  explicit TWithstandReportItem(TWithstandCurve &curve) : FCurve(curve) {}
  virtual ~TWithstandReportItem() = default;

  virtual float GetPercentage() const = 0;
  // The status code with its top flag bit.
  virtual uint8_t GetStatus() const = 0;
  TWithstandCurve &Curve() const { return FCurve; }
  // Whether the cable's library data allow its withstand to be worked out.
  bool HasWithstandData() const;

private:
  TWithstandCurve &FCurve;
};

// Makes a report's item for a characteristic.
using TWithstandReportItemClass = std::function<std::unique_ptr<TWithstandReportItem>(TWithstandCurve &)>;

// The cables of a network's data state with their withstand characteristics, one item per
// cable, or per cable with withstand data while the include-all flag is off.
class TWithstandReportColl : public TqvBaseColl {
public:
  TWithstandReportColl(int networkId, QProgressBar *progress, int stateId);
  ~TWithstandReportColl() override;

  // Clears the characteristics with the items, except while the items are rebuilt.
  void Clear() override;
  // Reads the data state's elements of the type code and builds the items.
  void Load(int typeCode);
  // Rebuilds the items when the flag changes.
  void SetIncludeAll(bool includeAll);
  bool IncludeAll() const { return FIncludeAll; }
  TWithstandReportItem *GetItem(int index) const {
    return static_cast<TWithstandReportItem *>(TqvBaseColl::GetItem(index));
  }
  TWithstandCurveColl &Characteristics() const { return *FCharacteristics; }
  QProgressBar *ProgressBar() const { return FProgress; }
  int NetworkId() const { return FNetworkId; }
  int StateId() const { return FStateId; }

protected:
  void LoadCharacteristics(int typeCode);
  virtual void BuildItems();
  void StartProgress(int maximum);
  void StepProgress();
  void EndProgress();

  TWithstandReportItemClass ItemClass;

private:
  QProgressBar *FProgress = nullptr;
  bool FClearCharacteristics = true;
  bool FIncludeAll = true;
  int FNetworkId = 0, FStateId = 0;
  std::unique_ptr<TWithstandCurveColl> FCharacteristics;
};

// A cable of the fault survey: after the survey each of its three per-phase slots holds its
// worst figure over all faults.
class TWithstandReportItem_ProtAnalyser : public TWithstandReportItem {
public:
  using TWithstandReportItem::TWithstandReportItem;
  float GetPercentage() const override;
  uint8_t GetStatus() const override;
  // The index, in the survey's fault list, of the fault of the worst result.
  int GetFaultIndex() const;
  void UpdateFromCableResult(const galdric::TCableResultRec &result, int faultIndex);
};

// The fault survey's cables, each found by its type code and sequence number without a scan.
class TWithstandReportColl_ProtAnalyser : public TWithstandReportColl {
public:
  static constexpr int SurveyStudyType = 101;

  TWithstandReportColl_ProtAnalyser(int networkId, QProgressBar *progress, int stateId);

  TWithstandReportItem_ProtAnalyser *FindItem(int typeCode, int seqNo) const;
  // Writes each item's worst result into its element-result row of the writer's study, stage 0.
  void SaveResults(TTable &elementResults, TStudyResultWriter &writer) const;

protected:
  void BuildItems() override;

private:
  std::unordered_map<int64_t, TWithstandReportItem_ProtAnalyser *> FIndex;
};

// Reads the survey's stored worst results back into the collection's characteristics; a cable
// without a row keeps a fresh characteristic's values.
void LoadAnalyserWithstandResults(TWithstandReportColl &collection, int studySeq);

// A cable of a protection study: the peak over its stages.
class TWithstandReportItem_ProtStudy : public TWithstandReportItem {
public:
  using TWithstandReportItem::TWithstandReportItem;
  // The largest of the three phases' percentages.
  float GetPercentage() const override;
  // The smallest of the three phases' status codes, as unsigned bytes with the flag bit.
  uint8_t GetStatus() const override;
};

class TWithstandReportColl_ProtStudy : public TWithstandReportColl {
public:
  // Raises EWithstandReport unless a post-protection study exists.
  TWithstandReportColl_ProtStudy(int networkId, QProgressBar *progress, int stateId);
};
