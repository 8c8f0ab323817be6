#include "studies/FaultStudy.h"

#include "diagram/NetDiagWin.h"
#include "diagram/SelectElementPopupMenu.h"
#include "components/calvisk/Calvisk.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/WorkingSet.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/CodePage.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/ElementReaders.h"
#include "studies/FaultFacade.h"
#include "studies/FaultRun.h"
#include "studies/FaultModule.h"
#include "studies/Frm_StudyMain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr int FaultTextContext = 8021;
constexpr int FaultManualPage = 17;
constexpr int KindNameContext = 8020;

QString FaultText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, FaultTextContext, number); }

void CalcWindowLine(const QString &text) { PutMessage(ToWindows1252(text).constData()); }

// A number field's text as the set-up stores it: a blank one is 0; none when it is no number.
std::optional<double> SetupNumber(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return 0.0;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The quantity a field's label names: its caption without the accelerator and the colon.
QString FieldCaption(const QLabel &label) {
  QString caption = label.text().remove(QLatin1Char('&')).trimmed();
  if (caption.endsWith(QLatin1Char(':')))
    caption.chop(1);
  return caption;
}

// The lowest library data level each fault type needs: positive sequence (1), negative (2),
// zero (3).
struct TFaultLevel {
  int FaultType;
  int Level;
};
constexpr TFaultLevel FaultCapabilityLevels[] = {{1, 3}, {2, 2}, {3, 3}, {4, 1}, {5, 3}, {6, 3}};

int RequiredDataLevel(int faultType) {
  for (const TFaultLevel &entry : FaultCapabilityLevels)
    if (entry.FaultType == faultType)
      return entry.Level;
  return 3;
}

// The kinds whose library data the capability check reads, with the message counting the
// failures of each.
struct TCapabilityKind {
  int TypeCode;
  int CountMessage;
};
constexpr TCapabilityKind CapabilityKinds[] = {
    {tcLine, 41}, {tcCable, 71}, {tcTransformer, 72}, {tcSynchronousMachine, 73}};

// The reasons EntriesValidated stops, and what each tells the user.
enum TEntryError { eeTitleToChange = -1, eeNoTitle = 0, eeNoElement = 1, eeDeenergised = 2, eePosition = 3 };

// The stored set-ups written before motor contribution had a column of its own kept it in
// the reactance option.
constexpr double MotorContributionColumnVersion = 7;

QRadioButton *AddRadioItem(QGroupBox &group, QButtonGroup &items, const QString &caption, int id) {
  auto *button = new QRadioButton(caption, &group);
  button->setObjectName(group.objectName() + QStringLiteral("_Item") + QString::number(id));
  items.addButton(button, id);
  return button;
}

} // namespace

TFaultStudyForm::TFaultStudyForm(QWidget *AOwner) : TStudyMainForm(AOwner) {
  setObjectName(QStringLiteral("FaultStudyForm"));
  StudyType = FaultStudyType;
  HelpMessageId = FaultManualPage;
  BuildControls();
}

TFaultStudyForm::~TFaultStudyForm() = default;

