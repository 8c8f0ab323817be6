/*
 * Lets the user set a data state's load-flow parameters in a window and runs the load flow from
 * them. LoadStudySetup fills the controls from the state's row in the network table, and
 * SaveSettings writes them back when a run starts; the run then reads its settings from that row,
 * not from the controls. But_RunClick takes the run through PassStudyData, the engine's solve,
 * StoreStudyResults and ShowOrQueueResults, and then EndRun releases what the run used. FRun,
 * EngineModule and StatusCode carry the run from one step to the next, so the steps depend on that
 * order. ShowLoadflowStudy is the way in: it shows the window or starts the run at once, as the
 * stored settings say.
 */
#include "studies/LoadFlowStudy.h"

#include "components/ValidatedEdits.h"
#include "diagram/DataChangeInfo.h"
#include "components/calvisk/Calvisk.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/StepRunner.h"
#include "netdb/WorkingSet.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "studies/ElementReaders.h"
#include "studies/LoadFlowRun.h"
#include "studies/LoadflowElements.h"
#include "studies/LoadflowFacade.h"
#include "studies/LoadflowModule.h"
#include "studies/ResultSelection.h"

#include <QButtonGroup>
#include <QDate>
#include <QLocale>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Catalogue type and context of the form's texts.
constexpr int LfFormTextType = 5;
constexpr int LfFormTextContext = 8001;
constexpr int LfFormManualPage = 33;
// Third part of the network table's key for the rows that hold a data state's settings; loading
// and saving must use the same value to meet the same row.
constexpr int LfDataStateRecType = 2;

// A QPointer, so it turns null by itself if the form is destroyed by its parent window;
// ShowLoadflowStudy relies on it to keep to one form at a time.
QPointer<TLoadFlowForm> LoadFlowFormInstance;

constexpr int LfCaptionContext = 8023;
constexpr int LfCaptionMessage = 3;
constexpr int LfLowImpedanceContext = 8021;
constexpr int LfLowImpedanceMessage = 39;
constexpr int LfTypeNameContext = 8020;
// The status of a stored load flow whose settings have changed since it was solved.
constexpr int LfStatusOutOfDate = 1;

// A static inside the function is built on first use, so a factory can be set from another unit's
// start-up code without depending on initialisation order. It starts empty, and PassStudyData then
// creates the standard engine module.
TLoadflowEngineFactory &LfEngineFactory() {
  static TLoadflowEngineFactory factory;
  return factory;
}

void LfCalcWindowLine(const QString &text) { PutMessage(ToWindows1252(text).constData()); }

QString LfFormText(int number) { return GetMessageText(LfFormTextType, LfFormTextContext, number); }

// Both bounds count as valid input. The cancel button is handed to each edit, so it has to exist
// before the first edit is made.
TqvFloatEdit *LfFloatEdit(QWidget *parent, const char *name, double min, double max, int decimals,
                          QAbstractButton *cancel) {
  auto *edit = new TqvFloatEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetDecimalPlaces(decimals);
  edit->SetMinValue(min);
  edit->SetMaxValue(max);
  edit->SetValidation(nvBetweenOrEquMinMax);
  edit->SetHasBlankValue(true);
  edit->SetCancelButton(cancel);
  return edit;
}

// The number of live rows of a kind in the data state's element table.
int LfLiveElementCount(int networkId, int dataStateId, int typeCode) {
  // The table name cannot be a bound parameter in SQL, so it goes in as a quoted identifier, while
  // the type code is bound. COUNT(*) gives one row even for an empty table, so the field is read
  // without a test for end of data.
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(*) AS ElemCount"),
                           QStringLiteral("FROM ") +
                               SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, networkId,
                                                                                    dataStateId)),
                           QStringLiteral("WHERE (TYPECODE=:Tc) AND (RECTYPE=0)")});
  query.ParamByName(QStringLiteral("Tc")).SetAsInteger(typeCode);
  query.Open();
  return query.Fields(0).AsInteger();
}

bool LfWorkingTableExists(TNetworkTableKind kind, int networkId, int stateId) {
  return TTable(QString(WorkingDBAlias), WorkingTableName(kind, networkId, stateId)).Exists();
}

// Whether the parent state's stored load flow is there and solved.
bool LfParentLoadflowValid(int networkId, int parent) {
  // Tested before opening, so a parent without a summary table gives a plain false instead of an
  // attempt to open a table that is not there.
  if (!LfWorkingTableExists(TNetworkTableKind::SR, networkId, parent))
    return false;
  TTable summary(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, networkId, parent));
  summary.SetReadOnly(true);
  summary.Open();
  // The status is read only once the row has been found. A row marked out of date holds 1, so it
  // counts as not valid just as a missing row does.
  return summary.FindKey({networkId, parent, TStudyMainForm::LoadFlowStudyType, 0}) &&
         summary.FieldByName(QStringLiteral("STATUSCODE")).AsInteger() == 0;
}

