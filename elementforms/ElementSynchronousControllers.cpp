// The synchronous machine form's controllers: the AVR and the governor with their model
// panels, the busbar whose voltage the AVR and the load flow control, the synchronising bus
// section, a motor's mechanical load and the diagram's controller symbols.

#include "elementforms/ElementSynchronous.h"

#include "diagram/NetDiagWin.h"
#include "elementforms/ElementSimulationInterface.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelOther.h"
#include "network/Generator.h"
#include "network/NetUtils.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "transient/models/SimBlocks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {

// The labels of the mechanical load's values, cleared together when there is no key.
constexpr int MechanicalLoadValueTag = 400;
// The count fixes the ids of the load model radio buttons, 0 to 4, and their captions, messages 12
// to 16 of 5/8008. The ids are matched against INTVAL1 of the library record, so adding a model
// needs both a caption and a value there.
constexpr int MechanicalLoadModels = 5;

// The three-point characteristic of a mechanical load (load model 0), in the order shown.
constexpr std::pair<const char *, const char *> MechanicalLoadPoints[] = {{"Label_MLT1", "REALVAL1"},
                                                                          {"Label_MLS1", "REALVAL4"},
                                                                          {"Label_MLT2", "REALVAL2"},
                                                                          {"Label_MLS2", "REALVAL5"},
                                                                          {"Label_MLT3", "REALVAL3"}};

// The name is copied into the label's object name, so it may come from a temporary string. Other
// methods find the label again by that name: a name changed here must change wherever the label is
// looked up.
QLabel *ControllerLabel(QWidget *parent, const char *name, const QString &text = QString()) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Auto-default is turned off because a push button in a dialog otherwise takes the Enter key, and
// Enter in a value edit would then open a library or busbar selection. An empty hint shows no
// tooltip.
QPushButton *ControllerButton(QWidget *parent, const char *name, const QString &text, const QString &hint = QString()) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  button->setToolTip(hint);
  return button;
}

// A controller's key controls: its group, the key's caption (5/8006/n) and name, the library's
// caption and name, the select and deselect buttons with their hints, and the model panel.
struct TControllerKeyControls {
  // These are object names, not captions: the pages are built with them, and LoadControllers,
  // ShowAVRKey and ShowGovernorKey reach the same controls through them later. The hints are the
  // exception, shown as they stand.
  const char *Group;
  const char *Key, *KeyValue;
  int KeyCaption;
  const char *Source, *SourceValue;
  const char *Select, *SelectHint, *Deselect, *DeselectHint;
  const char *Panel;
};
// The values are matched to the fields by position, so the order must follow
// TControllerKeyControls. Most of the fields are plain strings, and two of them swapped would
// still compile.
constexpr TControllerKeyControls AvrKeyControls{"GroupBox_AVR",        "Label_AVR",
                                                "Label_AVR_Val",       71,
                                                "Label_AVRLibSource",  "Label_AVRLibSource_val",
                                                "Button_AVR_Select",   "Select AVR from the library",
                                                "Button_AVR_DeSelect", "Deselect the AVR",
                                                "Pan_ControllerAVR"};
constexpr TControllerKeyControls GovernorKeyControls{"GroupBox_Gov",        "Label_Gov",
                                                     "Label_Gov_Val",       73,
                                                     "Label_GOVLibSource",  "Label_GOVLibSource_val",
                                                     "Button_Gov_Select",   "Select a governor from the library",
                                                     "Button_Gov_DeSelect", "Deselect the governor",
                                                     "Pan_ControllerGOV"};

