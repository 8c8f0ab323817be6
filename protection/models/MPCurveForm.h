#pragma once

#include "protection/models/core/MpCurveData.h"

#include "protection/models/MPCurveDialog.h"

#include <QString>

class QBoxLayout;
class QCheckBox;
class QPushButton;
class QWidget;
class TqvGrid;
class TqvMPGraphBox;

struct TMPAxis {
  bool Logarithmic = false;
  QString Caption;
};

// The open dialog both load from; false when the user chose no file.
bool ChooseCurveFileToLoad(QWidget *owner, QString &fileName);

struct TMPCurveFormParams {
  TMPAxis XAxis;
  TMPAxis YAxis;
};

// The editor of a protection device's multi-point time-current curve: at most 50 points,
// both values above 0, typed in the grid and drawn beside it. The grid is the working copy:
// the edited block's count follows every row change, its points only OK, a load or a clear.
class TMPCurveForm : public TMPCurveDialog {
  Q_OBJECT
public:
  // On a panel the form fills the panel and follows its size.
  explicit TMPCurveForm(QWidget *owner = nullptr);
  ~TMPCurveForm() override;

  void SetXAxis(const TMPAxis &axis);
  void SetYAxis(const TMPAxis &axis);
  void SetReadOnly(bool value) { FReadOnly = value; }
  void SetTexts(const QString &text1, const QString &text2);
  TMpCurveBlock &EditedBlock() { return FEditedBlock; }
  const TMpCurveBlock &PlotBlock() const { return FPlotBlock; }
  TqvGrid *Grid() const { return StringGrid1; }
  TqvMPGraphBox *Graph() const { return FGraph; }

  // The decades strictly around a value: an exact power of ten gives the decade beyond it.
  static double DecadeFloorStrict(double v);
  static double DecadeCeilStrict(double v);

  // Whether the caret may leave the current row for the row given.
  bool StringGrid1SelectCell(int ACol, int ARow);
  void LoadGrid();
  int FitAxes();
  void LoadFromFile(const QString &fileName);
  // The lines the export writes, without line ends.
  QStringList ExportLines() const;

public slots:
  void FormShow();
  void But_OKClick() override;
  void But_ClearClick() override;
  void But_LoadClick() override;
  void But_ExportClick() override;
  void Chk_HighlightPointsClick();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool RowAcceptable(int row) const;
  void CompactRows();
  void SortRows();
  void SwapRows(int a, int b);
  void CopyToPlot();

  bool FReadOnly = false;
  TMpCurveBlock FPlotBlock;
  QString FText1, FText2;
  TqvMPGraphBox *FGraph = nullptr;
  TMpCurveBlock FEditedBlock;
  QWidget *FOwnerPanel = nullptr;

  TqvGrid *StringGrid1;
  QWidget *Panel4;
  QCheckBox *Chk_HighlightPoints;
};

// Edits the block in a modal dialog; true when the user pressed OK, and only then is the
// block changed. Failures are shown and give false.
bool ShowMPCurveForm(TMpCurveBlock &block, const TMPCurveFormParams &params, const QString &caption, bool readOnly,
                     const QString &text1, const QString &text2);