void TFaultStudyForm::BuildControls() {
  setWindowTitle(FaultText(32));
  GroupBox_Name = new QGroupBox(this);
  GroupBox_Name->setObjectName(QStringLiteral("GroupBox_Name"));
  Label_Name = new QLabel(FaultText(10), GroupBox_Name);
  Label_Name->setObjectName(QStringLiteral("Label_Name"));
  DBEdit_Title = new QLineEdit(GroupBox_Name);
  DBEdit_Title->setObjectName(QStringLiteral("DBEdit_Title"));
  DBEdit_Title->setMaxLength(80);
  Label_Name->setBuddy(DBEdit_Title);
  Button_Memo = new QPushButton(FaultText(11), GroupBox_Name);
  Button_Memo->setObjectName(QStringLiteral("Button_Memo"));
  Button_Copy = new QPushButton(FaultText(12), GroupBox_Name);
  Button_Copy->setObjectName(QStringLiteral("Button_Copy"));
  auto *nameLayout = new QVBoxLayout(GroupBox_Name);
  auto *titleRow = new QHBoxLayout;
  titleRow->addWidget(Label_Name);
  titleRow->addWidget(DBEdit_Title, 1);
  titleRow->addWidget(Button_Memo);
  titleRow->addWidget(Button_Copy);
  nameLayout->addLayout(titleRow);
  PlaceCommonCheckBoxes(*GroupBox_Name);

  GroupBox_FaultParam = new QGroupBox(FaultText(1), this);
  GroupBox_FaultParam->setObjectName(QStringLiteral("GroupBox_FaultParam"));
  Lab_FaultType = new QLabel(FaultText(8), GroupBox_FaultParam);
  Lab_FaultType->setObjectName(QStringLiteral("Lab_FaultType"));
  ComboBox_FaultType = new QComboBox(GroupBox_FaultParam);
  ComboBox_FaultType->setObjectName(QStringLiteral("ComboBox_FaultType"));
  Lab_FaultType->setBuddy(ComboBox_FaultType);
  auto *faultLayout = new QGridLayout(GroupBox_FaultParam);
  faultLayout->addWidget(Lab_FaultType, 0, 0);
  faultLayout->addWidget(ComboBox_FaultType, 0, 1);
  const struct {
    QLabel **Label;
    const char *LabelName;
    int Caption;
    QLineEdit **Edit;
    const char *EditName;
    double TFaultSettings::*Field;
  } impedances[] = {{&Label_Rph, "Label_Rph", 20, &DBEdit_Rph, "DBEdit_Rph", &TFaultSettings::FaultResistanceOhm},
                    {&Label_Xph, "Label_Xph", 21, &DBEdit_Xph, "DBEdit_Xph", &TFaultSettings::FaultReactanceOhm},
                    {&Label_Rgrnd, "Label_Rgrnd", 22, &DBEdit_Rgrnd, "DBEdit_Rgrnd", &TFaultSettings::EarthResistanceOhm},
                    {&Label_Xgrnd, "Label_Xgrnd", 23, &DBEdit_Xgrnd, "DBEdit_Xgrnd", &TFaultSettings::EarthReactanceOhm}};
  int row = 1;
  for (const auto &item : impedances) {
    *item.Label = new QLabel(FaultText(item.Caption), GroupBox_FaultParam);
    (*item.Label)->setObjectName(QLatin1String(item.LabelName));
    *item.Edit = new QLineEdit(GroupBox_FaultParam);
    (*item.Edit)->setObjectName(QLatin1String(item.EditName));
    (*item.Label)->setBuddy(*item.Edit);
    BindEdit(*item.Edit, item.Field);
    faultLayout->addWidget(*item.Label, row, 0);
    faultLayout->addWidget(*item.Edit, row, 1);
    ++row;
  }

  GroupBox_StudyParams = new QGroupBox(FaultText(19), this);
  GroupBox_StudyParams->setObjectName(QStringLiteral("GroupBox_StudyParams"));
  Chk_MotContrib = new QCheckBox(FaultText(47), GroupBox_StudyParams);
  Chk_MotContrib->setObjectName(QStringLiteral("Chk_MotContrib"));
  Lab_ReacOption = new QLabel(FaultText(24), GroupBox_StudyParams);
  Lab_ReacOption->setObjectName(QStringLiteral("Lab_ReacOption"));
  Cbo_ReacOption = new QComboBox(GroupBox_StudyParams);
  Cbo_ReacOption->setObjectName(QStringLiteral("Cbo_ReacOption"));
  Lab_ReacOption->setBuddy(Cbo_ReacOption);
  Chk_ApplyReacOpToSimpleModel = new QCheckBox(FaultText(75), GroupBox_StudyParams);
  Chk_ApplyReacOpToSimpleModel->setObjectName(QStringLiteral("Chk_ApplyReacOpToSimpleModel"));
  auto *paramsLayout = new QGridLayout(GroupBox_StudyParams);
  paramsLayout->addWidget(Chk_MotContrib, 0, 0, 1, 2);
  paramsLayout->addWidget(Lab_ReacOption, 1, 0);
  paramsLayout->addWidget(Cbo_ReacOption, 1, 1);
  paramsLayout->addWidget(Chk_ApplyReacOpToSimpleModel, 2, 0, 1, 2);

  RadioGroup_FaultOption = new QGroupBox(FaultText(13), this);
  RadioGroup_FaultOption->setObjectName(QStringLiteral("RadioGroup_FaultOption"));
  FaultOptionItems = new QButtonGroup(RadioGroup_FaultOption);
  auto *optionLayout = new QVBoxLayout(RadioGroup_FaultOption);
  optionLayout->addWidget(AddRadioItem(*RadioGroup_FaultOption, *FaultOptionItems, FaultText(15), 0));
  optionLayout->addWidget(AddRadioItem(*RadioGroup_FaultOption, *FaultOptionItems, FaultText(14), 1));

  GroupBox_Location = new QGroupBox(FaultText(16), this);
  GroupBox_Location->setObjectName(QStringLiteral("GroupBox_Location"));
  Label_ID_Val = new QLabel(QStringLiteral("(Selected element has no id)"), GroupBox_Location);
  Label_ID_Val->setObjectName(QStringLiteral("Label_ID_Val"));
  Label_ID_Val->setWordWrap(true);
  Label_Position = new QLabel(FaultText(18), GroupBox_Location);
  Label_Position->setObjectName(QStringLiteral("Label_Position"));
  DBEdit_FaultPosition = new QLineEdit(GroupBox_Location);
  DBEdit_FaultPosition->setObjectName(QStringLiteral("DBEdit_FaultPosition"));
  Label_Position->setBuddy(DBEdit_FaultPosition);
  BindEdit(DBEdit_FaultPosition, &TFaultSettings::PositionPercent);
  Button_SelectFault = new QPushButton(FaultText(17), GroupBox_Location);
  Button_SelectFault->setObjectName(QStringLiteral("Button_SelectFault"));
  auto *locationLayout = new QGridLayout(GroupBox_Location);
  locationLayout->addWidget(Label_ID_Val, 0, 0, 1, 3);
  locationLayout->addWidget(Label_Position, 1, 0);
  locationLayout->addWidget(DBEdit_FaultPosition, 1, 1);
  locationLayout->addWidget(Button_SelectFault, 1, 2);

  RadioGroup_OutputOption = new QGroupBox(FaultText(27), this);
  RadioGroup_OutputOption->setObjectName(QStringLiteral("RadioGroup_OutputOption"));
  OutputOptionItems = new QButtonGroup(RadioGroup_OutputOption);
  new QHBoxLayout(RadioGroup_OutputOption);
  SetOutputOptions(3);

  auto *bottom = new QWidget(this);
  Button_Run = new QPushButton(FaultText(30), bottom);
  Button_Run->setObjectName(QStringLiteral("Button_Run"));
  // Return runs the study, wherever the focus stands but on another button.
  Button_Run->setDefault(true);
  Button_Cancel = new QPushButton(FaultText(31), bottom);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  But_Manual = new QPushButton(QStringLiteral("&Manual"), bottom);
  But_Manual->setObjectName(QStringLiteral("But_Manual"));
  But_Manual->setToolTip(QStringLiteral("View Manual Entry"));
  auto *buttons = new QHBoxLayout(bottom);
  buttons->addStretch(1);
  buttons->addWidget(Button_Run);
  buttons->addWidget(Button_Cancel);
  buttons->addWidget(But_Manual);

  auto *grid = new QGridLayout(this);
  grid->addWidget(GroupBox_Name, 0, 0, 1, 2);
  grid->addWidget(GroupBox_FaultParam, 1, 0);
  grid->addWidget(GroupBox_StudyParams, 1, 1);
  grid->addWidget(RadioGroup_FaultOption, 2, 0);
  grid->addWidget(GroupBox_Location, 2, 1);
  grid->addWidget(RadioGroup_OutputOption, 3, 0, 1, 2);
  grid->addWidget(bottom, 4, 0, 1, 2);

  connect(ComboBox_FaultType, &QComboBox::activated, this, &TFaultStudyForm::ComboBox_FaultTypeChange);
  connect(FaultOptionItems, &QButtonGroup::idClicked, this, &TFaultStudyForm::RadioGroup_FaultOptionClick);
  connect(OutputOptionItems, &QButtonGroup::idClicked, this, &TFaultStudyForm::RadioGroup_OutputOptionClick);
  connect(Cbo_ReacOption, &QComboBox::activated, this, &TFaultStudyForm::Cbo_ReacOptionChange);
  connect(Chk_MotContrib, &QCheckBox::clicked, this, &TFaultStudyForm::Chk_MotContribClick);
  connect(Chk_ApplyReacOpToSimpleModel, &QCheckBox::clicked, this,
          &TFaultStudyForm::Chk_ApplyReacOpToSimpleModelClick);
  connect(Button_Memo, &QPushButton::clicked, this, &TFaultStudyForm::Button_MemoClick);
  connect(Button_Copy, &QPushButton::clicked, this, &TFaultStudyForm::Button_CopyClick);
  connect(Button_Cancel, &QPushButton::clicked, this, &TFaultStudyForm::Button_CancelClick);
  connect(Button_SelectFault, &QPushButton::clicked, this, &TFaultStudyForm::Button_SelectFaultClick);
  connect(Button_Run, &QPushButton::clicked, this, &TFaultStudyForm::Button_RunClick);
  connect(But_Manual, &QPushButton::clicked, this, &TFaultStudyForm::ShowManual);
  connect(DBEdit_Title, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (Writable())
      SetSetupTitle(text);
  });
  resize(601, 410);
}