// A controller's page: its key group above the panel its model fills. The group and its grid,
// whose rows 0 to 2 are taken.
std::pair<QGroupBox *, QGridLayout *> ControllerKeyGroup(QWidget *page, const TControllerKeyControls &names,
                                                         QWidget *&panel) {
  // Installs the layout on the page, so the page must come without one. The panel is handed back
  // through the reference, while the pair gives the caller the group and the grid, to which the
  // AVR page adds its busbar at row 3.
  auto *layout = new QVBoxLayout(page);
  auto *group = new QGroupBox(page);
  group->setObjectName(QLatin1String(names.Group));
  auto *grid = new QGridLayout(group);
  grid->addWidget(ControllerLabel(group, names.Key, GetMessageText(5, 8006, names.KeyCaption)), 0, 0);
  grid->addWidget(ControllerLabel(group, names.KeyValue), 0, 1);
  grid->addWidget(ControllerLabel(group, names.Source, GetMessageText(5, 8001, 275)), 1, 0);
  grid->addWidget(ControllerLabel(group, names.SourceValue), 1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(
      ControllerButton(group, names.Select, GetMessageText(5, 8001, 273), QLatin1String(names.SelectHint)));
  buttons->addWidget(
      ControllerButton(group, names.Deselect, GetMessageText(5, 8001, 274), QLatin1String(names.DeselectHint)));
  buttons->addStretch(1);
  grid->addLayout(buttons, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  layout->addWidget(group);
  panel = new QWidget(page);
  panel->setObjectName(QLatin1String(names.Panel));
  // The stretch of 1 gives the spare height to the model panel, so the key group above stays at
  // its natural size whatever the model shows.
  layout->addWidget(panel, 1);
  return {group, grid};
}

} // namespace

// With the Park's equations and no synchronising controller, pages 0 to 4 can be chosen and page 5
// cannot. With voltage behind reactance just pages 0 and 1 remain, even if a controller would
// synchronise, because parksModel is tested as well.
bool SynchronousTabEnabled(int page, bool parksModel, bool synchronising) {
  switch (page) {
  case TElementSynchronousForm::PageData:
  case TElementSynchronousForm::PageSequence:
    return true;
  case TElementSynchronousForm::PageSynchronising:
    return parksModel && synchronising;
  default:
    return parksModel;
  }
}

// Reads the current row of TableElementData without a null test, so the row must be loaded first.
// TabEnabled, which can be asked earlier, tests the table before it calls this.
int TElementSynchronousForm::RowInt(const char *field) const {
  return TableElementData->FieldByName(QLatin1String(field)).AsInteger();
}

// --- The pages ---

void TElementSynchronousForm::BuildVoltageControl(QWidget *page) {
  GroupBox_VoltageControl = new QGroupBox(QStringLiteral("Voltage Control"), page);
  GroupBox_VoltageControl->setObjectName(QStringLiteral("GroupBox_VoltageControl"));
  auto *grid = new QGridLayout(GroupBox_VoltageControl);
  Chk_CtrlRemoteBus = new QCheckBox(QStringLiteral("Control voltage at remote busbar"), GroupBox_VoltageControl);
  Chk_CtrlRemoteBus->setObjectName(QStringLiteral("Chk_CtrlRemoteBus"));
  grid->addWidget(Chk_CtrlRemoteBus, 0, 0, 1, 3);
  grid->addWidget(ControllerLabel(GroupBox_VoltageControl, "Label_CtrlBusRemote", QStringLiteral("Remote Busbar:")), 1,
                  0);
  grid->addWidget(ControllerLabel(GroupBox_VoltageControl, "Label_CtrlBus_valRemote"), 1, 1);
  auto *select = ControllerButton(GroupBox_VoltageControl, "But_CtrlRemoteBusSelect", QStringLiteral("Select..."));
  grid->addWidget(select, 1, 2);
  grid->setColumnStretch(1, 1);
  // Ticked by the user or by the AVR's handlers alike; set while loading, it writes nothing.
  connect(Chk_CtrlRemoteBus, &QCheckBox::toggled, this, &TElementSynchronousForm::Chk_CtrlRemoteBusClick);
  // The choice made here goes into INTVAL7, the same column the AVR's own select button writes:
  // the machine keeps one controlled busbar for the AVR and the load flow together.
  connect(select, &QPushButton::clicked, this, &TElementSynchronousForm::But_CtrlRemoteBusSelectClick);
}

void TElementSynchronousForm::BuildAvrPage(QWidget *page) {
  QGridLayout *grid = nullptr;
  // The tie stores the group in the member and the grid in the local variable, and the call also
  // sets Pan_ControllerAVR through its reference. LoadControllers later needs that panel as the
  // parent of the AVR's model panel.
  std::tie(GroupBox_AVR, grid) = ControllerKeyGroup(page, AvrKeyControls, Pan_ControllerAVR);
  grid->addWidget(ControllerLabel(GroupBox_AVR, "Label_CtrlBusAVR"), 3, 0);
  grid->addWidget(ControllerLabel(GroupBox_AVR, "Label_CtrlBus_valAVR"), 3, 1);
  auto *bus = ControllerButton(GroupBox_AVR, "Button_SelectCtrlBusAVR", QString(),
                               QStringLiteral("Select the busbar that the AVR will control"));
  grid->addWidget(bus, 3, 2);
  // The buttons were made inside ControllerKeyGroup, so they are found by name. findChild searches
  // the form's descendants, which means the page must already belong to the form when this runs;
  // otherwise the result is null and the connection is not made.
  connect(findChild<QPushButton *>(QLatin1String(AvrKeyControls.Select)), &QPushButton::clicked, this,
          &TElementSynchronousForm::Button_AVR_SelectClick);
  connect(findChild<QPushButton *>(QLatin1String(AvrKeyControls.Deselect)), &QPushButton::clicked, this,
          &TElementSynchronousForm::Button_AVR_DeSelectClick);
  connect(bus, &QPushButton::clicked, this, &TElementSynchronousForm::Button_SelectCtrlBusAVRClick);
}

void TElementSynchronousForm::BuildGovernorPage(QWidget *page) {
  // The governor controls no busbar, so it needs no further row and the grid is ignored.
  std::tie(GroupBox_Gov, std::ignore) = ControllerKeyGroup(page, GovernorKeyControls, Pan_ControllerGOV);
  connect(findChild<QPushButton *>(QLatin1String(GovernorKeyControls.Select)), &QPushButton::clicked, this,
          &TElementSynchronousForm::Button_Gov_SelectClick);
  connect(findChild<QPushButton *>(QLatin1String(GovernorKeyControls.Deselect)), &QPushButton::clicked, this,
          &TElementSynchronousForm::Button_Gov_DeSelectClick);
}

void TElementSynchronousForm::BuildSynchronisingPage(QWidget *page) {
  auto *layout = new QVBoxLayout(page);
  for (const char *text : {"The AVR and /or governor that has been selected includes synchronising capability.",
                           "Use the controls below to select the bus section switch that will be closed during "
                           "synchronisation and the side of the switch that the generator is connected to."}) {
    auto *label = new QLabel(QLatin1String(text), page);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto *chosen = new QGridLayout;
  chosen->addWidget(ControllerLabel(page, "Lab_SynchSw", QStringLiteral("The synchronising bus section switch:")), 0,
                    0);
  chosen->addWidget(ControllerLabel(page, "Lab_SynchSw_val"), 0, 1);
  auto *select = ControllerButton(page, "But_SelSynchSw", GetMessageText(5, 8001, 273));
  auto *deselect = ControllerButton(page, "But_DeSelSynchSw", GetMessageText(5, 8001, 274));
  chosen->addWidget(select, 0, 2);
  chosen->addWidget(deselect, 0, 3);
  chosen->setColumnStretch(1, 1);
  layout->addLayout(chosen);
  Gb_SynchSw = new QGroupBox(page);
  Gb_SynchSw->setObjectName(QStringLiteral("Gb_SynchSw"));
  auto *sides = new QVBoxLayout(Gb_SynchSw);
  auto *question = new QLabel(QStringLiteral("The synchronising bus section switch is connected between these two "
                                             "busbars. Select which busbar is on the generator side of the switch:"),
                              Gb_SynchSw);
  question->setWordWrap(true);
  sides->addWidget(question);
  // The group makes the two sides exclusive, so choosing one clears the other.
  // ShowGeneratorSideBusbar has to lift that exclusiveness for a moment to show neither side
  // chosen.
  FSynchSwSides = new QButtonGroup(this);
  Rb_SynchSwBus1 = new QRadioButton(Gb_SynchSw);
  Rb_SynchSwBus1->setObjectName(QStringLiteral("Rb_SynchSwBus1"));
  Rb_SynchSwBus2 = new QRadioButton(Gb_SynchSw);
  Rb_SynchSwBus2->setObjectName(QStringLiteral("Rb_SynchSwBus2"));
  for (QRadioButton *side : {Rb_SynchSwBus1, Rb_SynchSwBus2}) {
    sides->addWidget(side);
    FSynchSwSides->addButton(side);
  }
  layout->addWidget(Gb_SynchSw);
  layout->addStretch(1);
  connect(select, &QPushButton::clicked, this, &TElementSynchronousForm::But_SelSynchSwClick);
  connect(deselect, &QPushButton::clicked, this, &TElementSynchronousForm::But_DeSelSynchSwClick);
  // The busbar is read from FSynchSwBusbars at the time of the click, so the button follows
  // whichever bus section is chosen by then. The signal is clicked, not toggled: setChecked in
  // ShowGeneratorSideBusbar does not emit it, and showing a side writes nothing to the row.
  connect(Rb_SynchSwBus1, &QRadioButton::clicked, this, [this] { SetGeneratorSideBusbar(FSynchSwBusbars[0]); });
  connect(Rb_SynchSwBus2, &QRadioButton::clicked, this, [this] { SetGeneratorSideBusbar(FSynchSwBusbars[1]); });
}

void TElementSynchronousForm::BuildMechanicalLoadPage() {
  TabSheet4 = new QWidget;
  TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
  // The page is inserted before the buttons are looked up further down, since findChild on the
  // form sees them only once TabSheet4 is among its descendants.
  PageControl1->insertTab(3, TabSheet4, GetMessageText(5, 8001, 12));
  auto *layout = new QVBoxLayout(TabSheet4);
  layout->addWidget(AddLibraryKeyPanel(TabSheet4, QStringLiteral("_ML")));
  GroupBox_MLInertia = new QGroupBox(GetMessageText(5, 8008, 0), TabSheet4);
  GroupBox_MLInertia->setObjectName(QStringLiteral("GroupBox_MLInertia"));
  auto *inertia = new QGridLayout(GroupBox_MLInertia);
  inertia->addWidget(ControllerLabel(GroupBox_MLInertia, "Label_MLInertia", GetMessageText(5, 8008, 10)), 0, 0);
  QLabel *inertiaValue = ControllerLabel(GroupBox_MLInertia, "Label_MLInertia_Val");
  // The tag lets UpdateMechLoadLibraryFields clear the inertia and the characteristic's values in
  // one call to ClearLabelsByTag. A new value label needs the same tag, or it keeps the old key's
  // figure after a deselect.
  inertiaValue->setProperty("Tag", MechanicalLoadValueTag);
  inertia->addWidget(inertiaValue, 0, 1);
  RadioGroup_MLConvind = new QGroupBox(GetMessageText(5, 8008, 11), GroupBox_MLInertia);
  RadioGroup_MLConvind->setObjectName(QStringLiteral("RadioGroup_MLConvind"));
  auto *models = new QVBoxLayout(RadioGroup_MLConvind);
  FMLConvind = new QButtonGroup(this);
  for (int model = 0; model < MechanicalLoadModels; ++model) {
    auto *radio = new QRadioButton(GetMessageText(5, 8008, 12 + model), RadioGroup_MLConvind);
    models->addWidget(radio);
    // The button's id is the load model itself, so the value of INTVAL1 finds its button directly:
    // model 2 is the third button, captioned with message 14.
    FMLConvind->addButton(radio, model);
  }
  // The load model comes from the library key and is only displayed here, so the whole group is
  // disabled and the user cannot change it.
  RadioGroup_MLConvind->setEnabled(false);
  inertia->addWidget(RadioGroup_MLConvind, 1, 0, 1, 2);
  inertia->setColumnStretch(1, 1);
  layout->addWidget(GroupBox_MLInertia);
  GroupBox_MLTS = new QGroupBox(GetMessageText(5, 8008, 1), TabSheet4);
  GroupBox_MLTS->setObjectName(QStringLiteral("GroupBox_MLTS"));
  auto *points = new QGridLayout(GroupBox_MLTS);
  int row = 0;
  // The captions follow the order of MechanicalLoadPoints: row 0 takes message 20 and row 4
  // message 24. Reordering the table without the messages would put captions beside the wrong
  // values.
  for (const auto &[name, column] : MechanicalLoadPoints) {
    points->addWidget(ControllerLabel(GroupBox_MLTS, name, GetMessageText(5, 8008, 20 + row)), row, 0);
    // The value label is named after its caption, such as Label_MLT1_Val, which is how
    // UpdateMechLoadLibraryFields finds it. The temporary string behind qPrintable lasts until the
    // end of this statement, long enough for the name to be copied.
    QLabel *value = ControllerLabel(GroupBox_MLTS, qPrintable(QLatin1String(name) + QStringLiteral("_Val")));
    value->setProperty("Tag", MechanicalLoadValueTag);
    points->addWidget(value, row++, 1);
  }
  points->setColumnStretch(1, 1);
  layout->addWidget(GroupBox_MLTS);
  layout->addStretch(1);
  const auto button = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name)); };
  connect(button("Button_LibSelect_ML"), &QPushButton::clicked, this,
          &TElementSynchronousForm::MLoadLibSelectButtonClick);
  connect(button("Button_LibDeselect_ML"), &QPushButton::clicked, this,
          &TElementSynchronousForm::Button_ML_DeSelectClick);
  // The key is read back from the row after LibCreateClick, so the display follows what the row
  // holds by then, whether or not it was changed.
  connect(button("Button_LibCreate_ML"), &QPushButton::clicked, this, [this] {
    LibCreateClick();
    UpdateMechLoadLibraryFields(RowInt("KEY4LIB"), RowInt("KEY4CODE"));
  });
  connect(button("Button_LibView_ML"), &QPushButton::clicked, this, [this] {
    // The exception is caught here because Qt does not support one leaving a slot and passing
    // through its event loop.
    try {
      ViewLibraryKey(QStringLiteral("4"));
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  });
}

