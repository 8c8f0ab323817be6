/*
 * Edits motor and generator records and converts their DOS counterparts into library rows. On the
 * form, plain values are bound to REALVAL columns, choices go to INTVAL columns, and the two rotor
 * curves are held in FCurves until ValidateRecord writes them to the row. The end points of a
 * curve are also copied into the four rotor impedance columns, which keeps the edits and the chart
 * page in step with it. A conversion fills a pending row from fixed byte offsets, adds its key,
 * and for a motor then adds the mechanical load as a record of its own.
 */
#include "libraryforms/records/LibraryMotors.h"

#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/controls/IMChartPanel.h"
#include "library/core/DosLibRecords.h"
#include "libraryforms/records/DosProtectionRecords.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int MotorContext = 8007;
const QString MotorResistanceField = QStringLiteral("EXTRADATA1");
const QString MotorReactanceField = QStringLiteral("EXTRADATA2");

// The impedance edits: label, edit, column, and the label's catalogue numbers in per unit and
// in ohms.
struct TMotorImpedanceRow {
  const char *Label;
  const char *Edit;
  int Column;
  int PerUnit;
  int Ohms;
};
constexpr TMotorImpedanceRow MotorStatorRows[] = {
    {"Label_Rs", "DBEdit5", 5, 12, 11}, {"Label_Xs", "DBEdit6", 6, 14, 13}, {"Label_Xm", "DBEdit7", 7, 16, 15}};
constexpr TMotorImpedanceRow MotorRotorRows[] = {{"Label_Rrs", "DBEdit8", 8, 30, 31},
                                                 {"Label_Xrs", "DBEdit9", 9, 32, 33},
                                                 {"Label_Rrr", "DBEdit10", 10, 40, 41},
                                                 {"Label_Xrr", "DBEdit11", 11, 42, 43}};
// The inertia units in item order.
constexpr int MotorInertiaItems[] = {71, 103, 104, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81};
constexpr int MotorUnitsPerUnit = 1;

QString MotorText(int number) { return GetMessageText(5, MotorContext, number); }

// The DOS inertia codes that name a unit of their own; any other code is the first unit.
struct TDosInertiaCode {
  int Code;
  int Units;
};
// The units are 1-based positions in the inertia list, as INTVAL3 stores them. Codes below 1000
// give the even positions and codes above 1000 the odd ones from 3 on.
constexpr TDosInertiaCode DosInertiaCodes[] = {{2, 2},     {4, 4},     {6, 6},     {8, 8},    {10, 10},
                                               {1002, 3}, {1004, 5}, {1006, 7}, {1008, 9}, {1010, 11}};
constexpr int DosMechanicalLoadType = 18;
constexpr int DosMotor = 1;
constexpr int DosGenerator = 2;

// A DOS record's impedance units as INTVAL2: its code less 2, refused outside per unit and ohms.
int DosImpedanceUnits(int32_t code) {
  // Code 3 gives 1, per unit, and code 4 gives 2, ohms; codes such as 2 or 5 throw.
  const int units = code - 2;
  if (units != 1 && units != 2)
    throw Exception(QStringLiteral("The impedance units code %1 is neither per unit nor ohms.").arg(code));
  return units;
}

// The values at the offsets, 4 bytes apart from the first, into REALVALn from the first n on.
void ReadDosReals(TTable &data, const TDosBytes &record, int firstOffset, int firstColumn, int count) {
  // With offset 32, first column 1 and count 4, the values at 32, 36, 40 and 44 go to REALVAL1 to
  // REALVAL4.
  for (int i = 0; i < count; ++i)
    data.FieldByName(RealValColumn(firstColumn + i)).SetAsFloat(record.Single(firstOffset + 4 * i));
}

// The mechanical load of a DOS record: its five values from an offset and its load model.
TDosMechanicalLoad DosMechanicalLoadAt(const TDosBytes &record, int firstValue, double model) {
  TDosMechanicalLoad load;
  // The model is stored as a floating-point number, so it is rounded to the nearest integer rather
  // than truncated: 2.9999 becomes 2 by truncation but 3 here.
  load.Model = int(std::lround(model));
  for (int i = 0; i < 5; ++i)
    load.Values[i] = record.Single(firstValue + 4 * i);
  return load;
}

} // namespace

// Reads the load of a library record, whose model and values lie at separate offsets. A model
// outside 0 to 3 becomes 1; that includes 4, the multi-point model of the mechanical load form,
// for which the five values read here give no curve.
TDosMechanicalLoad DosLibraryMechanicalLoad(const TDosBytes &record, int modelOffset, int firstValue) {
  TDosMechanicalLoad load = DosMechanicalLoadAt(record, firstValue, record.Single(modelOffset));
  if (load.Model < 0 || load.Model > 3)
    load.Model = 1;
  return load;
}

