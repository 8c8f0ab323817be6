#pragma once

#include "components/foundation/ColourConversions.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class TDravelDllInterface;
class TFormStatePersist;
class TTimeline;
class TqvTableGrid;

// The sequence-of-operation window of a protection co-ordination study: the stages on a
// timeline and in a table, stage by stage. It belongs to one diagram window of the program,
// whose index every callback passes back; a callback not given is skipped.
class TFrm_Sequor : public QWidget {
public:
  using TCallbackWindow = std::function<void(int ANetWinIndex)>;
  using TCallbackWindowValue = std::function<void(int ANetWinIndex, int AValue)>;
  using TCallbackTableRow = std::function<void(int ANetWinIndex, int ATypecode, int ASeqNo)>;

  // The close action the window passes when the user closes it: it is hidden, not freed.
  static constexpr int CloseActionHide = 1;

  TFrm_Sequor();
  // Tells OnExit.
  ~TFrm_Sequor() override;

  void FormCreate();
  // Loads the study's stages into the timeline and the table.
  void Load(int ANetID, int AStateID, int AStudySeq);
  // Makes the stage active; with ACallback the host is told. Stages out of range, the active
  // stage and a window without stages are ignored.
  void SetActiveStage(int AStage, bool ACallback);
  // Moves the window sideways when it would hide the point (screen pixels), with Cb_Move ticked.
  void MoveWindowToShowPoint(int X, int Y);
  // The table drawn for the print's legend, fitted into the rectangle.
  void DrawTableForPrint(QPainter &ACanvas, int AOrientation, const QRect &ARect, double AScalingFactor,
                         bool ABandW);
  TFormStatePersist *FormStatePersist() const { return FFormStatePersist; }
  TTimeline &Timeline() const { return *FTimeline; }
  TqvTableGrid &SequorTable() const;
  QStringList Stages() const;

  // The stage of a table row: that of the nearest row above it that starts a stage.
  bool IsContinuationRow(int ARow) const;
  int StageOfRow(int ARow) const;
  void ColourRows(bool ABlackAndWhite);
  // Nothing more is told to the host, not even the window's end.
  void ForgetCallbacks();

  int NetID = 0;
  int StateID = 0;
  int StudySeq = 0;
  int NetWinIndex = 0;
  int UserProfileNumber = 1;
  TCallbackWindow OnPrintFormOpened;
  TCallbackWindow OnPrintFormClosed;
  TCallbackWindowValue OnClose;
  TCallbackWindow OnExit;
  TCallbackWindowValue OnActiveChange;
  TCallbackTableRow OnRowDoubleClicked;
  TCallbackTableRow OnRowChanged;
  TCallbackWindow StudySetup;
  TCallbackWindow ListingFile;
  // Loads the graph-printing library for a print; the library's error when it cannot.
  std::function<std::unique_ptr<TDravelDllInterface>()> LoadPrintingLibrary;

  QToolButton *But_Options;
  QToolButton *But_First;
  QToolButton *But_Previous;
  QToolButton *But_Next;
  QToolButton *But_Last;
  QToolButton *But_ListingFile;
  QToolButton *But_SaveTable;
  QToolButton *But_CopyWindowToClipboard;
  QToolButton *But_CopyTimelineToClipboard;
  QToolButton *But_Print;
  QToolButton *But_Protection;
  QToolButton *But_Exit;
  QWidget *Pan_Side;
  QWidget *Pan_Table;
  QSplitter *TimelineSplitter;
  QWidget *Pan_Timeline;
  QScrollArea *Sb_Timeline;
  QLabel *Lab_Time;
  QCheckBox *Cb_Move;
  QPushButton *But_Close;

  TColor IniAppliedCol = clRed;
  TColor IniActiveCol = clHighlight;
  TColor IniOtherCol = clBlack;
  TColor IniClearedCol = 0x008000;
  TColor IniBackgroundCol = 16119285;
  int IniLineLength = 80;
  int IniLineWidth = 2;
  int IniTimelineWidth = 4;
  int IniPanSideWidth = 300;

  // The handlers of the controls and of the timeline.
  void SeqOfOpTableClick();
  void SeqOfOpTableDblClick();
  void But_FirstClick();
  void But_PreviousClick();
  void But_NextClick();
  void But_LastClick();
  void But_CopyWindowToClipboardClick();
  void But_CopyTimelineToClipboardClick();
  void But_PrintClick();
  void TimelineRefreshed();
  void TimelineToggleTable();
  void TimelineStageClicked();
  void TimelineTimeAxisMove(double ATime);

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void BuildControls();
  void CreateSeqOfOpTable();
  void ClearSeqOfOpTable();
  void FillSeqOfOpTable();
  void AddTableRow(int &ARows, bool &AFirstRow, int AStage, double ADuration, double AFinish, const QString &AText,
                   int ATypecode, int ASeqNo);
  void LoadStudyInfo();
  void SelectRowOfStage(int AStage);
  // Selects the row and reports the change as a click; the row already selected is no change.
  void SelectTableRow(int ARow);
  bool IsEventRow(int ARow) const;
  int ActiveStageNumber() const;
  int TimelineStageCount() const;
  void RestoreSettings(TFormStatePersist &APersist);
  void SaveSettings(TFormStatePersist &APersist);

  TFormStatePersist *FFormStatePersist = nullptr; // a child
  TqvTableGrid *FSequorTable = nullptr;            // a child of Pan_Table
  std::unique_ptr<TTimeline> FTimeline;
};

// Whether a callback to the host is running: the host may then free the window only once the
// window's handler has returned.
bool SequorInCallback();

// The library's current printer, an index into the program's printers: the default printer's
// until the host sets one.
int SequorPrinterIndex();
void SetSequorPrinterIndex(int AIndex);