// The AUTOTAP of the parent of a data state, its working tables loaded first when missing.
int LfParentAutoTap(int networkId, int dataStateId, int &parent,
                    const std::function<bool(int, int)> &loadWorkingDataSet) {
  // The parent's number goes back through the reference as well, because SetupAutoTapOptions needs
  // it afterwards to test the parent's load flow.
  TQuery_NT states(networkId);
  states.LocateDataState(dataStateId);
  parent = states.ParentStateID();
  // Each call makes a new query, so the read after loading does not reuse a cursor opened before
  // the parent's tables were there.
  const auto readParent = [&] {
    TQuery_NT parentRow(networkId);
    parentRow.LocateDataState(parent);
    return parentRow.FieldByName(QStringLiteral("AUTOTAP")).AsInteger();
  };
  // The parent's summary table serves as the sign that its working tables are loaded. When it
  // exists but the row still cannot be read, control falls through to the load below and a second
  // try.
  if (LfWorkingTableExists(TNetworkTableKind::SR, networkId, parent)) {
    try {
      return readParent();
    } catch (const std::exception &) {
      // The parent's row is not in the working tables: load them and read it again.
    }
  }
  if (loadWorkingDataSet)
    loadWorkingDataSet(networkId, parent);
  // Outside any try: if the row is still unreadable after the load, the exception reaches the
  // caller. When the form is being opened, ShowLoadflowStudy catches it, closes the form and shows
  // the message.
  return readParent();
}

} // namespace

// PassStudyData asks for the factory at the start of each run, so a new one takes effect from the
// next run and does not touch an engine already made.
void SetLoadflowEngineFactory(TLoadflowEngineFactory AFactory) { LfEngineFactory() = std::move(AFactory); }

// --- The shared automatic-tap options ---

void SetupAutoTapOptions(QWidget &AForm, int ANetworkId, int ADataStateId,
                         const std::function<bool(int, int)> &ALoadWorkingDataSet) {
  // The controls are found by object name, so any form that uses these five names can share the
  // rules. A form that lacks one of them is left wholly unchanged, which means that renaming a
  // control switches the rules off without an error.
  auto *off = AForm.findChild<QRadioButton *>(QStringLiteral("Radio_Off"));
  auto *on = AForm.findChild<QRadioButton *>(QStringLiteral("Radio_On"));
  auto *study = AForm.findChild<QRadioButton *>(QStringLiteral("Radio_Study"));
  auto *group = AForm.findChild<QGroupBox *>(QStringLiteral("AutoTapGroupBox"));
  auto *rating = AForm.findChild<QWidget *>(QStringLiteral("LineRatingRadioGroup"));
  if (!off || !on || !study || !group || !rating)
    return;
  if (LfLiveElementCount(ANetworkId, ADataStateId, tcTapChanger) > 0) {
    off->setEnabled(true);
    on->setEnabled(true);
    // State 0 has no parent whose taps could be taken over, so a stored choice of fixed taps is
    // moved to On before it can be saved again.
    if (ADataStateId == 0) {
      study->setEnabled(false);
      if (study->isChecked())
        on->setChecked(true);
      group->setToolTip(QStringLiteral("This is the base state. Therefore, the \"Fixed at...\" option is disabled"));
    } else {
      int parent = 0;
      const int parentAutoTap = LfParentAutoTap(ANetworkId, ADataStateId, parent, ALoadWorkingDataSet);
      // Fixed taps need two things of the parent: its taps were not turned off, and its load flow
      // is stored and solved. The first is settled here; the branch below disables the button
      // again when the second fails.
      study->setEnabled(parentAutoTap != 0);
      if (parentAutoTap == 0) {
        group->setToolTip(
            QStringLiteral("The parent state had taps turned off. Therefore, the \"Fixed at...\" option is disabled"));
      } else if (!LfParentLoadflowValid(ANetworkId, parent)) {
        study->setEnabled(false);
        group->setToolTip(QStringLiteral(
            "The parent state does not have a valid Loadflow. Therefore, the \"Fixed at...\" option is disabled"));
      } else {
        group->setToolTip(QString());
      }
    }
  } else {
    // Checked before the buttons are disabled; as the three exclude each other, this clears the
    // other two, and SaveSettings will write AUTOTAP 0 for a network without tap changers.
    off->setChecked(true);
    for (QRadioButton *button : {off, on, study})
      button->setEnabled(false);
    group->setToolTip(
        QStringLiteral("The single-line does not contain tap changers. Therefore, these options are disabled"));
  }
  // The rating choice applies to lines, so it can be used only when the state has at least one
  // live line.
  rating->setEnabled(LfLiveElementCount(ANetworkId, ADataStateId, tcLine) > 0);
}

// --- The form ---

TLoadFlowForm::TLoadFlowForm(QWidget *AOwner) : TStudyMainForm(AOwner) {
  setObjectName(QStringLiteral("LoadFlowForm"));
  setWindowTitle(QStringLiteral("Loadflow Study Setup"));
  HelpMessageId = LfFormManualPage;
  BuildControls();
  LoadFlowFormInstance = this;
}

TLoadFlowForm::~TLoadFlowForm() {
  // Cleared here so that Instance() gives null while the base class destructors are still running.
  // The test keeps an older form from wiping the entry of a newer one.
  if (LoadFlowFormInstance == this)
    LoadFlowFormInstance = nullptr;
}

TLoadFlowForm *TLoadFlowForm::Instance() { return LoadFlowFormInstance.data(); }

bool TLoadFlowForm::RerunsShownStudy(int AShownType, int) const { return AShownType == LoadFlowStudyType; }

