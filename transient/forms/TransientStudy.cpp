#include "transient/forms/TransientStudy.h"

#include "components/calvisk/Calvisk.h"
#include "diagram/MenuCommands.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "studies/CalculationModule.h"
#include "studies/DynamicReaders.h"
#include "studies/ElementStudyContext.h"
#include "transient/core/TransientChangeRec.h"
#include "transient/forms/Frm_TransientEventsAfterStudyEnds.h"
#include "transient/studies/Frm_TransientSimpleSyncMachineMsg.h"
#include "transient/studies/TransientEventForms.h"
#include "transient/studies/TransientFacade.h"
#include "transient/studies/TransientPlots.h"
#include "transient/studies/TransientModule.h"
#include "transient/studies/TransientResults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <numeric>

namespace {

constexpr int Ctx = 8027;
QString Msg5(int number) { return GetMessageText(5, Ctx, number); }
QPointer<TTransientStudyForm> &TheForm() {
  static QPointer<TTransientStudyForm> form;
  return form;
}

QLineEdit *NumberEdit(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

double EditValue(const QLineEdit *edit) { return edit->text().trimmed().toDouble(); }

} // namespace

TTransientStudyForm::TTransientStudyForm(QWidget *owner) : TStudyMainForm(owner) {
  setObjectName(QStringLiteral("TTransientStudyForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  StudyType = TransientStudyType;
  TheForm() = this;
  BuildControls();
}

TTransientStudyForm::~TTransientStudyForm() {
  FreeTransientModule();
  if (TheForm() == this)
    TheForm() = nullptr;
}

TTransientStudyForm *TTransientStudyForm::Instance() { return TheForm().data(); }

std::function<std::unique_ptr<TTransientModule>(TElementStudyContext &)> &TTransientStudyForm::ModuleFactory() {
  static std::function<std::unique_ptr<TTransientModule>(TElementStudyContext &)> factory;
  return factory;
}

void TTransientStudyForm::BuildControls() {
  setWindowTitle(Msg5(1));
  auto *layout = new QVBoxLayout(this);
  auto *titleGroup = new QGroupBox(this);
  auto *titleRow = new QHBoxLayout(titleGroup);
  auto *titleLabel = new QLabel(GetMessageText(5, 8021, 10), titleGroup);
  titleRow->addWidget(titleLabel);
  DBEdit_Title = new QLineEdit(titleGroup);
  DBEdit_Title->setObjectName(QStringLiteral("DBEdit_Title"));
  DBEdit_Title->setMinimumWidth(240);
  titleLabel->setBuddy(DBEdit_Title);
  titleRow->addWidget(DBEdit_Title, 1);
  PlaceCommonCheckBoxes(*titleGroup);
  if (Chk_SelectFromList)
    Chk_SelectFromList->hide();
  layout->addWidget(titleGroup);

  Pages = new QTabWidget(this);
  // General data.
  auto *general = new QWidget;
  auto *generalForm = new QFormLayout(general);
  DBEdit1 = NumberEdit(general, "DBEdit1");
  DBEdit2 = NumberEdit(general, "DBEdit2");
  DBEdit3 = NumberEdit(general, "DBEdit3");
  generalForm->addRow(Msg5(7), DBEdit1);
  generalForm->addRow(Msg5(8), DBEdit2);
  generalForm->addRow(Msg5(9), DBEdit3);
  Label_RefGen = new QLabel(general);
  Button_RefGen = new QPushButton(Msg5(38), general);
  generalForm->addRow(Msg5(60), Label_RefGen);
  generalForm->addRow(QString(), Button_RefGen);
  Pages->addTab(general, Msg5(3));
  // Events and plots.
  const auto grid = MakeTransientListGrid;
  auto *events = new QWidget;
  auto *eventsLayout = new QVBoxLayout(events);
  ChangesGrid = MakeTransientEventGrid(events, "ChangesGrid");
  eventsLayout->addWidget(ChangesGrid);
  const auto buttons = [this](QWidget *parent, QVBoxLayout *layout, std::array<QPushButton **, 4> made) {
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
      *made[size_t(i)] = new QPushButton(Msg5(24 + i), parent);
      row->addWidget(*made[size_t(i)]);
    }
    row->addStretch(1);
    layout->addLayout(row);
  };
  buttons(events, eventsLayout, {&C_Button_Add, &C_Button_Edit, &C_Button_Delete, &C_Button_View});
  Pages->addTab(events, Msg5(22));
  auto *plots = new QWidget;
  auto *plotsLayout = new QVBoxLayout(plots);
  PlotsGrid = grid(plots, {Msg5(39), Msg5(44), Msg5(42), Msg5(43)}, "PlotsGrid");
  plotsLayout->addWidget(PlotsGrid);
  buttons(plots, plotsLayout, {&P_Button_Add, &P_Button_Edit, &P_Button_Delete, &P_Button_View});
  auto *yScale = new QGroupBox(Msg5(29), plots);
  auto *yForm = new QFormLayout(yScale);
  DBEdit5 = NumberEdit(yScale, "DBEdit5");
  DBEdit6 = NumberEdit(yScale, "DBEdit6");
  DBEdit7 = NumberEdit(yScale, "DBEdit7");
  LabelComboBox = new QComboBox(yScale);
  for (int n = 46; n <= 59; ++n)
    LabelComboBox->addItem(Msg5(n));
  yForm->addRow(Msg5(31), DBEdit5);
  yForm->addRow(Msg5(33), DBEdit6);
  yForm->addRow(Msg5(34), DBEdit7);
  yForm->addRow(Msg5(32), LabelComboBox);
  plotsLayout->addWidget(yScale);
  auto *xScale = new QGroupBox(Msg5(30), plots);
  auto *xForm = new QFormLayout(xScale);
  DBEdit8 = NumberEdit(xScale, "DBEdit8");
  xForm->addRow(Msg5(31), DBEdit8);
  plotsLayout->addWidget(xScale);
  Chk_EventLine = new QCheckBox(QStringLiteral("Display Event Lines"), plots);
  plotsLayout->addWidget(Chk_EventLine);
  Pages->addTab(plots, Msg5(23));
  // Output.
  auto *output = new QWidget;
  auto *outputLayout = new QVBoxLayout(output);
  OutputGroup = new QButtonGroup(output);
  for (int i = 0; i < 3; ++i) {
    auto *radio = new QRadioButton(Msg5(13 + i), output);
    OutputGroup->addButton(radio, i);
    outputLayout->addWidget(radio);
  }
  auto *outputForm = new QFormLayout;
  DBEdit_PrintSteps = NumberEdit(output, "DBEdit_PrintSteps");
  outputForm->addRow(Msg5(16), DBEdit_PrintSteps);
  outputLayout->addLayout(outputForm);
  TimesGrid = grid(output, {Msg5(17)}, "TimesGrid");
  TimesGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  outputLayout->addWidget(TimesGrid);
  Chk_OutputToLst = new QCheckBox(QStringLiteral("Write Data / Results to Listing File"), output);
  CheckBox_BBVolts = new QCheckBox(Msg5(18), output);
  CheckBox_InputData = new QCheckBox(Msg5(19), output);
  CheckBox_BranchFlows = new QCheckBox(Msg5(20), output);
  for (QCheckBox *c : {Chk_OutputToLst, CheckBox_BBVolts, CheckBox_InputData, CheckBox_BranchFlows})
    outputLayout->addWidget(c);
  BranchGrid = grid(output, {Msg5(35), Msg5(36)}, "BranchGrid");
  outputLayout->addWidget(BranchGrid);
  auto *branchButtons = new QHBoxLayout;
  But_BranchAdd = new QPushButton(QStringLiteral("&Add..."), output);
  But_BranchAdd->setToolTip(QStringLiteral("Add a branch that is selected from the diagram."));
  But_BranchAddAll = new QPushButton(QStringLiteral("Add A&ll"), output);
  But_BranchAddAll->setToolTip(QStringLiteral("Add all branches to the list"));
  But_BranchRemove = new QPushButton(QStringLiteral("&Remove"), output);
  But_BranchRemove->setToolTip(QStringLiteral("Remove the selected branch from the list."));
  for (QPushButton *b : {But_BranchAdd, But_BranchAddAll, But_BranchRemove})
    branchButtons->addWidget(b);
  branchButtons->addStretch(1);
  outputLayout->addLayout(branchButtons);
  Pages->addTab(output, Msg5(6));
  // Extra parameters: the integration's control, the induction machines' threshold, the
  // reactance of simple machines (shown only where the network has them), the notice's box.
  auto *extra = new QWidget;
  auto *extraLayout = new QVBoxLayout(extra);
  Ed_TrapConvTol = NumberEdit(extra, "Ed_TrapConvTol");
  Ed_TrapNumIts = NumberEdit(extra, "Ed_TrapNumIts");
  Ed_ImTermVoltThresh = NumberEdit(extra, "Ed_ImTermVoltThresh");
  Cbo_ReacOption = new QComboBox(extra);
  for (int n : {25, 26, 48})
    Cbo_ReacOption->addItem(GetMessageText(5, 8021, n));
  auto *trapezoidal = new QGroupBox(QStringLiteral("Trapezoidal Integration Control Parameters"), extra);
  auto *trapezoidalForm = new QFormLayout(trapezoidal);
  trapezoidalForm->addRow(QStringLiteral("Convergence Tolerance:"), Ed_TrapConvTol);
  trapezoidalForm->addRow(QStringLiteral("Maximum Number of Iterations:"), Ed_TrapNumIts);
  extraLayout->addWidget(trapezoidal);
  auto *threshold = new QFormLayout;
  threshold->addRow(Msg5(64), Ed_ImTermVoltThresh);
  extraLayout->addLayout(threshold);
  Gb_ReacOption = new QGroupBox(extra);
  Gb_ReacOption->setObjectName(QStringLiteral("Gb_ReacOption"));
  auto *reactance = new QFormLayout(Gb_ReacOption);
  Lab_ReacOption = new QLabel(Msg5(63), Gb_ReacOption);
  reactance->addRow(Lab_ReacOption, Cbo_ReacOption);
  extraLayout->addWidget(Gb_ReacOption);
  Chk_ShowSimpleSyncMachineMsg = new QCheckBox(
      QStringLiteral("Display this message in a popup window the next time I use Transient Stability. "), extra);
  Chk_ShowSimpleSyncMachineMsg->setChecked(ProgramSettings.ShowTransientSimpleSyncMachineMsg);
  Chk_ShowSimpleSyncMachineMsg->setVisible(false);
  extraLayout->addWidget(Chk_ShowSimpleSyncMachineMsg);
  But_DefaultExtraParams = new QPushButton(QStringLiteral("Defaults..."), extra);
  But_DefaultExtraParams->setObjectName(QStringLiteral("But_DefaultExtraParams"));
  extraLayout->addSpacing(8);
  extraLayout->addWidget(But_DefaultExtraParams, 0, Qt::AlignLeft);
  extraLayout->addStretch(1);
  Pages->addTab(extra, QStringLiteral("Extra Parameters"));
  layout->addWidget(Pages, 1);

  auto *bottom = new QHBoxLayout;
  Lab_Pause = new QLabel(this);
  Lab_Pause->setStyleSheet(QStringLiteral("color: red"));
  But_Resume = new QPushButton(QStringLiteral("&Resume"), this);
  But_Stop = new QPushButton(QStringLiteral("&Stop"), this);
  But_ShowGraph = new QPushButton(QStringLiteral("&Show Graph"), this);
  Button_Run = new QPushButton(GetMessageText(5, 8021, 30), this);
  Button_Cancel = new QPushButton(GetMessageText(5, 8021, 31), this);
  bottom->addWidget(Lab_Pause);
  bottom->addStretch(1);
  for (QPushButton *b : {But_Resume, But_Stop, But_ShowGraph, Button_Run, Button_Cancel})
    bottom->addWidget(b);
  layout->addLayout(bottom);
  for (QWidget *w : {static_cast<QWidget *>(Lab_Pause), static_cast<QWidget *>(But_Resume),
                     static_cast<QWidget *>(But_Stop), static_cast<QWidget *>(But_ShowGraph)})
    w->hide();

  connect(Button_Run, &QPushButton::clicked, this, &TTransientStudyForm::Button_RunClick);
  connect(Button_Cancel, &QPushButton::clicked, this, [this] {
    if (FGraph) {
      FGraph->Button_CancelClick();
      return;
    }
    CancelStudy();
    close();
  });
  connect(But_Resume, &QPushButton::clicked, this, [this] {
    if (FGraph)
      FGraph->Button_PauseClick();
  });
  connect(But_Stop, &QPushButton::clicked, this, [this] {
    if (FGraph)
      FGraph->Button_StopClick();
  });
  connect(But_ShowGraph, &QPushButton::clicked, this, [this] {
    if (FGraph) {
      FGraph->show();
      FGraph->raise();
    }
  });
  // The field checks on leaving an edit: a refused value keeps the focus.
  const auto check = [this](QLineEdit *edit, std::function<int()> message, QStringList args = {}) {
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, message, args] {
      if (FLoading)
        return;
      if (const int number = message()) {
        ShowMessageTextArgs(2, Ctx, number, args.value(0), args.value(1), {});
        edit->setFocus();
      }
    });
  };
  check(DBEdit1, [this] { return EndTimeMessage(EditValue(DBEdit1)); }, {QStringLiteral("0"), QStringLiteral("3600")});
  check(DBEdit2, [this] { return InitialStepMessage(EditValue(DBEdit2)); });
  check(DBEdit5, [this] { return DivisionsMessage(DBEdit5->text().toInt()); });
  check(DBEdit8, [this] { return DivisionsMessage(DBEdit8->text().toInt()); });
  connect(TimesGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (FLoading || item->text().trimmed().isEmpty())
      return;
    const int result = AddOutputTime(FTimes, float(item->text().toDouble()), EditValue(DBEdit1));
    if (result == 205)
      ShowMessageTextArgs(2, Ctx, 205, {}, {}, {});
    else if (result < 0)
      ShowInfoMessage(QStringLiteral("Time value already exists. Please enter a unique value."));
    if (result == 0) {
      FLoading = true;
      ShowLists();
      FLoading = false;
    }
  });
  connect(Button_RefGen, &QPushButton::clicked, this, [this] { StartPick(pkReference); });
  connect(C_Button_Add, &QPushButton::clicked, this, [this] {
    if (HasAsymmetricalFault(FEvents)) {
      ShowMessageTextArgs(2, Ctx, 210, {}, {}, {});
      return;
    }
    StartPick(pkEvent);
  });
  connect(C_Button_Edit, &QPushButton::clicked, this, [this] { EventCommand(1); });
  connect(C_Button_View, &QPushButton::clicked, this, [this] { EventCommand(2); });
  connect(C_Button_Delete, &QPushButton::clicked, this, [this] { EventCommand(-1); });
  connect(P_Button_Add, &QPushButton::clicked, this, &TTransientStudyForm::P_Button_AddClick);
  connect(But_DefaultExtraParams, &QPushButton::clicked, this, &TTransientStudyForm::DefaultExtraParameters);
  connect(P_Button_Edit, &QPushButton::clicked, this, [this] { PlotCommand(1); });
  connect(P_Button_View, &QPushButton::clicked, this, [this] { PlotCommand(2); });
  connect(P_Button_Delete, &QPushButton::clicked, this, [this] { PlotCommand(-1); });
  connect(But_BranchAdd, &QPushButton::clicked, this, [this] { StartPick(pkBranch); });
  connect(But_BranchAddAll, &QPushButton::clicked, this, [this] { AddAllBranches(); });
  connect(But_BranchRemove, &QPushButton::clicked, this, [this] {
    const int row = BranchGrid->currentRow();
    if (row >= 0 && row < int(FBranches.size())) {
      FBranches.erase(FBranches.begin() + row);
      ShowLists();
    }
  });
  connect(OutputGroup, &QButtonGroup::idClicked, this, [this] { OutputOptionChanged(); });
  connect(Chk_OutputToLst, &QCheckBox::toggled, this, [this] { OutputOptionChanged(); });
  connect(CheckBox_BranchFlows, &QCheckBox::toggled, this, [this] { OutputOptionChanged(); });
  resize(640, 520);
}