void TFaultStudyForm::BindEdit(QLineEdit *AEdit, double TFaultSettings::*AField) {
  connect(AEdit, &QLineEdit::textEdited, this, [this, AField](const QString &text) {
    if (!Writable())
      return;
    // A text that is no number leaves the stored value; the run refuses it by the field's name.
    if (const std::optional<double> value = SetupNumber(text))
      SetSetup(AField, *value);
  });
}

bool TFaultStudyForm::NumbersReadable() {
  const std::pair<QLabel *, QLineEdit *> fields[] = {{Label_Rph, DBEdit_Rph},
                                                     {Label_Xph, DBEdit_Xph},
                                                     {Label_Rgrnd, DBEdit_Rgrnd},
                                                     {Label_Xgrnd, DBEdit_Xgrnd},
                                                     {Label_Position, DBEdit_FaultPosition}};
  for (const auto &[label, edit] : fields) {
    if (!edit->isVisibleTo(this) || SetupNumber(edit->text()))
      continue;
    int count = 0;
    ShowInfoMessage(
        FormatMessageText(StudyMessageType, 8001, 300, {FieldCaption(*label), edit->text().trimmed()}, count));
    edit->setFocus();
    return false;
  }
  return true;
}

void TFaultStudyForm::SetOutputOptions(int ACount) {
  const int selected = OutputOptionItems->checkedId();
  for (QAbstractButton *button : OutputOptionItems->buttons()) {
    OutputOptionItems->removeButton(button);
    delete button;
  }
  const int captions[] = {28, 29, 70};
  for (int item = 0; item < ACount; ++item)
    RadioGroup_OutputOption->layout()->addWidget(
        AddRadioItem(*RadioGroup_OutputOption, *OutputOptionItems, FaultText(captions[item]), item));
  // A choice the shorter list no longer holds falls back to its second item.
  const int keep = selected < 0 ? -1 : selected < ACount ? selected : 1;
  if (QAbstractButton *button = OutputOptionItems->button(keep))
    button->setChecked(true);
}

