/*
 * Builds and runs the entry form for a wind turbine generator, on top of the shared element form.
 * The constructor makes the pages once. LoadWindow then opens the record, creates the parts that
 * need its table and fills the controls, and CloseTables takes the controller panel down again.
 * The element row is the shared state: library keys sit in numbered slots of it, and after a slot
 * changes the handlers read the row again to redraw captions, pages and the controller model. The
 * machine type decides which pages and keys apply, so changing it empties the slots that depend on
 * it. SpecificDataOkay checks the whole form before it writes the values that have no bound
 * control.
 */
#include "elementforms/ElementWindTurbineGen.h"

#include "elementforms/ElementSimulationInterface.h"
#include "components/dataforms/FrmToolbar.h"
#include "elementforms/controls/GroupComboBox.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelMachine.h"
#include "libraryforms/LibKeySelOther.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "transient/models/SimBlocks.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int WindTurbineContext = 8019;
constexpr int WindTurbineManualPage = 13;
// These arrays have static storage, so the span WindTurbineControllerOutputs returns stays valid
// for as long as the caller keeps it.
constexpr std::array<int32_t, 2> DoublyFedOutputs{5, 6};
constexpr std::array<int32_t, 1> TurbineOutputs{1};
constexpr std::array<int32_t, 1> ControllerInputs{WindSpeedSignal};

// The controller model's links: sensed busbar, branch and machine.
constexpr TSimulationLinkFields WindTurbineSimulationLinks{"INTVAL9", "INTVAL10", "INTVAL6", "INTVAL7", "INTVAL5"};

QString WindTurbineText(int number) { return GetMessageText(5, WindTurbineContext, number); }

// What a machine type shows: the machine type's item caption, the controller page's caption,
// whether the machine page is shown and the rated MVA typed.
struct TMachineTypeLayout {
  int ItemCaption;
  int ControllerCaption;
  bool MachinePage;
};
// Indexed by machine type, so the order must follow the form's enum. Entry 1, the induction
// machine, takes message 4 for its button and 12 for the controller page, and shows the machine
// page.
constexpr TMachineTypeLayout MachineTypeLayouts[] = {{6, 13, false}, {4, 12, true}};

int IntOf(TTable &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsInteger(); }

} // namespace

// Any value other than DoublyFed gets the turbine list, including the -1 that MachineType returns
// while no button is checked.
std::span<const int32_t> WindTurbineControllerOutputs(int machineType) {
  if (machineType == TElementWindTurbineGenForm::DoublyFed)
    return DoublyFedOutputs;
  return TurbineOutputs;
}