// --- Rows ---

void TTransientStudyForm::InitStudySetupRecord() {
  TStudyMainForm::InitStudySetupRecord();
  FSettings = {};
  FSettings.InitialStep = 0.01f;
  FSettings.EndTime = 1.0f;
  FSettings.MaxStep = 0.01f;
  FSettings.ReactanceOption = 2;
  FSettings.IndMachineVoltageThreshold = 0.25f;
  FSettings.ConvergenceTolerance = 0.001f;
  FSettings.MaxIterations = 32;
  FSettings.OutputOption = 1;
  FSettings.PrintSteps = 8;
  // The network's only synchronous machine is the reference; with two or none there is none.
  int machines = 0, only = 0;
  if (TNetwork *network = DiagramWindow() ? DiagramWindow()->Network() : nullptr)
    if (const TDrawRecordCollection *drawn = network->DrawRecords.get())
      for (int i = 0; i < drawn->Count(); ++i)
        if (drawn->GetItem(i)->Typecode == tcSynchronousMachine) {
          ++machines;
          only = drawn->GetItem(i)->SeqNo;
        }
  FSettings.ReferenceMachine = machines == 1 ? only : 0;
  FPlotParameters = {};
}

void TTransientStudyForm::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  FLoading = true;
  TStudyMainForm::BindToDiagram(ADiagramWindow);
  StartNewSetupRecord();
  FPlotTable = WorkingTable(StateTableName(TNetworkTableKind::SS), false);
  FPlotTable->Open();
  InitStudySetupRecord();
  FRunState = frsSetup;
  Chk_OutputToLst->setChecked(true);
  ShowSetup();
  FLoading = false;
}

