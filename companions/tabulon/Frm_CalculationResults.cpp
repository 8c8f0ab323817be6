#include "companions/tabulon/Frm_CalculationResults.h"

#include "companions/common/CompanionPlacement.h"
#include "companions/tabulon/Frm_HighlightingOptions.h"
#include "companions/tabulon/KavroResult.h"
#include "companions/tabulon/LoadflowResults.h"
#include "companions/tabulon/ResultDefinition.h"
#include "companions/tabulon/ResultsControl.h"
#include "companions/tabulon/ResultsLayout.h"
#include "components/FormStatePersist.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/TableSchema.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

qint64 CalcResultsKey(qint32 ATypeCode, qint32 ASeqNo) { return (qint64(ATypeCode) << 32) | quint32(ASeqNo); }

// A failure inside the window's own handlers is shown, never passed to the event loop.
void CalcResultsRun(const std::function<void()> &AWork) {
  try {
    AWork();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// Binds the study's identifying values to the parameters of the same names.
void CalcResultsBind(TQuery &AQuery, const std::vector<std::pair<const char *, int>> &AValues) {
  for (const auto &[name, value] : AValues)
    AQuery.ParamByName(QString::fromLatin1(name)).SetAsInteger(value);
}

} // namespace

// The loaded network state and study: every element's name, busbars and parent held by
// element, and the rows of single elements read by key when a result object asks for them.
struct TFrm_CalculationResults::TStudyData : TElementRows {
  struct TElement {
    QString Name;
    qint32 Busbar1 = 0, Busbar2 = 0, ParentTc = 0, ParentSeq = 0;
  };

  TStudyData(const QString &AFolder, int ANetId, int AStateId, int AStudyType, int AStudySeq, int AStudyStage)
      : Folder(AFolder), NetId(ANetId), StateId(AStateId), StudyType(AStudyType), StudySeq(AStudySeq),
        StudyStage(AStudyStage), EdTable(WorkingTableName(TNetworkTableKind::ED, ANetId, AStateId)),
        ErTable(WorkingTableName(TNetworkTableKind::ER, ANetId, AStateId)), EdRow(AFolder), ErRow(AFolder) {
    TQuery all(Folder);
    all.SetSQL(QStringLiteral("SELECT TYPECODE, SEQNO, ELEMENT_NAME, BUSBAR1, BUSBAR2, PARENTTC, PARENTSEQ FROM %1 "
                              "WHERE NETID = :net AND STATEID = :state")
                   .arg(SqlIdentifier(EdTable)));
    CalcResultsBind(all, {{"net", NetId}, {"state", StateId}});
    all.Open();
    for (all.First(); !all.Eof(); all.Next())
      Elements.insert(CalcResultsKey(all.FieldByName("TYPECODE").AsInteger(), all.FieldByName("SEQNO").AsInteger()),
                      {all.FieldByName("ELEMENT_NAME").AsString(), all.FieldByName("BUSBAR1").AsInteger(),
                       all.FieldByName("BUSBAR2").AsInteger(), all.FieldByName("PARENTTC").AsInteger(),
                       all.FieldByName("PARENTSEQ").AsInteger()});
    EdRow.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE NETID = :net AND STATEID = :state AND TYPECODE = :tc AND "
                                "SEQNO = :seq")
                     .arg(SqlIdentifier(EdTable)));
    ErRow.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE NETID = :net AND STATEID = :state AND STUDYTYPE = :type AND "
                                "STUDYSEQ = :study AND STUDYSTAGE = :stage AND RECTYPE = 0 AND TYPECODE = :tc AND "
                                "SEQNO = :seq")
                     .arg(SqlIdentifier(ErTable)));
  }

  const TElement &Element(qint32 ATypeCode, qint32 ASeqNo) const {
    const auto found = Elements.constFind(CalcResultsKey(ATypeCode, ASeqNo));
    if (found == Elements.constEnd())
      throw ETabulon(QStringLiteral("Element not found in %1 (type code %2, sequence number %3)")
                         .arg(EdTable)
                         .arg(ATypeCode)
                         .arg(ASeqNo));
    return *found;
  }

  TDataSet *Locate(TQuery &AQuery, const std::vector<std::pair<const char *, int>> &AValues) {
    AQuery.Close();
    CalcResultsBind(AQuery, AValues);
    AQuery.Open();
    return AQuery.IsEmpty() ? nullptr : &AQuery;
  }
  TDataSet *LocateElementData(qint32 ATypeCode, qint32 ASeqNo) override {
    return Locate(EdRow, {{"net", NetId}, {"state", StateId}, {"tc", ATypeCode}, {"seq", ASeqNo}});
  }
  TDataSet *LocateElementResults(qint32 ATypeCode, qint32 ASeqNo) override {
    return Locate(ErRow, {{"net", NetId},
                          {"state", StateId},
                          {"type", StudyType},
                          {"study", StudySeq},
                          {"stage", StudyStage},
                          {"tc", ATypeCode},
                          {"seq", ASeqNo}});
  }
  QString BusbarName(qint32 ASeqNo) override { return ASeqNo > 0 ? Element(1, ASeqNo).Name : QString(); }

  // The element-data row of the outermost parent of the row being loaded, read when asked.
  TDataSet &ParentRow() {
    TDataSet *row = LocateElementData(ParentTc, ParentSeq);
    if (!row)
      throw ETabulon(QStringLiteral("Element not found in %1 (type code %2, sequence number %3)")
                         .arg(EdTable)
                         .arg(ParentTc)
                         .arg(ParentSeq));
    return *row;
  }

  QString Folder;
  int NetId, StateId, StudyType, StudySeq, StudyStage;
  QString EdTable, ErTable;
  QHash<qint64, TElement> Elements;
  TQuery EdRow, ErRow;
  qint32 ParentTc = 0, ParentSeq = 0;
};

