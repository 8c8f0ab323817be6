#include "companions/sequor/FrmSequor.h"

#include "companions/common/CompanionPlacement.h"
#include "companions/sequor/DravelDllInterface.h"
#include "companions/sequor/SequorResult.h"
#include "companions/sequor/SequorStage.h"
#include "companions/sequor/SequorTimeline.h"
#include "components/FormStatePersist.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "office/qvTableGrid.h"
#include "office/qvTableGridConfig.h"
#include "platform/reports/PrintSystem.h"
#include "platform/tables/Field.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QIcon>
#include <QPixmap>
#include <QPolygonF>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

constexpr int SequorStudyType = 5;
constexpr int SequorFirstDataRow = 3;
constexpr TColor SequorEmptyCellColour = 0xFCF7F4;
constexpr int SequorCentred = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr int SequorLeft = DT_LEFT | DT_VCENTER | DT_WORDBREAK;

std::optional<int> &SequorPrinter() {
  static std::optional<int> index;
  return index;
}

// A failure inside the window's own handlers is shown, never passed to the event loop.
void SequorRun(const std::function<void()> &AWork) {
  try {
    AWork();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

int SequorCallbackDepth = 0;

// The host's callback, when given; the host may call the library back from inside it.
template <class F, class... A>
void SequorCall(const F &ACallback, A... AArguments) {
  if (!ACallback)
    return;
  // A copy: the host may end the window, and its callbacks, from inside the call.
  const F callback = ACallback;
  ++SequorCallbackDepth;
  struct TLeave {
    ~TLeave() { --SequorCallbackDepth; }
  } leave;
  callback(AArguments...);
}

// The toolbar's images: drawn, 20 pixels square, dark blue on clear.
using TSequorDrawing = void (*)(QPainter &);
QIcon SequorIcon(TSequorDrawing ADraw) {
  QPixmap image(20, 20);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x1F, 0x3A, 0x6E), 1.5));
  painter.setBrush(QColor(0x1F, 0x3A, 0x6E));
  ADraw(painter);
  return QIcon(image);
}

void SequorTriangle(QPainter &APainter, int AX, bool ARight) {
  const QPolygonF points = ARight ? QPolygonF({QPointF(AX, 4), QPointF(AX + 7, 10), QPointF(AX, 16)})
                                  : QPolygonF({QPointF(AX + 7, 4), QPointF(AX, 10), QPointF(AX + 7, 16)});
  APainter.drawPolygon(points);
}

void SequorPage(QPainter &APainter) {
  APainter.setBrush(Qt::white);
  APainter.drawRect(QRectF(4, 2, 12, 16));
  for (int y = 6; y <= 14; y += 4)
    APainter.drawLine(QPointF(7, y), QPointF(13, y));
}

