#include "harmonics/studies/StudyImpedance.h"

#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/SelectElementPopupMenu.h"
#include "diagram/StudyQueue.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "foundation/qvDllLoader.h"
#include "harmonics/studies/ImpedanceEngine.h"
#include "harmonics/studies/ImpedanceFacade.h"
#include "harmonics/studies/ImpedanceResultForms.h"
#include "harmonics/studies/ImpedanceStudyRun.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/StudyEntryPoints.h"
#include "studies/ElementReaders.h"

#include <QButtonGroup>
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
#include <cmath>

namespace {

constexpr int ImpedanceTextContext = 8024;
constexpr int StudyTextContext = 8021;
constexpr int NothingChosen = 34;
constexpr double OffsetLimit = 10;

QString ImpedanceText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, ImpedanceTextContext, number); }

QString NothingChosenText() { return GetMessageText(TStudyMainForm::StudyMessageType, StudyTextContext, NothingChosen); }

// A label's caption as it reads in a sentence.
QString LabelText(const QLabel &label) { return label.text().remove(QLatin1Char('&')); }

QString FilledText(int context, int number, const QStringList &values) {
  int count = 0;
  return FormatMessageText(TStudyMainForm::StudyMessageType, context, number, values, count);
}

QRadioButton *AddItem(QGroupBox &group, QButtonGroup &items, const QString &caption, int id) {
  auto *button = new QRadioButton(caption, &group);
  button->setObjectName(group.objectName() + QStringLiteral("_%1").arg(id));
  items.addButton(button, id);
  group.layout()->addWidget(button);
  return button;
}

QGroupBox *RadioGroup(QWidget *parent, const char *name, QButtonGroup *&items) {
  auto *group = new QGroupBox(parent);
  group->setObjectName(QLatin1String(name));
  new QVBoxLayout(group);
  items = new QButtonGroup(group);
  items->setExclusive(true);
  return group;
}

} // namespace

TFrm_StudyImpedance::TFrm_StudyImpedance(QWidget *AOwner) : TFrm_StudyMain(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyImpedance"));
  StudyType = stHarmonicImpedance;
  HelpMessageId = ManualPage;
  ProgressStepCount = RunSteps;
  EngineFileName = QStringLiteral("libcassomer.so");
  BuildControls();
  SetCaptions();
}

TFrm_StudyImpedance::~TFrm_StudyImpedance() = default;