// --- Loading and showing ---

void TElementSynchronousForm::LoadControllers() {
  // Must run before ShowControllers, which dereferences both panels. The panels get slots 2 and 3,
  // the same numbers as the KEY2 and KEY3 columns that ShowAVRKey and ShowGovernorKey read.
  InitControlBusbarPanel(QStringLiteral("AVR"), 8006, 72);
  InitLibraryKeyPanel(QStringLiteral("_ML"));
  FAvr = new TElementSimulationInterfaceForm(*this, Pan_ControllerAVR, AvrSimulationLinks, 2, TabSheet1);
  FGovernor = new TElementSimulationInterfaceForm(*this, Pan_ControllerGOV, GovernorSimulationLinks, 3, TabSheet1);
  // For a motor the governor's key labels and buttons are hidden, but its panel is still made.
  // ShowControllers can therefore call ShowGovernorKey for motors and generators alike without a
  // null test.
  if (!IsMotor())
    return;
  GroupBox_AVR->setTitle(GetMessageText(5, 8006, 74));
  const TControllerKeyControls &governor = GovernorKeyControls;
  for (const char *name :
       {governor.Key, governor.KeyValue, governor.Select, governor.Deselect, governor.Source, governor.SourceValue})
    SetControlVisible(QLatin1String(name), false);
}