// --- The set-up row ---

bool TFaultStudyForm::Writable() const {
  if (Loading || !FStudySetupTable || !FStudySetupTable->Active())
    return false;
  const TDataSetState state = FStudySetupTable->State();
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

TFaultSettings TFaultStudyForm::Setup() const { return ReadFaultSettings(StudySetupTable()); }

void TFaultStudyForm::SetSetup(int32_t TFaultSettings::*AField, int32_t AValue) {
  WriteFaultSetting(StudySetupTable(), AField, AValue);
}

void TFaultStudyForm::SetSetup(double TFaultSettings::*AField, double AValue) {
  WriteFaultSetting(StudySetupTable(), AField, AValue);
}

void TFaultStudyForm::SetSetupTitle(const QString &ATitle) {
  StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(ATitle);
}

void TFaultStudyForm::InitStudySetupRecord() {
  TStudyMainForm::InitStudySetupRecord();
  WriteFaultSettings(NewFaultSettings(), StudySetupTable());
}

void TFaultStudyForm::ShowMachineOptions() {
  const TFaultSettings setup = Setup();
  SetupMotorContribution(*Chk_MotContrib, setup.MotorContribution == 1);
  const int option = SetupReactanceOption(*Cbo_ReacOption, *Lab_ReacOption, *Chk_ApplyReacOpToSimpleModel,
                                          setup.ReactanceOption, setup.ReactanceOptionOnSimpleModels == 1);
  if (option != setup.ReactanceOption && Writable())
    SetSetup(&TFaultSettings::ReactanceOption, option);
}

void TFaultStudyForm::FormShow() {
  ComboBox_FaultType->clear();
  const int lastType = StudyType == FaultStudyType ? 7 : 5;
  for (int number = 2; number <= lastType; ++number)
    ComboBox_FaultType->addItem(FaultText(number));
  StartNewSetupRecord();
  InitStudySetupRecord();
  Loading = true;
  LoadSetupToControls();
  Loading = false;
  UpdateFaultLocation();
  OpenNetworkLibraries();
  ShowMachineOptions();
  DBEdit_Title->setFocus();
}

void TFaultStudyForm::LoadSetupToControls() {
  const bool loading = std::exchange(Loading, true);
  const TFaultSettings setup = Setup();
  if (QAbstractButton *item = FaultOptionItems->button(setup.LocationOption - 1))
    item->setChecked(true);
  ComboBox_FaultType->setCurrentIndex(setup.FaultType - 1);
  Cbo_ReacOption->setCurrentIndex(setup.ReactanceOption - 1);
  if (QAbstractButton *item = OutputOptionItems->button(setup.OutputOption - 1))
    item->setChecked(true);
  SetSaveResults(StudySetupTable().FieldByName(QStringLiteral("SAVERESULTS")).AsBoolean());
  DBEdit_Title->setText(StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString());
  const std::pair<QLineEdit *, double> edits[] = {{DBEdit_Rph, setup.FaultResistanceOhm},
                                                   {DBEdit_Xph, setup.FaultReactanceOhm},
                                                   {DBEdit_Rgrnd, setup.EarthResistanceOhm},
                                                   {DBEdit_Xgrnd, setup.EarthReactanceOhm},
                                                   {DBEdit_FaultPosition, setup.PositionPercent}};
  for (const auto &[edit, value] : edits)
    edit->setText(FormatRealTrimmed(6, value));
  Loading = loading;
}

void TFaultStudyForm::LoadStudySetup(int ADataStateId, int AStudySeq) {
  const bool found = LocateStoredSetup(ADataStateId, AStudySeq);
  if (!found) {
    StudySetupSearchTable().Close();
    ShowStudyMessage(2, 50);
    return;
  }
  TTable &stored = StudySetupSearchTable();
  LoadedStateId = ADataStateId;
  LoadedStudySeq = AStudySeq;
  CopySetupRecord(stored, StudySetupTable());
  const double version = stored.FieldByName(QStringLiteral("VERSION")).AsFloat();
  if ((StudyType == FaultStudyType || StudyType == stProtectionCoordination) && version > 0 &&
      version < MotorContributionColumnVersion)
    SetSetup(&TFaultSettings::MotorContribution, ReadFaultSettings(stored).ReactanceOption == 2 ? 0 : 1);
  stored.Close();
  LoadSetupToControls();
  ComboBox_FaultTypeChange();
  UpdateFaultLocation();
  ShowMachineOptions();
}

// --- The controls' handlers ---

void TFaultStudyForm::ComboBox_FaultTypeChange() {
  const int index = ComboBox_FaultType->currentIndex();
  const bool earth = index == 0 || index == 2;
  for (QWidget *control : std::initializer_list<QWidget *>{Label_Rgrnd, DBEdit_Rgrnd, Label_Xgrnd, DBEdit_Xgrnd})
    control->setVisible(earth);
  if (StudyType == FaultStudyType) {
    const bool openConductor = index == 4 || index == 5;
    if (openConductor) {
      SetOutputOptions(2);
      if (QAbstractButton *item = FaultOptionItems->button(0))
        item->setChecked(true);
      RadioGroup_FaultOption->setEnabled(false);
      // An open conductor is in a branch: it is never at a busbar, nor at every busbar.
      if (Writable() && Setup().LocationOption != 1)
        SetSetup(&TFaultSettings::LocationOption, 1);
      if (Setup().ElementTypeCode == tcBusbar && StudySetupTable().State() != TDataSetState::dsBrowse) {
        SetSetup(&TFaultSettings::ElementTypeCode, 0);
        SetSetup(&TFaultSettings::ElementSeqNo, 0);
      }
      UpdateFaultLocation();
    } else {
      SetOutputOptions(3);
      RadioGroup_FaultOption->setEnabled(true);
    }
    if (Writable() && OutputOptionItems->checkedId() >= 0)
      SetSetup(&TFaultSettings::OutputOption, OutputOptionItems->checkedId() + 1);
  }
  if (Writable())
    SetSetup(&TFaultSettings::FaultType, index + 1);
}

void TFaultStudyForm::RadioGroup_FaultOptionClick() {
  if (Writable())
    SetSetup(&TFaultSettings::LocationOption, FaultOptionItems->checkedId() + 1);
  UpdateFaultLocation();
}

void TFaultStudyForm::RadioGroup_OutputOptionClick() {
  if (Writable())
    SetSetup(&TFaultSettings::OutputOption, OutputOptionItems->checkedId() + 1);
}

void TFaultStudyForm::Cbo_ReacOptionChange() {
  if (Writable())
    SetSetup(&TFaultSettings::ReactanceOption, Cbo_ReacOption->currentIndex() + 1);
}

void TFaultStudyForm::Chk_MotContribClick() {
  if (Writable())
    SetSetup(&TFaultSettings::MotorContribution, Chk_MotContrib->isChecked() ? 1 : 0);
}

void TFaultStudyForm::Chk_ApplyReacOpToSimpleModelClick() {
  if (Writable())
    SetSetup(&TFaultSettings::ReactanceOptionOnSimpleModels, Chk_ApplyReacOpToSimpleModel->isChecked() ? 1 : 0);
}

void TFaultStudyForm::Button_MemoClick() { EditStudyMemo(); }

void TFaultStudyForm::Button_CopyClick() { CopyStudy(); }

void TFaultStudyForm::Button_CancelClick() {
  CancelStudy();
  close();
}

void TFaultStudyForm::CancelStudy() { TStudyMainForm::CancelStudy(); }

void TFaultStudyForm::FormClose() {
  TStudyMainForm::FormClose();
  if (TNetDiagWin *window = DiagramWindow())
    window->GiveFocus();
}

// --- The location ---

bool TFaultStudyForm::FaultAtOneElement() const { return Setup().LocationOption == 1; }

void TFaultStudyForm::UpdateFaultLocation() {
  if (FaultAtOneElement())
    ShowFaultLocation();
  else
    GroupBox_Location->hide();
}

void TFaultStudyForm::ShowFaultLocation() {
  GroupBox_Location->show();
  Label_Position->hide();
  DBEdit_FaultPosition->hide();
  const TFaultSettings setup = Setup();
  const int typeCode = setup.ElementTypeCode;
  const int seqNo = setup.ElementSeqNo;
  if (!LocateElement(typeCode, seqNo)) {
    Label_ID_Val->setText(FaultText(34));
    return;
  }
  Label_ID_Val->setText(LocationText(typeCode, seqNo));
  if (typeCode == tcLine || typeCode == tcCable) {
    Label_Position->show();
    DBEdit_FaultPosition->show();
  } else if (StudySetupTable().State() != TDataSetState::dsBrowse && setup.PositionPercent != 0) {
    SetSetup(&TFaultSettings::PositionPercent, 0.0);
    DBEdit_FaultPosition->setText(QStringLiteral("0"));
  }
}

bool TFaultStudyForm::LocateElement(int ATypeCode, int ASeqNo) {
  TQuery_ED &query = ElementQuery();
  query.LocateElement(ATypeCode, ASeqNo);
  return query.ElementFound();
}

QString TFaultStudyForm::LocationText(int ATypeCode, int ASeqNo) {
  TQuery_ED &query = ElementQuery();
  query.LocateElement(ATypeCode, ASeqNo);
  if (!query.ElementFound())
    return FaultText(34);
  const QString name = query.ElementName();
  QString text = query.TypecodeAsString() +
                 (name.isEmpty() ? QStringLiteral(" with no name") : QStringLiteral(" with ID ") + name);
  if (ATypeCode == tcBusbar)
    return text;
  const int first = query.Busbar1();
  const int second = query.Busbar2();
  const auto busbarName = [&](int seqNo) {
    query.LocateElement(tcBusbar, seqNo);
    return query.ElementFound() ? query.ElementName() : QString();
  };
  if (ATypeCode == tcLine || ATypeCode == tcCable || ATypeCode == tcSeriesElement) {
    const QString firstName = busbarName(first);
    return text + QStringLiteral(" connected between busbars ") + firstName + QStringLiteral(" and ") +
           busbarName(second);
  }
  return text + QStringLiteral(" on busbar ") + busbarName(first);
}

TElementKindSet TFaultStudyForm::GetLocationKinds() {
  if (ComboBox_FaultType->currentIndex() > 3)
    return MakeKindSet({tcLine, tcCable, tcInductionMachine, tcSynchronousMachine, tcShunt, tcSeriesElement,
                        tcWindTurbineGenerator, 41, 42, 43, 44});
  return MakeKindSet({tcBusbar, tcLine, tcCable, tcInductionMachine, tcSynchronousMachine, tcShunt, tcSeriesElement,
                      tcWindTurbineGenerator, 41, 42, 43, 44});
}

TFaultStudyForm::TLocationPickCallback TFaultStudyForm::GetLocationPickCallback() {
  return [form = QPointer<TFaultStudyForm>(this)](int32_t typeCode, int32_t seqNo, bool picked) -> uint8_t {
    if (!form)
      return 1;
    if (picked)
      form->SetFaultLocation(typeCode, seqNo);
    return form->EndDiagramSelection() ? 1 : 0;
  };
}

void TFaultStudyForm::SetFaultLocation(int ATypeCode, int ASeqNo) {
  SetSetup(&TFaultSettings::ElementTypeCode, ATypeCode);
  SetSetup(&TFaultSettings::ElementSeqNo, ASeqNo);
  UpdateFaultLocation();
}

void TFaultStudyForm::Button_SelectFaultClick() {
  ElementPopupMenu().Execute(
      Button_SelectFault, GetLocationPickCallback(),
      [this](TSelectElementPopupMenu &menu) {
        const TFaultSettings setup = Setup();
        if (setup.ElementTypeCode > 0 && setup.ElementSeqNo > 0)
          menu.AddElementItem(setup.ElementTypeCode, setup.ElementSeqNo);
      },
      {},
      [this](int32_t typeCode, int32_t seqNo, bool &accepted) {
        SetFaultLocation(typeCode, seqNo);
        accepted = true;
      },
      [this](int32_t, int32_t) { ClearFaultLocation(); }, 1, GetLocationKinds(), true, false);
}

// --- Checks ---

bool TFaultStudyForm::EntriesValidated(bool ACheckLocation) {
  const auto check = [&]() -> int {
    const QString title = StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString().trimmed();
    if (StudySetupTable().State() != TDataSetState::dsBrowse)
      SetSetupTitle(title);
    if (title.isEmpty())
      return eeNoTitle;
    if (ShowSetup && CheckTitleUnique())
      return eeTitleToChange;
    if (!ACheckLocation)
      return 1000;
    const TFaultSettings setup = Setup();
    const int typeCode = setup.ElementTypeCode;
    const int seqNo = setup.ElementSeqNo;
    if (!LocateElement(typeCode, seqNo))
      return eeNoElement;
    if (TNetDiagWin *window = DiagramWindow()) {
      const bool shown = window->IsolatedAreasShown();
      if (window->IsElementDeenergised(typeCode, seqNo))
        return eeDeenergised;
      window->SetIsolatedAreasShown(shown);
    }
    if (typeCode == tcLine || typeCode == tcCable) {
      const double position = setup.PositionPercent;
      if (position < 0 || (position >= 100 && !FloatsEqual(position, 100, 0)))
        return eePosition;
    }
    return 1000;
  };
  const int code = check();
  if (code == 1000)
    return true;
  // What each stop tells the user, and where it leaves the focus.
  const struct {
    int Code, Context, Number;
    QWidget *Focus;
  } stops[] = {{eeTitleToChange, 0, 0, DBEdit_Title},
               {eeNoTitle, 8023, 1, DBEdit_Title},
               {eeNoElement, FaultTextContext, 36, nullptr},
               {eeDeenergised, FaultTextContext, 74, nullptr},
               {eePosition, 8001, 46, DBEdit_FaultPosition}};
  const auto stop = std::find_if(std::begin(stops), std::end(stops), [&](const auto &s) { return s.Code == code; });
  if (stop == std::end(stops)) {
    ShowInfoMessage(QStringLiteral("Invalid ecode in TFaultStudyForm.EntriesValidated"));
    return false;
  }
  int count = 0;
  // The position's text names the quantity it bounds, taken from the label that stands before it.
  const QStringList fillers = code == eePosition
                                  ? QStringList{FieldCaption(*Label_Position), QStringLiteral("0"), QStringLiteral("100")}
                                  : QStringList{QStringLiteral("0"), QStringLiteral("100")};
  if (stop->Context != 0)
    ShowInfoMessage(FormatMessageText(StudyMessageType, stop->Context, stop->Number, fillers, count));
  if (stop->Focus)
    stop->Focus->setFocus();
  return false;
}

bool TFaultStudyForm::CheckFaultCapability() {
  const int required = RequiredDataLevel(Setup().FaultType);
  TTable &rows = ElementLookupTable();
  const auto value = [&](const char *column) { return rows.FieldByName(QLatin1String(column)).AsInteger(); };
  // An element whose key record is not in its library is not judged.
  const auto keyLevel = [&](int recNumber, const char *column) { return ElementKeyValue(recNumber, column, required); };
  bool headed = false;
  for (const TCapabilityKind &kind : CapabilityKinds) {
    int failures = 0;
    rows.SetRange({kind.TypeCode}, {kind.TypeCode});
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (value("RECTYPE") < 0 || value("CONTROL") < 0)
        continue;
      if (ReadImpedanceDataLevel(rows, kind.TypeCode, keyLevel, required) >= required)
        continue;
      ++failures;
      if (!std::exchange(headed, true))
        CalcWindowLine(FaultText(40));
      const int seqNo = value("SEQNO");
      const QString name = rows.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
      int count = 0;
      CalcWindowLine(FormatMessageText(StudyMessageType, FaultTextContext, 39,
                                       {GetMessageText(StudyMessageType, KindNameContext, kind.TypeCode), name},
                                       count));
      if (TNetDiagWin *window = DiagramWindow())
        window->SetElementResults(kind.TypeCode, seqNo, nullptr, 2);
    }
    if (failures > 0) {
      int count = 0;
      CalcWindowLine(FormatMessageText(StudyMessageType, FaultTextContext, kind.CountMessage,
                                       {QString::number(failures)}, count));
    }
  }
  rows.CancelRange();
  return !headed;
}