void TFrm_StudyImpedance::BuildControls() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("Panel_Impedance"));
  const auto busbarBox = [&](QGroupBox *&box, const char *boxName, QLabel *&label, const char *labelName,
                             QPushButton *&button, const char *buttonName) {
    box = new QGroupBox(page);
    box->setObjectName(QLatin1String(boxName));
    label = new QLabel(box);
    label->setObjectName(QLatin1String(labelName));
    label->setWordWrap(true);
    button = new QPushButton(box);
    button->setObjectName(QLatin1String(buttonName));
    auto *row = new QHBoxLayout(box);
    row->addWidget(label, 1);
    row->addWidget(button);
  };
  busbarBox(GroupBox_InjBus, "GroupBox_InjBus", Label_InjBusbar, "Label_InjBusbar", Button_SelInjBusbar,
            "Button_SelInjBusbar");
  busbarBox(GroupBox_TransBus, "GroupBox_TransBus", Label_TransBusbars, "Label_TransBusbars", Button_SelTransBusbars,
            "Button_SelTransBusbars");

  RadioGroup_StudyOption = RadioGroup(page, "RadioGroup_StudyOption", StudyOptionItems);
  RadioGroup_StudyOption->setTitle(QStringLiteral("Study Type"));
  AddItem(*RadioGroup_StudyOption, *StudyOptionItems, QStringLiteral("Single Point Study"), 0)->setChecked(true);
  AddItem(*RadioGroup_StudyOption, *StudyOptionItems, QStringLiteral("Impedance Survey"), 1);
  RadioGroup_OutputUnits = RadioGroup(page, "RadioGroup_OutputUnits", OutputUnitsItems);
  RadioGroup_OutputOption = RadioGroup(page, "RadioGroup_OutputOption", OutputOptionItems);
  for (int item = 0; item < 2; ++item) {
    AddItem(*RadioGroup_OutputUnits, *OutputUnitsItems, QString(), item);
    AddItem(*RadioGroup_OutputOption, *OutputOptionItems, QString(), item);
  }

  GroupBox_Param = new QGroupBox(page);
  GroupBox_Param->setObjectName(QStringLiteral("GroupBox_Param"));
  auto *grid = new QGridLayout(GroupBox_Param);
  const auto entry = [&](int row, QLabel *&label, const char *labelName, QLineEdit *&edit, const char *editName) {
    label = new QLabel(GroupBox_Param);
    label->setObjectName(QLatin1String(labelName));
    edit = new QLineEdit(GroupBox_Param);
    edit->setObjectName(QLatin1String(editName));
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
  };
  entry(0, Label_HarmOff, "Label_HarmOff", DBEdit_HarmOff, "DBEdit_HarmOff");
  entry(1, Label_HarmMin, "Label_HarmMin", DBEdit_HarmMin, "DBEdit_HarmMin");
  entry(2, Label_HarmMax, "Label_HarmMax", DBEdit_HarmMax, "DBEdit_HarmMax");
  entry(3, Label_HarmInt, "Label_HarmInt", DBEdit_HarmInt, "DBEdit_HarmInt");

  auto *layout = new QGridLayout(page);
  layout->addWidget(GroupBox_InjBus, 0, 0, 1, 2);
  layout->addWidget(GroupBox_TransBus, 1, 0, 1, 2);
  layout->addWidget(RadioGroup_StudyOption, 2, 0);
  layout->addWidget(GroupBox_Param, 2, 1, 2, 1);
  layout->addWidget(RadioGroup_OutputUnits, 3, 0);
  layout->addWidget(RadioGroup_OutputOption, 4, 0, 1, 2);
  // The frame lays out its title box, a stretch and its buttons: the page takes the stretch.
  if (auto *frame = qobject_cast<QVBoxLayout *>(this->layout()))
    frame->insertWidget(1, page, 1);

  connect(Button_SelInjBusbar, &QPushButton::clicked, this, &TFrm_StudyImpedance::Button_SelInjBusbarClick);
  connect(Button_SelTransBusbars, &QPushButton::clicked, this, &TFrm_StudyImpedance::Button_SelTransBusbarsClick);
  connect(StudyOptionItems, &QButtonGroup::idClicked, this, &TFrm_StudyImpedance::RadioGroup_StudyOptionClick);
  connect(OutputUnitsItems, &QButtonGroup::idClicked, this, &TFrm_StudyImpedance::RadioGroup_OutputUnitsClick);
  connect(OutputOptionItems, &QButtonGroup::idClicked, this, &TFrm_StudyImpedance::RadioGroup_OutputOptionClick);
  resize(480, 520);
}