bool TTransientStudyForm::LocatePlotRow(TTable &table, int stateId, int studySeq) {
  return table.FindKey({NetworkId, stateId, PlotRowStudyType, studySeq, 0});
}

void TTransientStudyForm::ReadPlotRow(TTable &row) {
  TTransientPlotParameters &p = FPlotParameters;
  p.YTicks = row.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
  p.XTicks = row.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
  p.YTitle = row.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
  p.PlotCount = row.FieldByName(QStringLiteral("INTVAL6")).AsInteger();
  p.EventLines = row.FieldByName(QStringLiteral("INTVAL7")).AsInteger() == 0;
  p.YMin = row.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  p.YMax = row.FieldByName(QStringLiteral("REALVAL2")).AsFloat();
}

void TTransientStudyForm::WritePlotRow(TTable &row) {
  const TTransientPlotParameters &p = FPlotParameters;
  for (const auto &[key, value] : {std::pair<const char *, int>{"NETID", NetworkId}, {"STATEID", DataStateId},
                                   {"STUDYTYPE", PlotRowStudyType}, {"STUDYSEQ", StudySeq}, {"RECTYPE", 0},
                                   {"CONTROL", 1}, {"INTVAL1", p.YTicks}, {"INTVAL2", p.XTicks},
                                   {"INTVAL3", p.YTitle}, {"INTVAL7", p.EventLines ? 0 : 1}})
    row.FieldByName(QLatin1String(key)).SetAsInteger(value);
  row.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(p.YMin);
  row.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(p.YMax);
  row.FieldByName(QStringLiteral("VERSION")).SetAsFloat(13);
  FPlots.SaveToRecord(row);
}

void TTransientStudyForm::LoadStudySetup(int ADataStateId, int AStudySeq) {
  FLoading = true;
  try {
    if (!LocateStoredSetup(ADataStateId, AStudySeq)) {
      StudySetupSearchTable().Close();
      ShowStudyMessage(2, 50);
      FLoading = false;
      return;
    }
    TTable &stored = StudySetupSearchTable();
    LoadedStateId = ADataStateId;
    LoadedStudySeq = AStudySeq;
    if (!CopySetupRecord(stored, StudySetupTable())) {
      ShowStudyMessage(2, 50);
      FLoading = false;
      return;
    }
    FSettings = ReadTransientSettings(stored);
    FSettings.StudyTitle = stored.FieldByName(QStringLiteral("STUDY_TITLE")).AsString();
    const QByteArray lists = stored.FieldByName(QStringLiteral("EXTRADATA2")).AsBytes();
    const int branchCount = FSettings.WriteBranchFlows == 1 ? stored.FieldByName(QStringLiteral("INTVAL6")).AsInteger() : 0;
    const int timeCount =
        FSettings.OutputOption == 3 || FSettings.OutputOption == 5 ? FSettings.OutputTimeCount : 0;
    DecodeBranchesAndTimes(lists, branchCount, timeCount, FBranches, FTimes);
    std::erase_if(FBranches, [this](const TTransientListedBranch &b) { return !ElementExists(b.TypeCode, b.SeqNo); });
    FEvents.Clear();
    FEvents.LoadFromRecord(stored);
    LoadEventItems();
    stored.Close();
    TTable plots(QString(WorkingDBAlias), StateTableName(TNetworkTableKind::SS));
    plots.Open();
    if (LocatePlotRow(plots, ADataStateId, AStudySeq)) {
      ReadPlotRow(plots);
      LoadPlotItems(plots);
    }
    FRunState = frsSetup;
    ShowSetup();
  } catch (const std::exception &e) {
    ShowMessageTextExtra(2, Ctx, 261, {}, {}, MessageOf(e));
  }
  FLoading = false;
}

bool TTransientStudyForm::ElementExists(int32_t typeCode, int32_t seqNo) { return ElementName(typeCode, seqNo).has_value(); }

std::optional<QString> TTransientStudyForm::ElementName(int32_t typeCode, int32_t seqNo) {
  TQuery_ED &query = ElementQuery();
  query.SetPrefixAmpersandInElementName(false);
  query.LocateElement(typeCode >= 41 && typeCode <= 44 ? 4 : typeCode, seqNo);
  if (!query.ElementFound())
    return std::nullopt;
  return query.ElementName();
}