// Builds and lays out every control in code. The object names matter: SetupAutoTapOptions finds
// the tap and rating controls by them. The cancel button is made before the edits, which are given
// it.
void TLoadFlowForm::BuildControls() {
  // The study frame's common boxes have no place here: a load flow is never named or kept apart.
  Chk_SaveResults->hide();
  Chk_SelectFromList->hide();

  Pan_LoadflowReason = new QWidget(this);
  Pan_LoadflowReason->setObjectName(QStringLiteral("Pan_LoadflowReason"));
  Pan_LoadflowReason->setAutoFillBackground(true);
  QPalette white = Pan_LoadflowReason->palette();
  white.setColor(QPalette::Window, Qt::white);
  Pan_LoadflowReason->setPalette(white);
  // The "xx" in the text is a placeholder that showEvent replaces with the name of the waiting
  // study, as the reason is not yet known while the form is constructed.
  Lab_LoadflowReason = new QLabel(
      QStringLiteral("The reason this window has been displayed is because a Loadflow calculation must be performed "
                     "before the xx calculation can be executed."),
      Pan_LoadflowReason);
  Lab_LoadflowReason->setObjectName(QStringLiteral("Lab_LoadflowReason"));
  Lab_LoadflowReason->setWordWrap(true);
  (new QVBoxLayout(Pan_LoadflowReason))->addWidget(Lab_LoadflowReason);

  auto *panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  Chk_UsePVvoltForSlack = new QCheckBox(
      QStringLiteral("When a PV generator is converted to a slack generator, set the slack generator's target "
                     "voltage equal to that of the PV generator."),
      panel1);
  Chk_UsePVvoltForSlack->setObjectName(QStringLiteral("Chk_UsePVvoltForSlack"));

  auto *bottom = new QWidget(this);
  But_Run = new QPushButton(QStringLiteral("Run Study"), bottom);
  But_Run->setObjectName(QStringLiteral("But_Run"));
  But_Cancel = new QPushButton(QStringLiteral("Cancel"), bottom);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  But_Manual = new QPushButton(QStringLiteral("&Manual"), bottom);
  But_Manual->setObjectName(QStringLiteral("But_Manual"));
  But_Manual->setToolTip(QStringLiteral("View Manual Entry"));

  AutoTapGroupBox = new QGroupBox(LfFormText(238), panel1);
  AutoTapGroupBox->setObjectName(QStringLiteral("AutoTapGroupBox"));
  AutoTapGroupBox->setToolTipDuration(-1);
  Radio_Off = new QRadioButton(LfFormText(239), AutoTapGroupBox);
  Radio_Off->setObjectName(QStringLiteral("Radio_Off"));
  Radio_On = new QRadioButton(LfFormText(240), AutoTapGroupBox);
  Radio_On->setObjectName(QStringLiteral("Radio_On"));
  Radio_Study = new QRadioButton(LfFormText(241), AutoTapGroupBox);
  Radio_Study->setObjectName(QStringLiteral("Radio_Study"));
  auto *tapLayout = new QVBoxLayout(AutoTapGroupBox);
  for (QRadioButton *button : {Radio_Off, Radio_On, Radio_Study})
    tapLayout->addWidget(button);

  GroupBox1 = new QGroupBox(QStringLiteral("Loadflow Parameters"), panel1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  Ed_PMult = LfFloatEdit(GroupBox1, "Ed_PMult", 0.01, 999, 5, But_Cancel);
  Ed_QMult = LfFloatEdit(GroupBox1, "Ed_QMult", 0.01, 999, 5, But_Cancel);
  // Six decimals here, against five for the other edits, because the smallest allowed value,
  // 0.000001, would appear as 0.00000 with five.
  Ed_ConvTol = LfFloatEdit(GroupBox1, "Ed_ConvTol", 0.000001, 999, 6, But_Cancel);
  Ed_OverloadFlag = LfFloatEdit(GroupBox1, "Ed_OverloadFlag", 0.01, 1.5, 5, But_Cancel);
  Ed_ItCount = new TqvIntegerEdit(GroupBox1);
  Ed_ItCount->setObjectName(QStringLiteral("Ed_ItCount"));
  Ed_ItCount->SetMinValue(1);
  Ed_ItCount->SetMaxValue(999);
  Ed_ItCount->SetValidation(nvBetweenOrEquMinMax);
  Ed_ItCount->SetHasBlankValue(true);
  Ed_ItCount->SetCancelButton(But_Cancel);
  Ed_BusLoLim = LfFloatEdit(GroupBox1, "Ed_BusLoLim", 0.01, 10, 5, But_Cancel);
  Ed_BusUpLim = LfFloatEdit(GroupBox1, "Ed_BusUpLim", 0.01, 10, 5, But_Cancel);
  auto *grid = new QGridLayout(GroupBox1);
  // Each entry joins the member that receives the label, its object name and the number of its
  // text. The entries must stay in the same order as the edits below, since the loop pairs them by
  // row: row 4 joins Lab_ItCount and text 235 with Ed_ItCount.
  const std::pair<QLabel **, std::pair<const char *, int>> labels[] = {
      {&Lab_PMult, {"Lab_PMult", 231}},     {&Lab_QMult, {"Lab_QMult", 232}},
      {&Lab_ConvTol, {"Lab_ConvTol", 233}}, {&Lab_OverloadFlag, {"Lab_OverloadFlag", 234}},
      {&Lab_ItCount, {"Lab_ItCount", 235}}, {&Lab_BusLoLim, {"Lab_BusLoLim", 236}},
      {&Lab_BusHiLim, {"Lab_BusHiLim", 237}}};
  QWidget *edits[] = {Ed_PMult, Ed_QMult, Ed_ConvTol, Ed_OverloadFlag, Ed_ItCount, Ed_BusLoLim, Ed_BusUpLim};
  for (int row = 0; row < int(std::size(labels)); ++row) {
    auto *label = new QLabel(LfFormText(labels[row].second.second), GroupBox1);
    label->setObjectName(QLatin1String(labels[row].second.first));
    label->setBuddy(edits[row]);
    *labels[row].first = label;
    grid->addWidget(label, row, 0);
    grid->addWidget(edits[row], row, 1);
  }

  Chk_DisplaySetupPanel = new QCheckBox(QStringLiteral("Display the study setup window each time Loadflow is run."),
                                        panel1);
  Chk_DisplaySetupPanel->setObjectName(QStringLiteral("Chk_DisplaySetupPanel"));
  LineRatingRadioGroup = new QGroupBox(LfFormText(242), panel1);
  LineRatingRadioGroup->setObjectName(QStringLiteral("LineRatingRadioGroup"));
  LineRatingItems = new QButtonGroup(LineRatingRadioGroup);
  auto *ratingLayout = new QVBoxLayout(LineRatingRadioGroup);
  // The buttons get ids 0 to 2 and texts 243 to 245. The stored RATINGSEL is the id plus one, so
  // the order of the buttons is part of the data format.
  for (int item = 0; item < 3; ++item) {
    auto *button = new QRadioButton(LfFormText(243 + item), LineRatingRadioGroup);
    LineRatingItems->addButton(button, item);
    ratingLayout->addWidget(button);
  }

  auto *panelLayout = new QGridLayout(panel1);
  panelLayout->addWidget(Chk_UsePVvoltForSlack, 0, 0, 1, 2);
  panelLayout->addWidget(AutoTapGroupBox, 1, 0);
  panelLayout->addWidget(GroupBox1, 1, 1, 2, 1);
  panelLayout->addWidget(LineRatingRadioGroup, 2, 0);
  panelLayout->addWidget(Chk_DisplaySetupPanel, 3, 0, 1, 2);

  auto *buttons = new QHBoxLayout(bottom);
  buttons->addStretch(1);
  buttons->addWidget(But_Run);
  buttons->addWidget(But_Cancel);
  buttons->addWidget(But_Manual);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Pan_LoadflowReason);
  layout->addWidget(panel1, 1);
  layout->addWidget(bottom);

  connect(But_Run, &QPushButton::clicked, this, &TLoadFlowForm::But_RunClick);
  connect(But_Cancel, &QPushButton::clicked, this, &TLoadFlowForm::But_CancelClick);
  connect(But_Manual, &QPushButton::clicked, this, &TLoadFlowForm::ShowManual);
  resize(463, 337);
}