void TFrm_StudyImpedance::SetCaptions() {
  setWindowTitle(ImpedanceText(1));
  const std::pair<QWidget *, int> captions[] = {
      {GroupBox_InjBus, 2}, {GroupBox_TransBus, 3}, {Button_SelInjBusbar, 4}, {Button_SelTransBusbars, 5},
      {Label_HarmOff, 6},   {Label_HarmMin, 7},     {Label_HarmMax, 8},       {Label_HarmInt, 9},
      {RadioGroup_OutputUnits, 10}, {RadioGroup_OutputOption, 13}};
  for (const auto &[control, number] : captions) {
    const QString text = ImpedanceText(number);
    if (auto *box = qobject_cast<QGroupBox *>(control))
      box->setTitle(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
      label->setText(text);
    else if (auto *button = qobject_cast<QPushButton *>(control))
      button->setText(text);
  }
  for (int item = 0; item < 2; ++item) {
    OutputUnitsItems->button(item)->setText(ImpedanceText(11 + item));
    OutputOptionItems->button(item)->setText(ImpedanceText(14 + item));
  }
  GroupBox_Param->setTitle(GetMessageText(StudyMessageType, StudyTextContext, 19));
  Label_InjBusbar->setText(NothingChosenText());
  Label_TransBusbars->setText(NothingChosenText());
}

void TFrm_StudyImpedance::InitStudySetupRecord() {
  TFrm_StudyMain::InitStudySetupRecord();
  WriteImpedanceSettings(TImpedanceSettings{}, StudySetupTable());
}

// --- The set-up shown ---

void TFrm_StudyImpedance::LoadSetupToControls() {
  TFrm_StudyMain::LoadSetupToControls();
  FLoading = true;
  const TImpedanceSettings stored = ReadImpedanceSettings(StudySetupTable());
  FSettings.HarmonicMin = stored.HarmonicMin;
  FSettings.HarmonicMax = stored.HarmonicMax;
  FSettings.HarmonicInterval = stored.HarmonicInterval;
  FSettings.OffsetPercent = stored.OffsetPercent;
  // The kind's handler clears the busbars, while loading as well.
  SelectItem(*StudyOptionItems, std::clamp(stored.StudyKind, 0, 1));
  FSettings.TransferCount = stored.TransferCount;
  FSettings.InjectionBusbar = stored.InjectionBusbar != 0 && BusbarExists(stored.InjectionBusbar) ? stored.InjectionBusbar : 0;
  FSettings.TransferBusbars = stored.TransferBusbars;
  CheckBusbars();
  ShowInjectionBusbar();
  SelectItem(*OutputUnitsItems, std::clamp(stored.OutputUnits - 1, 0, 1));
  SelectItem(*OutputOptionItems, std::clamp(stored.OutputOption - 1, 0, 1));
  FSettings.OutputUnits = stored.OutputUnits;
  FSettings.OutputOption = stored.OutputOption;
  const std::pair<QLineEdit *, double> edits[] = {{DBEdit_HarmOff, stored.OffsetPercent},
                                                  {DBEdit_HarmMin, stored.HarmonicMin},
                                                  {DBEdit_HarmMax, stored.HarmonicMax},
                                                  {DBEdit_HarmInt, stored.HarmonicInterval}};
  for (const auto &[edit, value] : edits)
    edit->setText(QString::number(value, 'g', 7));
  FLoading = false;
}

void TFrm_StudyImpedance::SelectItem(QButtonGroup &AGroup, int AItem) {
  if (QAbstractButton *button = AGroup.button(AItem))
    button->setChecked(true);
  if (&AGroup == StudyOptionItems)
    RadioGroup_StudyOptionClick();
  else if (&AGroup == OutputUnitsItems)
    RadioGroup_OutputUnitsClick();
  else
    RadioGroup_OutputOptionClick();
}

void TFrm_StudyImpedance::RadioGroup_StudyOptionClick() {
  const bool survey = StudyOptionItems->checkedId() == ImpedanceSurvey;
  FSettings.StudyKind = survey ? ImpedanceSurvey : ImpedanceSinglePoint;
  Label_TransBusbars->setEnabled(!survey);
  if (survey) {
    Label_InjBusbar->clear();
    Label_TransBusbars->clear();
    FSettings.InjectionBusbar = 0;
    FSettings.TransferBusbars.fill(0);
    FSettings.TransferCount = 0;
  } else {
    ShowInjectionBusbar();
    ShowTransferBusbars();
  }
  SelectItem(*OutputOptionItems, survey ? 0 : 1);
  for (QWidget *control : std::initializer_list<QWidget *>{Label_InjBusbar, Button_SelInjBusbar, Button_SelTransBusbars,
                                                           RadioGroup_OutputOption})
    control->setEnabled(Label_TransBusbars->isEnabled());
}

void TFrm_StudyImpedance::RadioGroup_OutputUnitsClick() {
  FSettings.OutputUnits = OutputUnitsItems->checkedId() + 1;
  WriteOutputToSetup();
}

void TFrm_StudyImpedance::RadioGroup_OutputOptionClick() {
  FSettings.OutputOption = OutputOptionItems->checkedId() + 1;
  WriteOutputToSetup();
}

void TFrm_StudyImpedance::WriteOutputToSetup() {
  if (FLoading)
    return;
  TTable &ss = StudySetupTable();
  if (!ss.Active())
    return;
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  WriteImpedanceOutput(ss, FSettings.OutputUnits, FSettings.OutputOption);
}

// --- The busbars ---

bool TFrm_StudyImpedance::BusbarExists(int ASeqNo) {
  TQuery_ED &query = ElementQuery();
  query.LocateElement(tcBusbar, ASeqNo);
  return query.ElementFound();
}

QString TFrm_StudyImpedance::BusbarName(int ASeqNo) {
  return BusbarExists(ASeqNo) ? DoubleAmpersands(ElementQuery().ElementName()) : QString();
}

void TFrm_StudyImpedance::CheckBusbars() {
  std::array<int32_t, TImpedanceSettings::MaxTransfers> kept{};
  int count = 0;
  for (const int32_t seqNo : FSettings.TransferBusbars)
    if (seqNo != 0 && BusbarExists(seqNo))
      kept[size_t(count++)] = seqNo;
  FSettings.TransferBusbars = kept;
  FSettings.TransferCount = count;
  ShowTransferBusbars();
}

void TFrm_StudyImpedance::ShowInjectionBusbar() {
  Label_InjBusbar->setText(FSettings.InjectionBusbar != 0 ? BusbarName(FSettings.InjectionBusbar) : NothingChosenText());
}

void TFrm_StudyImpedance::ShowTransferBusbars() {
  QStringList names;
  for (int slot = 0; slot < FSettings.TransferCount; ++slot)
    names << BusbarName(FSettings.TransferBusbars[size_t(slot)]);
  Label_TransBusbars->setText(names.isEmpty() ? NothingChosenText() : names.join(QStringLiteral(", ")));
}

void TFrm_StudyImpedance::MarkBusbar(int ASeqNo, int AFlags) {
  if (TNetDiagWin *window = DiagramWindow(); window && ASeqNo != 0)
    window->SetElementResults(tcBusbar, ASeqNo, nullptr, AFlags);
}

void TFrm_StudyImpedance::MarkChosenBusbars() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  window->StopFlashing();
  MarkBusbar(FSettings.InjectionBusbar, dfFlashElement);
  for (int slot = 0; slot < FSettings.TransferCount; ++slot)
    MarkBusbar(FSettings.TransferBusbars[size_t(slot)], dfFlashElement);
  window->StartFlashing();
}