// --- The run ---

void TFaultStudyForm::StepProgress() {
  ++ProgressPosition;
  MoveProgressBar(&ProgressPosition);
}

bool TFaultStudyForm::StoreSetupForRun() {
  if (SetupHasChanged())
    return ConfirmOverwrite();
  StudySeq = LoadedStudySeq;
  StudySetupTable().Cancel();
  return StudySetupTable().FindKey({NetworkId, DataStateId, StudyType, StudySeq});
}

void TFaultStudyForm::Button_RunClick() {
  FRunSucceeded = false;
  if (!NumbersReadable())
    return;
  if (!EntriesValidated(FaultAtOneElement()))
    return;
  try {
    if (!StoreSetupForRun())
      throw EStudyAbort(QStringLiteral("The stored set-up is missing."));
    ControlValue = StudySetupTable().FieldByName(QStringLiteral("SAVERESULTS")).AsBoolean() ? 1 : -1;
    hide();
    FRunSucceeded = RunAndStore();
    if (FRunSucceeded) {
      MarkDiagramResultsChanged(true);
      // The surveys of other studies are internal: their results are never shown.
      if (StudySeq < StudyNumberLimit && DiagramWindow())
        DiagramWindow()->ShowResults(StudyType, StudySeq, ResultStageShown());
    } else {
      ShowRunResultMessage(false);
    }
  } catch (const EStudyAbort &) {
    ShowRunResultMessage(false);
  } catch (const std::exception &e) {
    ShowStudyMessage(2, 51, {}, {}, MessageOf(e));
  }
  FCalcWindow.reset();
  close();
}

