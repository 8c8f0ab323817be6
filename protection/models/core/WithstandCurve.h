#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "protection/models/core/CableWithstand.h"
#include "platform/base/Exception.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class QPainter;
class TDataSet;
class TMsCharacteristic;
class TNetLibrary;
class TpgInfoBox;
class TqvMessagesLookupList;

KAVRO_EXCEPTION(EWithstandCurve, Exception)

// Where a label of a withstand characteristic stands: its anchor and which side of it.
struct TWithstandCurveLabel {
  int32_t X = 0, Y = 0;
  uint8_t Placement = 0; // 1 above the anchor, 2 below
};

// How long a network element carries a current before it is damaged, drawn on grading graphs
// and report charts, with the withstand results of a protection study for the element.
class TWithstandCurve {
public:
  virtual ~TWithstandCurve();
  TWithstandCurve(const TWithstandCurve &) = delete;
  TWithstandCurve &operator=(const TWithstandCurve &) = delete;

  virtual void FillInfoBoxExtra();
  virtual void DrawExtras(QPainter &canvas, bool monochrome);
  virtual void BuildPoints() = 0;
  virtual void LoadElementData(TDataSet &elementRow) = 0;
  virtual void LoadResultRow(TDataSet &resultRow) = 0;
  virtual void SetCurveName(const QString &name);
  virtual void SetNumberInParallel(int n);
  virtual int GetLabelCount() const = 0;
  virtual QString GetParallelText() const;
  virtual double GetRatingCurrent() const = 0;
  virtual QString GetRatingText() const = 0;
  // What a report chart shows beside the characteristic: a second line (nullptr: none),
  // and texts drawn over the plot rectangle once the chart has drawn.
  virtual const TMsCharacteristic *ChartMarker() const;
  virtual void DrawChartTexts(QPainter &canvas, const QRect &plot);
  virtual void LoadLibraryData(TDataSet &libraryRow) = 0;
  // Captions in places 0 to 7, values in places 8 to 15.
  virtual void DescribeForLegend(std::array<QString, 16> &texts, int &rows) const;
  virtual double CurrentAtTime(double time) const = 0;
  virtual double TimeAtCurrent(double current) const = 0;
  virtual bool GetCurvePoint(int x, int y, float &current, float &time, QString &text);

  // Library data first, then the element's own; the busbars' names and voltage come from the
  // data state's element rows.
  void LoadFromElement(TDataSet &elementRow, TDataSet &libraryRow);
  void SetNumber(int n);
  void SetColour(TColor colour);
  void SetCurrentFactor(float factor);
  void SetShown(bool shown);
  void Draw(QPainter &canvas, bool monochrome, double scale, const QRect &plot, double minCurrent,
            double maxCurrent, double minTime, double maxTime);
  void SetPlot(const QRect &plot, double minCurrent, double maxCurrent, double minTime, double maxTime);
  double MaxCurrent() const;
  double MinCurrent() const;
  double MaxTime() const;
  double MinTime() const;
  int CurrentToX(double current) const;
  int TimeToY(double time) const;
  double YToTime(int y) const;
  QString GetTypeName() const;
  QString GetDescription() const;
  QString GetResultCurrentText(int phase) const;
  QString GetResultPercentText(int phase) const;
  // The element's row of the protection study's stage in the data state's results; nothing
  // for a characteristic whose library data were incomplete.
  void LoadResults(int studySeq, int studyStage);
  void LoadPeakResults(int studySeq, int stageCount);
  void LoadSummaryRow(TDataSet &row);
  void AccumulateWorst(const int statuses[3], const float percentages[3], int resultIndex);
  void FillInfoBox();