// The order matters in two places. ShowAVRKey and ShowGovernorKey refresh the models first,
// because RefreshControllerTabs asks those models whether they synchronise.
// ShowSynchronisingSwitch fills FSynchSwBusbars before ShowGeneratorSideBusbar compares INTVAL15
// with them.
void TElementSynchronousForm::ShowControllers() {
  ShowAVRKey();
  ShowGovernorKey();
  ShowAVRControlBusbar();
  RefreshControllerTabs();
  ShowSynchronisingSwitch();
  ShowGeneratorSideBusbar();
  ShowRemoteVoltageControl();
  if (IsMotor())
    UpdateMechLoadLibraryFields(RowInt("KEY4LIB"), RowInt("KEY4CODE"));
}

void TElementSynchronousForm::ShowAVRKey() {
  ShowControllerKey(*FAvr, 2, AvrKeyControls.KeyValue, AvrKeyControls.SourceValue);
}

void TElementSynchronousForm::ShowGovernorKey() {
  ShowControllerKey(*FGovernor, 3, GovernorKeyControls.KeyValue, GovernorKeyControls.SourceValue);
}

void TElementSynchronousForm::ShowControllerKey(TElementSimulationInterfaceForm &panel, int slot, const char *keyLabel,
                                                const char *sourceLabel) {
  // The panel is refreshed before the model test, so it also follows a change away from the Park's
  // equations, while the labels are left as they were in that case. Synchronising reads the
  // panel's blocks, so callers refresh the tabs after this, not before.
  panel.RefreshModel();
  if (RowInt("INTVAL6") != ParksEquations)
    return;
  TTable &row = *TableElementData;
  const int library = row.FieldByName(QStringLiteral("KEY%1LIB").arg(slot)).AsInteger();
  // A key counts as present by its code alone; for slot 2 that is KEY2CODE above 0. Without one
  // the name shows message 38 and the library's name is empty, as it also is when LibraryTables
  // has nothing for the library number.
  const bool present = row.FieldByName(QStringLiteral("KEY%1CODE").arg(slot)).AsInteger() > 0;
  SetControlText(QLatin1String(keyLabel), present ? row.FieldByName(QStringLiteral("LIBKEY%1").arg(slot)).AsString()
                                                  : GetMessageText(5, 8001, 38));
  SetControlText(QLatin1String(sourceLabel),
                 present && LibraryTables(library) ? LibraryTables(library)->LibraryName() : QString());
}