// Adapts the reason panel at the first showing only. Without the flag a later showing would take
// the panel's height off the size limits again. It is done here and not in the constructor because
// LoadflowReason is set after construction.
void TLoadFlowForm::showEvent(QShowEvent *event) {
  TStudyMainForm::showEvent(event);
  if (FReasonShown)
    return;
  FReasonShown = true;
  // A reason above 1 is the type of the study that waits for this load flow, and its name goes
  // into the text. For other reasons the panel is removed.
  if (LoadflowReason > 1) {
    Lab_LoadflowReason->setText(Lab_LoadflowReason->text().replace(QStringLiteral("xx"), StudyTypeName(LoadflowReason)));
    return;
  }
  const int panelHeight = Pan_LoadflowReason->sizeHint().height();
  Pan_LoadflowReason->hide();
  // The limits shrink by the height of the hidden panel but never drop below zero, and the maximum
  // never below the minimum. With a minimum of 300 and a panel of 40 the new minimum is 260; with
  // a minimum of 0 it stays 0.
  setMinimumHeight(std::max(0, minimumHeight() - panelHeight));
  setMaximumHeight(std::max(minimumHeight(), maximumHeight() - panelHeight));
}

// checkedId gives -1 when no button is checked; that becomes 0, so SaveSettings then stores
// RATINGSEL 1.
int TLoadFlowForm::LineRatingIndex() const { return std::max(0, LineRatingItems->checkedId()); }

