#pragma once

#include "studies/reports/GridHighlightOptions.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QEventLoop;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class TFormStatePersist;
class TFrm_qvTableGridPrint;
class TMSWordDoc;
class TNetDiagWin;
class TqvTableGrid;

// Makes the printed form of a report's table.
using TTableGridPrintFormClass = std::function<std::unique_ptr<TFrm_qvTableGridPrint>()>;

// The base of the report windows that show one table of a study's results for the diagram
// window that shows the study: the toolbar and its commands (highlight options, spreadsheet,
// Word, save, print, find), the one build of the table after the window shows, the link from
// a row to its element on the diagram, and the window's kept settings. A subclass gives the
// table, its rows and file names, and where it has them highlighting, a print form and extra
// document content.
class TFrm_TableGridReport : public QWidget {
  Q_OBJECT
public:
  explicit TFrm_TableGridReport(QWidget *AOwner = nullptr);
  ~TFrm_TableGridReport() override;

  virtual void AddSpreadsheetHeader(QStringList &) {}
  // Takes the dialog's options as the report's.
  virtual void LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog);
  virtual void SetupGridActions();
  virtual void CreateGrid() = 0;
  // The type code and sequence number of the selected row's element; -1, -1 for none.
  virtual void GetSelectedElement(int &ATypeCode, int &ASeqNo);
  virtual void GridDblClick() {}
  virtual void GridClick() { actFindExecute(); }
  virtual void FillGrid() = 0;
  virtual void PrepareWordDocument(TMSWordDoc &) {}
  virtual TGridHighlightingOptionsFormClass GetHighlightOptionsFormClass() const { return {}; }
  virtual TGridHighlightOptionsClass GetHighlightOptionsClass() const { return {}; }
  virtual TTableGridPrintFormClass GetPrintFormClass() const { return {}; }
  virtual QString GetSpreadsheetFilename() const = 0;
  virtual QString GetStudyTypeName() const;
  virtual QString GetStudyName() const;
  // The Word template's file name in the template folder; empty for none.
  virtual QString GetWordTemplateName() const = 0;
  // Keeps the diagram window and starts the build; a subclass reads its own data first.
  virtual void BindToDiagram(TNetDiagWin &ADiagramWindow);

  // Shows the report application-modal and returns once it has closed.
  void ShowModal();

  // Puts a command on the tool bar before ABefore (at the end for none) and returns its button,
  // named AName. Where the window is too narrow for the bar, the commands past its end are
  // reached from the bar's overflow menu, which lists their actions.
  QToolButton *AddToolCommand(QAction *AAction, const QString &AName, QAction *ABefore = nullptr);
  // The same for a command known by its button alone: its action is made here, and runs
  // AClick where one is given.
  QToolButton *AddToolCommand(const QString &AName, const QString &ACaption, const QString &AHint,
                              const std::function<void()> &AClick, QAction *ABefore = nullptr);

  // Creation as the form's: the options object and the kept settings.
  void FormCreate();
  // The one build of the table; the timer calls it once after binding.
  void Timer1Timer();
  void actFindExecute();
  void actHighlightOptionsExecute();

  TNetDiagWin *DiagramWindow() const { return FDiagramWindow; }
  TqvTableGrid *Grid() const { return FGrid; }
  TGridHighlightOptions *HighlightOptions() const { return FHighlightOptions.get(); }
  // The installation's template folder, with its trailing separator.
  static QString TemplateFolder();

  QToolBar *ToolBar1 = nullptr;
  QToolButton *TBut_HighlightOptions = nullptr;
  QAction *TBut_Spacer3 = nullptr;
  QToolButton *TBut_OpenInSpreadsheet = nullptr;
  QToolButton *TBut_PublishInWord = nullptr;
  QToolButton *TBut_SaveAs = nullptr;
  QToolButton *TBut_Print = nullptr;
  QToolButton *TBut_PrintPreview = nullptr;
  QToolButton *TBut_SelectPrinter = nullptr;
  QToolButton *TBut_Find = nullptr;
  QPushButton *But_Close = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QCheckBox *Chk_MoveWindow = nullptr;
  QWidget *Panel3 = nullptr;
  TFormStatePersist *FormStatePersist1 = nullptr;
  QTimer *Timer1 = nullptr;

  QAction *actPrint = nullptr;
  QAction *actPrintPreview = nullptr;
  QAction *actSelectPrinter = nullptr;
  QAction *actPublishInWord = nullptr;
  QAction *actOpenInSpreadsheet = nullptr;
  QAction *actFind = nullptr;
  QAction *actHighlightOptions = nullptr;
  QAction *actSaveAs = nullptr;

protected:
  // The subclass's grid, made in CreateGrid, fills the client panel or the panel given (which
  // has a layout).
  void SetGrid(TqvTableGrid *AGrid, QWidget *APanel = nullptr);
  void closeEvent(QCloseEvent *AEvent) override;
  void hideEvent(QHideEvent *AEvent) override;
  // Closing clears the diagram's focused element.
  virtual void FormClose();

private:
  void BuildControls();
  void BindGrid();
  // Runs a command, showing its failure as the grid's commands show theirs.
  void RunCommand(const std::function<void()> &ACommand);
  void SaveExtraData(TFormStatePersist &AState);
  // Print or preview through the subclass's print form.
  void PrintThroughForm(bool APreview);

  TNetDiagWin *FDiagramWindow = nullptr; // not owned; the report closes before its window goes
  TqvTableGrid *FGrid = nullptr;         // a child of Panel3
  std::unique_ptr<TGridHighlightOptions> FHighlightOptions;
  std::unique_ptr<TFrm_qvTableGridPrint> FPrintForm;
  QEventLoop *FModalLoop = nullptr; // while shown modally
};