// The busbar is shown only while an AVR key is set, even if INTVAL7 holds one, since the load flow
// may be using that column without an AVR. The select button also needs a form not opened to view,
// whereas the caption depends on the key alone.
void TElementSynchronousForm::ShowAVRControlBusbar() {
  if (RowInt("INTVAL6") != ParksEquations)
    return;
  const bool avr = RowInt("KEY2CODE") > 0;
  if (avr)
    ShowControlBusbarName(QStringLiteral("AVR"), QStringLiteral("INTVAL7"));
  else
    SetControlText(QStringLiteral("Label_CtrlBus_valAVR"), QString());
  SetControlEnabled(QStringLiteral("Button_SelectCtrlBusAVR"), avr && EditMode() != ModeView);
  SetControlEnabled(QStringLiteral("Label_CtrlBusAVR"), avr);
}

// A panel not yet made counts as not synchronising, so the tabs can be asked about before
// LoadControllers has run. One controller with the switch signals is enough.
bool TElementSynchronousForm::Synchronising() const {
  return (FAvr && FAvr->Blocks().UsesSyncSwitchSignals()) || (FGovernor && FGovernor->Blocks().UsesSyncSwitchSignals());
}

bool TElementSynchronousForm::TabEnabled(int page) const {
  // The test of the table comes first and stops RowInt from being called on a null pointer.
  return SynchronousTabEnabled(page, TableElementData && RowInt("INTVAL6") == ParksEquations, Synchronising());
}

void TElementSynchronousForm::RefreshControllerTabs() {
  // A page that can no longer be chosen gives way to the first.
  const int shown = Notebook1->currentIndex();
  // The page shown was noted beforehand because disabling the current tab makes the tab bar move
  // on to another one by itself. The test below catches both cases, a page no longer allowed and a
  // tab bar that has moved, and goes back to the first page instead of wherever Qt landed.
  for (int page = 0; page < TabSet1->count(); ++page)
    TabSet1->setTabEnabled(page, TabEnabled(page));
  if (!TabEnabled(shown) || TabSet1->currentIndex() != shown)
    TabSet1->setCurrentIndex(PageData);
  if (Synchronising())
    ShowSynchronisingSwitch();
}

void TElementSynchronousForm::ShowRemoteVoltageControl() {
  // setChecked emits toggled when the tick changes, and Chk_CtrlRemoteBusClick would then write to
  // the row and call this method again. FLoading makes that handler return at once. The guard puts
  // back the former value, not false, so a call made during a longer load does not end that load's
  // protection early.
  const bool loading = std::exchange(FLoading, true);
  const auto restore = qScopeGuard([this, loading] { FLoading = loading; });
  const bool ticked = RowInt("INTVAL16") > 0;
  Chk_CtrlRemoteBus->setChecked(ticked);
  SetControlEnabled(QStringLiteral("But_CtrlRemoteBusSelect"), ticked && EditMode() != ModeView);
  SetControlEnabled(QStringLiteral("Label_CtrlBusRemote"), ticked);
  if (ticked)
    ShowControlBusbarName(QStringLiteral("Remote"), QStringLiteral("INTVAL7"));
  else
    SetControlText(QStringLiteral("Label_CtrlBus_valRemote"), QString());
}