// Fills the controls from the state's row. Without such a row the controls keep what they had, but
// the tap and rating options are still set up. The state number kept here is the one SaveSettings
// and the run work on.
void TLoadFlowForm::LoadStudySetup(int ADataStateId, int /*AStudySeq*/) {
  DataStateId = ADataStateId;
  TTable &nt = NetworkTable();
  if (nt.FindKey({NetworkId, ADataStateId, LfDataStateRecType})) {
    const auto real = [&](const char *column) { return nt.FieldByName(QLatin1String(column)).AsFloat(); };
    Ed_PMult->SetValue(real("PMULT"));
    Ed_QMult->SetValue(real("QMULT"));
    Ed_ConvTol->SetValue(real("CONVTOL"));
    Ed_OverloadFlag->SetValue(real("OLFLAG"));
    Ed_ItCount->SetValue(nt.FieldByName(QStringLiteral("ITERCOUNT")).AsInteger());
    Ed_BusLoLim->SetValue(real("BUSLV"));
    Ed_BusUpLim->SetValue(real("BUSHV"));
    const int autoTap = nt.FieldByName(QStringLiteral("AUTOTAP")).AsInteger();
    // A value outside the three selects none of the buttons.
    for (QRadioButton *button : {Radio_Off, Radio_On, Radio_Study}) {
      // Qt does not let the checked button of an exclusive group be unchecked directly, so
      // exclusivity is lifted for the moment of clearing. Otherwise the earlier choice would
      // survive an AUTOTAP outside 0 to 2.
      button->setAutoExclusive(false);
      button->setChecked(false);
      button->setAutoExclusive(true);
    }
    if (autoTap == 0)
      Radio_Off->setChecked(true);
    else if (autoTap == 1)
      Radio_On->setChecked(true);
    else if (autoTap == 2)
      Radio_Study->setChecked(true);
    // RATINGSEL counts from 1 and the button ids from 0: a stored 3 checks button 2. A stored 0
    // gives -1, for which the group has no button, and the choice is left as it is.
    const int ratingItem = nt.FieldByName(QStringLiteral("RATINGSEL")).AsInteger() - 1;
    if (QAbstractButton *item = LineRatingItems->button(ratingItem))
      item->setChecked(true);
    Chk_UsePVvoltForSlack->setChecked(nt.FieldByName(QStringLiteral("EXVAL1")).AsInteger() == 1);
    // An empty field counts as yes, so the set-up window appears for a state on which this choice
    // was never stored.
    const TField &display = nt.FieldByName(QStringLiteral("EXVAL2"));
    Chk_DisplaySetupPanel->setChecked(display.IsNull() || display.AsInteger() == 1);
  }
  // Comes after the buttons are set, because it looks at the checked choice and may change it, for
  // instance from fixed taps to On in the base state.
  SetupAutoTapOptions(*this, NetworkId, ADataStateId, LoadWorkingDataSet);
  nt.First();
}

// Checks the voltage limits and writes the controls to the state's row. False means that nothing
// was written, and But_RunClick then stops while the form is still open.
bool TLoadFlowForm::SaveSettings() {
  // Equal limits are refused as well: 1.05 for both would leave no voltage band between them.
  if (FloatLessOrEqual(Ed_BusUpLim->Value(), Ed_BusLoLim->Value())) {
    ShowInfoMessage(QStringLiteral("Please ensure bus upper voltage limit is greater than the lower limit."));
    Ed_BusUpLim->setFocus();
    return false;
  }
  // Writes through a table object of its own, not the form's cursor, which is why that cursor is
  // closed and reopened at the end.
  TTable nt(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, NetworkId));
  nt.Open();
  if (!nt.FindKey({NetworkId, DataStateId, LfDataStateRecType}))
    return false;
  nt.Edit();
  const auto setReal = [&](const char *column, double value) { nt.FieldByName(QLatin1String(column)).SetAsFloat(value); };
  const auto setInt = [&](const char *column, int value) { nt.FieldByName(QLatin1String(column)).SetAsInteger(value); };
  setReal("PMULT", Ed_PMult->Value());
  setReal("QMULT", Ed_QMult->Value());
  setReal("CONVTOL", Ed_ConvTol->Value());
  setReal("OLFLAG", Ed_OverloadFlag->Value());
  setInt("ITERCOUNT", Ed_ItCount->Value());
  setReal("BUSHV", Ed_BusUpLim->Value());
  setReal("BUSLV", Ed_BusLoLim->Value());
  // Turns the button id back into the stored number, the reverse of the step in LoadStudySetup:
  // button 2 is saved as 3.
  setInt("RATINGSEL", LineRatingIndex() + 1);
  setReal("EXVAL1", Chk_UsePVvoltForSlack->isChecked() ? 1 : 0);
  setReal("EXVAL2", Chk_DisplaySetupPanel->isChecked() ? 1 : 0);
  // With none of the three checked, as after loading an unknown value, the result is 0, the same
  // as Off.
  AutoTapMode = Radio_On->isChecked() ? 1 : Radio_Study->isChecked() ? 2 : 0;
  setInt("AUTOTAP", AutoTapMode);
  nt.Post();
  nt.Close();
  // The form's own cursor reads the row as written.
  FNetworkTable->Close();
  FNetworkTable->Open();
  FNetworkTable->First();
  return true;
}

// Tells whether missing impedance data deserves a message. A load flow that another study asked
// for always says yes; one the user started says yes when at least one of the five busbar items is
// chosen for display.
bool TLoadFlowForm::SinglePhaseLevelsNeeded() {
  if (LoadflowReason != UserReason)
    return true;
  // The busbar's single-phase level, its current and X/R, and its zero-sequence impedance.
  constexpr int busbarKind = 1;
  constexpr int singlePhaseItems[] = {12, 13, 14, 19, 20};
  TResultSelection selection;
  try {
    TTable options(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, NetworkId));
    options.SetReadOnly(true);
    options.Open();
    selection.LoadFromRecord(options);
  } catch (const std::exception &) {
    return true; // no options to go by: say what is missing
  }
  return std::any_of(std::begin(singlePhaseItems), std::end(singlePhaseItems),
                     [&](int item) { return selection.Contains(LoadFlowStudyType, busbarKind, item); });
}

