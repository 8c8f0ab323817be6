#pragma once

#include "studies/ResultsLoading.h"

// How a one-end element's values show: the element kind of its items, the type code its label
// goes to, whether its angles turn when its direction is above 0 (else below 0), and the sign
// of the direction sent with the label.
struct TSingleEndLabel {
  int ElementKind;
  int LabelTypeCode;
  bool TurnWhenPositive;
  int DirectionSign;
};

// The summary items of a short-circuit loader: the summary kind, how many values, the column
// of the first one, and whether the fault-type line follows them.
struct TShortCircuitSummary {
  int SummaryKind;
  int Count;
  int FirstColumn;
  bool FaultTypeLine;
};

// The selected summary items' names and values, and the fault-type line after them.
void LoadSummaryItems(TResultsLoad &load, TDataSet &summaryRow, const TShortCircuitSummary &summary,
                      QStringList &names, QStringList &values);

// The labels of the fault and protection studies: 14 values per element end, read from
// REALVAL(n + 14 × (end - 1)), items 2, 4 and 6 being the angles of the phase currents.
class TShortCircuitResultsLoad : public TResultsLoad {
public:
  void LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) override;
  void LoadSingleEndResults(const TResultRowFields &row, const TSingleEndLabel &label);

protected:
  using TResultsLoad::TResultsLoad;
  void LoadBusbarResults(const TResultRowFields &row) override;
  void LoadBranchResults(const TResultRowFields &row) override;
  void LoadSeriesElementResults(const TResultRowFields &row) override { LoadBranchResults(row); }
  void LoadTransformerResults(const TResultRowFields &row) override;
  void LoadMotorResults(const TResultRowFields &row) override;
  void LoadSyncMachineResults(const TResultRowFields &row) override;
  void LoadInfeedResults(const TResultRowFields &row) override;
  void LoadShuntResults(const TResultRowFields &row) override;
  void LoadWindTurbineResults(const TResultRowFields &row) override;
  void LoadBusSectionResults(const TResultRowFields &row) override;

  // The busbar items: their element kind, whether they show and how many values.
  virtual int BusbarKind() const { return 1; }
  virtual bool BusbarShown() const { return KindSelected(1); }
  virtual int BusbarValues() const = 0;
  // A winding's element kind and what "#" stands for in its lines.
  virtual int WindingKind(int typeCode) const = 0;
  virtual int WindingNumber(int typeCode) const = 0;
  virtual TShortCircuitSummary Summary() const = 0;

private:
  // The lines of one element end's selected items, "#" standing for the number (0 for none),
  // the angles turned when reversed.
  void AddEndLines(const TResultRowFields &row, int elementKind, int end, bool reversed, int hashNumber);
};

// The fault study's labels. In a survey of every busbar the busbar items are those of kind 130.
class TSCResultsLoad : public TShortCircuitResultsLoad {
public:
  explicit TSCResultsLoad(TResultsDiagram &window) : TShortCircuitResultsLoad(window) {}
  int GetStudyKind() const override { return 2; }
  QString GetStudyName() const override { return QStringLiteral("Fault"); }

protected:
  void Created() override;
  int BusbarKind() const override { return FBusbarKind; }
  bool BusbarShown() const override { return FBusbarShown; }
  int BusbarValues() const override { return 15; }
  int WindingKind(int typeCode) const override { return typeCode / 10; }
  int WindingNumber(int typeCode) const override { return typeCode - 40; }
  TShortCircuitSummary Summary() const override;

private:
  int FBusbarKind = 1;
  bool FBusbarShown = false;
};

// The protection study's labels.
class TProtResultsLoad : public TShortCircuitResultsLoad {
public:
  explicit TProtResultsLoad(TResultsDiagram &window) : TShortCircuitResultsLoad(window) {}
  int GetStudyKind() const override { return 5; }
  QString GetStudyName() const override { return QStringLiteral("Protection"); }

protected:
  int BusbarValues() const override { return 14; }
  int WindingKind(int) const override { return 4; }
  int WindingNumber(int typeCode) const override { return typeCode; }
  TShortCircuitSummary Summary() const override { return {0, 14, 3, true}; }
};

// The IEC 60909 study's labels: busbars and the summary only.
class TIEC909ResultsLoad : public TResultsLoad {
public:
  explicit TIEC909ResultsLoad(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 7; }
  QString GetStudyName() const override { return QStringLiteral("IEC 909"); }
  void LoadSummaryResults(TDataSet &summaryRow, QStringList &names, QStringList &values) override;

protected:
  void LoadBusbarResults(const TResultRowFields &row) override;
};