  QString Name;
  QString NumberText;
  int GraphNumber = 1;
  bool Shown = true;
  int LineWidth = 1;
  double Voltage = 0;
  int NumberInParallel = 1;
  QString BusbarName;
  float CurrentFactor = 1.0f;
  TColor Colour = 0;
  std::array<float, 3> FaultCurrent{};
  std::array<float, 3> WithstandUsed{};
  int ResultIndex = -1;
  std::array<int, 3> Status{};
  int32_t SeqNo = 0;
  int32_t Typecode = 0;
  int32_t NetworkId = 0, StateId = 0;
  bool ReleasedByChart = false;
  bool Defined = false;
  int DashLength = 0;
  double CircuitRating = 1.0;
  double SmallestCurrent = 1.0;
  double LargestCurrent = 1.0;
  double ShortestTime = 1.0;
  double LongestTime = 1.0;
  std::vector<TWithstandCurveLabel> Labels;

  TMsCharacteristic &Characteristic() { return *FCharacteristic; }
  TpgInfoBox &InfoBox() { return *FInfoBox; }

protected:
  TWithstandCurve();

  double FA = 0, FB = 0, FC = 0, FD = 0;
  QRect FPlot;
  std::unique_ptr<TMsCharacteristic> FCharacteristic;
  std::unique_ptr<TpgInfoBox> FInfoBox;
};

// The adiabatic short-circuit withstand of a cable (IEC 60949).
class TWithstandCurve_Cable : public TWithstandCurve {
public:
  static constexpr int CableTypecode = 3;

  TWithstandCurve_Cable();
  ~TWithstandCurve_Cable() override;

  void FillInfoBoxExtra() override;
  void DrawExtras(QPainter &canvas, bool monochrome) override;
  void BuildPoints() override;
  void LoadElementData(TDataSet &elementRow) override;
  void LoadResultRow(TDataSet &resultRow) override;
  void SetNumberInParallel(int n) override;
  int GetLabelCount() const override;
  QString GetParallelText() const override;
  double GetRatingCurrent() const override;
  QString GetRatingText() const override;
  const TMsCharacteristic *ChartMarker() const override;
  void DrawChartTexts(QPainter &canvas, const QRect &plot) override;
  void LoadLibraryData(TDataSet &libraryRow) override;
  void DescribeForLegend(std::array<QString, 16> &texts, int &rows) const override;
  double CurrentAtTime(double time) const override;
  double TimeAtCurrent(double current) const override;
  bool GetCurvePoint(int x, int y, float &current, float &time, QString &text) override;

  void SetRating(double rating);
  void SelectRating(int index);

  QString FarBusbarName;
  // The three ratings (A), the conductor's withstand, the cross-section as entered and the
  // size-unit, material and insulation codes.
  double Ratings[3] = {};
  TCableWithstand Conductor;
  double EnteredCrossSection = 0;
  int SizeUnitCode = 0, MaterialCode = 0, InsulationCode = 0;
  int ParallelCaptionMode = 0;
  int RatingIndex = -1;
  bool ShowOneSecondLines = false;
  bool ShowRatingText = false;
  TMsCharacteristic &RatingMarker() { return *FRatingMarker; }

private:
  double SelectedRating() const;
  // The name of a code in a catalogue lookup list, each list read once.
  QString CodeName(int context, int code) const;
  void DrawRatingText(QPainter &canvas) const;

  double FRatingInUse = 0;
  std::unique_ptr<TMsCharacteristic> FRatingMarker;
  mutable std::map<int, std::unique_ptr<TqvMessagesLookupList>> FCodeNames;
};

// The withstand characteristics of a grading graph, owned by the list; the network's
// libraries give each cable its data.
class TWithstandCurveColl : public TqvBaseColl {
public:
  explicit TWithstandCurveColl(int networkId);
  ~TWithstandCurveColl() override;

  // The characteristic of the element row, listed once; only cables have one.
  TWithstandCurve *Add(TDataSet &elementRow);
  TWithstandCurve *GetItem(int index) const { return static_cast<TWithstandCurve *>(TqvBaseColl::GetItem(index)); }
  TWithstandCurve *Find(int typecode, int seqNo) const;
  void Remove(int typecode, int seqNo);

private:
  std::unique_ptr<TNetLibrary> FLibrary;
};