bool TFrm_StudyImpedance::MakeInjectionBusbar(int ASeqNo, bool AConfirm) {
  auto &chosen = FSettings.TransferBusbars;
  if (const auto slot = std::find(chosen.begin(), chosen.begin() + FSettings.TransferCount, ASeqNo);
      slot != chosen.begin() + FSettings.TransferCount) {
    if (AConfirm && !ConfirmYesNo(QStringLiteral("This is one of your transfer busbars. \r\nWould you like it to become "
                                                 "the injection busbar?")))
      return false;
    *slot = 0;
    CheckBusbars();
  }
  if (AConfirm)
    MarkBusbar(FSettings.InjectionBusbar, 0);
  FSettings.InjectionBusbar = ASeqNo;
  ShowInjectionBusbar();
  return true;
}

void TFrm_StudyImpedance::ClearInjectionBusbar() {
  FSettings.InjectionBusbar = 0;
  ShowInjectionBusbar();
}

void TFrm_StudyImpedance::AppendTransferBusbar(int ASeqNo) {
  FSettings.TransferBusbars[size_t(FSettings.TransferCount++)] = ASeqNo;
  ShowTransferBusbars();
}

bool TFrm_StudyImpedance::ToggleTransferBusbar(int ASeqNo, bool AMark) {
  auto &chosen = FSettings.TransferBusbars;
  const auto end = chosen.begin() + FSettings.TransferCount;
  if (const auto slot = std::find(chosen.begin(), end, ASeqNo); slot != end) {
    if (TNetDiagWin *window = DiagramWindow(); window && AMark) {
      window->StopFlashing();
      MarkBusbar(ASeqNo, 0);
      window->StartFlashing();
    }
    *slot = 0;
    CheckBusbars();
    return false;
  }
  if (FSettings.TransferCount >= ImpedanceMaxTransfers) {
    ShowInfoMessage(QStringLiteral("No more transfer busbars can be selected as the maximum (%1) has been reached.")
                        .arg(ImpedanceMaxTransfers));
    return true;
  }
  if (ASeqNo == FSettings.InjectionBusbar) {
    if (!ConfirmYesNo(QStringLiteral("This is your injection busbar. \r\nWould you like it to become one of the "
                                     "transfer busbars?")))
      return false;
    ClearInjectionBusbar();
    AppendTransferBusbar(ASeqNo);
    return true;
  }
  if (AMark)
    MarkBusbar(ASeqNo, dfFlashElement);
  AppendTransferBusbar(ASeqNo);
  return true;
}