QString TElementSynchronousForm::BusbarName(int seqNo) {
  // The lookup moves SearchTable's current record, so callers must have read what they need from
  // it beforehand. A number of 0 or below is not looked up and gives an empty name.
  TTable &search = *SearchTable();
  return seqNo > 0 && search.FindKey({tcBusbar, seqNo}) ? search.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString()
                                                        : QString();
}

void TElementSynchronousForm::ShowSynchronisingSwitch() {
  TTable &search = *SearchTable();
  const int section = RowInt("INTVAL14");
  // A bus section that is set but cannot be found is treated like none: message 38 as the name,
  // both busbars 0, empty captions and the side group disabled. INTVAL14 itself is left unchanged.
  const bool found = section > 0 && search.FindKey({tcBusSection, section});
  SetControlText(QStringLiteral("Lab_SynchSw_val"),
                 found ? search.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString() : GetMessageText(5, 8001, 38));
  // Both busbar numbers are taken while the bus section is still the current record. The
  // BusbarName calls below search the same table and move it away, so reading BUSBAR2 after the
  // first of them would read a busbar's row.
  FSynchSwBusbars = found ? std::array<int, 2>{search.FieldByName(QStringLiteral("BUSBAR1")).AsInteger(),
                                               search.FieldByName(QStringLiteral("BUSBAR2")).AsInteger()}
                          : std::array<int, 2>{};
  Rb_SynchSwBus1->setText(found ? BusbarName(FSynchSwBusbars[0]) : QString());
  Rb_SynchSwBus2->setText(found ? BusbarName(FSynchSwBusbars[1]) : QString());
  Gb_SynchSw->setEnabled(found && EditMode() != ModeView);
}

void TElementSynchronousForm::ShowGeneratorSideBusbar() {
  // An exclusive group keeps one button checked: both are cleared with it open.
  FSynchSwSides->setExclusive(false);
  Rb_SynchSwBus1->setChecked(false);
  Rb_SynchSwBus2->setChecked(false);
  FSynchSwSides->setExclusive(true);
  if (FSynchSwBusbars[0] <= 0 || FSynchSwBusbars[1] <= 0)
    return;
  // With a section between busbars 12 and 15, an INTVAL15 of 15 checks the second button. A value
  // of 0, or a busbar that is on neither side, leaves both clear.
  const int side = RowInt("INTVAL15");
  if (side == FSynchSwBusbars[0])
    Rb_SynchSwBus1->setChecked(true);
  else if (side == FSynchSwBusbars[1])
    Rb_SynchSwBus2->setChecked(true);
}

void TElementSynchronousForm::SetGeneratorSideBusbar(int busbar) {
  if (FLoading)
    return;
  EditElementRow().FieldByName(QStringLiteral("INTVAL15")).SetAsInteger(busbar);
  DataSource1.Changed();
}

// The generator side belongs to one particular switch, so a new switch, or 0 for none, also resets
// INTVAL15 to 0. The user must then choose a side again before ControllersValidated lets a switch
// through.
void TElementSynchronousForm::SetSynchronisingSwitch(int seqNo) {
  TTable &row = EditElementRow();
  {
    const bool loading = std::exchange(FLoading, true);
    const auto restore = qScopeGuard([this, loading] { FLoading = loading; });
    // With both busbars at 0, ShowGeneratorSideBusbar clears the two buttons and returns before it
    // reads INTVAL15, which still holds the old switch's side here. ShowSynchronisingSwitch fills
    // in the new pair once the row is written.
    FSynchSwBusbars = {};
    ShowGeneratorSideBusbar();
  }
  row.FieldByName(QStringLiteral("INTVAL14")).SetAsInteger(seqNo);
  row.FieldByName(QStringLiteral("INTVAL15")).SetAsInteger(0);
  DataSource1.Changed();
  ShowSynchronisingSwitch();
}

void TElementSynchronousForm::But_SelSynchSwClick() {
  PickElements({tcBusSection}, [this](int32_t, int32_t seqNo) {
    // Picking the switch already in use changes nothing; without this test the generator side
    // chosen for it would be reset to 0.
    if (seqNo != RowInt("INTVAL14"))
      SetSynchronisingSwitch(seqNo);
  });
}

// --- The AVR, the governor and the controlled busbar ---

bool TElementSynchronousForm::SelectControllerKey(TFrm_LibKeySel *(*formClass)(QWidget *), int slot) {
  int libraryNo = 0;
  int32_t code = 0;
  try {
    if (!SelectLibraryKey(formClass, QString::number(slot), libraryNo, code))
      return false;
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return false;
  }
  DataSource1.Changed();
  return true;
}

