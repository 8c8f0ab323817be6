#pragma once

#include "studies/reports/Frm_ColumnReportPrint.h"

#include <array>
#include <span>

class TProtFaultFilterOptions;

// A table's column as the screen shows it: the printed columns share the page's width in
// proportion to their widths on the screen.
struct TScreenColumn {
  const char *Heading;
  const char *ValueName;
  double ScreenWidth;
  int GridCol;
  bool Left; // left-aligned, else centred
};
std::vector<TPrintColumn> ColumnsInProportion(std::span<const TScreenColumn> AColumns, double APageWidth);

// Where the printed survey results break their pages: 22 rows under the first page's title line
// and header, 23 under each later header. The key of the active criteria goes onto a page of
// its own when the rows' last page has not room enough for it, and a page that begins after the
// last row leaves the column headings out.
struct TProtSurveyPrintPages {
  static constexpr int RowsPerPage = 23;
  static constexpr double KeySpace = 465, RowAllowance = 20, KeyEntryAllowance = 22, KeyTitleHeight = 29;
  static constexpr double RowHeight = 16, KeyEntryHeight = 20, HeaderHeight = 191, ShortHeaderHeight = 114;

  // Whether the key of AKeyEntries entries starts a new page after AFaults rows, by the
  // allowances of a row and a key entry.
  static bool KeyOnNewPage(int AFaults, int AKeyEntries);
  // Whether the whole key fits under the rows' last page's rows as the bands are laid out (a
  // full last page: the key starts the next page anyway). A key that would not is forced onto a
  // page of its own too rather than split.
  static bool KeyFitsAfterRows(int AFaults, int AKeyEntries);
  // Whether a page that begins after the last row has its short header.
  static bool ShortHeaderAfterRows(int AFaults, bool AKeyOnNewPage);
};

// The printed results of a fault survey, landscape: the network, data state and study over the
// table's 13 columns (the index is not printed), a row per fault with its highlights (colour
// behind the cell on a colour printer, bold text otherwise), and the key of the criteria.
class TFrm_ProtFaultSurveyResultPrint : public TFrm_ColumnReportPrint {
  Q_OBJECT
public:
  static constexpr int KeyEntries = 9;

  TFrm_ProtFaultSurveyResultPrint();
  ~TFrm_ProtFaultSurveyResultPrint() override;

  // The printer's colours, the window's highlighting options (none: no key) and the line that
  // opens the first page.
  void Prepare(bool AColour, const TProtFaultFilterOptions *AOptions, const QString &ATitleLine);
  void LoadReport(QWidget *AGrid) override;
  void FillRecord() override;
  void ResetRecords() override;

  bool Colour() const { return FColour; }
  bool KeyForced() const { return FKeyForced; }
  int ActiveKeyEntries() const;
  TQRBand *KeyTitleBand() const { return FKeyTitle; }
  TQRLabel *KeyTitle() const { return FKeyTitleLabel; }
  // The key entry of a criterion (by its colour index).
  TQRBand *KeyBand(int ACriterion) const { return FKeyBands[size_t(ACriterion)]; }
  TQRLabel *KeyLabel(int ACriterion) const { return FKeyLabels[size_t(ACriterion)]; }
  TQRShape *KeyBox(int ACriterion) const { return FKeyBoxes[size_t(ACriterion)]; }
  TQRLabel *SpanningHeading() const { return FSpanning; }

private:
  void BuildKey();
  void SetHeadingsVisible(bool AVisible);

  bool FColour = true;
  const TProtFaultFilterOptions *FOptions = nullptr;
  bool FKeyForced = false;
  bool FRowsDone = false;
  TQRBand *FTitle = nullptr;
  TQRLabel *FTitleLabel = nullptr;
  TQRLabel *FSpanning = nullptr;
  TQRBand *FKeyTitle = nullptr;
  TQRLabel *FKeyTitleLabel = nullptr;
  std::array<TQRBand *, KeyEntries> FKeyBands{};
  std::array<TQRLabel *, KeyEntries> FKeyLabels{};
  std::array<TQRShape *, KeyEntries> FKeyBoxes{};
};

// The printed cable withstand report of the fault survey: each cable's data, its worst
// withstand with its status, the fault that gave it and that fault's clearance time; the
// cells of the size, conductor, insulation, withstand, status, fault and time columns coloured
// as the table has them on a colour printer.
class TFrm_WithstandReport_ProtAnalyserPrint : public TFrm_ColumnReportPrint {
  Q_OBJECT
public:
  TFrm_WithstandReport_ProtAnalyserPrint();
  void FillRecord() override;
};

// The printed cable withstand report of a protection study: each cable's data, its peak
// withstand over the stages and its status, coloured as in the table on a colour printer.
class TFrm_WithstandReport_ProtStudyPrint : public TFrm_ColumnReportPrint {
  Q_OBJECT
public:
  TFrm_WithstandReport_ProtStudyPrint();
  void FillRecord() override;
};