constexpr TSequorDrawing SequorOptionsImage = [](QPainter &p) {
  for (int y = 5; y <= 15; y += 5)
    p.drawLine(QPointF(3, y), QPointF(17, y));
};
constexpr TSequorDrawing SequorFirstImage = [](QPainter &p) {
  p.drawRect(QRectF(4, 4, 1.5, 12));
  SequorTriangle(p, 8, false);
};
constexpr TSequorDrawing SequorPreviousImage = [](QPainter &p) { SequorTriangle(p, 6, false); };
constexpr TSequorDrawing SequorNextImage = [](QPainter &p) { SequorTriangle(p, 7, true); };
constexpr TSequorDrawing SequorLastImage = [](QPainter &p) {
  SequorTriangle(p, 5, true);
  p.drawRect(QRectF(14.5, 4, 1.5, 12));
};
constexpr TSequorDrawing SequorListingImage = [](QPainter &p) { SequorPage(p); };
constexpr TSequorDrawing SequorSaveImage = [](QPainter &p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 4, 14, 12));
  p.drawLine(QPointF(3, 8), QPointF(17, 8));
  p.drawLine(QPointF(8, 4), QPointF(8, 16));
  p.drawLine(QPointF(3, 12), QPointF(17, 12));
};
constexpr TSequorDrawing SequorCopyWindowImage = [](QPainter &p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2, 2, 11, 9));
  p.drawRect(QRectF(7, 8, 11, 9));
};
constexpr TSequorDrawing SequorCopyGraphImage = [](QPainter &p) {
  p.drawLine(QPointF(5, 2), QPointF(5, 18));
  p.drawEllipse(QPointF(5, 7), 2, 2);
  p.drawEllipse(QPointF(5, 14), 2, 2);
  p.drawLine(QPointF(8, 7), QPointF(17, 7));
  p.drawLine(QPointF(8, 14), QPointF(17, 14));
};
constexpr TSequorDrawing SequorPrintImage = [](QPainter &p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 2, 8, 6));
  p.setBrush(QColor(0x1F, 0x3A, 0x6E));
  p.drawRect(QRectF(2, 8, 16, 7));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 13, 8, 5));
};
constexpr TSequorDrawing SequorProtectionImage = [](QPainter &p) {
  p.setBrush(QColor(0xE0, 0xA0, 0x00));
  p.setPen(QPen(QColor(0x80, 0x50, 0x00), 1));
  p.drawPolygon(QPolygonF({QPointF(11, 1), QPointF(4, 11), QPointF(9, 11), QPointF(7, 19), QPointF(16, 8),
                           QPointF(11, 8), QPointF(13, 1)}));
};
constexpr TSequorDrawing SequorExitImage = [](QPainter &p) {
  p.setPen(QPen(QColor(0xB0, 0x20, 0x20), 2.5));
  p.drawLine(QPointF(5, 5), QPointF(15, 15));
  p.drawLine(QPointF(15, 5), QPointF(5, 15));
};

// The table grid whose selected row takes the timeline's colour of the selected stage.
class TSequorTableGrid : public TqvTableGrid {
public:
  using TqvTableGrid::TqvTableGrid;
  void SetSelectedRowColour(TColor AColour) {
    MutableConfig().SelectedRowColour = AColour;
    viewport()->update();
  }
};

} // namespace

bool SequorInCallback() { return SequorCallbackDepth > 0; }

int SequorPrinterIndex() {
  if (!SequorPrinter())
    SequorPrinter() = Printer().PrinterIndex();
  return *SequorPrinter();
}

void SetSequorPrinterIndex(int AIndex) { SequorPrinter() = AIndex; }

TFrm_Sequor::TFrm_Sequor() : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Frm_Sequor"));
  setWindowTitle(QStringLiteral("Sequence of Operation"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);
  BuildControls();
  LoadPrintingLibrary = [] { return std::make_unique<TDravelDllInterface>(); };
  FFormStatePersist = new TFormStatePersist(this);
  FFormStatePersist->SectionName = objectName();
  FFormStatePersist->AutoCenterInOwner = false;
  FFormStatePersist->OnRestoreExtraData = [this](TFormStatePersist &APersist) { RestoreSettings(APersist); };
  FFormStatePersist->OnSaveExtraData = [this](TFormStatePersist &APersist) { SaveSettings(APersist); };
}

TFrm_Sequor::~TFrm_Sequor() { SequorCall(OnExit, NetWinIndex); }