TFrm_CalculationResults::TFrm_CalculationResults(const QString &AName, const QString &ACaption)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(AName);
  setWindowTitle(ACaption);
  FOriginalCaption = ACaption;
  BuildControls();
  FResultsControl = std::make_unique<TResultsControl>(
      PageControl, [this](int ATypeCode, int ASeqNum) { RowSelected(ATypeCode, ASeqNum); });
  FFormStatePersist = new TFormStatePersist(this);
  FFormStatePersist->SectionName = AName;
  FFormStatePersist->OnRestoreExtraData = [this](TFormStatePersist &APersist) {
    Chk_MoveWindowAside->setChecked(APersist.ReadValue(QStringLiteral("ValMoveAside"), false));
  };
  FFormStatePersist->OnSaveExtraData = [this](TFormStatePersist &APersist) {
    APersist.WriteValue(QStringLiteral("ValMoveAside"), Chk_MoveWindowAside->isChecked());
  };
}

TFrm_CalculationResults::~TFrm_CalculationResults() {
  // The tables go before the layout whose definitions own them.
  FResultsControl.reset();
  FResultsLayout.reset();
}

void TFrm_CalculationResults::BuildControls() {
  resize(684, 400);
  setMinimumSize(500, 200);
  auto *toolBar = new QToolBar(this);
  const auto action = [this, toolBar](const char *AName, const QString &AHint) {
    auto *act = new QAction(AHint, this);
    act->setObjectName(QString::fromLatin1(AName));
    act->setToolTip(AHint);
    toolBar->addAction(act);
    return act;
  };
  ActHighlighting = action("ActHighlighting", QStringLiteral("Highlighting Options"));
  ActHighlighting->setEnabled(false);
  toolBar->addSeparator();
  ActOpenInSpreadsheet = action("ActOpenInSpreadsheet", QStringLiteral("Open Results Table in Spreadsheet"));
  TBut_SendToWord = new QToolButton(toolBar);
  TBut_SendToWord->setObjectName(QStringLiteral("TBut_SendToWord"));
  TBut_SendToWord->setToolTip(QStringLiteral("Publish ...in Microsoft Word"));
  TBut_SendToWord->setText(QStringLiteral("Word"));
  TBut_SendToWord->setPopupMode(QToolButton::InstantPopup);
  auto *wordMenu = new QMenu(TBut_SendToWord);
  ActOpenInWord = wordMenu->addAction(QStringLiteral("Publish Visible Results Table"));
  ActOpenInWord->setObjectName(QStringLiteral("ActOpenInWord"));
  wordMenu->addSeparator();
  ActPublishAll = wordMenu->addAction(QStringLiteral("Publish All Results Tables"));
  TBut_SendToWord->setMenu(wordMenu);
  toolBar->addWidget(TBut_SendToWord);
  ActSaveAs = action("ActSaveAs", QStringLiteral("Save Results Table as..."));
  toolBar->addSeparator();
  ActPrint = action("ActPrint", QStringLiteral("Print"));
  ActPrintPreview = action("ActPrintPreview", QStringLiteral("Print Preview"));
  ActSelectPrinter = action("ActSelectPrinter", QStringLiteral("Select Printer"));
  for (QAction *hidden : {ActPrint, ActPrintPreview, ActSelectPrinter})
    hidden->setVisible(false);
  ActExit = action("ActExit", QStringLiteral("Exit Calculation Mode"));

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setMinimumSize(500, 200);
  auto *bottom = new QWidget(this);
  bottom->setFixedHeight(41);
  Chk_MoveWindowAside = new QCheckBox(QStringLiteral("Move this window aside to reveal selected element on diagram"));
  Chk_MoveWindowAside->setObjectName(QStringLiteral("Chk_MoveWindowAside"));
  ProgressBar = new QProgressBar;
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
  ProgressBar->setVisible(false);
  But_Close = new QPushButton(QStringLiteral("Close"));
  But_Close->setObjectName(QStringLiteral("But_Close"));
  auto *bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->addWidget(Chk_MoveWindowAside);
  bottomLayout->addWidget(ProgressBar, 1);
  bottomLayout->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolBar);
  layout->addWidget(PageControl, 1);
  layout->addWidget(bottom);

  connect(PageControl, &QTabWidget::currentChanged, this, [this] { CalcResultsRun([this] { PageControlChange(); }); });
  connect(ActExit, &QAction::triggered, this, [this] { CalcResultsRun([this] { ActExitExecute(); }); });
  connect(ActOpenInWord, &QAction::triggered, this, [this] { CalcResultsRun([this] { ActOpenInWordExecute(); }); });
  connect(ActHighlighting, &QAction::triggered, this, [this] {
    CalcResultsRun([this] {
      TResultDefinition *definition = FResultsControl->ActiveGridDefinition();
      if (definition && !definition->ThresholdKeys().isEmpty())
        ShowHighlightingOptions(this, CalculationPrefix, *definition);
    });
  });
  connect(ActPublishAll, &QAction::triggered, this, [this] { CalcResultsRun([this] { ActPublishAllExecute(); }); });
  connect(TBut_SendToWord, &QToolButton::clicked, this, [this] {
    // With one page the button publishes it at once; otherwise its menu drops down.
    if (!TBut_SendToWord->menu())
      CalcResultsRun([this] { ActOpenInWordExecute(); });
  });
  connect(ActOpenInSpreadsheet, &QAction::triggered, this,
          [this] { CalcResultsRun([this] { FResultsControl->OpenTableInSpreadsheet(); }); });
  connect(ActSaveAs, &QAction::triggered, this, [this, toolBar] {
    CalcResultsRun([this, toolBar] { FResultsControl->SaveTableAs(toolBar->widgetForAction(ActSaveAs)); });
  });
  connect(ActPrint, &QAction::triggered, this, [this] { CalcResultsRun([this] { FResultsControl->Print(); }); });
  connect(ActPrintPreview, &QAction::triggered, this,
          [this] { CalcResultsRun([this] { FResultsControl->PrintPreview(); }); });
  connect(ActSelectPrinter, &QAction::triggered, this,
          [this] { CalcResultsRun([this] { FResultsControl->SelectPrinter(); }); });
  connect(But_Close, &QPushButton::clicked, this, [this] { But_CloseClick(); });
  // Escape closes the window, as it closes the program's other windows of results.
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setObjectName(QStringLiteral("Shortcut_Close"));
  connect(escape, &QShortcut::activated, this, [this] { But_CloseClick(); });
}