// Finds the lowest impedance data level of the network and, when single-phase levels are wanted,
// lists the elements that fall short. If the walk throws, the message is shown and the level is 0,
// so the run goes on instead of ending here.
int TLoadFlowForm::ImpedanceDataLevel() {
  // Only a run that needs single-phase levels says which elements cannot give them.
  const bool announce = SinglePhaseLevelsNeeded();
  bool headed = false;
  const auto lowElement = [&](int typeCode, const QString &name) {
    // std::exchange returns the old value while setting the flag, so the heading is written before
    // the first low element and not again; with no low element there is no heading.
    if (!std::exchange(headed, true))
      LfCalcWindowLine(QStringLiteral("INFORMATION - The following elements do not have sufficient impedance data "
                                      "for Loadflow to calculate  single phase fault levels:"));
    int count = 0;
    LfCalcWindowLine(FormatMessageText(StudyMessageType, LfLowImpedanceContext, LfLowImpedanceMessage,
                                       {GetMessageText(StudyMessageType, LfTypeNameContext, typeCode), name}, count));
  };
  try {
    // An empty function keeps the walk silent but gives the same level. Both arms are converted to
    // the same function type because the conditional operator needs one.
    return LoadFlowImpedanceDataLevel(Tables(), announce ? std::function<void(int, const QString &)>(lowElement)
                                                         : std::function<void(int, const QString &)>());
  } catch (const std::exception &e) {
    ShowStudyMessage(1, 41, {}, {}, MessageOf(e));
    return 0;
  }
}

// Reads the row as stored, so SaveSettings has to come first for edits in the window to count. A
// missing row is passed on as EStudyMainForm with its message unchanged.
TLoadFlowSettings TLoadFlowForm::ReadRunSettings() {
  TLoadFlowSettings settings;
  try {
    settings = ReadLoadFlowSettings(NetworkId, DataStateId);
  } catch (const EStudySettingsMissing &e) {
    throw EStudyMainForm(e.Message());
  }
  FRatingSel = settings.RatingSelection;
  AutoTapMode = settings.AutoTap;
  return settings;
}

// Adds to the program's own information what the caller must supply: the impedance level and the
// last change of the network. Without a diagram window, or without change information, the two
// change fields stay empty.
TLoadFlowRunInfo TLoadFlowForm::BuildRunInfo() {
  TLoadFlowRunInfo run = ProgramRunInfo();
  run.ImpedanceDataLevel = ImpedanceDataLevel();
  const TDataChangeInfo *change = DiagramWindow() ? DiagramWindow()->DataChangeInfo() : nullptr;
  run.ChangeDate = change ? change->ChangeDateField() : QString();
  run.ChangeId = change ? change->ChangeIdField() : QString();
  return run;
}

// Packs the same settings and run information that a run uses. The settings are read first, so a
// missing row throws before the impedance walk begins and writes its lines.
TLfSetupData TLoadFlowForm::BuildSetupRecord() {
  const TLoadFlowSettings settings = ReadRunSettings();
  return PackSetup(settings, BuildRunInfo());
}

// Makes the set-up table when it is missing and reuses the cursor when it is already there. The
// abort stands outside the try, so it keeps its type and ends a run quietly, while a failure to
// open is wrapped with a message for the user.
TTable &TLoadFlowForm::OpenSetupForWriting() {
  if (!LfWorkingTableExists(TNetworkTableKind::SS, NetworkId, DataStateId) && !CreateEmptyStudyTable(TNetworkTableKind::SS))
    throw EStudyAbort(QStringLiteral("The study set-up table could not be made."));
  try {
    if (!FStudySetupTable)
      FStudySetupTable = WorkingTable(StateTableName(TNetworkTableKind::SS), false);
    if (!FStudySetupTable->Active())
      FStudySetupTable->Open();
    return *FStudySetupTable;
  } catch (const std::exception &e) {
    throw EStudyMainForm(QStringLiteral("Error saving study setup: ") + MessageOf(e));
  }
}

// Asks nothing: it edits the state's set-up row, or appends one with its key fields. Sequence 0 is
// fixed, so a state has one load-flow set-up that each run writes over. It returns true or throws.
bool TLoadFlowForm::ConfirmOverwrite() {
  TTable &ss = OpenSetupForWriting();
  try {
    const auto setInt = [&](const char *column, int value) { ss.FieldByName(QLatin1String(column)).SetAsInteger(value); };
    if (ss.FindKey({NetworkId, DataStateId, LoadFlowStudyType, 0, 0})) {
      ss.Edit();
    } else {
      ss.Append();
      setInt("NETID", NetworkId);
      setInt("STATEID", DataStateId);
      setInt("STUDYTYPE", LoadFlowStudyType);
      setInt("STUDYSEQ", 0);
      setInt("RECTYPE", 0);
    }
    ss.FieldByName(QStringLiteral("SAVERESULTS")).SetAsBoolean(true);
    ss.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
    ss.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    setInt("CONTROL", 1);
    ss.Post();
    return true;
  } catch (const std::exception &e) {
    throw EStudyMainForm(QStringLiteral("Error saving study setup: ") + MessageOf(e));
  }
}