void TFrm_Sequor::BuildControls() {
  setMinimumSize(800, 400);
  resize(800, 420);
  auto *toolBar = new QToolBar(this);
  toolBar->setIconSize(QSize(20, 20));
  const auto button = [toolBar](const char *AName, const QString &AHint, TSequorDrawing AImage) {
    auto *b = new QToolButton(toolBar);
    b->setObjectName(QString::fromLatin1(AName));
    b->setToolTip(AHint);
    b->setText(AHint);
    b->setIcon(SequorIcon(AImage));
    b->setFixedSize(26, 26);
    toolBar->addWidget(b);
    return b;
  };
  But_Options = button("But_Options", QStringLiteral("Timeline Options"), SequorOptionsImage);
  toolBar->addSeparator();
  But_First = button("But_First", QStringLiteral("Goto First Stage"), SequorFirstImage);
  But_Previous = button("But_Previous", QStringLiteral("Goto Previous Stage"), SequorPreviousImage);
  But_Next = button("But_Next", QStringLiteral("Goto Next Stage"), SequorNextImage);
  But_Last = button("But_Last", QStringLiteral("Goto Last Stage"), SequorLastImage);
  toolBar->addSeparator();
  But_ListingFile = button("But_ListingFile", QStringLiteral("View Results Listing"), SequorListingImage);
  But_SaveTable =
      button("But_SaveTable", QStringLiteral("Save Sequence of Operation Table As..."), SequorSaveImage);
  toolBar->addSeparator();
  But_CopyWindowToClipboard =
      button("But_CopyWindowToClipboard", QStringLiteral("Copy Window to Clipboard"), SequorCopyWindowImage);
  But_CopyTimelineToClipboard =
      button("But_CopyTimelineToClipboard", QStringLiteral("Copy Graph to Clipboard"), SequorCopyGraphImage);
  toolBar->addSeparator();
  But_Print = button("But_Print", QStringLiteral("Print"), SequorPrintImage);
  toolBar->addSeparator();
  But_Protection =
      button("But_Protection", QStringLiteral("Calculate Protection Co-ordination"), SequorProtectionImage);
  toolBar->addSeparator();
  But_Exit = button("But_Exit", QStringLiteral("Exit the Protection Study Calculation Mode"), SequorExitImage);
  for (QToolButton *b : {But_First, But_Previous, But_Next, But_Last, But_ListingFile, But_SaveTable,
                         But_CopyWindowToClipboard, But_CopyTimelineToClipboard, But_Print})
    b->setEnabled(false);

  TimelineSplitter = new QSplitter(Qt::Horizontal, this);
  TimelineSplitter->setObjectName(QStringLiteral("TimelineSplitter"));
  TimelineSplitter->setHandleWidth(6);
  TimelineSplitter->setOpaqueResize(true);
  TimelineSplitter->setChildrenCollapsible(false);
  Pan_Timeline = new QWidget(TimelineSplitter);
  Pan_Timeline->setObjectName(QStringLiteral("Pan_Timeline"));
  Pan_Timeline->setMinimumWidth(300);
  Sb_Timeline = new QScrollArea(Pan_Timeline);
  Sb_Timeline->setObjectName(QStringLiteral("Sb_Timeline"));
  auto *timelineLayout = new QVBoxLayout(Pan_Timeline);
  timelineLayout->setContentsMargins(0, 0, 0, 0);
  timelineLayout->addWidget(Sb_Timeline);
  Pan_Side = new QWidget(TimelineSplitter);
  Pan_Side->setObjectName(QStringLiteral("Pan_Side"));
  Pan_Side->setMinimumWidth(300);
  Pan_Table = new QWidget(Pan_Side);
  Pan_Table->setObjectName(QStringLiteral("Pan_Table"));
  auto *sideLayout = new QVBoxLayout(Pan_Side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(Pan_Table);
  TimelineSplitter->setStretchFactor(0, 1);
  TimelineSplitter->setStretchFactor(1, 0);

  auto *closePanel = new QWidget(this);
  closePanel->setObjectName(QStringLiteral("Pan_Close"));
  closePanel->setFixedHeight(40);
  Lab_Time = new QLabel(closePanel);
  Lab_Time->setObjectName(QStringLiteral("Lab_Time"));
  Lab_Time->setMinimumWidth(120);
  Cb_Move = new QCheckBox(QStringLiteral("Move this window aside to reveal selected item on diagram"), closePanel);
  Cb_Move->setObjectName(QStringLiteral("Cb_Move"));
  But_Close = new QPushButton(QStringLiteral("Close"), closePanel);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  auto *closeLayout = new QHBoxLayout(closePanel);
  closeLayout->addWidget(Lab_Time);
  closeLayout->addStretch();
  closeLayout->addWidget(Cb_Move);
  closeLayout->addWidget(But_Close);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar);
  layout->addWidget(TimelineSplitter, 1);
  layout->addWidget(closePanel);

  const auto handle = [this](QToolButton *AButton, void (TFrm_Sequor::*AHandler)()) {
    connect(AButton, &QToolButton::clicked, this, [this, AHandler] { SequorRun([this, AHandler] { (this->*AHandler)(); }); });
  };
  handle(But_First, &TFrm_Sequor::But_FirstClick);
  handle(But_Previous, &TFrm_Sequor::But_PreviousClick);
  handle(But_Next, &TFrm_Sequor::But_NextClick);
  handle(But_Last, &TFrm_Sequor::But_LastClick);
  handle(But_CopyWindowToClipboard, &TFrm_Sequor::But_CopyWindowToClipboardClick);
  handle(But_CopyTimelineToClipboard, &TFrm_Sequor::But_CopyTimelineToClipboardClick);
  handle(But_Print, &TFrm_Sequor::But_PrintClick);
  connect(But_Options, &QToolButton::clicked, this, [this] { SequorRun([this] { FTimeline->ChangeStageOptions(); }); });
  connect(But_SaveTable, &QToolButton::clicked, this,
          [this] { SequorRun([this] { FSequorTable->ShowSaveAsMenu(But_SaveTable); }); });
  connect(But_ListingFile, &QToolButton::clicked, this, [this] { SequorCall(ListingFile, NetWinIndex); });
  connect(But_Protection, &QToolButton::clicked, this, [this] { SequorCall(StudySetup, NetWinIndex); });
  connect(But_Exit, &QToolButton::clicked, this, [this] { SequorCall(OnExit, NetWinIndex); });
  connect(But_Close, &QPushButton::clicked, this, [this] { close(); });
}