TElementWindTurbineGenForm::TElementWindTurbineGenForm(TNetDiagWin *owner) : TElementMainForm(owner) {
  setObjectName(QStringLiteral("ElementWindTurbineGenForm"));
  // The general page must be built first: it is inserted at index 0, and the two pages below go in
  // at 1 and 2 behind it.
  BuildGeneralPage();
  Tab_Controller = new QWidget;
  Tab_Controller->setObjectName(QStringLiteral("Tab_Controller"));
  // The caption stays empty here because it depends on the machine type; ApplyMachineTypeLayout
  // sets it.
  PageControl1->insertTab(1, Tab_Controller, QString());
  auto *controller = new QVBoxLayout(Tab_Controller);
  controller->addWidget(AddKeyPanel(Tab_Controller, QStringLiteral("Ctr")));
  Pan_Controller = new QWidget(Tab_Controller);
  Pan_Controller->setObjectName(QStringLiteral("Pan_Controller"));
  controller->addWidget(Pan_Controller, 1);
  Tab_Machine = new QWidget;
  Tab_Machine->setObjectName(QStringLiteral("Tab_Machine"));
  PageControl1->insertTab(2, Tab_Machine, WindTurbineText(3));
  auto *machine = new QVBoxLayout(Tab_Machine);
  machine->addWidget(AddKeyPanel(Tab_Machine, QStringLiteral("Mach")));
  machine->addStretch(1);
  // The controller and the machine are chosen anew, never removed on their own.
  for (const char *name : {"Button_LibDeselectCtr", "Button_LibDeselectMach"})
    findChild<QWidget *>(QLatin1String(name))->hide();

  // The buttons are found by object name, made up of the action and the panel's suffix, so the
  // three key panels must already exist at this point.
  const auto button = [this](const QString &name) { return findChild<QPushButton *>(name); };
  connect(button(QStringLiteral("Button_LibSelectWM")), &QPushButton::clicked, this,
          &TElementWindTurbineGenForm::Button_LibSelectWMClick);
  connect(button(QStringLiteral("Button_LibDeselectWM")), &QPushButton::clicked, this,
          &TElementWindTurbineGenForm::Button_LibDeselectWMClick);
  connect(button(QStringLiteral("Button_LibSelectCtr")), &QPushButton::clicked, this,
          &TElementWindTurbineGenForm::Button_LibSelectCtrClick);
  connect(button(QStringLiteral("Button_LibSelectMach")), &QPushButton::clicked, this,
          &TElementWindTurbineGenForm::Button_LibSelectMachClick);
  // Pairs each panel suffix with its key slot in the row: WM is slot 1, Ctr slot 2 and Mach slot
  // 3. ShowKeys uses the same pairs, so a change here has to be made there too.
  for (const auto &[suffix, slot] : {std::pair{"WM", "1"}, {"Ctr", "2"}, {"Mach", "3"}}) {
    const QString keySlot = QLatin1String(slot);
    connect(button(QStringLiteral("Button_LibCreate") + QLatin1String(suffix)), &QPushButton::clicked, this,
            &TElementMainForm::LibCreateClick);
    connect(button(QStringLiteral("Button_LibView") + QLatin1String(suffix)), &QPushButton::clicked, this,
            [this, keySlot] {
              // Qt does not support exceptions leaving a slot, so a failure to view the key is
              // reported here.
              try {
                ViewLibraryKey(keySlot);
              } catch (const std::exception &e) {
                ShowErrorMessage(MessageOf(e));
              }
            });
  }
}

TElementWindTurbineGenForm::~TElementWindTurbineGenForm() = default;

QGroupBox *TElementWindTurbineGenForm::AddKeyPanel(QWidget *parent, const QString &suffix) {
  QGroupBox *panel = AddLibraryKeyPanel(parent, suffix);
  panel->setFlat(true);
  return panel;
}