void TElementSynchronousForm::Button_AVR_SelectClick() {
  if (!SelectControllerKey(&LibKeySelClass<TFrm_LibKeySelOther_AVR>, 2))
    return;
  ShowAVRKey();
  TTable &row = EditElementRow();
  const int own = RowInt("BUSBAR1");
  // A new AVR starts by controlling the machine's own busbar, but a busbar already in INTVAL7 is
  // kept. This comes before ShowAVRControlBusbar so that its name appears at once.
  if (RowInt("INTVAL7") == 0)
    row.FieldByName(QStringLiteral("INTVAL7")).SetAsInteger(own);
  ShowAVRControlBusbar();
  RefreshControllerTabs();
  // Asked only when the AVR's busbar is remote and the load flow is not yet controlling it. With
  // the machine on busbar 12 and INTVAL7 at 0, the line above has made it 12 and no question
  // appears; with 30 there and the box clear, it does. Ticking the box writes INTVAL16 through its
  // toggled signal.
  if (RowInt("INTVAL7") != own && !Chk_CtrlRemoteBus->isChecked() &&
      ConfirmYesNo(QStringLiteral("The AVR is controlling a remote busbar. Would you like Loadflow to control the "
                                  "voltage at that busbar?")))
    Chk_CtrlRemoteBus->setChecked(true);
}

void TElementSynchronousForm::Button_AVR_DeSelectClick() {
  ClearLibraryKey(QStringLiteral("2"));
  ShowAVRKey();
  ShowAVRControlBusbar();
  RefreshControllerTabs();
  if (!Chk_CtrlRemoteBus->isChecked())
    return;
  // If the controlled busbar is the machine's own, the box is cleared without a question. The key
  // is cleared first on purpose: Chk_CtrlRemoteBusClick sets INTVAL7 to 0 only when no AVR key
  // remains. Answering yes keeps the busbar for the load flow alone.
  if (RowInt("INTVAL7") == RowInt("BUSBAR1") ||
      !ConfirmYesNo(QStringLiteral("The AVR was controlling a remote busbar. Do you still wish Loadflow to control "
                                   "the voltage at that busbar?")))
    Chk_CtrlRemoteBus->setChecked(false);
}

void TElementSynchronousForm::Button_SelectCtrlBusAVRClick() {
  PickControlBusbar(QStringLiteral("INTVAL7"), QStringLiteral("AVR"), [this] {
    DataSource1.Changed();
    // The load flow's box follows the AVR's choice: a remote busbar ticks it, the machine's own
    // clears it. When it is ticked already and the busbar is still remote, setChecked would emit
    // nothing, so the remote name is refreshed directly.
    const bool remote = RowInt("INTVAL7") != RowInt("BUSBAR1");
    if (!Chk_CtrlRemoteBus->isChecked()) {
      if (remote)
        Chk_CtrlRemoteBus->setChecked(true);
    } else if (remote) {
      ShowRemoteVoltageControl();
    } else {
      Chk_CtrlRemoteBus->setChecked(false);
    }
  });
}

void TElementSynchronousForm::Button_Gov_SelectClick() {
  if (!SelectControllerKey(&LibKeySelClass<TFrm_LibKeySelOther_Governor>, 3))
    return;
  ShowGovernorKey();
  RefreshControllerTabs();
}

void TElementSynchronousForm::Button_Gov_DeSelectClick() {
  ClearLibraryKey(QStringLiteral("3"));
  ShowGovernorKey();
  RefreshControllerTabs();
}

void TElementSynchronousForm::Chk_CtrlRemoteBusClick(bool checked) {
  if (FLoading)
    return;
  TTable &row = EditElementRow();
  row.FieldByName(QStringLiteral("INTVAL16")).SetAsInteger(checked ? 1 : 0);
  // INTVAL7 is shared, so clearing the box drops the busbar only when no AVR is using it. With an
  // AVR key set, INTVAL16 becomes 0 and the AVR keeps its busbar.
  if (!checked && RowInt("KEY2CODE") <= 0)
    row.FieldByName(QStringLiteral("INTVAL7")).SetAsInteger(0);
  DataSource1.Changed();
  ShowRemoteVoltageControl();
}

void TElementSynchronousForm::But_CtrlRemoteBusSelectClick() {
  PickControlBusbar(QStringLiteral("INTVAL7"), QStringLiteral("AVR"), [this] {
    DataSource1.Changed();
    // The busbar is shown in two places, on the AVR page and beside the remote control box, so
    // both displays are renewed after a choice.
    ShowAVRControlBusbar();
    ShowRemoteVoltageControl();
  });
}

// --- The mechanical load ---