void TFrm_Sequor::RestoreSettings(TFormStatePersist &APersist) {
  IniAppliedCol = APersist.ReadValue(QStringLiteral("FaultAppliedColour"), int(clRed));
  IniActiveCol = APersist.ReadValue(QStringLiteral("ActiveStageColour"), int(clHighlight));
  IniOtherCol = APersist.ReadValue(QStringLiteral("OtherStageColour"), int(clBlack));
  IniClearedCol = APersist.ReadValue(QStringLiteral("FaultClearedColour"), 0x008000);
  IniBackgroundCol = APersist.ReadValue(QStringLiteral("KeyBackgroundColour"), 16119285);
  IniLineLength = APersist.ReadValue(QStringLiteral("LineLength"), 80);
  IniLineWidth = APersist.ReadValue(QStringLiteral("LineWidth"), 2);
  IniTimelineWidth = APersist.ReadValue(QStringLiteral("TimeLineWidth"), 4);
  IniPanSideWidth = APersist.ReadValue(QStringLiteral("PanSideWidth"), 300);
  Cb_Move->setChecked(APersist.ReadValue(QStringLiteral("ValMoveAside"), false));
}

void TFrm_Sequor::SaveSettings(TFormStatePersist &APersist) {
  if (FTimeline) {
    const TTimelineKey &key = FTimeline->Key();
    APersist.WriteValue(QStringLiteral("FaultAppliedColour"), int(key.fFaultAppliedColour));
    APersist.WriteValue(QStringLiteral("ActiveStageColour"), int(key.fActiveColour));
    APersist.WriteValue(QStringLiteral("OtherStageColour"), int(key.fStageColour));
    APersist.WriteValue(QStringLiteral("FaultClearedColour"), int(key.fFaultClearedColour));
    APersist.WriteValue(QStringLiteral("KeyBackgroundColour"), int(key.fBackgroundColour));
    APersist.WriteValue(QStringLiteral("LineLength"), FTimeline->TimelineStages().fStageLineLength);
    APersist.WriteValue(QStringLiteral("LineWidth"), FTimeline->TimelineStages().fStageLineWidth);
    APersist.WriteValue(QStringLiteral("TimeLineWidth"), FTimeline->MainAxis().fPen.fWidth);
  }
  APersist.WriteValue(QStringLiteral("PanSideWidth"), Pan_Side->width());
  APersist.WriteValue(QStringLiteral("ValMoveAside"), Cb_Move->isChecked());
}