void TElementWindTurbineGenForm::BuildGeneralPage() {
  Tab_General = new QWidget;
  Tab_General->setObjectName(QStringLiteral("Tab_General"));
  PageControl1->insertTab(0, Tab_General, WindTurbineText(1));
  auto *layout = new QVBoxLayout(Tab_General);

  Rg_MachType = new QGroupBox(WindTurbineText(7), Tab_General);
  Rg_MachType->setObjectName(QStringLiteral("Rg_MachType"));
  auto *types = new QHBoxLayout(Rg_MachType);
  FMachTypes = new QButtonGroup(this);
  for (int item = 0; item < 2; ++item) {
    auto *radio = new QRadioButton(WindTurbineText(MachineTypeLayouts[item].ItemCaption), Rg_MachType);
    radio->setObjectName(QStringLiteral("Rg_MachType%1").arg(item));
    types->addWidget(radio);
    // The button's id is the machine type itself. INTVAL1 can therefore pick the button directly,
    // and checkedId gives back the value to store.
    FMachTypes->addButton(radio, item);
  }
  // idClicked follows a user's click and not setChecked, so checking a button while loading does
  // not run the handler.
  connect(FMachTypes, &QButtonGroup::idClicked, this, &TElementWindTurbineGenForm::Rg_MachTypeClick);
  layout->addWidget(Rg_MachType);

  auto *values = new QGridLayout;
  // Takes the label and edit pointers by reference and so fills the form's own fields. The edit is
  // bound to the given column of the element row; a caption of 0 would leave the label empty.
  const auto edit = [&](QLabel *&label, const char *labelName, TDBEdit *&e, const char *editName, const char *field,
                        int caption) {
    label = new QLabel(caption ? WindTurbineText(caption) : QString(), Tab_General);
    label->setObjectName(QLatin1String(labelName));
    e = new TDBEdit(Tab_General);
    e->setObjectName(QLatin1String(editName));
    e->SetDataSource(&DataSource1);
    e->SetDataField(QLatin1String(field));
    label->setBuddy(e);
    // rowCount is one past the last grid row, so each call starts a new row below the earlier
    // ones.
    const int row = values->rowCount();
    values->addWidget(label, row, 0);
    values->addWidget(e, row, 1);
  };
  edit(Lab_NumCcts, "Lab_NumCcts", DBEd_NumCcts, "DBEd_NumCcts", "INTVAL2", 8);
  edit(Lab_RatedMVA, "Lab_RatedMVA", DBEd_RatedMVA, "DBEd_RatedMVA", "REALVAL2", 14);
  layout->addLayout(values);

  Gb_Group = new QGroupBox(Tab_General);
  Gb_Group->setObjectName(QStringLiteral("Gb_Group"));
  auto *group = new QHBoxLayout(Gb_Group);
  Lab_Group = new QLabel(WindTurbineText(2), Gb_Group);
  Lab_Group->setObjectName(QStringLiteral("Lab_Group"));
  group->addWidget(Lab_Group);
  layout->addWidget(Gb_Group);

  Gb_WM = new QGroupBox(WindTurbineText(10), Tab_General);
  Gb_WM->setObjectName(QStringLiteral("Gb_WM"));
  auto *wind = new QVBoxLayout(Gb_WM);
  wind->addWidget(AddKeyPanel(Gb_WM, QStringLiteral("WM")));
  auto *speed = new QGridLayout;
  // Made without text, since the caption depends on the wind key; ApplyWindSpeedRule supplies it.
  Lab_WindSpeed = new QLabel(Gb_WM);
  Lab_WindSpeed->setObjectName(QStringLiteral("Lab_WindSpeed"));
  DBEd_WindSpeed = new TDBEdit(Gb_WM);
  DBEd_WindSpeed->setObjectName(QStringLiteral("DBEd_WindSpeed"));
  DBEd_WindSpeed->SetDataSource(&DataSource1);
  DBEd_WindSpeed->SetDataField(QStringLiteral("REALVAL1"));
  Lab_WindSpeed->setBuddy(DBEd_WindSpeed);
  speed->addWidget(Lab_WindSpeed, 0, 0);
  speed->addWidget(DBEd_WindSpeed, 0, 1);
  wind->addLayout(speed);
  layout->addWidget(Gb_WM);
  layout->addStretch(1);
}

// Gives -1 when no button is checked, which SpecificDataOkay refuses.
int TElementWindTurbineGenForm::MachineType() const { return FMachTypes->checkedId(); }