bool TFaultStudyForm::RunAndStore() {
  if (!OpenResultTables())
    return false;
  OpenElementTables();
  // The earlier results go and the new ones come in one transaction of the result tables,
  // committed only after the summary: a run that fails anywhere leaves the earlier results.
  const bool stored = StoreRunResults([this] {
    FCalcWindow.emplace();
    NetworkTable().FindKey({NetworkId, 0, 1});
    FormCaption(ToWindows1252(GetMessageText(StudyMessageType, 8023, RunCaptionNumber()) + QLatin1Char(' ') +
                              NetworkTable().FieldByName(QStringLiteral("NAME")).AsString())
                    .constData());
    ProgressPosition = 0;
    const int steps = RunStepCount;
    ShowProgressBar(&steps, "Checking fault capability");
    QCoreApplication::processEvents();
    RunStarted();
    if (!CheckFaultCapability())
      return false;
    StepProgress();
    return RunCalculation();
  });
  if (stored)
    PhaseEnded("commit");
  return stored;
}

TQfSetupData TFaultStudyForm::BuildFaultSetupRecord() {
  TQfSetupData setup{};
  FillSetupRecordTexts(setup);
  PackFaultSettings(ReadFaultSettings(StudySetupTable()), setup);
  setup.CalculationMode = CalculationMode;
  return setup;
}