void TFrm_Sequor::FormCreate() {
  FFormStatePersist->Loaded();
  CreateSeqOfOpTable();
  FTimeline = std::make_unique<TTimeline>(Sb_Timeline);
  FTimeline->OnRefresh = [this] { TimelineRefreshed(); };
  FTimeline->OnToggleTable = [this] { TimelineToggleTable(); };
  FTimeline->OnStageClicked = [this] { TimelineStageClicked(); };
  FTimeline->OnTimeAxisMove = [this](double ATime) { TimelineTimeAxisMove(ATime); };
  TTimelineKey &key = FTimeline->Key();
  key.fFaultAppliedColour = IniAppliedCol;
  key.fActiveColour = IniActiveCol;
  key.fStageColour = IniOtherCol;
  key.fFaultClearedColour = IniClearedCol;
  key.fBackgroundColour = IniBackgroundCol;
  FTimeline->TimelineStages().SetStageLineLength(IniLineLength);
  FTimeline->TimelineStages().SetStageLineWidth(IniLineWidth);
  FTimeline->MainAxis().fPen.fWidth = IniTimelineWidth;
  TimelineSplitter->setSizes({std::max(300, width() - IniPanSideWidth), IniPanSideWidth});
  Lab_Time->clear();
}

void TFrm_Sequor::CreateSeqOfOpTable() {
  TqvTableGridConfig config(6, 2, 0, clBtnFace);
  config.Title.Text = QStringLiteral("Sequence of Operation");
  config.Title.FontSize = 16;
  config.Title.FontStyle = 0;
  config.Title.Height = 30;
  config.Title.Visible = true;
  config.OddRowColour = clInfoBk;
  config.EvenRowColour = clWhite;
  const struct {
    int Width;
    bool Stretch;
    int Flags;
  } columns[] = {{30, false, SequorCentred}, {50, false, SequorCentred}, {50, false, SequorCentred},
                 {150, true, SequorLeft},    {0, false, SequorCentred},  {0, false, SequorCentred}};
  for (int col = 0; col < 6; ++col) {
    config.ColumnInfo(col).Width = columns[col].Width;
    config.ColumnInfo(col).Stretch = columns[col].Stretch;
    config.ColumnInfo(col).FormatFlags = columns[col].Flags;
  }
  config.HeadingRowInfo(0).Height = 15;
  config.HeadingRowInfo(1).Height = 30;
  const auto heading = [&config](int ACol, int ARow, const char *AText, int AFlags, int ACellsX = 0, int ACellsY = 0) {
    TqvHeadingCellInfo &cell = config.HeadingCellInfo(ACol, ARow);
    cell.Text = QString::fromLatin1(AText);
    cell.FormatFlags = AFlags;
    cell.CellsX = ACellsX;
    cell.CellsY = ACellsY;
  };
  heading(0, 0, "Stage", SequorCentred, 2);
  heading(0, 1, "No.", SequorCentred);
  heading(1, 1, "Duration (s)", SequorCentred);
  heading(2, 1, "Finish Time (s)", SequorCentred);
  heading(3, 0, "Events", SequorLeft, 0, 1);
  heading(4, 0, "Typecode", SequorCentred);
  heading(5, 0, "Sequence", SequorCentred);
  auto *grid = new TSequorTableGrid(Pan_Table, config);
  grid->setObjectName(QStringLiteral("SequorTable"));
  auto *layout = new QVBoxLayout(Pan_Table);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);
  FSequorTable = grid;
  ClearSeqOfOpTable();
  FSequorTable->OnClick = [this] { SeqOfOpTableClick(); };
  FSequorTable->OnDblClick = [this] { SeqOfOpTableDblClick(); };
}

TqvTableGrid &TFrm_Sequor::SequorTable() const { return *FSequorTable; }

QStringList TFrm_Sequor::Stages() const { return FTimeline->StudyStages().Numbers(); }

void TFrm_Sequor::ClearSeqOfOpTable() {
  FSequorTable->Clear();
  FSequorTable->SetNumberOfRows(1);
}