void TFrm_CalculationResults::FormCreate() {
  FFormStatePersist->AutoCenterInOwner = false;
  FFormStatePersist->Loaded();
  show();
}

void TFrm_CalculationResults::SetResultsLayout(std::unique_ptr<TResultsLayout> ALayout) {
  FResultsLayout = std::move(ALayout);
}

TElementRows &TFrm_CalculationResults::ElementRows() const {
  if (!FData)
    throw ETabulon(QStringLiteral("No study is loaded"));
  return *FData;
}

TDataSet &TFrm_CalculationResults::QueryED() const {
  if (!FData)
    throw ETabulon(QStringLiteral("No study is loaded"));
  return FData->ParentRow();
}

void TFrm_CalculationResults::LoadResult(int ANetId, int AStateId, int AStudySeq, int AStudyStage) {
  const QString folder = TKavroInfo(false).WorkingFolder();
  // The table shows as many decimals as the diagram's labels: a network that stores none
  // (or a number out of range) follows the user's own setting.
  TQuery viewing(folder);
  viewing.SetSQL(
      QStringLiteral("SELECT * FROM %1 WHERE NETID = :net")
          .arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::VO, ANetId))));
  CalcResultsBind(viewing, {{"net", ANetId}});
  viewing.Open();
  TViewingOptions options;
  options.ReadRow(viewing.IsEmpty() ? nullptr : &viewing);
  FResultsControl->SetDecimalPlaces(options.DecimalPlaces);

  FData = std::make_unique<TStudyData>(folder, ANetId, AStateId, StudyType, AStudySeq, AStudyStage);

  TQuery names(folder);
  names.SetSQL(QStringLiteral("SELECT STATEID, RECTYPE, NAME FROM %1 WHERE NETID = :net")
                   .arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::NT, ANetId))));
  CalcResultsBind(names, {{"net", ANetId}});
  names.Open();
  QString networkName, stateName;
  // The network's own row is the one of record type 1; the base state shares its state id 0.
  for (names.First(); !names.Eof(); names.Next()) {
    const bool networkRow = names.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == 1;
    if (networkRow)
      networkName = names.FieldByName(QStringLiteral("NAME")).AsString();
    else if (names.FieldByName(QStringLiteral("STATEID")).AsInteger() == AStateId)
      stateName = names.FieldByName(QStringLiteral("NAME")).AsString();
  }
  TQuery study(folder);
  study.SetSQL(QStringLiteral("SELECT STUDY_TITLE FROM %1 WHERE NETID = :net AND STATEID = :state AND STUDYTYPE = "
                              ":type AND STUDYSEQ = :study")
                   .arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::SS, ANetId, AStateId))));
  CalcResultsBind(study, {{"net", ANetId}, {"state", AStateId}, {"type", StudyType}, {"study", AStudySeq}});
  study.Open();
  const QString title = study.IsEmpty() ? QString() : study.FieldByName(QStringLiteral("STUDY_TITLE")).AsString();
  FResultsControl->LoadNetAndStudyInfo(
      std::make_unique<TNetworkAndStudyInfo>(networkName, stateName, StudyTypeName(StudyType), title));
  setWindowTitle(FOriginalCaption + QStringLiteral(" : ") + networkName + QStringLiteral(" : ") + stateName +
                 QStringLiteral(" : ") + title);

  const QSignalBlocker quiet(PageControl);
  FResultsControl->ClearAllPages();
  for (TResultDefinition *definition : FResultsLayout->Definitions()) {
    definition->SetLoaded(false);
    definition->SetFirst(true);
    if (HasResults(*definition))
      FResultsControl->MakeTableGrid(definition);
  }
  PageControlChange();
  if (PageControl->count() == 1 && TBut_SendToWord->menu()) {
    TBut_SendToWord->menu()->deleteLater();
    TBut_SendToWord->setMenu(nullptr);
  }
}