void TTransientStudyForm::LoadEventItems() {
  TTransientChangeColl kept;
  for (int i = 0; i < FEvents.Count(); ++i) {
    TTransientChangeRec e = *FEvents.GetItem(i);
    const std::optional<QString> name = ElementName(e.TypeCode(), e.SeqNo());
    if (!name)
      continue;
    e.SetElementName(name->leftJustified(12, QLatin1Char(' '), true));
    kept.Add(e);
  }
  FEvents = std::move(kept);
}

void TTransientStudyForm::LoadPlotItems(TTable &row) {
  TTransientPlotColl stored;
  stored.LoadFromRecord(row);
  const double version = row.FieldByName(QStringLiteral("VERSION")).AsFloat();
  bool dropped = false;
  FPlots.Clear();
  for (int i = 0; i < stored.Count(); ++i) {
    TTransientPlotRec plot = *stored.GetItem(i);
    plot.Offset = plot.Multiplier = 0;
    if (version >= 1 && version <= 9 && plot.TypeCode == tcSynchronousMachine && plot.QuantityCode >= 100) {
      dropped = true;
      continue;
    }
    if (plot.TypeCode == 100 || plot.TypeCode == 101) {
      FPlots.Add(plot);
      continue;
    }
    const std::optional<QString> name = ElementName(plot.TypeCode, plot.SeqNo);
    if (!name)
      continue;
    plot.ElementName = name->leftJustified(12, QLatin1Char(' '), true);
    FPlots.Add(plot);
  }
  if (dropped)
    ShowInfoMessage(Msg5(714));
}

// --- Controls ---

void TTransientStudyForm::ShowSetup() {
  const bool loading = FLoading;
  FLoading = true;
  Chk_ShowSimpleSyncMachineMsg->setVisible(NetworkHasSimpleSyncMachines());
  Chk_ShowSimpleSyncMachineMsg->setChecked(ProgramSettings.ShowTransientSimpleSyncMachineMsg);
  DBEdit_Title->setText(StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString());
  DBEdit1->setText(FloatToGeneral5(FSettings.EndTime));
  DBEdit2->setText(FloatToGeneral5(FSettings.InitialStep));
  DBEdit3->setText(FloatToGeneral5(FSettings.MaxStep));
  const int option = FSettings.OutputOption;
  OutputGroup->button(option == 2 || option == 4 ? 1 : option == 3 || option == 5 ? 2 : 0)->setChecked(true);
  Chk_OutputToLst->setChecked(option == 2 || option == 3 || option == 1);
  CheckBox_BBVolts->setChecked(FSettings.WriteBusbarVoltages == 1);
  CheckBox_InputData->setChecked(FSettings.WriteInputData == 1);
  CheckBox_BranchFlows->setChecked(FSettings.WriteBranchFlows == 1);
  DBEdit_PrintSteps->setText(QString::number(FSettings.PrintSteps));
  const double threshold = FSettings.IndMachineVoltageThreshold;
  Ed_ImTermVoltThresh->setText(FloatToGeneral5(threshold < 0.05 || threshold > 1 ? 0.25 : threshold));
  const int iterations = FSettings.MaxIterations;
  Ed_TrapNumIts->setText(QString::number(iterations < 16 || iterations > 256 ? 32 : iterations));
  const double tolerance = FSettings.ConvergenceTolerance;
  Ed_TrapConvTol->setText(FloatToGeneral5(FloatGreaterOrEqual(tolerance, 0.00001) && FloatLessOrEqual(tolerance, 0.1)
                                              ? tolerance
                                              : 0.001));
  // The reactance option only matters to synchronous machines of the simple model.
  const int reactance = FSettings.ReactanceOption;
  Cbo_ReacOption->setCurrentIndex(reactance >= 1 && reactance <= 3 ? reactance - 1 : 1);
  TNetDiagWin *diagram = DiagramWindow();
  Gb_ReacOption->setVisible(diagram && diagram->NetworkHasMachineType4Selected());
  SetSaveResults(StudySetupTable().FieldByName(QStringLiteral("SAVERESULTS")).AsBoolean());
  DBEdit5->setText(QString::number(FPlotParameters.YTicks));
  DBEdit6->setText(FloatToGeneral5(FPlotParameters.YMin));
  DBEdit7->setText(FloatToGeneral5(FPlotParameters.YMax));
  DBEdit8->setText(QString::number(FPlotParameters.XTicks));
  LabelComboBox->setCurrentIndex(std::clamp(FPlotParameters.YTitle, 0, LabelComboBox->count() - 1));
  Chk_EventLine->setChecked(FPlotParameters.EventLines);
  ShowReferenceMachine();
  ShowLists();
  FLoading = loading;
  OutputOptionChanged();
}

void TTransientStudyForm::OutputOptionChanged() {
  const int choice = OutputGroup->checkedId();
  const bool listing = Chk_OutputToLst->isChecked();
  if (!FLoading)
    FSettings.OutputOption = choice == 1 ? (listing ? 2 : 4) : choice == 2 ? (listing ? 3 : 5) : 1;
  DBEdit_PrintSteps->setEnabled(choice == 1);
  TimesGrid->setEnabled(choice == 2);
  Chk_OutputToLst->setEnabled(choice != 0);
  const bool details = listing && choice != 0;
  for (QCheckBox *c : {CheckBox_BBVolts, CheckBox_InputData, CheckBox_BranchFlows})
    c->setEnabled(details);
  BranchGrid->setEnabled(details && CheckBox_BranchFlows->isChecked());
}

void TTransientStudyForm::ShowReferenceMachine() {
  if (FSettings.ReferenceMachine == 0) {
    Label_RefGen->setText(QStringLiteral("Please select..."));
    return;
  }
  const std::optional<QString> name = ElementName(tcSynchronousMachine, FSettings.ReferenceMachine);
  if (!name) {
    ShowInfoMessage(QStringLiteral(
        "The reference machine that was selected no longer exists in your network. Please select another."));
    FSettings.ReferenceMachine = 0;
    Label_RefGen->setText(QStringLiteral("Please select..."));
    return;
  }
  Label_RefGen->setStyleSheet(QStringLiteral("color: blue"));
  Label_RefGen->setText(ElementTypeName(tcSynchronousMachine, 2) + QLatin1Char(' ') +
                        (name->trimmed().isEmpty() ? QStringLiteral("(no name)") : name->trimmed()));
}