bool TElementWindTurbineGenForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetManualPage(WindTurbineManualPage);
  FLoading = true;
  // The guard resets the flag on every way out, including the early return and an exception.
  // Otherwise Rg_MachTypeClick would go on ignoring clicks.
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  if (!OpenLibrariesForLoading())
    return false;
  return LoadKindData([this] {
    TTable &row = *TableElementData;
    // NoteChanges passes the same three numbers to SnapshotUnchanged when it looks for changes.
    FillLibraryFields(8, 3, 4);
    // No control shows this value. It is kept in the field and written back by SpecificDataOkay.
    FGeneratorType = IntOf(row, "INTVAL8");
    const bool view = EditMode() == ModeView;
    // Created on each load, not in the constructor, because the panel reads the element table.
    // CloseTables deletes it before that table goes.
    FController =
        new TElementSimulationInterfaceForm(*this, Pan_Controller, WindTurbineSimulationLinks, 2, Tab_Controller);
    FGroupComboBox = TGroupComboBox::CreateInKAVRO(Gb_Group, TableElementData.get(), 0, 0, 120,
                                                   {tcWindTurbineGenerator}, QStringLiteral("INTVAL3"), !view, !view,
                                                   [this](bool changed) {
                                                     if (changed)
                                                       MarkChanged();
                                                   });
    FGroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
    Gb_Group->layout()->addWidget(FGroupComboBox);
    for (const char *suffix : {"Ctr", "Mach", "WM"})
      InitLibraryKeyPanel(QLatin1String(suffix));
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), false);
    PageControl1->setCurrentWidget(Tab_General);
    // An INTVAL1 without a matching button gives null and leaves the choice as it was.
    if (QAbstractButton *type = FMachTypes->button(IntOf(row, "INTVAL1")))
      type->setChecked(true);
    // Must be set before the user can click: a click on a type that differs from this one clears
    // the keys.
    FShownType = MachineType();
    if (IsNewRecord()) {
      TTable &edited = EditElementRow();
      // The old busbar has to be read before the next line overwrites it, as the paste step
      // compares the links with it. With a source at busbar 12 pasted to busbar 30, a link to 12
      // becomes 30, while a link to 17 stays.
      const int sourceBusbar = IntOf(edited, "BUSBAR1");
      edited.FieldByName(QStringLiteral("BUSBAR1")).SetAsInteger(Placement().Busbar);
      // A pasted turbine that controlled or sensed its own busbar does so at its new one.
      if (EditMode() == ModePaste)
        for (const char *link : {"INTVAL4", WindTurbineSimulationLinks.Busbar})
          if (IntOf(edited, link) == sourceBusbar)
            edited.FieldByName(QLatin1String(link)).SetAsInteger(Placement().Busbar);
      // A new turbine starts as one unit, the lowest number SpecificDataOkay accepts. A pasted one
      // keeps the number it came with.
      if (EditMode() == ModeNew)
        edited.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(1);
    }
    RefreshAvrSlot();
    ShowKeys();
    ApplyMachineTypeLayout();
    FController->RefreshModel();
    Rg_MachType->setEnabled(!view);
    DBEd_WindSpeed->setReadOnly(view);
    DBEd_RatedMVA->setReadOnly(view);
    DBEd_NumCcts->setReadOnly(view);
    // This check can remove the machine key or write a new rated MVA, so it runs before
    // DataChanged refreshes the bound edits.
    CheckMachine();
    ApplyWindSpeedRule();
    DataSource1.DataChanged();
  });
}

void TElementWindTurbineGenForm::CloseTables() {
  // The panel reads the element table, which goes now.
  delete std::exchange(FController, nullptr);
  TElementMainForm::CloseTables();
}

// Redraws the three key panels from the row, not from what was just chosen, so it also shows a key
// that a check has removed again.
void TElementWindTurbineGenForm::ShowKeys() {
  TTable &row = *TableElementData;
  for (const auto &[suffix, slot] : {std::pair{"WM", 1}, {"Ctr", 2}, {"Mach", 3}}) {
    QColor colour;
    // The buffer behind qPrintable lives until the end of the full expression, long enough for
    // IntOf to read the column name.
    const int library = IntOf(row, qPrintable(QStringLiteral("KEY%1LIB").arg(slot)));
    const int32_t code = IntOf(row, qPrintable(QStringLiteral("KEY%1CODE").arg(slot)));
    try {
      // With library 0 the slot counts as empty and the code is passed as 0, even if the row still
      // holds one.
      ShowLibraryKey(QLatin1String(suffix), library, colour, library != 0 ? code : 0);
    } catch (const ELibraryKeyMissing &) {
      // Caught inside the loop, so one missing key is reported and the remaining panels are still
      // filled.
      ShowInfoMessage(GetMessageText(5, 8001, 35));
    }
  }
}

void TElementWindTurbineGenForm::RefreshAvrSlot() {
  TTable &row = *TableElementData;
  // The row is written only when it is already being edited or inserted, so showing a record does
  // not start an edit by itself.
  const bool editing = row.State() == TDataSetState::dsEdit || row.State() == TDataSetState::dsInsert;
  // INTVAL4 belongs to the key in slot 4: without that key it goes back to 0.
  if (editing && IntOf(row, "KEY4CODE") == 0)
    row.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(0);
}

