#pragma once

#include "blox/model/bTwoInput.h"

#include <functional>
#include <vector>

// The two-dimensional lookup table and the block that interpolates in it.

// The scan and bisection that finds the y between AFirst and ALast (steps of 0.1) at which
// AValue(y) reaches ATarget: the lower end of the bracket, or -1000 when no step brackets the
// target or the bisection does not reach it (then with a message box).
double FindArgumentOfTarget(const std::function<double(double)> &AValue, double AFirst, double ALast, double ATarget);
// The value held within the bounds, given in either order.
double ClampToRange(double ABound1, double ABound2, double AValue);

// One cell: column i and row j; row 0 holds the x values, column 0 the y values.
struct T2DCell {
  int32_t Column = 0;
  int32_t Row = 0;
  double Value = 0;
};

class T2DTable {
public:
  T2DTable() { Clear(); }

  QString Title;
  int32_t ColumnCount = 0;
  int32_t RowCount = 0;

  void Clear();
  void Assign(const T2DTable &ASource) { *this = ASource; }
  // Adds the cell in its place by (row, column); a second cell at one place raises EBloxBlock.
  void AddCell(const T2DCell &ACell);
  const std::vector<T2DCell> &Cells() const { return FCells; }
  int CellCount() const { return int(FCells.size()); }
  int XCount() const { return ColumnCount - 1; }
  int YCount() const { return RowCount - 1; }
  void SetTitle(const QString &AText) { Title = AText; }
  // The counts from the largest indices; -1 for both without cells.
  void RecomputeSize();

  // Raise EBloxBlock for a cell the table does not have.
  double XValue(int I) const { return Value(I, 0); }
  double YValue(int J) const { return Value(0, J); }
  double Value(int I, int J) const;

  bool LoadFromFile(const QString &AFileName, QString &AError);
  bool SaveToFile(const QString &AFileName, QString &AError) const;
  // The first x (or y) that does not rise, as an error text; empty when they all rise.
  QString CheckXValues() const;
  QString CheckYValues() const;

  void GetXIndices(double X, int &I1, int &I2) const;
  void GetYIndices(double Y, int &J1, int &J2) const;
  // Bilinear between the points, held at the edges. Raises EBloxBlock naming the axis when an
  // axis does not rise where the value is taken.
  double GetValue(double X, double Y) const;
  // The y at which the value at x reaches the target, or -1000.
  double GetThetaFromGeCurve(double X, double ATarget) const;

  // Up to 20 cells from the cursor into the record from byte 8; false when none were left.
  bool WriteFragment(int &ACursor, TRecObj &ARec) const;
  void ReadFragment(TRecObj &ARec);

private:
  // The index pair around the value along an axis of ACount points (from 1).
  static void Indices(double AValue, int ACount, const std::function<double(int)> &AAt, const char *AAxis, int &A1,
                      int &A2);
  std::vector<T2DCell> FCells;
};

// The table's output at (input 1, input 2).
class Tb2D : public Tb_1_1 {
public:
  static constexpr int CellsPerRecord = 20;

  Tb2D(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight);

  bool SetUpPending = true;
  QString TableName;
  T2DTable Table;
  T2DTable Staging;
  QString Caption = QStringLiteral("2D Lookup Table");
  int FragmentCursor = 0;

  void ReadParametersFromText(const TDelimitedString &ALine) override;
  void WriteParametersAsText(QString &ALine) override;
  void WriteBodyRecords(TRecObj &ARec) override;
  void ReadBodyRecord(TRecObj &ARec) override;
  void GetPositionDataFromEndRecord(TRecObj &ARec) override;
  bool WriteBodyDataRecord(TRecObj &ARec) override;
  void GetDataFromBodyRecord(int ANumber, TRecObj &ARec) override;
  void DumpBodyDataRecord(TRecObj &ARec, QStringList &ALines) override;
  void DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) override;
  void EnableEditMode() override;
  int DisableEditMode(int AMode) override;
  double OutputValueFromInputs() override;
  void StepBack(float ATime) override;
  bool CanAndHaveSetInput1() override { return false; }
  bool CanAndHaveSetInput2() override;
};