bool TFaultStudyForm::RunFaultCalculation() {
  std::unique_ptr<TFaultEngine> engine = CreateFaultEngine();
  StepProgress();
  TFaultRun run(Tables(), *this, *engine, ResultWriter(), ReadFaultSettings(StudySetupTable()));
  run.StepDone = [this] { StepProgress(); };
  run.PhaseEnded = [this](const char *phase) { PhaseEnded(phase); };
  run.ListingStored = [](const QString &listing) { PutListingStatus(listing); };
  bool done = false;
  try {
    // The summary table's cursor may stand anywhere by now: the load flow's row is found again.
    if (!LoadFlowRowFound())
      throw EStudyAbort(QStringLiteral("The data state's load flow is missing."));
    const TQfSetupData setup = BuildFaultSetupRecord();
    done = run.Run(SummaryTabulon(), setup, SummaryTabulon(), ElementTabulon());
    StatusCode = run.StatusCode;
  } catch (...) {
    StatusCode = run.StatusCode;
    ReportCleanUpCode(engine->CleanUp());
    throw;
  }
  ReportCleanUpCode(engine->CleanUp());
  return done;
}

// --- The entry ---

bool ShowFaultStudy(TNetDiagWin &ADiagramWindow, int AStudySeq, bool ASetupShown) {
  auto *form = new TFaultStudyForm(&ADiagramWindow);
  try {
    form->BindToDiagram(ADiagramWindow);
    if (!form->OpenResultTables() || !form->CheckLoadflowAvailable()) {
      form->close();
      return false;
    }
    form->FormShow();
    if (AStudySeq != NewStudySeq)
      form->LoadStudySetup(ADiagramWindow.DataStateID(), AStudySeq);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    form->close();
    return false;
  }
  if (ASetupShown) {
    form->show();
    return false;
  }
  // Unseen, only the stored study asked for runs: never a new one of default values.
  if (form->LoadedStudySeq != AStudySeq) {
    form->close();
    return false;
  }
  form->ShowSetup = false;
  QPointer<TFaultStudyForm> guard(form);
  form->Button_RunClick();
  return guard && guard->RunSucceeded();
}