void TElementWindTurbineGenForm::ApplyMachineTypeLayout() {
  const int type = MachineType();
  // No checked type (-1) falls to entry 0, which keeps the index within the table and the machine
  // page hidden.
  const TMachineTypeLayout &layout = MachineTypeLayouts[type == InductionMachine ? 1 : 0];
  // An induction machine's rated MVA comes from its library key through CheckMachine, so it cannot
  // be typed.
  DBEd_RatedMVA->setEnabled(type != InductionMachine);
  PageControl1->setTabVisible(PageControl1->indexOf(Tab_Machine), layout.MachinePage);
  PageControl1->setTabText(PageControl1->indexOf(Tab_Controller), WindTurbineText(layout.ControllerCaption));
}

QString TElementWindTurbineGenForm::WindSpeedCaption() {
  TTable &row = *TableElementData;
  TTable *wind = IntOf(row, "KEY1CODE") != 0 ? LibraryKeyRecord(IntOf(row, "KEY1LIB"), IntOf(row, "KEY1CODE"), 0)
                                             : nullptr;
  // The wind key's INTVAL1 is added to message 20: a value of 2 gives message 22. No key, or a key
  // that is not found, gives message 20.
  return WindTurbineText(20 + (wind ? IntOf(*wind, "INTVAL1") : 0));
}

void TElementWindTurbineGenForm::ApplyWindSpeedRule() {
  Lab_WindSpeed->setText(WindSpeedCaption());
  // The wind speed can be typed only while no wind key is set. With a key, the speed is taken from
  // its curve when the key is selected.
  DBEd_WindSpeed->setEnabled(IntOf(*TableElementData, "KEY1CODE") == 0);
}

void TElementWindTurbineGenForm::Rg_MachTypeClick(int item) {
  if (FLoading)
    return;
  // The keys belong to the type shown: another type starts without them.
  if (item != FShownType) {
    // Slots 2 to 4 are emptied before the calls below, which read the row: the panels and the
    // model must see the keys gone, and RefreshAvrSlot resets INTVAL4 only once KEY4CODE is 0. The
    // wind key in slot 1 does not depend on the type and stays. Clicking the type already shown
    // clears nothing.
    for (const char *slot : {"2", "3", "4"})
      ClearLibraryKey(QLatin1String(slot));
    MarkChanged();
  }
  FShownType = item;
  ShowKeys();
  FController->RefreshModel();
  RefreshAvrSlot();
  ApplyMachineTypeLayout();
}

void TElementWindTurbineGenForm::Button_LibSelectWMClick() {
  SelectLibraryKeyClick(
      &LibKeySelClass<TFrm_LibKeySelOther_TimeVariantFunctionWind>,
      [this](int libraryNo, int32_t code) {
        ShowKeys();
        // The wind speed the model starts at.
        TTable *wind = EditMode() != ModeView ? LibraryKeyRecord(libraryNo, code, 0) : nullptr;
        if (wind) {
          TMpChartData_WV curve;
          curve.LoadFromField(*wind, QStringLiteral("EXTRADATA1"));
          TTable &row = EditElementRow();
          // An empty curve has no first point to read, and an equal speed is not written again. If
          // the row holds 0 and the curve starts at 8.5, REALVAL1 becomes 8.5.
          if (curve.GetCount() > 0 && !FloatsEqual(row.FieldByName(QStringLiteral("REALVAL1")).AsFloat(), curve.GetY(0), 0))
            row.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(curve.GetY(0));
        }
        DataSource1.DataChanged();
        ApplyWindSpeedRule();
      },
      QStringLiteral("1"));
}

void TElementWindTurbineGenForm::Button_LibDeselectWMClick() {
  ClearLibraryKey(QStringLiteral("1"));
  // The speed may have come from the removed curve, so it goes back to 0, and ApplyWindSpeedRule
  // then opens the field for typing.
  EditElementRow().FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(0);
  MarkChanged();
  DataSource1.DataChanged();
  ShowKeys();
  ApplyWindSpeedRule();
}