void TTransientStudyForm::ShowLists() {
  std::vector<int> all(size_t(FEvents.Count()));
  std::iota(all.begin(), all.end(), 0);
  FillTransientEventGrid(*ChangesGrid, FEvents, all);
  PlotsGrid->setRowCount(FPlots.Count());
  for (int i = 0; i < FPlots.Count(); ++i) {
    const TTransientPlotRec p = *FPlots.GetItem(i);
    const QStringList cells{QString::number(i + 1), ElementTypeName(p.TypeCode, 0), p.ElementName.trimmed(),
                            p.QuantityName};
    for (int c = 0; c < cells.size(); ++c)
      PlotsGrid->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  TimesGrid->setRowCount(int(FTimes.size()) + 1);
  for (int i = 0; i < int(FTimes.size()); ++i)
    TimesGrid->setItem(i, 0, new QTableWidgetItem(FloatToGeneral5(FTimes[size_t(i)])));
  TimesGrid->setItem(int(FTimes.size()), 0, new QTableWidgetItem(QString()));
  BranchGrid->setRowCount(int(FBranches.size()));
  for (int i = 0; i < int(FBranches.size()); ++i) {
    const TTransientListedBranch &b = FBranches[size_t(i)];
    BranchGrid->setItem(i, 0, new QTableWidgetItem(ElementTypeName(b.TypeCode, 0)));
    BranchGrid->setItem(i, 1, new QTableWidgetItem(b.Name.trimmed().isEmpty() ? QStringLiteral("[no name]") : b.Name));
  }
}

void TTransientStudyForm::ReadControls() {
  FSettings.StudyTitle = DBEdit_Title->text();
  FSettings.EndTime = float(EditValue(DBEdit1));
  FSettings.InitialStep = float(EditValue(DBEdit2));
  FSettings.MaxStep = float(EditValue(DBEdit3));
  FSettings.PrintSteps = DBEdit_PrintSteps->text().toInt();
  FSettings.WriteBusbarVoltages = CheckBox_BBVolts->isChecked() ? 1 : 0;
  FSettings.WriteInputData = CheckBox_InputData->isChecked() ? 1 : 0;
  FSettings.WriteBranchFlows = CheckBox_BranchFlows->isChecked() ? 1 : 0;
  FSettings.IndMachineVoltageThreshold = float(EditValue(Ed_ImTermVoltThresh));
  FSettings.ConvergenceTolerance = float(EditValue(Ed_TrapConvTol));
  FSettings.MaxIterations = Ed_TrapNumIts->text().toInt();
  FSettings.ReactanceOption = Cbo_ReacOption->currentIndex() + 1;
  FPlotParameters.YTicks = DBEdit5->text().toInt();
  FPlotParameters.YMin = EditValue(DBEdit6);
  FPlotParameters.YMax = EditValue(DBEdit7);
  FPlotParameters.XTicks = DBEdit8->text().toInt();
  FPlotParameters.YTitle = LabelComboBox->currentIndex();
  FPlotParameters.EventLines = Chk_EventLine->isChecked();
}

// --- Picks on the diagram ---

namespace {

TElementKindSet PickKinds(TTransientStudyForm::TPickKind kind) {
  switch (kind) {
  case TTransientStudyForm::pkEvent:
    return MakeKindSet({1, 2, 3, 6, 7, 8, 9, 10, 15, 41, 42, 43, 44});
  case TTransientStudyForm::pkPlot:
    return MakeKindSet({1, 2, 3, 7, 8, 9, 14, 15, 41, 42, 43, 44});
  case TTransientStudyForm::pkBranch:
    return MakeKindSet({2, 3, 14, 41, 42, 43, 44});
  case TTransientStudyForm::pkReference:
  default:
    return MakeKindSet({tcSynchronousMachine});
  }
}

} // namespace

void TTransientStudyForm::StartPick(TPickKind kind) {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  window->StartElementPick(
      this,
      [form = QPointer<TTransientStudyForm>(this), kind](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        if (!form)
          return 1;
        if (!picked) {
          form->EndDiagramSelection();
          return 1;
        }
        return form->PickedFor(kind, code, seqNo);
      },
      false, false, PickKinds(kind));
}

uint8_t TTransientStudyForm::PickedFor(TPickKind kind, int32_t typeCode, int32_t seqNo) {
  try {
    switch (kind) {
    case pkReference: {
      TNetDiagWin *window = DiagramWindow();
      const TDrawElementRec *drawn =
          window && window->Network() && window->Network()->DrawRecords ? window->Network()->DrawRecords->FindElement(typeCode, seqNo) : nullptr;
      const int variant = drawn ? drawn->Subtype : 0;
      if (variant != 2 && variant != 10) {
        ShowMessageTextArgs(2, Ctx, 217, {}, {}, {});
        return 0;
      }
      FSettings.ReferenceMachine = seqNo;
      ShowReferenceMachine();
      return 1;
    }
    case pkBranch: {
      const int32_t parent = typeCode >= 41 && typeCode <= 44 ? 4 : typeCode;
      if (std::any_of(FBranches.begin(), FBranches.end(),
                      [&](const TTransientListedBranch &b) { return b.TypeCode == typeCode && b.SeqNo == seqNo; })) {
        ShowMessageTextArgs(2, Ctx, 203, {}, {}, {});
        return 0;
      }
      FBranches.push_back({typeCode, seqNo, ElementName(parent, seqNo).value_or(QString())});
      std::stable_sort(FBranches.begin(), FBranches.end(), [](const auto &a, const auto &b) {
        return a.TypeCode != b.TypeCode ? a.TypeCode < b.TypeCode : a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
      });
      ShowLists();
      return 0;
    }
    case pkEvent:
      if (ExecuteTransientEventForm(typeCode >= 41 && typeCode <= 44 ? 4 : typeCode, seqNo, -1, 0, *this)) {
        FEventsChanged = true;
        ShowEvents();
      }
      return 0;
    case pkPlot:
      if (ExecuteTransientPlotsForm(typeCode, seqNo, 0, *this))
        ShowPlots();
      return 0;
    }
  } catch (const std::exception &e) {
    ShowMessageTextExtra(2, Ctx, kind == pkEvent ? 228 : kind == pkPlot ? 229 : 230, {}, {}, MessageOf(e));
  }
  return 1;
}

void TTransientStudyForm::AddAllBranches() {
  FBranches.clear();
  if (TNetDiagWin *window = DiagramWindow(); window && window->Network() && window->Network()->DrawRecords) {
    const TDrawRecordCollection &drawn = *window->Network()->DrawRecords;
    for (const int typeCode : {2, 3, 14, 41, 42, 43, 44})
      for (int i = 0; i < drawn.Count(); ++i)
        if (const TDrawElementRec *r = drawn.GetItem(i); r->Typecode == typeCode)
          FBranches.push_back({typeCode, r->SeqNo, ElementName(typeCode, r->SeqNo).value_or(QString())});
  }
  if (FBranches.empty())
    ShowMessageTextArgs(2, Ctx, 202, {}, {}, {});
  ShowLists();
}

void TTransientStudyForm::EventCommand(int mode) {
  const int row = ChangesGrid->currentRow();
  const std::optional<TTransientChangeRec> e = FEvents.GetItem(row);
  if (!e)
    return;
  if (FRunState == frsRunning && mode != 2 && e->Time() < FPauseTime) {
    ShowMessageTextArgs(2, Ctx, mode < 0 ? 257 : 256, {}, {}, {});
    return;
  }
  if (mode < 0) {
    FEvents.DeleteItem(row);
    FEventsChanged = true;
  } else if (ExecuteTransientEventForm(e->TypeCode(), e->SeqNo(), row, mode, *this)) {
    FEventsChanged = FEventsChanged || mode == 1;
  }
  ShowEvents();
}

TTransientStudyForm::TFaultPlotsOffered TTransientStudyForm::FaultPlotsOffered() const {
  TFaultPlotsOffered offered;
  for (int i = 0; i < FEvents.Count(); ++i) {
    const TTransientChangeRec e = *FEvents.GetItem(i);
    const int32_t t = e.TypeCode();
    offered.Asymmetrical = offered.Asymmetrical || (t == tcBusbar && e.Kind() == 2);
    const bool faultable = (t >= 1 && t <= 3) || (t >= 7 && t <= 9) || t == 14 || t == 15 || (t >= 41 && t <= 44);
    offered.Symmetrical = offered.Symmetrical || (faultable && e.Kind() == 0);
  }
  return offered;
}

void TTransientStudyForm::P_Button_AddClick() {
  const TFaultPlotsOffered offered = FaultPlotsOffered();
  if (!offered.Asymmetrical && !offered.Symmetrical) {
    AddPlotOf(0);
    return;
  }
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("PlotAddMenu"));
  menu.addAction(QStringLiteral("Element parameters"), this, [this] { AddPlotOf(0); });
  if (offered.Asymmetrical)
    menu.addAction(QStringLiteral("Asymmetrical fault currents"), this, [this] { AddPlotOf(100); });
  if (offered.Symmetrical)
    menu.addAction(QStringLiteral("Symmetrical fault currents"), this, [this] { AddPlotOf(101); });
  menu.exec(P_Button_Add->mapToGlobal(QPoint(0, P_Button_Add->height())));
}