void TFrm_Sequor::Load(int ANetID, int AStateID, int AStudySeq) {
  NetID = ANetID;
  StateID = AStateID;
  StudySeq = AStudySeq;
  FTimeline->Load(NetID, StateID, StudySeq);
  FillSeqOfOpTable();
  LoadStudyInfo();
  for (QToolButton *b : {But_SaveTable, But_First, But_Last, But_Previous, But_Next, But_Print,
                         But_CopyWindowToClipboard, But_CopyTimelineToClipboard, But_ListingFile})
    b->setEnabled(true);
}

void TFrm_Sequor::AddTableRow(int &ARows, bool &AFirstRow, int AStage, double ADuration, double AFinish,
                              const QString &AText, int ATypecode, int ASeqNo) {
  const int row = SequorFirstDataRow + ARows;
  FSequorTable->SetNumberOfRows(ARows + 1);
  if (AFirstRow) {
    FSequorTable->SetCellAsInteger(0, row, AStage);
    FSequorTable->SetCellAsFloat(1, row, ADuration);
    FSequorTable->SetCellAsFloat(2, row, AFinish);
    AFirstRow = false;
  }
  FSequorTable->SetCellAsString(3, row, AText);
  FSequorTable->SetCellAsInteger(4, row, ATypecode);
  FSequorTable->SetCellAsInteger(5, row, ASeqNo);
  ++ARows;
}

void TFrm_Sequor::FillSeqOfOpTable() {
  ClearSeqOfOpTable();
  const TSequorStageColl &stages = FTimeline->StudyStages();
  if (stages.Count() == 0)
    return;
  int rows = 0;
  for (const auto &stage : stages.Stages()) {
    bool firstRow = true;
    const auto add = [&](const QString &AText, int ATypecode, int ASeqNo) {
      AddTableRow(rows, firstRow, stage->Number(), stage->Duration(), stage->ElapsedTime(), AText, ATypecode, ASeqNo);
    };
    for (const auto &device : stage->OpResultColl().OperatedPDs())
      add(QStringLiteral("Operated: ") + device->Full(), device->Tc(), device->SeqNum());
    for (const auto &breaker : stage->OpResultColl().OpenedCBs())
      add(QStringLiteral("Opened: ") + breaker->Full(), breaker->Tc(), breaker->SeqNum());
    if (stage->FaultCleared())
      add(QStringLiteral("Fault Cleared"), 0, 0);
  }
  FSequorTable->SetNumberOfRows(rows);
  FSequorTable->SelectRow(FSequorTable->FixedRows());
  ColourRows(false);
}

void TFrm_Sequor::LoadStudyInfo() {
  TQuery_NT network(NetID);
  const QString networkName = network.NetworkName();
  network.LocateDataState(StateID);
  const QString dataStateName = network.DataStateName();
  TQuery_SS study(NetID, StateID);
  const QString studyName =
      study.LocateStudy(SequorStudyType, StudySeq) ? study.FieldByName(QStringLiteral("STUDY_TITLE")).AsString() : QString();
  FSequorTable->LoadNetworkAndStudyInfo(networkName, dataStateName, QStringLiteral("Protection Co-ordination"),
                                        studyName);
}

bool TFrm_Sequor::IsContinuationRow(int ARow) const { return FSequorTable->GetCellAsString(0, ARow).isEmpty(); }

int TFrm_Sequor::StageOfRow(int ARow) const {
  while (ARow > 0 && IsContinuationRow(ARow))
    --ARow;
  bool isNumber = false;
  const int stage = FSequorTable->GetCellAsString(0, ARow).toInt(&isNumber);
  return isNumber ? stage : 0;
}

void TFrm_Sequor::ColourRows(bool ABlackAndWhite) {
  const TqvTableGridConfig &config = FSequorTable->Config();
  bool band = true;
  for (int row = SequorFirstDataRow - 1; row < FSequorTable->RowCount(); ++row) {
    if (!FSequorTable->GetCellAsString(0, row).isEmpty())
      band = !band;
    if (row < FSequorTable->FixedRows())
      continue;
    for (int col = 0; col < FSequorTable->ColCount(); ++col) {
      TColor colour = FSequorTable->GetCellAsString(col, row).isEmpty() ? SequorEmptyCellColour
                      : band                                  ? config.OddRowColour
                                                              : config.EvenRowColour;
      FSequorTable->SetCellColour(col, row, ABlackAndWhite ? ColourToGrey(colour) : colour);
    }
  }
}