void TElementWindTurbineGenForm::Button_LibSelectCtrClick() {
  const bool doublyFed = MachineType() == DoublyFed;
  // The list offered depends on the machine type; with no type checked it is the turbine list.
  SelectLibraryKeyClick(
      doublyFed ? &LibKeySelClass<TFrm_LibKeySelOther_WindTurbineModelDFIG>
                : &LibKeySelClass<TFrm_LibKeySelOther_WindTurbineModelTurbine>,
      [this](int, int32_t) {
        // The model is rebuilt from the new key first, since the checks below look at its blocks.
        FController->RefreshModel();
        try {
          // A missing input or output is reported by an exception. The key is then removed and the
          // model refreshed a second time, so that a refused controller does not stay on the page.
          FController->Blocks().CheckRequiredInputs(ControllerInputs);
          FController->Blocks().CheckRequiredOutputs(WindTurbineControllerOutputs(MachineType()));
        } catch (const std::exception &e) {
          ShowErrorMessage(MessageOf(e));
          ClearLibraryKey(QStringLiteral("2"));
          FController->RefreshModel();
        }
        ShowKeys();
      },
      QStringLiteral("2"));
}

void TElementWindTurbineGenForm::Button_LibSelectMachClick() {
  SelectLibraryKeyClick(
      &LibKeySelClass<TFrm_LibKeySelMachine_Induction>,
      [this](int, int32_t) {
        ShowKeys();
        // May remove the key just chosen, or copy its rated MVA to the row, which DataChanged then
        // brings into the edit.
        CheckMachine();
        DataSource1.DataChanged();
      },
      QStringLiteral("3"));
}

bool TElementWindTurbineGenForm::CheckMachine() {
  TTable &row = *TableElementData;
  // Viewing must not alter the row, and without a key there is nothing to compare. A key whose
  // record is not found also passes here.
  if (EditMode() == ModeView || IntOf(row, "KEY3CODE") == 0)
    return true;
  TTable *machine = LibraryKeyRecord(IntOf(row, "KEY3LIB"), IntOf(row, "KEY3CODE"), 0);
  if (!machine)
    return true;
  // Both voltages are narrowed to single precision before they are compared, so equal ratings are
  // not told apart by rounding. A 0.69 kV machine is accepted at a 0.69 kV busbar, and a 0.4 kV
  // machine is refused there.
  const float machineKV = float(machine->FieldByName(QStringLiteral("REALVAL3")).AsFloat());
  const float ratedMVA = float(machine->FieldByName(QStringLiteral("REALVAL1")).AsFloat());
  double busbarKV = 0, frequency = 0;
  int count = 0;
  // Each refusal takes the same path: message, key removed, panels redrawn, and false for the
  // caller to return.
  const auto refuse = [&](const QString &message) {
    ShowErrorMessage(message);
    ClearLibraryKey(QStringLiteral("3"));
    ShowKeys();
    return false;
  };
  if (!FindBusbarRatings(IntOf(row, "BUSBAR1"), busbarKV, frequency))
    return refuse(FormatMessageText(5, 8001, 36, {GetMessageText(5, 8020, 1)}, count));
  if (machineKV < float(busbarKV))
    return refuse(QStringLiteral("Rated kV for this machine [") + FormValueText(machineKV) +
                  QStringLiteral("] must be greater than or equal to ") + FormValueText(float(busbarKV)) +
                  QStringLiteral("kV. Please select another machine."));
  // Written only when it differs, so checking an unchanged record does not start an edit.
  if (float(row.FieldByName(QStringLiteral("REALVAL2")).AsFloat()) != ratedMVA)
    EditElementRow().FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(ratedMVA);
  return true;
}

