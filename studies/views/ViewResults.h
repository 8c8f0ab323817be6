#pragma once

#include "diagram/PropertyPopups.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TNetDiagWin;
class TTable;

// A small window listing the stored results of one element for the study its diagram window
// shows: rows of a catalogue description and a value read from the element's result row. The
// element kind decides the class; views of branches show a page per end or per winding.
class TViewResultsForm : public QWidget, public TPropertyResultsView {
  Q_OBJECT
public:
  explicit TViewResultsForm(TNetDiagWin &AWindow, int APageCount = 1, int ARowCount = 20);
  ~TViewResultsForm() override;

  // Takes the shown study from the window, sets the captions and shows the stage; false, after
  // the message, when no results can be shown.
  bool Initialise(int ATypecode, int ASeqNo, const QString &AQuotedName);
  bool ShowResultsOfStudy(int AStage) override;

  // One page of rows: a group of description and value labels.
  struct TPage {
    QGroupBox *Group = nullptr;
    std::vector<QLabel *> Descriptions;
    std::vector<QLabel *> Values;
  };
  const std::vector<TPage> &Pages() const { return FPages; }
  // The number of rows each page shows.
  const std::vector<int> &ShownRows() const { return FShownRows; }

  QLabel *Label1;
  QPushButton *CloseButton;
  QTabWidget *PageControl1 = nullptr;

public slots:
  void CloseButtonClick();

protected:
  void closeEvent(QCloseEvent *AEvent) override;

  // The rows of each study kind; each gives the number of rows shown on each page.
  virtual std::vector<int> ShowLoadFlowResults(TTable &ARow);
  virtual std::vector<int> ShowHarmonicResults(TTable &ARow);
  virtual std::vector<int> ShowDefaultResults(TTable &ARow);
  virtual void SetCaptions();
  virtual QString ElementKindName() const;
  virtual int LabelBase() const { return FTypecode * 100; }
  // Shows the pages that have rows (a view of one page shows its group).
  virtual void ArrangeLayout(const std::vector<int> &ARowCounts);

  // The catalogue description of a row of the shown study, "Undef..." for none.
  QString Description(int ARow) const;
  static bool IsUndefined(const QString &ADescription);
  // The text of a value as the network writes results.
  QString FormatValue(double AValue) const;
  void SetRow(int APage, int ARow, const QString &ADescription, const QString &AValue);
  // Rows with descriptions until "Undef" (at most the page's rows) showing the values the
  // function gives by row number.
  int ShowDescribedRows(int APage, int AFirstDescription, const std::function<QString(int)> &AValue);
  // Rows of the given descriptions (numbers) and values, in order.
  int ShowListedRows(int APage, const std::vector<int> &ADescriptions, const std::vector<QString> &AValues);
  // Entry AIndex (0-based) of the group of AGroupSize reals of the shown harmonic order in the
  // row's harmonic block; raises the missing-results abort when the block is short.
  double HarmonicValue(TTable &ARow, int AGroupSize, int AIndex) const;
  static double Real(TTable &ARow, int ANumber);
  // The REALVALs of the numbers, formatted.
  std::vector<QString> RealTexts(TTable &ARow, const std::vector<int> &ANumbers) const;

  TNetDiagWin &FWindow;
  int FTypecode = 0;
  int FSeqNo = 0;
  QString FQuotedName;
  int FNetworkId = 0;
  int FStateId = 0;
  int FStudyType = 0;
  int FStudySeq = 0;
  int FStage = 0;
  QString FNetworkName;
  std::vector<TPage> FPages;
  std::vector<int> FShownRows;
};

// Lines, cables and series elements: a page per end.
class TViewResultsLCSEForm : public TViewResultsForm {
  Q_OBJECT
public:
  explicit TViewResultsLCSEForm(TNetDiagWin &AWindow, int APageCount = 2);

protected:
  std::vector<int> ShowLoadFlowResults(TTable &ARow) override;
  std::vector<int> ShowHarmonicResults(TTable &ARow) override;
  std::vector<int> ShowDefaultResults(TTable &ARow) override;
  void SetCaptions() override;
};

// Transformers: a page per winding that has results, from winding 1 up to the first without.
class TViewResultsTrForm : public TViewResultsLCSEForm {
  Q_OBJECT
public:
  explicit TViewResultsTrForm(TNetDiagWin &AWindow);

protected:
  std::vector<int> ShowLoadFlowResults(TTable &ARow) override;
  std::vector<int> ShowHarmonicResults(TTable &ARow) override;
  std::vector<int> ShowDefaultResults(TTable &ARow) override;
  void SetCaptions() override;
  int LabelBase() const override { return 400; }

private:
  // Fills a page per winding row with the rows the function shows.
  std::vector<int> ShowWindings(TTable &ARow, const std::function<int(int page, TTable &winding)> &AShow);
};

class TViewResultsTapChangerForm : public TViewResultsForm {
  Q_OBJECT
public:
  using TViewResultsForm::TViewResultsForm;

protected:
  std::vector<int> ShowLoadFlowResults(TTable &ARow) override;
};

// A synchronous machine row that is a grid infeed.
class TViewResultsGridForm : public TViewResultsForm {
  Q_OBJECT
public:
  using TViewResultsForm::TViewResultsForm;

protected:
  std::vector<int> ShowLoadFlowResults(TTable &ARow) override;
  QString ElementKindName() const override;
  int LabelBase() const override { return 14200; }
};

// One transformer winding (type codes 41 to 44).
class TViewResultsTrWdgForm : public TViewResultsForm {
  Q_OBJECT
public:
  using TViewResultsForm::TViewResultsForm;

protected:
  std::vector<int> ShowLoadFlowResults(TTable &ARow) override;
  std::vector<int> ShowHarmonicResults(TTable &ARow) override;
  int LabelBase() const override { return 400; }
};

class TViewResultsBusForm : public TViewResultsForm {
  Q_OBJECT
public:
  using TViewResultsForm::TViewResultsForm;

protected:
  std::vector<int> ShowLoadFlowResults(TTable &ARow) override;
  std::vector<int> ShowHarmonicResults(TTable &ARow) override;
  std::vector<int> ShowDefaultResults(TTable &ARow) override;

private:
  std::vector<int> ShowFaultSurveyResults(TTable &ARow, int AFaultKind);
  std::vector<int> ShowArcFlashResults();
};

// The sixteen value texts of a busbar's arc-flash fault in the window's arc-flash results;
// false when the window holds none for it. The arc-flash results window installs it.
using TArcFlashBusbarValues = std::function<bool(TNetDiagWin &window, int busbarSeqNo, QStringList &values)>;
void SetArcFlashBusbarValues(TArcFlashBusbarValues values);

// Opens the results view of the element for the study its pop-up's window shows and keeps it
// in the pop-up's entry; false when none could be shown.
bool OpenElementResultsView(int ATypecode, int ASeqNo, int AEntry, const QString &AName);
// Makes the pop-ups' results button open these views.
void InstallElementResultViews();