bool TFrm_CalculationResults::HasResults(const TResultDefinition &ADefinition) const {
  TQuery count(FData->Folder);
  count.SetSQL(QStringLiteral("SELECT COUNT(TYPECODE) AS NumberOfResults FROM %1 WHERE NETID = :net AND STATEID = "
                              ":state AND STUDYTYPE = :type AND STUDYSEQ = :study AND STUDYSTAGE = :stage AND "
                              "RECTYPE = 0 AND TYPECODE = :tc")
                   .arg(SqlIdentifier(FData->ErTable)));
  CalcResultsBind(count, {{"net", FData->NetId},
                          {"state", FData->StateId},
                          {"type", FData->StudyType},
                          {"study", FData->StudySeq},
                          {"stage", FData->StudyStage},
                          {"tc", ADefinition.TypeCode()}});
  count.Open();
  return count.FieldByName(QStringLiteral("NumberOfResults")).AsInteger() > 0;
}

void TFrm_CalculationResults::LoadTableRows(TResultDefinition &ADefinition) {
  if (ADefinition.Loaded() || !FData)
    return;
  const TStudyData &data = *FData;
  QString sql = QStringLiteral("SELECT * FROM %1 WHERE NETID = :net AND STATEID = :state AND STUDYTYPE = :type AND "
                               "STUDYSEQ = :study AND STUDYSTAGE = :stage AND RECTYPE = 0 AND TYPECODE = :tc")
                    .arg(SqlIdentifier(data.ErTable));
  // A further condition names a column of the results table; its value is bound.
  const TTableSchema &schema = WorkingTableSchema(TNetworkTableKind::ER);
  int n = 0;
  for (const auto &[column, value] : ADefinition.AdditionalSqlParameters()) {
    const bool known = std::any_of(schema.Fields.begin(), schema.Fields.end(), [&](const TFieldDef &AField) {
      return AField.Name.compare(column, Qt::CaseInsensitive) == 0;
    });
    if (!known)
      throw ETabulon(QStringLiteral("Unknown column in a results condition: ") + column);
    sql += QStringLiteral(" AND %1 = :cond%2").arg(column).arg(n++);
  }
  TQuery rows(data.Folder);
  try {
    rows.SetSQL(sql);
    CalcResultsBind(rows, {{"net", data.NetId},
                           {"state", data.StateId},
                           {"type", data.StudyType},
                           {"study", data.StudySeq},
                           {"stage", data.StudyStage},
                           {"tc", ADefinition.TypeCode()}});
    n = 0;
    for (const auto &entry : ADefinition.AdditionalSqlParameters())
      rows.ParamByName(QStringLiteral("cond%1").arg(n++)).SetAsString(entry.second);
    rows.Open();
  } catch (const std::exception &) {
    throw ETabulon(QStringLiteral("Connection to the ER database during result retrieval failed"));
  }
  ProgressBar->setRange(0, std::max(1, rows.RecordCount()));
  ProgressBar->setValue(0);
  ProgressBar->setVisible(true);
  struct TBatch {
    TResultsControl &Control;
    QProgressBar *Bar;
    ~TBatch() {
      Control.EndUpdate();
      Bar->setVisible(false);
    }
  } batch{*FResultsControl, ProgressBar};
  FResultsControl->BeginUpdate();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TStudyData::TElement *element = &data.Element(rows.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                                                        rows.FieldByName(QStringLiteral("SEQNO")).AsInteger());
    const QString name = element->Name;
    const QString busbar1 = FData->BusbarName(element->Busbar1);
    const QString busbar2 = FData->BusbarName(element->Busbar2);
    qint32 parentTc = rows.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    qint32 parentSeq = rows.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    while (element->ParentTc != 0) {
      parentTc = element->ParentTc;
      parentSeq = element->ParentSeq;
      element = &data.Element(parentTc, parentSeq);
    }
    FData->ParentTc = parentTc;
    FData->ParentSeq = parentSeq;
    AddResultRow(name, element->Name, busbar1, busbar2, rows);
    ProgressBar->setValue(ProgressBar->value() + 1);
  }
  FResultsLayout->SetProgressBar(ProgressBar);
  ADefinition.SetLoaded(true);
  FResultsControl->OrderTableGrid();
}

