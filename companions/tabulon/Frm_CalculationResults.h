#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDataSet;
class TElementRows;
class TFormStatePersist;
class TResultDefinition;
class TResultsControl;
class TResultsLayout;

// The results window of one study of one network and data state: a page per element kind with
// its table, loaded from the working tables. It belongs to a diagram window of the program,
// whose index every callback passes back.
class TFrm_CalculationResults : public QWidget {
  Q_OBJECT
public:
  using TOnCloseCallbackProc = std::function<void(int ANetWinIndex)>;
  using TOnExitCallbackProcInt = std::function<void(int ANetWinIndex)>;
  using TOnRowSelectCallbackProc = std::function<void(int ANetWinIndex, int ATypecode, int ASeqnum)>;

  ~TFrm_CalculationResults() override;

  // Builds and shows the window; a study window adds its study type, prefix and layout.
  virtual void FormCreate();

  // Loads a study: the tables with results get their pages, the first page its rows.
  void LoadResult(int ANetId, int AStateId, int AStudySeq, int AStudyStage);
  // Moves the window aside when it would hide the point (screen pixels), with the box ticked.
  void MoveWindowToShowPoint(int X, int Y);
  // The window's new left edge that shows the point, or none when it need not move: a point
  // within 40 pixels of the window (right and bottom edges excluded) moves it to the side
  // away from the point; equal distances move it left.
  static std::optional<int> LeftToShowPoint(const QRect &AWindow, const QPoint &APoint);

  TOnCloseCallbackProc OnClose;
  TOnExitCallbackProcInt OnExitInt;
  TOnRowSelectCallbackProc OnRowSelect;
  int NetWinIndex = 0;
  int StudyType = 0;
  QString CalculationPrefix;
  const QString &OriginalCaption() const { return FOriginalCaption; }
  TResultsControl &ResultsControl() const { return *FResultsControl; }
  TResultsLayout *ResultsLayout() const { return FResultsLayout.get(); }
  TFormStatePersist *FormStatePersist() const { return FFormStatePersist; }

  QTabWidget *PageControl = nullptr;
  QCheckBox *Chk_MoveWindowAside = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QPushButton *But_Close = nullptr;
  QToolButton *TBut_SendToWord = nullptr;
  QAction *ActHighlighting = nullptr;
  QAction *ActOpenInSpreadsheet = nullptr;
  QAction *ActOpenInWord = nullptr;
  QAction *ActPublishAll = nullptr;
  QAction *ActSaveAs = nullptr;
  QAction *ActPrint = nullptr;
  QAction *ActPrintPreview = nullptr;
  QAction *ActSelectPrinter = nullptr;
  QAction *ActExit = nullptr;

  // The handlers of the controls.
  void PageControlChange();
  void ActExitExecute();
  void ActOpenInWordExecute();
  void ActPublishAllExecute();
  void But_CloseClick();

protected:
  // AName is the window's component name, which is also the section of its settings.
  TFrm_CalculationResults(const QString &AName, const QString &ACaption);
  // One element-results row of a table being loaded, with its element's name, the name of its
  // outermost parent, and the names of its first and second busbars.
  virtual void AddResultRow(const QString &AID, const QString &AParentID, const QString &ABusbar1ID,
                            const QString &ABusbar2ID, TDataSet &AQuery) = 0;
  void SetResultsLayout(std::unique_ptr<TResultsLayout> ALayout);
  // The element rows of the loaded network state, by element.
  TElementRows &ElementRows() const;
  // The element-data row of the outermost parent of the row being loaded.
  TDataSet &QueryED() const;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  struct TStudyData;
  void BuildControls();
  void LoadTableRows(TResultDefinition &ADefinition);
  bool HasResults(const TResultDefinition &ADefinition) const;
  void RowSelected(int ATypeCode, int ASeqNum);
  void PublishWord(bool AAll);

  QString FOriginalCaption;
  TFormStatePersist *FFormStatePersist = nullptr; // a child
  std::unique_ptr<TResultsControl> FResultsControl;
  std::unique_ptr<TResultsLayout> FResultsLayout;
  std::unique_ptr<TStudyData> FData;
};