// Follows the record chain from the start record and reads two curves in sequence, resistance
// first and reactance second. Returns false with the row untouched if either is absent, so a row
// does not end up with one curve of the pair.
bool ReadDosRotorCurves(TTable &data, const TDosLibFile &file, const TDosBytes &start) {
  TDosRecordChain chain(file, start);
  const std::optional<TMpCurveBlock> resistance = ReadDosMultiPointCurve(chain);
  // The chain keeps its position between the calls, so reactance can be read only after resistance
  // has been.
  const std::optional<TMpCurveBlock> reactance = resistance ? ReadDosMultiPointCurve(chain) : std::nullopt;
  if (!resistance || !reactance)
    return false;
  data.FieldByName(MotorResistanceField).SetAsBytes(resistance->ToBytes());
  data.FieldByName(MotorReactanceField).SetAsBytes(reactance->ToBytes());
  return true;
}

// Rounds the stored code and looks it up: 1004 gives units 5, 10 gives units 10, and a code that
// is not in the table, such as 0 or 3, gives units 1.
int DosInertiaUnits(double code) {
  const long rounded = std::lround(code);
  for (const TDosInertiaCode &c : DosInertiaCodes)
    if (c.Code == rounded)
      return c.Units;
  return 1;
}

// Adds the load as a library record through the motor's own form, or finds an equal one that
// exists. The form's LibCode and KeyName serve for the load meanwhile, so the motor's values are
// saved first and put back on every way out. On success the load's code and name are left in
// SecondKeyCode and SecondKeyShortName. The data table is the one the motor row uses, so the motor
// has to be added before this is called.
bool AddDosMechanicalLoad(TLibraryForm &form, const TDosMechanicalLoad &load, const QString &dosLibName,
                          const QString &routine) {
  const int32_t motorCode = form.LibCode;
  const QString motorName = form.KeyName;
  TTable &data = form.Library().DataTable();
  const auto restore = [&] {
    form.LibCode = motorCode;
    form.KeyName = motorName;
  };
  try {
    TDosKeyDescriptor key;
    key.Name = QStringLiteral("Mech.Load001");
    key.TypeCode = DosMechanicalLoadType;
    // The table can hold one pending row at a time, so a leftover one is dropped before the
    // append.
    CancelPendingRow(data);
    data.Append();
    // The five values fill REALVAL1 to REALVAL5, the columns that the mechanical load form shows
    // as T1, T2, T3, S1 and S2.
    for (int i = 0; i < 5; ++i)
      data.FieldByName(RealValColumn(i + 1)).SetAsFloat(load.Values[i]);
    // The DOS load brings no inertia of its own; 0 passes the mechanical load form's check, which
    // accepts 0 and above.
    data.FieldByName(RealValColumn(6)).SetAsFloat(0);
    data.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(load.Model);
    // The new row serves as the pattern for the search. If an equal load exists the row is
    // cancelled and the existing record is used, so motors with the same load share one record.
    if (form.LoadRecordExists()) {
      data.Cancel();
    } else {
      if (!form.AddKeyRecord(dosLibName, key, 0) || !form.AddDataRecord(key, 0, 0)) {
        restore();
        return false;
      }
      form.Library().CacheMechanicalLoadKey(form.Library().KeyTable(), data);
    }
    // Must come before restore, while LibCode and KeyName still describe the load.
    form.SecondKeyCode = form.LibCode;
    form.SecondKeyShortName = form.KeyName;
    restore();
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    restore();
    ShowAdviseIssueError(routine, QStringLiteral("Error processing mechanical load data"), MessageOf(e));
    return false;
  }
}

// Reads each curve twice, once as the working copy that gets edited and once as a snapshot.
// Straight after loading the two agree, so Changed returns false until an edit.
void TMachineRotorCurves::Load(TDataSet &row) {
  ResistanceSnapshot.LoadFromField(row, MotorResistanceField);
  ReactanceSnapshot.LoadFromField(row, MotorReactanceField);
  Resistance.LoadFromField(row, MotorResistanceField);
  Reactance.LoadFromField(row, MotorReactanceField);
}

bool TMachineRotorCurves::Changed() const {
  return Resistance.Differs(ResistanceSnapshot) || Reactance.Differs(ReactanceSnapshot);
}