void TFrm_CalculationResults::PageControlChange() {
  TResultDefinition *definition = FResultsControl->ActiveGridDefinition();
  ActHighlighting->setEnabled(definition && !definition->ThresholdKeys().isEmpty());
  if (definition)
    LoadTableRows(*definition);
}

void TFrm_CalculationResults::RowSelected(int ATypeCode, int ASeqNum) {
  if (OnRowSelect)
    OnRowSelect(NetWinIndex, ATypeCode, ASeqNum);
}

std::optional<int> TFrm_CalculationResults::LeftToShowPoint(const QRect &AWindow, const QPoint &APoint) {
  return ::LeftToShowPoint(AWindow, APoint);
}

void TFrm_CalculationResults::MoveWindowToShowPoint(int X, int Y) {
  if (!Chk_MoveWindowAside->isChecked())
    return;
  const QRect frame = frameGeometry();
  if (const std::optional<int> newLeft = LeftToShowPoint(frame, QPoint(X, Y)))
    move(*newLeft, frame.y());
}

void TFrm_CalculationResults::PublishWord(bool AAll) { FResultsControl->OpenTableInWord(AAll); }

void TFrm_CalculationResults::ActOpenInWordExecute() { PublishWord(false); }

void TFrm_CalculationResults::ActPublishAllExecute() {
  for (TResultDefinition *definition : FResultsControl->TableGridDefinitions())
    LoadTableRows(*definition);
  PublishWord(true);
}

void TFrm_CalculationResults::ActExitExecute() {
  if (OnExitInt)
    OnExitInt(NetWinIndex);
  FFormStatePersist->Save();
  deleteLater();
}

void TFrm_CalculationResults::But_CloseClick() { close(); }

void TFrm_CalculationResults::closeEvent(QCloseEvent *AEvent) {
  if (OnClose)
    OnClose(NetWinIndex);
  AEvent->accept();
}
