#pragma once

#include "office/Frm_qvTableGridPrint.h"
#include "office/qvTableGrid.h" // the grid the printed rows come from

#include <vector>

class TQRBand;
class TQRLabel;
class TQRShape;

// One printed column of a table report: its heading, the name of its value label, where it
// stands on the band (points), how its text is aligned and the grid column it prints.
struct TPrintColumn {
  QString Heading;
  QString ValueName;
  double Left = 0;
  double Width = 0;
  Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
  int GridCol = 0;
};

// A printed table report of columns: the page header with the report title, the network,
// data state and study and the column headings over their separators; one detail band per
// grid row with each column's value; the page footer with the date and time, the page number
// and the maker's line. A report colours a value behind its cell with ColourCell.
class TFrm_ColumnReportPrint : public TFrm_qvTableGridPrint {
  Q_OBJECT
public:
  static constexpr double PortraitWidth = 523, LandscapeWidth = 770;
  static constexpr double HeadingHeight = 30, RowHeight = 16, SeparatorWidth = 1;

  TFrm_ColumnReportPrint(const QString &AName, bool ALandscape, const std::vector<TPrintColumn> &AColumns);
  ~TFrm_ColumnReportPrint() override;

  void FillRecord() override;

  int ColumnCount() const { return int(FHeadings.size()); }
  TQRLabel *Heading(int AIndex) const { return FHeadings.at(size_t(AIndex)); }
  TQRLabel *Value(int AIndex) const { return FValues.at(size_t(AIndex)); }
  // The cell shape behind a value, for its highlight colour.
  TQRShape *ValueShape(int AIndex) const { return FValueShapes.at(size_t(AIndex)); }
  // The separators left of a column's heading and value.
  TQRShape *HeadingSeparator(int AIndex) const { return FHeadingSeparators.at(size_t(AIndex)); }
  TQRShape *ValueSeparator(int AIndex) const { return FValueSeparators.at(size_t(AIndex)); }
  TQRBand *Header() const { return FHeader; }
  TQRBand *Detail() const { return FDetail; }
  double PageWidth() const { return FPageWidth; }
  // The grid column each value prints; a report may move them.
  std::vector<int> GridColumns;

private:
  void BuildBands(const std::vector<TPrintColumn> &AColumns);

  double FPageWidth;
  TQRBand *FHeader = nullptr;
  TQRBand *FDetail = nullptr;
  std::vector<TQRLabel *> FHeadings, FValues;
  std::vector<TQRShape *> FValueShapes, FHeadingSeparators, FValueSeparators;
};