namespace {

// The changes of a run to several working tables, kept back until they are applied together;
// leaving the scope without the apply drops them from every table.
class TLfRunWork {
public:
  TLfRunWork() = default;
  // Not copyable, because a copy's destructor would drop the changes the original still holds.
  TLfRunWork(const TLfRunWork &) = delete;
  TLfRunWork &operator=(const TLfRunWork &) = delete;
  // Each table has its own try, so one that fails does not keep the others from being reset, and
  // no exception leaves the destructor, which would end the program.
  ~TLfRunWork() {
    for (TTable *table : FTables) {
      try {
        if (table->Active())
          table->CancelUpdates();
        table->SetCachedUpdates(false);
      } catch (const std::exception &) {
        // The table's own transaction ends with its connection in any case.
      }
    }
  }
  // Keeps a pointer, not ownership: the table has to outlive this object. Call it before the
  // table's first change, since caching covers what is written after it is turned on.
  void Hold(TTable &table) {
    table.SetCachedUpdates(true);
    FTables.push_back(&table);
  }
  // The held tables, none changed yet, write through one transaction over all their files,
  // which the apply then commits rather than writing every change a second time.
  void Share() { ShareCachedUpdates(FTables); }
  // The list is cleared last. If applying throws, the tables are still listed and the destructor
  // drops their changes; after success the destructor has nothing left to do.
  void Apply() {
    ApplyUpdates(FTables);
    for (TTable *table : FTables)
      table->SetCachedUpdates(false);
    FTables.clear();
  }

private:
  std::vector<TTable *> FTables;
};

} // namespace

bool TLoadFlowForm::FillSummaryRecord() { return FRun->StoreSummary(SummaryTabulon(), StatusCode); }

// Saves the settings and carries out the whole run. It is also called without the window ever
// being shown, when the user has turned the set-up window off.
void TLoadFlowForm::But_RunClick() {
  if (!SaveSettings())
    return;
  // Hidden and not closed, because the form's members carry the run; EndRun closes it.
  hide();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Stands until the solve gives an answer, so a run that ends earlier is not taken for a solved
  // one.
  StatusCode = 1;
  bool stored = false;
  // A run the user stops, or whose data cannot be passed, ends quietly.
  const auto quietOnAbort = [](const std::function<bool()> &work) -> Result<void> {
    // A false answer and an EStudyAbort both become a failure without text, which the end of the
    // run shows no message for. Other exceptions are not caught here and pass on to RunSteps.
    try {
      if (work())
        return {};
    } catch (const EStudyAbort &) {
    }
    return TStepFailure();
  };
  const Result<void> run = RunSteps({
      TStep(1, [&] { return quietOnAbort([this] { return PassStudyData(); }); }),
      TStep(2, [&] {
        return quietOnAbort([this] {
          PhaseEnded("passing");
          StatusCode = LoadflowStatusCode(EngineModule->SolveCalculation());
          PhaseEnded("solve");
          ShowRunStatus();
          return true;
        });
      }),
      TStep(3, [&] {
        return quietOnAbort([&] {
          // Nothing is stored unless the status is one whose results are kept. The flag stays
          // false as well when an earlier step ends the run, and the code after the steps relies
          // on that.
          stored = LoadflowResultsStored(StatusCode) && StoreStudyResults();
          if (!stored)
            ShowRunResultMessage(false);
          return stored;
        });
      }),
      TStep(4, [&] {
        return quietOnAbort([this] {
          MarkDiagramResultsChanged(true);
          ShowOrQueueResults();
          return true;
        });
      }),
  });
  // The settings were saved before the run, so without new results the earlier load flow may no
  // longer match them and must not count as solved.
  if (!stored)
    MarkStoredLoadflowOutOfDate();
  // Comes before the error message, so that the wait cursor is gone and the form closed when the
  // message appears.
  EndRun();
  if (!run && !run.Failure().Text.isEmpty())
    ShowErrorMessage(run.Failure().Text);
}

// Gathers all a run needs and passes the network to the engine. The libraries and element tables
// are opened first, and the engine must exist before FRun, which keeps a reference to it.
bool TLoadFlowForm::PassStudyData() {
  TStudyMainForm::SetStudyKey(NetworkId, DataStateId, LoadFlowStudyType, 0, 0);
  OpenNetworkLibraries();
  OpenElementTables();
  EngineModule = LfEngineFactory() ? LfEngineFactory()() : TCalculationModule::Create<TLoadflowModule>();
  // Made before BuildRunInfo is called, as that may write lines about elements with low impedance
  // data.
  FCalcWindow.emplace();
  NetworkTable().FindKey({NetworkId, 0, 1});
  FormCaption(ToWindows1252(GetMessageText(StudyMessageType, LfCaptionContext, LfCaptionMessage) + QLatin1Char(' ') +
                            NetworkTable().FieldByName(QStringLiteral("NAME")).AsString())
                  .constData());
  const int elements = CountElements();
  ShowProgressBar(&elements, "Loading data...");
  ElementCount = 0;
  FRun = std::make_unique<TLoadFlowRun>(Tables(), *this, *EngineModule, ResultWriter());
  // Read through the form and not by the run's own ReadSettings, so that FRatingSel and
  // AutoTapMode are set from the same reading.
  FRun->Settings = ReadRunSettings();
  FRun->Info = BuildRunInfo();
  FRun->LoadWorkingDataSet = LoadWorkingDataSet;
  // The diagram window is looked up when an element fails, not now, and a run without one does
  // nothing here.
  FRun->FocusElement = [this](int typeCode, int seqNo) {
    if (TNetDiagWin *window = DiagramWindow())
      window->FocusElement(typeCode, seqNo, nullptr, true, true);
  };
  PhaseEnded("loading");
  return FRun->Pass([this] {
    ++ElementCount;
    MoveProgressBar(&ElementCount);
  });
}