int TFrm_Sequor::ActiveStageNumber() const {
  const TTimelineStage *active = FTimeline->TimelineStages().ActiveStage();
  return active ? active->fNumber : -1;
}

int TFrm_Sequor::TimelineStageCount() const { return int(FTimeline->TimelineStages().fStages.size()); }

void TFrm_Sequor::SelectTableRow(int ARow) {
  if (ARow == FSequorTable->SelectedRow())
    return;
  FSequorTable->SelectRow(ARow);
  SeqOfOpTableClick();
}

bool TFrm_Sequor::IsEventRow(int ARow) const {
  return ARow >= FSequorTable->FixedRows() && ARow < FSequorTable->RowCount() && !FSequorTable->GetCellAsString(3, ARow).isEmpty();
}

void TFrm_Sequor::SeqOfOpTableClick() {
  // A table without data rows has no stage to show.
  const int row = FSequorTable->SelectedRow();
  if (!IsEventRow(row))
    return;
  const int stage = StageOfRow(row);
  FTimeline->TimelineStages().SetActiveStage(stage);
  FTimeline->Refresh();
  SequorCall(OnActiveChange, NetWinIndex, stage);
  SequorCall(OnRowChanged, NetWinIndex, FSequorTable->GetCellAsInteger(4, row), FSequorTable->GetCellAsInteger(5, row));
}

void TFrm_Sequor::SeqOfOpTableDblClick() {
  const int row = FSequorTable->SelectedRow();
  if (!IsEventRow(row))
    return;
  SequorCall(OnRowDoubleClicked, NetWinIndex, FSequorTable->GetCellAsInteger(4, row),
             FSequorTable->GetCellAsInteger(5, row));
}

void TFrm_Sequor::SelectRowOfStage(int AStage) {
  if (FSequorTable->RowCount() < 3)
    return;
  for (int row = SequorFirstDataRow - 1; row < FSequorTable->RowCount(); ++row) {
    const int stage = StageOfRow(row);
    if (stage > AStage)
      return;
    if (stage == AStage && row >= FSequorTable->FixedRows()) {
      SelectTableRow(row);
      return;
    }
  }
}

void TFrm_Sequor::SetActiveStage(int AStage, bool ACallback) {
  const int active = ActiveStageNumber();
  if (AStage <= 0 || AStage == active || AStage >= TimelineStageCount() || active < 0)
    return;
  But_Previous->setEnabled(AStage != 1);
  But_Next->setEnabled(AStage + 1 != TimelineStageCount());
  FTimeline->TimelineStages().SetActiveStage(AStage);
  FTimeline->Refresh();
  SelectRowOfStage(AStage);
  if (ACallback)
    SequorCall(OnActiveChange, NetWinIndex, AStage);
}

void TFrm_Sequor::But_FirstClick() {
  if (TimelineStageCount() > 1)
    SetActiveStage(FTimeline->TimelineStages().fStages[1]->fNumber, true);
}

void TFrm_Sequor::But_PreviousClick() { SetActiveStage(ActiveStageNumber() - 1, true); }

void TFrm_Sequor::But_NextClick() { SetActiveStage(ActiveStageNumber() + 1, true); }

void TFrm_Sequor::But_LastClick() {
  if (TimelineStageCount() > 0)
    SetActiveStage(FTimeline->TimelineStages().fStages.back()->fNumber, true);
}

void TFrm_Sequor::TimelineRefreshed() {
  static_cast<TSequorTableGrid *>(FSequorTable)->SetSelectedRowColour(FTimeline->Key().fActiveColour);
}

void TFrm_Sequor::TimelineToggleTable() {
  Pan_Side->setVisible(!Pan_Side->isVisible());
}

void TFrm_Sequor::TimelineStageClicked() {
  const int active = ActiveStageNumber();
  if (active <= 0)
    return;
  for (int row = SequorFirstDataRow; row < FSequorTable->RowCount(); ++row)
    if (FSequorTable->GetCellAsString(0, row) == QString::number(active)) {
      SelectTableRow(row);
      return;
    }
}