// Throws on the first bad curve, resistance before reactance; returning normally means that both
// passed.
void TMachineRotorCurves::Validate() const {
  Resistance.Validate();
  Reactance.Validate();
}

// Puts the working copies into the row's two curve columns; the snapshots stay as they were
// loaded.
void TMachineRotorCurves::Write(TTable &row) const {
  Resistance.SaveToField(row, MotorResistanceField);
  Reactance.SaveToField(row, MotorReactanceField);
}

// Builds three pages: ratings and impedances, inertia, and the chart. Texts and list items are
// left to LoadWindow. The radio group can be created in the initializer list because the base
// form, built first, provides TabSheet1.
TLibraryMotorForm::TLibraryMotorForm(int subClass, QWidget *owner)
    : TLibraryForm(owner), RadioGroup_Rotorind(TabSheet1, "RadioGroup_Rotorind", 2) {
  setObjectName(QStringLiteral("LibraryMotorForm"));
  SubClass = subClass;
  KeepDataVersion = true;
  MotGenGroupBox = NamedGroupBox(TabSheet1, "MotGenGroupBox");
  auto *rated = new QGridLayout(MotGenGroupBox);
  AddRealRow(rated, MotGenGroupBox, Label_MVA, "Label_MVA", DBEdit1, "DBEdit1", 1);
  AddRealRow(rated, MotGenGroupBox, Label_MW, "Label_MW", DBEdit2, "DBEdit2", 2);
  AddRealRow(rated, MotGenGroupBox, Label_kV, "Label_kV", DBEdit3, "DBEdit3", 3);
  AddRealRow(rated, MotGenGroupBox, Label_Freq, "Label_Freq", DBEdit4, "DBEdit4", 4);
  GroupBox1 = NamedGroupBox(TabSheet1, "GroupBox1");
  Label_Convind = NamedLabel(GroupBox1, "Label_Convind");
  ComboBox_Convind = new QComboBox(GroupBox1);
  ComboBox_Convind->setObjectName(QStringLiteral("ComboBox_Convind"));
  AddLabelledRows(new QGridLayout(GroupBox1), {{Label_Convind, ComboBox_Convind}});
  GroupBox_Stator = NamedGroupBox(TabSheet1, "GroupBox_Stator");
  auto *stator = new QGridLayout(GroupBox_Stator);
  // These arrays pair with MotorStatorRows by position, as the rotor arrays further down pair with
  // MotorRotorRows; reordering one side alone would bind a member to the wrong column.
  QLabel **statorLabels[] = {&Label_Rs, &Label_Xs, &Label_Xm};
  TDBEdit **statorEdits[] = {&DBEdit5, &DBEdit6, &DBEdit7};
  for (size_t i = 0; i < std::size(MotorStatorRows); ++i)
    AddRealRow(stator, GroupBox_Stator, *statorLabels[i], MotorStatorRows[i].Label, *statorEdits[i],
               MotorStatorRows[i].Edit, MotorStatorRows[i].Column);
  GroupBox_MP = NamedGroupBox(TabSheet1, "GroupBox_MP");
  ResMPBtn = new QPushButton(GroupBox_MP);
  ResMPBtn->setObjectName(QStringLiteral("ResMPBtn"));
  ReactMPBtn = new QPushButton(GroupBox_MP);
  ReactMPBtn->setObjectName(QStringLiteral("ReactMPBtn"));
  auto *curves = new QHBoxLayout(GroupBox_MP);
  curves->addWidget(ResMPBtn);
  curves->addWidget(ReactMPBtn);
  GroupBox_Rotor = NamedGroupBox(TabSheet1, "GroupBox_Rotor");
  auto *rotor = new QGridLayout(GroupBox_Rotor);
  QLabel **rotorLabels[] = {&Label_Rrs, &Label_Xrs, &Label_Rrr, &Label_Xrr};
  TDBEdit **rotorEdits[] = {&DBEdit8, &DBEdit9, &DBEdit10, &DBEdit11};
  for (size_t i = 0; i < std::size(MotorRotorRows); ++i)
    AddRealRow(rotor, GroupBox_Rotor, *rotorLabels[i], MotorRotorRows[i].Label, *rotorEdits[i],
               MotorRotorRows[i].Edit, MotorRotorRows[i].Column);
  auto *columns = new QGridLayout(TabSheet1);
  columns->addWidget(MotGenGroupBox, 0, 0);
  columns->addWidget(GroupBox1, 1, 0);
  columns->addWidget(GroupBox_Stator, 2, 0);
  columns->addWidget(RadioGroup_Rotorind.Box(), 0, 1);
  columns->addWidget(GroupBox_MP, 1, 1);
  columns->addWidget(GroupBox_Rotor, 2, 1);
  columns->setRowStretch(3, 1);

  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, TabSheet2, QString());
  InertiaGroupBox = NamedGroupBox(TabSheet2, "InertiaGroupBox");
  Label_Inertia_Units = NamedLabel(InertiaGroupBox, "Label_Inertia_Units");
  ComboBox_Inertiaind = new QComboBox(InertiaGroupBox);
  ComboBox_Inertiaind->setObjectName(QStringLiteral("ComboBox_Inertiaind"));
  auto *inertia = new QGridLayout(InertiaGroupBox);
  AddLabelledRows(inertia, {{Label_Inertia_Units, ComboBox_Inertiaind}});
  // The inertia is in REALVAL13, apart from the impedances, which end at REALVAL11.
  AddRealRow(inertia, InertiaGroupBox, Label_Inertia_Descr, "Label_Inertia_Descr", DBEdit12, "DBEdit12", 13);
  auto *page2 = new QVBoxLayout(TabSheet2);
  page2->addWidget(InertiaGroupBox);
  page2->addStretch();

  Tabsheet3 = new QWidget(PageControl1);
  Tabsheet3->setObjectName(QStringLiteral("Tabsheet3"));
  PageControl1->insertTab(PageControl1->indexOf(TabSheet2) + 1, Tabsheet3, QString());

  connect(PageControl1, &QTabWidget::currentChanged, this, &TLibraryMotorForm::PageControl1Change);
  connect(ComboBox_Convind, &QComboBox::currentIndexChanged, this, &TLibraryMotorForm::ComboBox_ConvindChange);
  connect(ComboBox_Inertiaind, &QComboBox::currentIndexChanged, this, &TLibraryMotorForm::ComboBox_InertiaindChange);
  connect(RadioGroup_Rotorind.Buttons(), &QButtonGroup::idClicked, this, &TLibraryMotorForm::RadioGroup_RotorindClick);
  connect(ResMPBtn, &QPushButton::clicked, this, &TLibraryMotorForm::ResMPBtnClick);
  connect(ReactMPBtn, &QPushButton::clicked, this, &TLibraryMotorForm::ReactMPBtnClick);
  // FormCreate: the chart page's panel lives as long as the form.
  FChartPanel = std::make_unique<TIMChartPanel>(Tabsheet3);
  // The window cannot be resized: it takes the size its contents ask for, but at least 640 by 520.
  setFixedSize(std::max(640, sizeHint().width()), std::max(520, sizeHint().height()));
}