void TFrm_StudyImpedance::Button_SelInjBusbarClick() {
  QPointer<TFrm_StudyImpedance> form(this);
  ElementPopupMenu().Execute(
      Button_SelInjBusbar,
      [form](int32_t, int32_t seqNo, bool picked) -> uint8_t {
        if (!form)
          return 1;
        if (picked && !form->MakeInjectionBusbar(seqNo, true))
          return 0;
        return form->EndDiagramSelection() ? 1 : 0;
      },
      [form](TSelectElementPopupMenu &menu) {
        if (form && form->FSettings.InjectionBusbar != 0)
          menu.AddElementItem(tcBusbar, form->FSettings.InjectionBusbar);
      },
      [form](QObject *) {
        if (form)
          form->MarkChosenBusbars();
      },
      [form](int32_t, int32_t seqNo, bool &accepted) { accepted = form && form->MakeInjectionBusbar(seqNo, false); },
      [form](int32_t, int32_t) {
        if (form)
          form->ClearInjectionBusbar();
      },
      1, MakeKindSet({tcBusbar}), false, false);
}

void TFrm_StudyImpedance::Button_SelTransBusbarsClick() {
  QPointer<TFrm_StudyImpedance> form(this);
  ElementPopupMenu().Execute(
      Button_SelTransBusbars,
      [form](int32_t, int32_t seqNo, bool picked) -> uint8_t {
        if (!form)
          return 1;
        if (picked) {
          form->ToggleTransferBusbar(seqNo, true);
          return 0;
        }
        return form->EndDiagramSelection() ? 1 : 0;
      },
      [form](TSelectElementPopupMenu &menu) {
        if (!form)
          return;
        for (int slot = 0; slot < form->FSettings.TransferCount; ++slot)
          menu.AddElementItem(tcBusbar, form->FSettings.TransferBusbars[size_t(slot)]);
      },
      [form](QObject *) {
        if (form)
          form->MarkChosenBusbars();
      },
      [form](int32_t, int32_t seqNo, bool &accepted) { accepted = form && form->ToggleTransferBusbar(seqNo, false); },
      [form](int32_t, int32_t seqNo) {
        if (form)
          form->ToggleTransferBusbar(seqNo, false);
      },
      ImpedanceMaxTransfers, MakeKindSet({tcBusbar}), false, false);
}

// --- Checks and the run ---

double TFrm_StudyImpedance::EditValue(QLineEdit &AEdit, QLabel &ALabel) {
  bool ok = false;
  const double value = AEdit.text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value))
    throw EStudyValidationError(FilledText(8001, 300, {LabelText(ALabel), AEdit.text()}), &AEdit);
  return value;
}

void TFrm_StudyImpedance::ValidateStudy() {
  TFrm_StudyMain::ValidateStudy();
  const double offset = EditValue(*DBEdit_HarmOff, *Label_HarmOff);
  const double minimum = EditValue(*DBEdit_HarmMin, *Label_HarmMin);
  const double maximum = EditValue(*DBEdit_HarmMax, *Label_HarmMax);
  const double interval = EditValue(*DBEdit_HarmInt, *Label_HarmInt);
  const double tolerance = 0; // the program's relative tolerance
  if ((offset < -OffsetLimit && !FloatsEqual(offset, -OffsetLimit, tolerance)) ||
      (offset > OffsetLimit && !FloatsEqual(offset, OffsetLimit, tolerance)))
    throw EStudyValidationError(FilledText(8001, 46, {LabelText(*Label_HarmOff), QStringLiteral("-10"), QStringLiteral("10")}),
                                DBEdit_HarmOff);
  if (minimum <= 0)
    throw EStudyValidationError(FilledText(8001, 17, {LabelText(*Label_HarmMin), QStringLiteral("0")}), DBEdit_HarmMin);
  if (maximum <= minimum)
    throw EStudyValidationError(FilledText(8001, 17, {LabelText(*Label_HarmMax), LabelText(*Label_HarmMin)}),
                                DBEdit_HarmMax);
  // The point count divides by the interval: an interval of 0 or below is refused first.
  if (interval <= 0)
    throw EStudyValidationError(FilledText(8001, 17, {LabelText(*Label_HarmInt), QStringLiteral("0")}), DBEdit_HarmInt);
  if (ImpedancePointCount(minimum, maximum, interval) > ImpedanceMaxPoints)
    throw EStudyValidationError(QStringLiteral("The number of intervals {((") + LabelText(*Label_HarmMax) +
                                    QStringLiteral(" - ") + LabelText(*Label_HarmMin) + QStringLiteral(")/") +
                                    LabelText(*Label_HarmInt) + QStringLiteral(") + 1} must be less than or equal to ") +
                                    QString::number(ImpedanceMaxPoints),
                                DBEdit_HarmInt);
  if (FSettings.StudyKind == ImpedanceSinglePoint && FSettings.InjectionBusbar == 0)
    throw EStudyValidationError(QStringLiteral("Please select an injection Busbar"), Button_SelInjBusbar);
  FSettings.OffsetPercent = offset;
  FSettings.HarmonicMin = minimum;
  FSettings.HarmonicMax = maximum;
  FSettings.HarmonicInterval = interval;
}