void TTransientStudyForm::AddPlotOf(int32_t typeCode) {
  if (typeCode == 0) {
    StartPick(pkPlot);
    return;
  }
  try {
    if (ExecuteTransientPlotsForm(typeCode, 0, 0, *this))
      ShowPlots();
  } catch (const std::exception &e) {
    ShowMessageTextExtra(2, Ctx, 229, {}, {}, MessageOf(e));
  }
}

void TTransientStudyForm::DefaultExtraParameters() {
  Ed_ImTermVoltThresh->setText(FloatToGeneral5(0.25));
  Ed_TrapConvTol->setText(FloatToGeneral5(0.001));
  Ed_TrapNumIts->setText(QStringLiteral("32"));
  Cbo_ReacOption->setCurrentIndex(1);
}

void TTransientStudyForm::PlotCommand(int mode) {
  const int row = PlotsGrid->currentRow();
  const std::optional<TTransientPlotRec> p = FPlots.GetItem(row);
  if (!p)
    return;
  if (mode < 0)
    FPlots.DeleteItem(row);
  else
    ExecuteTransientPlotsForm(p->TypeCode, p->SeqNo, mode, *this);
  ShowPlots();
}

// --- Checks and the stored set-up ---

bool TTransientStudyForm::CheckSetup() {
  TTransientSetupFacts f;
  f.Title = FSettings.StudyTitle;
  f.EndTime = FSettings.EndTime;
  f.InitialStep = FSettings.InitialStep;
  f.MaxStep = FSettings.MaxStep;
  f.OutputOption = FSettings.OutputOption;
  f.PrintSteps = FSettings.PrintSteps;
  f.FaultPairing = FaultPairingMessage(FEvents);
  f.YMin = FPlotParameters.YMin;
  f.YMax = FPlotParameters.YMax;
  f.PlotCount = FPlots.Count();
  f.ReferenceMachine = FSettings.ReferenceMachine;
  for (int i = 0; i < FEvents.Count(); ++i) {
    const TTransientChangeRec e = *FEvents.GetItem(i);
    if (e.TypeCode() == tcSynchronousMachine && e.SeqNo() == FSettings.ReferenceMachine && e.Kind() == 0)
      f.ReferenceMachineFaulted = true;
  }
  for (int i = 0; i < FPlots.Count(); ++i)
    f.HasAsymmetricalPlot = f.HasAsymmetricalPlot || FPlots.GetItem(i)->TypeCode == 100;
  f.HasAsymmetricalFault = HasAsymmetricalFault(FEvents);
  f.Threshold = FSettings.IndMachineVoltageThreshold;
  f.Tolerance = FSettings.ConvergenceTolerance;
  f.Iterations = FSettings.MaxIterations;
  if (f.FaultPairing != 0)
    ShowMessageTextArgs(2, Ctx, f.FaultPairing, {}, {}, {});
  const std::optional<TTransientCheckFailure> failure = FirstFailedCheck(
      f, [this] { return CheckTitleUnique(); },
      [this] { return !ConfirmEventsAfterStudyEnds(this, FEvents, FSettings.EndTime); });
  FLastCheckCode = failure ? failure->Code : -1;
  if (!failure)
    return true;
  if (!failure->Text.isEmpty())
    ShowInfoMessage(failure->Text);
  else if (failure->MessageNumber > 0)
    ShowMessageTextArgs(failure->MessageType, failure->MessageContext, failure->MessageNumber, {}, {}, {});
  const int code = failure->Code;
  Pages->setCurrentIndex(code == 2 || code == 7 ? 0 : code == 3 ? 3 : code == 4 || code == 8 ? 1
                                                  : code >= 5 && code <= 9 ? 2 : code >= 10 ? 4 : Pages->currentIndex());
  return false;
}

bool TTransientStudyForm::SetupHasChanged() {
  if (TStudyMainForm::SetupHasChanged())
    return true;
  TTable stored(QString(WorkingDBAlias), StateTableName(TNetworkTableKind::SS));
  stored.Open();
  if (!LocatePlotRow(stored, LoadedStateId, LoadedStudySeq))
    return true;
  return !SetupRecordsEqual(stored, *FPlotTable);
}

bool TTransientStudyForm::ConfirmOverwrite() {
  const bool isNew = LoadedStudySeq <= 0 || LoadedStateId != DataStateId;
  if (!isNew && ConfirmYesNo(QStringLiteral("Study setup has changed.\r\nWould you like to overwrite the existing study?"))) {
    TTable plots(QString(WorkingDBAlias), StateTableName(TNetworkTableKind::SS));
    plots.Open();
    if (!SaveSetupRecord(*FPlotTable, plots, PlotRowStudyType))
      return false;
    return TStudyMainForm::ConfirmOverwrite();
  }
  StudySetupTable().Post();
  FPlotTable->Post();
  LoadedStudySeq = StudySeq;
  LoadedStateId = DataStateId;
  return true;
}

bool TTransientStudyForm::SaveSetup() {
  try {
    TTable &ss = StudySetupTable();
    if (ss.State() == TDataSetState::dsBrowse)
      ss.Edit();
    ss.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(FSettings.StudyTitle);
    FSettings.OutputTimeCount = FSettings.OutputOption == 3 || FSettings.OutputOption == 5 ? int(FTimes.size()) : 0;
    FSettings.Branches.clear();
    for (const TTransientListedBranch &b : FBranches)
      FSettings.Branches.push_back({b.SeqNo, b.TypeCode});
    FSettings.OutputTimes = FTimes;
    WriteTransientSettings(ss, FSettings);
    FEvents.SaveToRecord(ss);
    ss.FieldByName(QStringLiteral("EXTRADATA2"))
        .SetAsBytes(EncodeBranchesAndTimes(FSettings.WriteBranchFlows == 1 ? FBranches : std::vector<TTransientListedBranch>{},
                                           FSettings.OutputTimeCount > 0 ? FTimes : std::vector<float>{}));
    // The plot row: found again for the study's number, else a new one.
    if (LocatePlotRow(*FPlotTable, DataStateId, StudySeq) && LoadedStudySeq != StudySeq)
      FPlotTable->Edit();
    else if (FPlotTable->State() == TDataSetState::dsBrowse)
      FPlotTable->Append();
    WritePlotRow(*FPlotTable);
    if (!ConfirmOverwrite())
      throw ETransientSetup(QStringLiteral("The stored set-up could not be written."));
    StudySeq = LoadedStudySeq;
    OpenResultTables();
    DiscardStudyResults(ElementTabulon());
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextExtra(2, Ctx, 227, {}, {}, MessageOf(e));
    return false;
  }
}

void TTransientStudyForm::CancelStudy() {
  TStudyMainForm::CancelStudy();
  if (FPlotTable && FPlotTable->State() != TDataSetState::dsBrowse)
    FPlotTable->Cancel();
}

// --- The run ---