TLibraryMotorForm::~TLibraryMotorForm() = default;

int TLibraryMotorForm::IntVal(int n) const {
  return DataTable().FieldByName(QStringLiteral("INTVAL%1").arg(n)).AsInteger();
}

double TLibraryMotorForm::RealVal(int n) const { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); }

// Loads the row through the base form, then the curves, texts and choices. FLoading is set from
// the start because filling the combo boxes emits change signals whose handlers would otherwise
// write to the row; each return clears it.
bool TLibraryMotorForm::LoadWindow() {
  FLoading = true;
  if (!TLibraryForm::LoadWindow()) {
    FLoading = false;
    return false;
  }
  try {
    SetHelp(QStringLiteral("Library_Data_InductionMachine"), 7);
    if (Toolbar) {
      Toolbar->AddInertiaCalculator();
      Toolbar->AddInductionMachineCalculator();
    }
    FCurves = std::make_unique<TMachineRotorCurves>();
    // Curves are read only when the row says that the rotor is given by curves. Otherwise working
    // copies and snapshots are both empty and count as unchanged.
    if (IntVal(4) == 1)
      FCurves->Load(DataTable());
    if (EditMode == emAdd)
      DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(SubClass);
    PageControl1->setCurrentWidget(TabSheet1);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), GetMessageText(5, 8001, 2));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), GetMessageText(5, 8001, 10));
    PageControl1->setTabText(PageControl1->indexOf(Tabsheet3), MotorText(17));
    int help = 0;
    const std::pair<QLabel *, int> rated[] = {{Label_MVA, 2}, {Label_MW, 3}, {Label_kV, 4}, {Label_Freq, 5}};
    // The help number goes to the edit, which is reached as the label's buddy, so these labels
    // depend on having been given a buddy when the row was built.
    for (const auto &[label, number] : rated) {
      label->setText(GetMessageTextAndHelp(5, MotorContext, number, help));
      label->buddy()->setWhatsThis(QString::number(help));
    }
    Label_Convind->setText(MotorText(6));
    ComboBox_Convind->clear();
    ComboBox_Convind->addItems({MotorText(7), MotorText(8)});
    RadioGroup_Rotorind.Box()->setTitle(MotorText(21));
    RadioGroup_Rotorind.SetItems({MotorText(22), MotorText(23)});
    InertiaGroupBox->setTitle(MotorText(85));
    Label_Inertia_Units->setText(MotorText(86));
    ComboBox_Inertiaind->clear();
    for (int number : MotorInertiaItems)
      ComboBox_Inertiaind->addItem(MotorText(number));
    ResMPBtn->setText(MotorText(60));
    ReactMPBtn->setText(MotorText(61));
    GroupBox_MP->setTitle(GetMessageText(5, 8001, 14));
    // INTVAL2 counts from 1 and the combo box from 0: 1 selects per unit, 2 selects ohms, and
    // other values leave nothing selected.
    const int units = IntVal(2);
    ComboBox_Convind->setCurrentIndex(units >= 1 && units <= 2 ? units - 1 : -1);
    SetImpedanceLabels(units);
    const int inertiaUnits = IntVal(3);
    ComboBox_Inertiaind->setCurrentIndex(inertiaUnits >= 1 && inertiaUnits <= int(std::size(MotorInertiaItems))
                                             ? inertiaUnits - 1
                                             : -1);
    Label_Inertia_Descr->setText(GetMessageTextAndHelp(5, MotorContext, inertiaUnits == 1 ? 88 : 89, help));
    DBEdit12->setWhatsThis(QString::number(help));
    RadioGroup_Rotorind.SetItemIndex(IntVal(4));
    // Has to follow SetItemIndex, since it reads the choice from the radio group and not from the
    // row.
    SetRotorEnabling();
    FLoading = false;
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, MotorContext, 110, QString(), QString(), MessageOf(e));
    return false;
  }
}