void TFrm_StudyImpedance::StoreSetupData() {
  TTable &ss = StudySetupTable();
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  WriteImpedanceSettings(FSettings, ss);
}

void TFrm_StudyImpedance::BindCalculationDll() {
  if (const TImpedanceEngineFactory &factory = ImpedanceEngineFactory()) {
    FEngine = factory();
    return;
  }
  TFrm_StudyMain::BindCalculationDll();
  TCassomerEntries entries;
  entries.PassTDFBlock = BindEngineEntry<TPassTDFBlock>(PassTDFBlockName);
  entries.SetupCalculation = BindEngineEntry<decltype(entries.SetupCalculation)>("SetupCalculation");
  entries.SolveCalculation = BindEngineEntry<decltype(entries.SolveCalculation)>("SolveCalculation");
  entries.GetSummaryResults = BindEngineEntry<decltype(entries.GetSummaryResults)>("GetSummaryResults");
  entries.GetFileNames = BindEngineEntry<decltype(entries.GetFileNames)>("GetFileNames");
  entries.GetBusbarResult = BindEngineEntry<decltype(entries.GetBusbarResult)>("GetBusbarResult");
  EngineLoader->SetAllRoutinesLoaded(true);
  FEngine = MakeCassomerEngine(entries);
}

TImpedanceSetupRec TFrm_StudyImpedance::BuildSetupRecord() {
  TImpedanceSetupRec setup{};
  FillSetupRecordTexts(setup);
  PackImpedanceSettings(ReadImpedanceSettings(StudySetupTable()), setup);
  setup.CalculationMode = CalculationMode;
  return setup;
}

void TFrm_StudyImpedance::RunCalculation() {
  PointCount = 0;
  TImpedanceStudyRun run(*this, *FEngine, ResultWriter());
  run.StepDone = [this] { StepProgress(); };
  // The summary table's cursor may stand anywhere by now: the load flow's row is found again.
  if (!LoadFlowRowFound())
    throw EStudyAbort(QStringLiteral("The data state's load flow is missing."));
  const TImpedanceSetupRec setup = BuildSetupRecord();
  const auto done = [&] {
    PointCount = run.PointCount;
    FEngine.reset();
  };
  try {
    run.Run(SummaryTabulon(), setup, SummaryTabulon(), ElementTabulon());
  } catch (...) {
    done();
    throw;
  }
  done();
}

// --- The entry ---

void ShowImpedanceStudy(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  auto *form = new TFrm_StudyImpedance(&ADiagramWindow);
  ShowStudyForm(ADiagramWindow, AStudySeq, form);
}

void InstallImpedanceStudyCommands() {
  SetStudyEntryPoint(QStringLiteral("ShowImpedanceStudy"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowImpedanceStudy(*diagram, studySeq);
  });
  RegisterStudyStarter(stHarmonicImpedance,
                       [](TNetDiagWin &window, int studySeq) { ShowImpedanceStudy(window, studySeq); });
  InstallImpedanceResultForms();
}