void TTransientStudyForm::Button_RunClick() {
  ReadControls();
  if (!CheckSetup() || !SaveSetup())
    return;
  ProgramSettings.ShowTransientSimpleSyncMachineMsg = Chk_ShowSimpleSyncMachineMsg->isChecked();
  FRunState = frsRunning;
  for (QWidget *w : {static_cast<QWidget *>(Button_Run), static_cast<QWidget *>(DBEdit_Title)})
    w->setEnabled(false);
  for (int page : {0, 2, 3, 4})
    Pages->widget(page)->setEnabled(false);
  RunStudy();
}

bool TTransientStudyForm::CreateTransientModule() {
  try {
    FStudy = std::make_unique<TElementStudyContext>(Tables(), *this, ResultWriter());
    FModule = ModuleFactory() ? ModuleFactory()(*FStudy) : TCalculationModule::Create<TTransientModule>(*FStudy);
    TTransientRunInfo info;
    info.NetworkName = DiagramWindow() ? DiagramWindow()->NetworkName() : QString();
    info.DataStateName = DiagramWindow() ? DiagramWindow()->DataStateName() : QString();
    std::unique_ptr<TTsPackedSetup> setup = PackTransientSetup(FSettings, info);
    FModule->SetupCalculation(setup->Data);
    FModule->LoadData();
    FModule->LoadPlotsAndSetOffsetAndMultiplier(FPlots, float(FPlotParameters.YMin), float(FPlotParameters.YMax));
    FModule->Initialise();
    FModule->LoadChanges(FEvents);
    return true;
  } catch (const std::exception &e) {
    ShowInfoMessage(QStringLiteral("An error (") + MessageOf(e) +
                    QStringLiteral(") has occurred whilst the Transient module is initialising. Results may be "
                                   "displayed on the diagram, but these should only be used to help diagnose the "
                                   "reason why the initialisation failure occurred. Further information should have "
                                   "been written to the monitor window."));
    StatusCode = FModule ? FModule->LastError() : -1;
    if (FModule)
      SaveResults(true, nullptr, {}, StatusCode);
    return false;
  }
}

void TTransientStudyForm::RunStudy() {
  try {
    FCalcWindowShown = false;
    OpenElementTables();
    ShowCalcWindow();
    FormCaption(ToWindows1252(GetMessageText(5, 8023, 17) + QLatin1Char(' ') +
                              (DiagramWindow() ? DiagramWindow()->NetworkName() : QString()))
                    .constData());
    FCalcWindowShown = true;
    if (!CreateTransientModule()) {
      CloseAfterRun(false);
      return;
    }
    auto *graph = new TTSGraphForm(DiagramWindow());
    FGraph = graph;
    if (!graph->Setup(*this)) {
      graph->close();
      CloseAfterRun(false);
      return;
    }
    hide();
    graph->show();
    graph->SetRunState(TTSGraphForm::rsRunning);
  } catch (const std::exception &e) {
    ShowMessageTextExtra(2, Ctx, 249, {}, {}, MessageOf(e));
    FreeTransientModule();
    close();
  }
}

// The engine's values of a step, the plots' values in their slots.
TTSStepRec TTransientStudyForm::StepOf(const TTSStepValuesRec &values) const {
  TTSStepRec step;
  step.Time = values.Time;
  step.StepNo = values.StepNumber;
  step.StepLength = values.StepLength;
  step.EventMarker = values.EventMarker;
  for (int i = 0; i < FPlots.Count() && i < TSGraphPlotSlots && values.Values; ++i)
    step.Values[size_t(i)] = values.Values[i];
  return step;
}

TTSStepRec TTransientStudyForm::StartingStep() {
  const TTSStepValuesRec *values = FModule->GetStartingValues();
  if (!values)
    throw ETransientSetup(QStringLiteral("The engine gave no starting values."));
  return StepOf(*values);
}

int32_t TTransientStudyForm::NextStep(TTSStepRec &step, bool &finished) {
  const TTSStepValuesRec *values = nullptr;
  const int32_t code = FModule->GetPlotValues(values, finished);
  if (code != 0 || !values)
    return code != 0 ? code : -1;
  step = StepOf(*values);
  return 0;
}

bool TTransientStudyForm::PassChangedEvents() {
  if (!FEventsChanged || !FModule)
    return false;
  FModule->LoadChanges(FEvents);
  FEventsChanged = false;
  return true;
}

void TTransientStudyForm::SaveResults(bool final, const std::vector<TTSStepRec> *steps, const TTSPlotScales &scales,
                                      int32_t statusCode) {
  if (FRunState == frsStoredGraph || !FModule)
    return;
  TWaitCursor wait;
  try {
    StatusCode = statusCode;
    EditSummaryRow();
    TTable &sr = SummaryTabulon();
    // After a failed start or step the engine gives what it still can: the summary row is
    // posted with the run's code whether or not it has results to add.
    const auto given = [statusCode](const std::function<void()> &fetch) {
      try {
        fetch();
      } catch (const ECalculationModule &) {
        if (statusCode == 0)
          throw;
      }
    };
    given([&] {
      if (const TTSSummaryResultRec *summary = FModule->GetSummaryResults())
        StoreTransientSummary(sr, *summary);
    });
    sr.Post();
    given([&] {
      if (!StoreTransientElementResults(*FStudy, *FModule, ElementTabulon()))
        throw ETransientSetup(QStringLiteral("Error saving the element results"));
    });
    if (final) {
      TTransientFileNames files;
      given([&] { files = FModule->GetFileNames(); });
      EditSummaryRow();
      if (!files.Listing.isEmpty())
        LoadResultFileIntoField(files.Listing, QStringLiteral("LISTING_1"));
      if (!files.Csv.isEmpty())
        LoadResultFileIntoField(files.Csv, QStringLiteral("CSVLIST_1"));
      const std::vector<TTSStepRec> none;
      const std::vector<TTSStepRec> &kept = steps ? *steps : none;
      sr.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(EncodeStoredGraph(scales, kept));
      sr.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(int(kept.size()));
      sr.Post();
      MarkDiagramResultsChanged(true);
      FreeTransientModule();
    }
    if (DiagramWindow())
      DiagramWindow()->ShowResults(TransientStudyType, StudySeq, 0);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TTransientStudyForm.SaveResults"), QString(), MessageOf(e));
    if (final) {
      MarkDiagramResultsChanged(false);
      FreeTransientModule();
    }
  }
}

void TTransientStudyForm::ShowPaused(double time) {
  FPauseTime = time;
  if (Chk_SaveResults)
    Chk_SaveResults->hide();
  Lab_Pause->setText(Msg5(624) + QLatin1Char(' ') + FloatToGeneral5(time) + QLatin1Char(' ') + Msg5(625));
  for (QWidget *w : {static_cast<QWidget *>(Lab_Pause), static_cast<QWidget *>(But_Resume),
                     static_cast<QWidget *>(But_Stop), static_cast<QWidget *>(But_ShowGraph)})
    w->show();
  FEventsChanged = false;
  setEnabled(true);
  show();
}

void TTransientStudyForm::HidePauseControls() {
  if (Chk_SaveResults)
    Chk_SaveResults->show();
  for (QWidget *w : {static_cast<QWidget *>(Lab_Pause), static_cast<QWidget *>(But_Resume),
                     static_cast<QWidget *>(But_Stop), static_cast<QWidget *>(But_ShowGraph)})
    w->hide();
  hide();
}

void TTransientStudyForm::BringSetupForward() {
  show();
  raise();
}