// Switches the seven impedance captions between per unit and ohms; a value other than 1, such as 0
// in a row without units, gives the captions in ohms. The stored numbers are not converted.
void TLibraryMotorForm::SetImpedanceLabels(int units) {
  const bool perUnit = units == MotorUnitsPerUnit;
  QLabel *labels[] = {Label_Rs, Label_Xs, Label_Xm, Label_Rrs, Label_Xrs, Label_Rrr, Label_Xrr};
  // Stator rows take places 0 to 2 and rotor rows 3 to 6, in the order of the labels above. The
  // help rule below tells the two apart by the index 3.
  TMotorImpedanceRow rows[7];
  std::copy(std::begin(MotorStatorRows), std::end(MotorStatorRows), rows);
  std::copy(std::begin(MotorRotorRows), std::end(MotorRotorRows), rows + 3);
  int help = 0;
  for (size_t i = 0; i < std::size(labels); ++i) {
    labels[i]->setText(MotorText(perUnit ? rows[i].PerUnit : rows[i].Ohms));
    // The help of an edit is that of its per-unit caption but for the stator's, whose help
    // comes with its caption in ohms.
    GetMessageTextAndHelp(5, MotorContext, i < 3 ? rows[i].Ohms : rows[i].PerUnit, help);
    labels[i]->buddy()->setWhatsThis(QString::number(help));
  }
}

// With curves chosen, the curve buttons are enabled and the four rotor edits disabled, because
// their values then come from the curve ends. In view mode the buttons stay disabled, but the
// edits still follow the choice.
void TLibraryMotorForm::SetRotorEnabling() {
  const bool curves = RadioGroup_Rotorind.ItemIndex() == 1;
  const bool editable = EditMode != emView;
  ResMPBtn->setEnabled(curves && editable);
  ReactMPBtn->setEnabled(curves && editable);
  for (QWidget *w : std::initializer_list<QWidget *>{DBEdit8, DBEdit9, DBEdit10, DBEdit11, Label_Rrs, Label_Xrs,
                                                     Label_Rrr, Label_Xrr})
    w->setEnabled(!curves);
}