// Gives the progress bar its total; live rows of the listed types are counted. The bar moves one
// step per row walked, so a type added to the walk belongs in this list too, or the bar will not
// end at its full length.
int TLoadFlowForm::CountElements() {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(TypeCode) AS ElemCount"),
                           QStringLiteral("FROM ") + SqlIdentifier(StateTableName(TNetworkTableKind::ED)),
                           QStringLiteral("WHERE (TypeCode IN (1,2,3,4,5,7,8,9,10,14,15))"),
                           QStringLiteral("  AND (RecType=0)")});
  query.Open();
  return query.Fields(0).AsInteger();
}

bool TLoadFlowForm::StoreStudyResults() {
  // The set-up row, the discarding of the earlier results, the new results and the summary
  // stand or fall together: a run that fails part way leaves the last load flow as it was.
  FStudySetupTable = WorkingTable(StateTableName(TNetworkTableKind::SS), false);
  TTable &setup = OpenSetupForWriting();
  if (!OpenResultTables())
    return false;
  // From here until the apply, each return and each exception runs this object's destructor, which
  // drops the changes held so far.
  TLfRunWork work;
  work.Hold(setup);
  work.Hold(SummaryTabulon());
  work.Hold(ElementTabulon());
  // Must follow the last Hold and precede ConfirmOverwrite, which makes the first change: the
  // tables join the shared transaction while still unchanged.
  work.Share();
  ConfirmOverwrite();
  if (!FRun->StoreElementResults(ElementTabulon()))
    return false;
  PhaseEnded("storing");
  if (!FillSummaryRecord())
    return false;
  work.Apply();
  PhaseEnded("summary");
  return true;
}

// After a solved load flow that another study was waiting for, that study is queued and nothing is
// shown. Otherwise the load flow's own results are shown, with a warning when they are diagnostic.
// Without a diagram there is nothing to do.
void TLoadFlowForm::ShowOrQueueResults() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  if (StatusCode == LfStatusSolved && LoadflowReason > 1) {
    // Queued and not started here, because this run still holds its engine and libraries until
    // EndRun.
    window->QueueStudyRun(LoadflowReason, UserReason);
    return;
  }
  window->ShowResults(LoadFlowStudyType, 0, 0);
  if (StatusCode == LfStatusDiagnostic)
    ShowInfoMessage(QStringLiteral("The Loadflow calculation was stopped or has failed. Results are available for "
                                   "display, but please note that these are for diagnostic purposes only."));
}

// With no summary table or row there is nothing to mark. Once marked, the load flow no longer lets
// a child state fix its taps at it, since LfParentLoadflowValid wants status 0. An error is shown
// and not thrown, so But_RunClick still reaches EndRun.
void TLoadFlowForm::MarkStoredLoadflowOutOfDate() {
  try {
    if (!LfWorkingTableExists(TNetworkTableKind::SR, NetworkId, DataStateId))
      return;
    TTable summary(QString(WorkingDBAlias), StateTableName(TNetworkTableKind::SR));
    summary.Open();
    if (!summary.FindKey({NetworkId, DataStateId, LoadFlowStudyType, 0, 0}))
      return;
    summary.Edit();
    summary.FieldByName(QStringLiteral("STATUSCODE")).SetAsInteger(LfStatusOutOfDate);
    summary.Post();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("The stored load flow could not be marked out of date: ") + MessageOf(e));
  }
}

void TLoadFlowForm::ShowRunStatus() {
  // The window would otherwise say nothing of how the run went: the listing says it.
  try {
    PutListingStatus(EngineModule->GetFileNames().Listing);
  } catch (const std::exception &) {
    // An engine that cannot name its listing leaves the window as it is; the run goes on.
  }
}

void TLoadFlowForm::EndRun() {
  // The engine may be missing when a run ended before it was made. It is cleaned up before FRun is
  // released.
  if (EngineModule)
    EngineModule->CleanUp();
  FCalcWindow.reset();
  FRun.reset();
  FreeNetworkLibraries();
  close();
  // Qt keeps override cursors on a stack, so this one call answers the one made in But_RunClick;
  // without it the wait cursor would stay.
  QGuiApplication::restoreOverrideCursor();
}

void TLoadFlowForm::But_CancelClick() {
  CancelStudy();
  close();
}

// A request made while a load-flow form exists is dropped, even if its reason differs.
void ShowLoadflowStudy(TNetDiagWin &ADiagramWindow, int AReason) {
  if (TLoadFlowForm::Instance())
    return;
  auto *form = new TLoadFlowForm(&ADiagramWindow);
  try {
    // Set before the form is shown or run: showEvent reads the reason for the panel, and the run
    // reads it to decide on messages and on the study to queue.
    form->LoadflowReason = AReason;
    form->BindToDiagram(ADiagramWindow);
    form->LoadStudySetup(ADiagramWindow.DataStateID(), 0);
  } catch (const std::exception &e) {
    form->close();
    ShowErrorMessage(MessageOf(e));
    return;
  }
  // The box was filled from the stored settings just before. When it is off the run starts at once
  // with those settings, and EndRun closes the form that was never shown.
  if (form->Chk_DisplaySetupPanel->isChecked())
    form->show();
  else
    form->But_RunClick();
}