bool TElementWindTurbineGenForm::SpecificDataOkay() {
  // Moves text still in the bound edits into the row, which the checks below read.
  DataSource1.UpdateRecord();
  TTable &row = *TableElementData;
  int count = 0;
  const int units = IntOf(row, "INTVAL2");
  // Accepts 1 to 999; the message names the limits as 0 and 1000, both excluded.
  if (units < 1 || units > 999)
    return RefuseOnPage(Tab_General, DBEd_NumCcts,
                  FormatMessageText(5, 8001, 18, {StripAmpersands(GetMessageText(5, 8014, 1)), QStringLiteral("0"),
                                                  QStringLiteral("1000")},
                                    count));
  const int type = MachineType();
  if (type < 0)
    return RefuseOnPage(Tab_General, Rg_MachType, QStringLiteral("Please select type of machine"));
  if (row.FieldByName(QStringLiteral("REALVAL1")).AsFloat() < 0)
    return RefuseOnPage(Tab_General, DBEd_WindSpeed,
                  WindSpeedCaption() + QStringLiteral(" Please ensure that it is greater than or equal to ") +
                      QStringLiteral("0"));
  const auto tabCaption = [this](QWidget *tab) { return PageControl1->tabText(PageControl1->indexOf(tab)); };
  if (row.FieldByName(QStringLiteral("LIBKEY2")).AsString().trimmed().isEmpty())
    return RefuseOnPage(Tab_Controller, findChild<QWidget *>(QStringLiteral("Button_LibSelectCtr")),
                  QStringLiteral("Please select a ") + tabCaption(Tab_Controller));
  if (type == InductionMachine) {
    QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelectMach"));
    if (row.FieldByName(QStringLiteral("LIBKEY3")).AsString().trimmed().isEmpty())
      return RefuseOnPage(Tab_Machine, select, QStringLiteral("Please select a ") + tabCaption(Tab_Machine));
    TLibDBTables *tables = LibraryTables(IntOf(row, "KEY3LIB"));
    const int32_t code = IntOf(row, "KEY3CODE");
    // The key code packs two 16-bit halves: 0x00030007 is looked up as 3 and 7. The record's type
    // is tested after it has been located, so a key of some other kind is refused as well.
    if (!tables || !tables->LocateKeyRecord(code >> 16, code & 0xFFFF, 0) ||
        IntOf(tables->KeyTable(), "TYPECODE") != tcInductionMachine)
      return RefuseOnPage(Tab_Machine, select, QStringLiteral("Please reselect the ") + tabCaption(Tab_Machine));
  }
  // Written as a negated comparison so that a value that is not a number is refused too.
  if (!(row.FieldByName(QStringLiteral("REALVAL2")).AsFloat() > 0))
    return RefuseOnPage(Tab_General, DBEd_RatedMVA,
                  StripAmpersands(Lab_RatedMVA->text()) + QStringLiteral(" Please ensure that it is greater than ") +
                      QStringLiteral("0"));
  if (!FController->LinksAccepted())
    return false;
  // Nothing is stored until every check has passed. The machine type, the carried INTVAL8 and the
  // group are not bound edits, so they are put in the row here.
  TTable &edited = EditElementRow();
  edited.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(type);
  edited.FieldByName(QStringLiteral("INTVAL8")).SetAsInteger(FGeneratorType);
  FGroupComboBox->StoreValue();
  return true;
}

bool TElementWindTurbineGenForm::NoteChanges() {
  // The user is asked only when the record or the controller panel differs from its start.
  // Declining returns false before the base form's own step runs.
  if ((!SnapshotUnchanged(8, 3, 4) || FController->HasChanged()) && !ConfirmStateChange())
    return false;
  return TElementMainForm::NoteChanges();
}

void TElementWindTurbineGenForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  FLoading = true;
  const auto loaded = qScopeGuard([this] { FLoading = false; });
  TTable &row = *TableElementData;
  if (QAbstractButton *type = FMachTypes->button(IntOf(row, "INTVAL1")))
    type->setChecked(true);
  // Brought up to date with the row, so that the next click is compared with the type now shown.
  FShownType = MachineType();
  FGroupComboBox->ShowValue();
  ShowKeys();
  ApplyMachineTypeLayout();
  ApplyWindSpeedRule();
  FController->RefreshModel();
}