// Updates the captions first, so they follow the combo box even if the row cannot be edited. The
// row stores the index plus 1.
void TLibraryMotorForm::ComboBox_ConvindChange(int index) {
  if (FLoading || index < 0)
    return;
  SetImpedanceLabels(index + 1);
  if (EditMode != emView && LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(index + 1);
}

// The first unit has a caption of its own, and the others share one, as in LoadWindow. The number
// typed is not converted to the new unit.
void TLibraryMotorForm::ComboBox_InertiaindChange(int index) {
  if (FLoading || index < 0)
    return;
  int help = 0;
  Label_Inertia_Descr->setText(GetMessageTextAndHelp(5, MotorContext, index == 0 ? 88 : 89, help));
  if (EditMode != emView && LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(index + 1);
}

// Copies the first and last Y values of a curve into two columns of the row. If resistance runs
// from 0.05 at its first point to 0.01 at its last, REALVAL8 becomes 0.05 and REALVAL10 becomes
// 0.01. An empty curve has no ends, so the columns then keep what they hold.
void TLibraryMotorForm::CopyCurveEnds(const TMPCurveData &curve, int standstillColumn, int runningColumn) {
  if (curve.GetCount() == 0)
    return;
  try {
    // What is typed goes into the row first, so that the edits show the row afterwards.
    LibDataSource->UpdateRecord();
    if (!LibDataSource->Edit())
      return;
    DataTable().FieldByName(RealValColumn(standstillColumn)).SetAsFloat(curve.Points().front().Y);
    DataTable().FieldByName(RealValColumn(runningColumn)).SetAsFloat(curve.Points().back().Y);
    // The row was changed behind the bound edits, so they are told to show it again.
    LibDataSource->DataChanged();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryMotorForm.CopyCurveEnds"), QString(), MessageOf(e));
  }
}

// Stores how the rotor is given, item 0 for four values or item 1 for curves. Choosing curves
// brings the four columns into line with the curve ends; going back to values leaves those numbers
// in place as a starting point.
void TLibraryMotorForm::RadioGroup_RotorindClick() {
  if (EditMode == emView || FLoading)
    return;
  SetRotorEnabling();
  const int item = RadioGroup_Rotorind.ItemIndex();
  if (!LibDataSource->Edit())
    return;
  if (item == 1) {
    CopyCurveEnds(FCurves->Resistance, 8, 10);
    CopyCurveEnds(FCurves->Reactance, 9, 11);
  }
  DataTable().FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(item);
}

// Opens the resistance curve for editing and then copies its ends to columns 8 and 10. The
// reactance button does the same with columns 9 and 11.
void TLibraryMotorForm::ResMPBtnClick() {
  FCurves->Resistance.Edit();
  CopyCurveEnds(FCurves->Resistance, 8, 10);
}

void TLibraryMotorForm::ReactMPBtnClick() {
  FCurves->Reactance.Edit();
  CopyCurveEnds(FCurves->Reactance, 9, 11);
}

// Redraws the profiles whenever the chart page is opened, from the texts in the edits and the
// working curves rather than from the row. Before LoadWindow has created FCurves there is nothing
// to draw, and page changes are ignored.
void TLibraryMotorForm::PageControl1Change() {
  if (PageControl1->currentWidget() != Tabsheet3 || !FCurves)
    return;
  try {
    // What is typed counts, posted or not.
    const auto typed = [](const TDBEdit *edit) { return StrToFloatOrZero(edit->text()); };
    TIMEquivalentCircuit circuit;
    circuit.BaseMVA = typed(DBEdit1);
    circuit.BaseKV = typed(DBEdit3);
    circuit.Rs = typed(DBEdit5);
    circuit.Xs = typed(DBEdit6);
    circuit.Xm = typed(DBEdit7);
    circuit.R2Locked = typed(DBEdit8);
    circuit.X2Locked = typed(DBEdit9);
    circuit.R2Running = typed(DBEdit10);
    circuit.X2Running = typed(DBEdit11);
    // The index plus 1 matches INTVAL2; with nothing selected this gives 0.
    circuit.Units = ComboBox_Convind->currentIndex() + 1;
    FChartPanel->UpdateProfiles(&FCurves->Resistance, &FCurves->Reactance, TComplex(1, 0), circuit);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryMotorForm.PageControl1Change"), QString(), MessageOf(e));
  }
}

// The row comparison alone would miss a change to a middle point of a curve, since just the two
// ends are copied to the row before ValidateRecord writes the curves.
bool TLibraryMotorForm::RecordHasChanged() {
  return TLibraryForm::RecordHasChanged() || (FCurves && FCurves->Changed());
}

// Runs the checks on the row's values and then, unless the form is in view mode, completes the row
// with the subclass and the curves. It must therefore run before the row is saved.
bool TLibraryMotorForm::ValidateRecord() {
  const auto caption = [](const QLabel *label) { return LabelCaption(label); };
  // Builds a check that a column is strictly above 0, with the edit and page that belong to it.
  // The lambda reads the column when the check runs, not when it is built.
  const auto above0 = [this, caption](int column, QLabel *label, QWidget *edit, QWidget *page) {
    return TLibraryCheck{[this, column] { return RealVal(column) > 0; },
                         [label, caption] { return LibraryCheckMessage(17, {caption(label), QStringLiteral("0")}); },
                         edit, page};
  };
  // MW may lie from 0 to MVA, both ends included. With 2 MVA, 1.8 and 2 pass while 2.5 and -1
  // fail.
  std::vector<TLibraryCheck> checks = {
      above0(1, Label_MVA, DBEdit1, TabSheet1),
      {[this] {
         const double mw = RealVal(2), mva = RealVal(1);
         return (mw <= mva || FloatsEqual(mw, mva, 0)) && (mw > 0 || FloatsEqual(mw, 0, 0));
       },
       [this, caption] {
         return LibraryCheckMessage(46, {caption(Label_MW), QStringLiteral("0"), caption(Label_MVA)});
       },
       DBEdit2, TabSheet1},
  };
  const std::pair<QLabel *, TDBEdit *> positive[] = {{Label_kV, DBEdit3},  {Label_Freq, DBEdit4}, {Label_Rs, DBEdit5},
                                                     {Label_Xs, DBEdit6},  {Label_Xm, DBEdit7},   {Label_Rrs, DBEdit8},
                                                     {Label_Xrs, DBEdit9}, {Label_Rrr, DBEdit10}, {Label_Xrr, DBEdit11}};
  // Entry i is checked against column i + 3, so the list above has to stay in column order: kV at
  // index 0 is column 3, and the last entry, at index 8, is column 11.
  for (size_t i = 0; i < std::size(positive); ++i)
    checks.push_back(above0(int(i) + 3, positive[i].first, positive[i].second, TabSheet1));
  checks.push_back(above0(13, Label_Inertia_Descr, DBEdit12, TabSheet2));
  checks.push_back({[this] { return IntVal(4) == 0 || IntVal(4) == 1; }, [] { return MotorText(56); },
                    RadioGroup_Rotorind.Box(), TabSheet1});
  if (!RunLibraryChecks(checks))
    return false;
  // A record that is just being viewed is checked but not written to.
  if (EditMode == emView)
    return true;
  try {
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(SubClass);
    // Curves are validated only if the rotor is given by them, and a bad one throws before
    // anything is written to the curve columns. With four values chosen the working curves are
    // written unchecked, empty or not.
    if (IntVal(4) == 1)
      FCurves->Validate();
    FCurves->Write(DataTable());
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryMotorForm.EntriesValidated"), QString(), MessageOf(e));
    return false;
  }
}

// Gives advice on unusual rotor values but lets the record through by returning true. At most one
// message appears: with column 8 at 0.05 and column 10 at 0.06 the resistance message is shown and
// the reactances are not compared.
bool TLibraryMotorForm::CheckWarnings() {
  const auto caption = [](const QLabel *label) { return LabelCaption(label); };
  if (RealVal(10) > RealVal(8))
    ShowInfoMessage(caption(Label_Rrr) + QStringLiteral(" is greater than ") + caption(Label_Rrs) +
                    QStringLiteral(". ") + caption(Label_Rrr) + QStringLiteral(" is generally less than or equal to ") +
                    caption(Label_Rrs) + QStringLiteral("."));
  else if (RealVal(11) < RealVal(9))
    ShowInfoMessage(caption(Label_Xrr) + QStringLiteral(" is less than ") + caption(Label_Xrs) + QStringLiteral(". ") +
                    caption(Label_Xrr) + QStringLiteral(" is generally greater than or equal to ") +
                    caption(Label_Xrs) + QStringLiteral("."));
  return true;
}

// Fills a new pending row from a DOS library record, without posting it. On failure the row is
// dropped and the error is shown here, so callers just return false.
bool TLibraryMotorForm::FillLibRecords(const TDosBytes &record) {
  TTable &data = DataTable();
  try {
    CancelPendingRow(data);
    // Read before the append, so an unknown units code is refused before a row is begun.
    const int units = DosImpedanceUnits(record.Int32(48));
    data.Append();
    // The units code at offset 48 splits the real values: offsets 32 to 44 go to columns 1 to 4,
    // and offsets 52 to 84 to columns 5 to 13.
    ReadDosReals(data, record, 32, 1, 4);
    ReadDosReals(data, record, 52, 5, 9);
    data.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(DosMotor);
    data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(units);
    data.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(DosInertiaUnits(record.Single(88)));
    data.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(record.Int32(120));
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    ShowAdviseIssueError(QStringLiteral("TLibraryMotorForm.FillLibRecords"), QString(), MessageOf(e));
    return false;
  }
}

// Does the same for a motor element of a DOS data file, whose layout differs: the frequency is
// stored apart from the other ratings, and the units code is at offset 60.
bool TLibraryMotorForm::FillDatRecords(const TDosBytes &record) {
  TTable &data = DataTable();
  try {
    CancelPendingRow(data);
    const int units = DosImpedanceUnits(record.Int32(60));
    data.Append();
    // The sign of the value at offset 24 tells the machines apart: below 0 is a generator, 0 and
    // above a motor.
    data.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(record.Single(24) < 0 ? DosGenerator : DosMotor);
    ReadDosReals(data, record, 48, 1, 3);
    ReadDosReals(data, record, 64, 5, 9);
    // Column 4, the frequency, is skipped by the two block reads above and comes from offset 124.
    data.FieldByName(RealValColumn(4)).SetAsFloat(record.Single(124));
    data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(units);
    data.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(DosInertiaUnits(record.Single(100)));
    // No curves are read for an element, so the rotor is given by its four values.
    data.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(0);
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    ShowAdviseIssueError(QStringLiteral("TLibraryMotorForm.FillDatRecords"),
                         QStringLiteral("Error filling data record from element data"), MessageOf(e));
    return false;
  }
}

// Adds the rotor curves to the pending row that FillLibRecords left, so it must follow that call.
// A record without curves succeeds with nothing to do; one that announces curves but lacks either
// of them fails.
bool TLibraryMotorForm::WriteMPCurve(const TDosBytes &record, const TDosLibFile &file) {
  if (IntVal(4) != 1)
    return true;
  try {
    return ReadDosRotorCurves(DataTable(), file, record);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryMotorForm.WriteMPCurve"),
                         QStringLiteral("Error writing multi-point curve data"), MessageOf(e));
    return false;
  }
}

// Converts in a fixed order: the pending row, its curves, the key, and last the mechanical load.
// The first two steps report their own errors, and the later ones run inside ConvertGuarded with
// the error text given here.
bool TLibraryMotorForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                            const TDosLibFile &file, const QString &dosLibName) {
  if (!FillLibRecords(record))
    return false;
  // The row is still pending at this point, so it is cancelled rather than left half filled in the
  // table.
  if (!WriteMPCurve(record, file)) {
    CancelPendingRow(DataTable());
    return false;
  }
  return ConvertGuarded("TLibraryMotorForm.ConvertDosLibRecord", "Error converting motor library record", [&] {
    // A key that is found unchanged ends the conversion as a success, with neither the motor nor
    // its load added again.
    if (DosKeyUnchanged(dosLibName, key, 13, 4, true, true))
      return true;
    // Taken from the row now, because adding the key and then the load works on the same table and
    // may leave another row current.
    const int subClass = IntVal(1);
    if (!AddDosKey(dosLibName, key, subClass))
      return false;
    // A machine other than a motor is finished here; a motor also needs its load, and the result
    // is then that of adding it. The model is at offset 92 and the five values at 96 to 112.
    return subClass != DosMotor ||
           AddDosMechanicalLoad(*this, DosLibraryMechanicalLoad(record, 92, 96), dosLibName,
                                QStringLiteral("TLibraryMotorForm.ProcessMechanicalLoad"));
  });
}

// The counterpart for an element of a data file. It has no curves and no library name, and its key
// is made from the element record under the base name Motor001.
bool TLibraryMotorForm::ConvertDosDataRecord(const TDosBytes &record) {
  if (!FillDatRecords(record))
    return false;
  return ConvertGuarded("TLibraryMotorForm.ConvertDosDataRecord", "Error adding motor data to library", [&] {
    const int subClass = IntVal(1);
    if (!AddDosKey(QString(), DosElementKey(QStringLiteral("Motor001"), record), subClass))
      return false;
    // Here the load values come first, at offsets 104 to 120, and the model follows at 128; the
    // frequency at 124 lies between them.
    return subClass != DosMotor ||
           AddDosMechanicalLoad(*this, DosMechanicalLoadAt(record, 104, record.Single(128)), QString(),
                                QStringLiteral("TLibraryMotorForm.ProcessDataMechanicalLoad"));
  });
}

std::unique_ptr<TLibraryForm> MakeLibraryMotorForm(int subClass, QWidget *owner) {
  return std::make_unique<TLibraryMotorForm>(subClass, owner);
}