void TElementSynchronousForm::UpdateMechLoadLibraryFields(int libraryIndex, int32_t code) {
  // Hidden at the start, so the three-point characteristic stays hidden on each early way out: no
  // key, a load model other than 0, or an exception. It is shown again only after its values are
  // filled in.
  GroupBox_MLTS->hide();
  const bool present = libraryIndex != 0 && code != 0;
  try {
    QColor colour;
    ShowLibraryKey(QStringLiteral("_ML"), libraryIndex, colour, present ? code : 0);
    GroupBox_MLInertia->setVisible(present);
    if (!present) {
      ClearLabelsByTag(MechanicalLoadValueTag);
      return;
    }
    // The record is not looked up here: these reads depend on the ShowLibraryKey call above having
    // run for the same library and code.
    TTable &data = LibraryTables(libraryIndex)->DataTable();
    ShowValue(findChild<QLabel *>(QStringLiteral("Label_MLInertia_Val")), colour,
              data.FieldByName(QStringLiteral("REALVAL6")).AsFloat());
    const int model = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    // button returns null for an id outside 0 to 4, and a library record with such a model then
    // changes no radio button.
    if (QAbstractButton *item = FMLConvind->button(model))
      item->setChecked(true);
    if (model != 0)
      return;
    for (const auto &[name, column] : MechanicalLoadPoints)
      ShowValue(findChild<QLabel *>(QLatin1String(name) + QStringLiteral("_Val")), colour,
                data.FieldByName(QLatin1String(column)).AsFloat());
    GroupBox_MLTS->show();
  } catch (const ELibraryKeyMissing &) {
    ShowErrorMessage(GetMessageText(5, 8001, 35));
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TElementSynchronousForm::MLoadLibSelectButtonClick() {
  if (SelectControllerKey(&LibKeySelClass<TFrm_LibKeySelOther_MechanicalLoad>, 4))
    UpdateMechLoadLibraryFields(RowInt("KEY4LIB"), RowInt("KEY4CODE"));
}

void TElementSynchronousForm::Button_ML_DeSelectClick() {
  ClearLibraryKey(QStringLiteral("4"));
  UpdateMechLoadLibraryFields(0, 0);
}

// --- Checks and symbols ---

bool TElementSynchronousForm::LinksValidated(TElementSimulationInterfaceForm &panel, int page) {
  // Only a validation error is turned into a message and a false result; other exceptions pass on
  // to the caller. The notebook is turned to the controller's page before the message, so the user
  // sees the links it refers to.
  try {
    panel.ValidateLinks();
    return true;
  } catch (const EValidationError &e) {
    PageControl1->setCurrentWidget(TabSheet1);
    TabSet1->setCurrentIndex(page);
    ShowInfoMessage(MessageOf(e));
    return false;
  }
}

// The checks stop at the first refusal, so one message appears at a time. An AVR must control a
// busbar that can be found before its links are checked, and a controller without a key is passed
// over.
bool TElementSynchronousForm::ControllersValidated() {
  if (RowInt("KEY2CODE") > 0) {
    if (!SearchTable()->FindKey({tcBusbar, RowInt("INTVAL7")}))
      return Refuse(PageAvr, findChild<QWidget *>(QStringLiteral("Button_SelectCtrlBusAVR")),
                    GetMessageText(5, 8006, 99));
    if (!LinksValidated(*FAvr, PageAvr))
      return false;
  }
  if (RowInt("KEY3CODE") > 0 && !LinksValidated(*FGovernor, PageGovernor))
    return false;
  // SetSynchronisingSwitch leaves INTVAL15 at 0 for a new switch, and this is where an unanswered
  // question about the side is caught.
  if (RowInt("INTVAL14") > 0 && RowInt("INTVAL15") == 0)
    return Refuse(PageSynchronising, nullptr,
                  QStringLiteral("A synchronising bus section switch has been selected. Please choose the generator "
                                 "side busbar."));
  return true;
}

void TElementSynchronousForm::UpdateControllerFlags() {
  if (TNetwork *network = OwnerWindow() ? OwnerWindow()->Network() : nullptr; network && network->DrawRecords)
    if (TDrawElementRec *rec = network->DrawRecords->FindElement(tcSynchronousMachine, SeqNo())) {
      // The pair holds copies of the flags, so it keeps the old values while ReadControllerFlags
      // overwrites the record from the row. The hot spots are worked out again only if one of the
      // two flags changed.
      const std::pair before{rec->AvrFlag, rec->GovernorFlag};
      TGenerator::ReadControllerFlags(*rec, *TableElementData);
      if (before != std::pair{rec->AvrFlag, rec->GovernorFlag})
        OwnerWindow()->UpdateHotSpots(*rec);
    }
  // Every window of the network and state draws the symbols afresh.
  UpdateHeaderInWindows(NetworkId(), DataStateId(), tcSynchronousMachine, SeqNo(), [](TElementHeaderRec &) {});
}

void TElementSynchronousForm::ShowAppearance() {
  TElementMainForm::ShowAppearance();
  // Signals are blocked so that setting the tick from the stored appearance is not taken for a
  // click by the user. Without a header record the box is shown clear.
  const QSignalBlocker quiet(Chk_ShowAVRGovSymbol);
  Chk_ShowAVRGovSymbol->setChecked(HeaderRecord() && HeaderRecord()->AdditionalSymbolsShown != 0);
}