void TTransientStudyForm::CloseAfterRun(bool resultsChanged) {
  try {
    if (ElementTablesOpen())
      MarkDiagramResultsChanged(resultsChanged);
    FreeTransientModule();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TTransientStudyForm.CloseAfterRun"), QString(), MessageOf(e));
  }
  FGraph = nullptr;
  close();
}

void TTransientStudyForm::FreeTransientModule() {
  if (!FModule)
    return;
  FModule->CleanUp();
  if (FCalcWindowShown) {
    HideProgressBar();
    const unsigned char enabled = 1;
    EnableCloseButton(&enabled);
  }
  FModule.reset();
  FStudy.reset();
}

void TTransientStudyForm::closeEvent(QCloseEvent *event) {
  if (FGraph && FRunState != frsSetup) {
    // The graph window closes the form when it goes.
    QPointer<TTSGraphForm> graph = FGraph;
    FGraph = nullptr;
    graph->close();
  }
  if (FPlotTable && FPlotTable->State() != TDataSetState::dsBrowse)
    FPlotTable->Cancel();
  TStudyMainForm::closeEvent(event);
}

// --- The graph window's needs ---

QString TTransientStudyForm::StudyTitle() const { return FSettings.StudyTitle; }

TTSGraphHost::TPlotParameters TTransientStudyForm::PlotParameters() const {
  TPlotParameters p;
  p.YMin = FPlotParameters.YMin;
  p.YMax = FPlotParameters.YMax;
  p.YTicks = FPlotParameters.YTicks;
  p.XTicks = FPlotParameters.XTicks;
  p.YTitle = FPlotParameters.YTitle;
  p.EventLines = FPlotParameters.EventLines;
  return p;
}

QString TTransientStudyForm::ElementTypeText(int32_t typeCode, int32_t) { return ElementTypeName(typeCode, 0); }

const THeaderCollection &TTransientStudyForm::Headers() const { return *DiagramWindow()->ElementHeaders(); }
const TDrawRecordCollection &TTransientStudyForm::DrawRecords() const { return *DiagramWindow()->Network()->DrawRecords; }
bool TTransientStudyForm::IsElementDeenergised(int32_t typeCode, int32_t seqNo) {
  return DiagramWindow() && DiagramWindow()->IsElementDeenergised(typeCode, seqNo);
}
bool TTransientStudyForm::NetworkHasSimpleSyncMachines() {
  return DiagramWindow() && DiagramWindow()->NetworkHasSimpleSyncMachines();
}
TTransientRunState TTransientStudyForm::RunState() const {
  if (FRunState == frsStoredGraph)
    return TTransientRunState::ShowingResults;
  return FRunState == frsRunning ? TTransientRunState::Paused : TTransientRunState::SettingUp;
}

// --- A stored study's graph ---

void TTransientStudyForm::ReShowGraph(TNetDiagWin &window, int studySeq) {
  TStudyMainForm::BindToDiagram(window);
  StudySeq = studySeq;
  if (!OpenResultTables())
    throw ETransientSetup(QStringLiteral("TTransientStudyForm.ReShowGraph: Unable to open results table"));
  TTable ss(QString(WorkingDBAlias), StateTableName(TNetworkTableKind::SS));
  ss.Open();
  if (!ss.FindKey({NetworkId, DataStateId, TransientStudyType, studySeq, 0}))
    throw ETransientSetup(QStringLiteral("TTransientStudyForm.ReShowGraph: Unable to locate study setup."));
  FSettings = ReadTransientSettings(ss);
  FSettings.StudyTitle = ss.FieldByName(QStringLiteral("STUDY_TITLE")).AsString();
  FEvents.LoadFromRecord(ss);
  LoadEventItems();
  if (!LocatePlotRow(ss, DataStateId, studySeq))
    throw ETransientSetup(QStringLiteral("TTransientStudyForm.ReShowGraph: Unable to locate plot parameters."));
  ReadPlotRow(ss);
  LoadPlotItems(ss);
  TTable &sr = SummaryTabulon();
  if (!sr.FindKey({NetworkId, DataStateId, TransientStudyType, studySeq, 0, 0}))
    throw ETransientSetup(QStringLiteral("TTransientStudyForm.ReShowGraph: Unable to locate summary results."));
  FRunState = frsStoredGraph;
}

TTSGraphForm *ShowTSGraph(TNetDiagWin &window, int studySeq) {
  auto *form = new TTransientStudyForm(nullptr);
  try {
    form->ReShowGraph(window, studySeq);
    auto *graph = new TTSGraphForm(&window);
    if (!graph->Setup(*form)) {
      graph->close();
      form->close();
      return nullptr;
    }
    TTable &sr = form->SummaryTabulon();
    graph->LoadStoredSteps(sr.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(),
                           sr.FieldByName(QStringLiteral("INTVAL3")).AsInteger(),
                           sr.FieldByName(QStringLiteral("REALVAL20")).AsFloat());
    graph->SetRunState(TTSGraphForm::rsFinished);
    graph->show();
    return graph;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowTSGraph"), QString(), MessageOf(e));
    form->close();
    return nullptr;
  }
}

void ShowTransientStudy(TNetDiagWin &window, int studySeq) {
  if (TTransientStudyForm *open = TTransientStudyForm::Instance()) {
    open->show();
    open->raise();
    return;
  }
  auto *form = new TTransientStudyForm(&window);
  try {
    form->BindToDiagram(window);
    if (!form->OpenResultTables() || !form->CheckLoadflowAvailable()) {
      form->close();
      return;
    }
    form->show();
    if (studySeq != -12)
      form->LoadStudySetup(window.DataStateID(), studySeq);
    ShowSimpleSyncMachineNotice(*form, form->Chk_ShowSimpleSyncMachineMsg);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    form->close();
  }
}

void InstallTransientStudy() {
  SetStudyEntryPoint(QStringLiteral("ShowTransientStudy"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowTransientStudy(*diagram, studySeq);
  });
  RegisterStudyStarter(stTransientStability, [](TNetDiagWin &window, int studySeq) { ShowTransientStudy(window, studySeq); });
  RegisterResultForm(stTransientStability,
                     [](TNetDiagWin &window) -> QWidget * { return ShowTSGraph(window, window.ShownStudySeq()); });
  DiagramWindowHooks().TransientStudyFormEnabled = [](TNetDiagWin &) {
    TTransientStudyForm *form = TTransientStudyForm::Instance();
    return form && form->FormRunState() == TTransientStudyForm::frsRunning;
  };
  RegisterMenuCommand(QStringLiteral("ShowTSFormClick"), [](TNetDiagWin &, int) {
    if (TTransientStudyForm *form = TTransientStudyForm::Instance())
      form->BringSetupForward();
  });
  RegisterMenuCommand(QStringLiteral("ShowTSGraphClick"), [](TNetDiagWin &, int) {
    if (TTransientStudyForm *form = TTransientStudyForm::Instance())
      if (TTSGraphForm *graph = form->GraphForm()) {
        graph->show();
        graph->raise();
      }
  });
  RegisterMenuCommand(QStringLiteral("TransientGraphClick"), [](TNetDiagWin &window, int) {
    window.SetShowResultForms(true);
    ShowResultForm(window, stTransientStability);
  });
  RegisterMenuCommand(QStringLiteral("TransientVoltageProfileClick"),
                      [](TNetDiagWin &window, int) { window.ShowBusbarVoltageProfileReport(); });
  RegisterMenuCommand(QStringLiteral("ShowTSMonitorClick"), [](TNetDiagWin &, int) { ShowCalcWindow(); });
  RegisterTransientGraphDrawing();
}