void TFrm_Sequor::TimelineTimeAxisMove(double ATime) {
  if (ATime == -1)
    Lab_Time->clear();
  else
    Lab_Time->setText(QStringLiteral("Time: ") + QString::number(ATime));
}

void TFrm_Sequor::MoveWindowToShowPoint(int X, int Y) {
  if (!Cb_Move->isChecked())
    return;
  const QRect frame = frameGeometry();
  if (const std::optional<int> left = LeftToShowPoint(frame, QPoint(X, Y)))
    move(*left, frame.y());
}

void TFrm_Sequor::But_CopyWindowToClipboardClick() { QApplication::clipboard()->setImage(grab().toImage()); }

void TFrm_Sequor::But_CopyTimelineToClipboardClick() { FTimeline->CopyToClipboard(*FSequorTable); }

void TFrm_Sequor::But_PrintClick() {
  const std::unique_ptr<TDravelDllInterface> dravel = LoadPrintingLibrary();
  SequorCall(OnPrintFormOpened, NetWinIndex);
  dravel->Show(
      [this](QPainter &ACanvas, int AOrientation, const QRect &ARect, double AScale, bool ABandW) {
        FTimeline->ExternalDraw(ACanvas, AOrientation, ARect, AScale, ABandW);
      },
      [this](QPainter &ACanvas, int AOrientation, const QRect &ARect, double AScale, bool ABandW) {
        DrawTableForPrint(ACanvas, AOrientation, ARect, AScale, ABandW);
      },
      frameGeometry(), UserProfileNumber, SequorPrinterIndex(), SequorStudyType, FSequorTable->NetworkName,
      FSequorTable->DataStateName, FSequorTable->StudyName);
  SetSequorPrinterIndex(dravel->GetPrinterIndex());
  SequorCall(OnPrintFormClosed, NetWinIndex);
}

void TFrm_Sequor::DrawTableForPrint(QPainter &ACanvas, int, const QRect &ARect, double, bool ABandW) {
  auto *grid = static_cast<TSequorTableGrid *>(FSequorTable);
  struct TRestoreColours {
    TFrm_Sequor &Form;
    TSequorTableGrid &Grid;
    ~TRestoreColours() {
      Form.ColourRows(false);
      Grid.SetSelectedRowColour(Form.Timeline().Key().fActiveColour);
    }
  } restore{*this, *grid};
  ColourRows(ABandW);
  grid->SetSelectedRowColour(FTimeline->Key().fActiveColour);
  const QSize size = grid->WholeTableSize() + QSize(20, 20);
  QPicture picture;
  {
    QPainter canvas(&picture);
    grid->PaintWholeTable(canvas);
  }
  const double pw = size.width(), ph = size.height(), rw = ARect.width(), rh = ARect.height();
  const QSizeF fitted = pw * rh > ph * rw ? QSizeF(rw, std::nearbyint(ph * rw / pw)) : QSizeF(std::nearbyint(pw * rh / ph), rh);
  // Playing a picture scales it from its resolution to the device's: the fit is in the
  // picture's own pixels.
  const QPaintDevice &device = *ACanvas.device();
  ACanvas.save();
  ACanvas.translate(ARect.topLeft());
  ACanvas.scale(fitted.width() / pw * picture.logicalDpiX() / device.logicalDpiX(),
                fitted.height() / ph * picture.logicalDpiY() / device.logicalDpiY());
  ACanvas.drawPicture(0, 0, picture);
  ACanvas.restore();
}

void TFrm_Sequor::ForgetCallbacks() {
  OnPrintFormOpened = OnPrintFormClosed = OnExit = StudySetup = ListingFile = nullptr;
  OnClose = OnActiveChange = nullptr;
  OnRowDoubleClicked = OnRowChanged = nullptr;
}

void TFrm_Sequor::closeEvent(QCloseEvent *AEvent) {
  QWidget::closeEvent(AEvent);
  SequorCall(OnClose, NetWinIndex, CloseActionHide);
}
