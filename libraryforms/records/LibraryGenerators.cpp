/*
 * Builds and runs the record form for synchronous machines, and turns DOS library and network
 * records into rows of the same table. The constructor binds the edits on three pages to numbered
 * REALVAL columns; LoadWindow then sets captions, options and rotor curves from the loaded row,
 * and the change handlers write choices back to INTVAL fields. ValidateRecord checks the entries
 * and, outside view mode, stores subclass, data level and curves. In a conversion FillLibRecords
 * or FillDatRecords appends a row, which the later steps read back. FLoading mutes the handlers
 * during a load, and FDosContinuation hands the second DOS record from FillLibRecords to the steps
 * after it.
 */
#include "libraryforms/records/LibraryGenerators.h"

#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/MessageBoxes.h"
#include "library/core/DosLibRecords.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "libraryforms/records/LibraryMotors.h"
#include "platform/base/Exception.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int GeneratorContext = 8006;
// The value of SubClass and INTVAL1 that marks a motor; the conversions store 2 for the other
// kind.
constexpr int GeneratorMotor = 1;
// The value of INTVAL5 for the dynamic model. The radio group counts from 0, so its item 1 is
// stored as 2.
constexpr int GeneratorDynamicModel = 2;
// The inertia units in item order.
constexpr int GeneratorInertiaItems[] = {55, 108, 109, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65};

QString GeneratorText(int number) { return GetMessageText(5, GeneratorContext, number); }

// A data level and when a row reaches it; a later level that holds overwrites an earlier.
struct TDataLevelRule {
  int Level;
  // A plain function pointer, so a rule cannot capture anything and works from its two arguments
  // alone. Only the level 4 rule looks at dynamic.
  bool (*Holds)(const double *r, bool dynamic);
};
// r[n] is REALVALn.
const TDataLevelRule GeneratorDataLevels[] = {
    {0, [](const double *r, bool) { return r[5] == 0 && r[6] == 0 && r[7] == 0 && r[8] == 0 && r[9] == 0 && r[10] == 0; }},
    {1, [](const double *r, bool) { return r[5] > 0 || r[6] > 0; }},
    {2, [](const double *r, bool) { return (r[5] > 0 || r[6] > 0) && (r[7] > 0 || r[8] > 0); }},
    {3, [](const double *r, bool) { return (r[5] > 0 || r[6] > 0) && (r[7] > 0 || r[8] > 0) && (r[9] > 0 || r[10] > 0); }},
    {4, [](const double *r, bool dynamic) {
       // Level 4 is level 3 plus a direct-axis value in column 14 and the dynamic model; sequence
       // data alone stop at level 3.
       return (r[5] > 0 || r[6] > 0) && (r[7] > 0 || r[8] > 0) && (r[9] > 0 || r[10] > 0) && r[14] > 0 && dynamic;
     }},
};

// The sums of the positive-, negative- and zero-sequence R and X that a DOS record holds.
struct TDosSequenceSums {
  bool Positive, Negative, Zero;
};
// Reads columns 5 to 10 back from the row, so the caller must have stored them first. Each flag
// tests R + X of one sequence: R = 0 and X = 0.2 give 0.2, which counts as present, while two
// zeros count as absent.
TDosSequenceSums DosSequenceSums(TTable &data) {
  const auto sum = [&data](int r) {
    return data.FieldByName(RealValColumn(r)).AsFloat() + data.FieldByName(RealValColumn(r + 1)).AsFloat() > 0;
  };
  return {sum(5), sum(7), sum(9)};
}

// The dynamic data a DOS key gives count as complete when these are all above 0.
constexpr int GeneratorDynamicColumns[] = {11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 26};

} // namespace

// RadioGroup_Rotorind starts without a parent because the page content that will hold it is only
// created further down; setParent hands it over there. The captions stay empty here, as
// SetCaptions fills them on each load.
TLibraryGeneratorForm::TLibraryGeneratorForm(int subClass, QWidget *owner)
    : TLibraryForm(owner), RadioGroup_Model(TabSheet1, "RadioGroup_Model", 2),
      RadioGroup_Rotorind(nullptr, "RadioGroup_Rotorind", 2) {
  setObjectName(QStringLiteral("LibraryGeneratorForm"));
  SubClass = subClass;
  KeepDataVersion = true;
  GroupBox3 = NamedGroupBox(TabSheet1, "GroupBox3");
  auto *rated = new QGridLayout(GroupBox3);
  AddRealRow(rated, GroupBox3, Label_MVA, "Label_MVA", DBEdit_MVA, "DBEdit_MVA", 1);
  AddRealRow(rated, GroupBox3, Label_MW, "Label_MW", DBEdit_MW, "DBEdit_MW", 2);
  AddRealRow(rated, GroupBox3, Label_kV, "Label_kV", DBEdit_kV, "DBEdit_kV", 3);
  AddRealRow(rated, GroupBox3, Label_Freq, "Label_Freq", DBEdit_Freq, "DBEdit_Freq", 4);
  auto *page1 = new QVBoxLayout(TabSheet1);
  page1->addWidget(GroupBox3);
  page1->addWidget(RadioGroup_Model.Box());
  page1->addStretch();

  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  // The tab is placed relative to TabSheet1, so any other tabs of the base form stay behind the
  // pages added here.
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, TabSheet2, QString());
  auto *page2 = new QVBoxLayout(TabSheet2);
  // The box, label and edit pointers come in by reference, so each call also assigns the members.
  // R takes the given column and X the next one: 5 and 6, 7 and 8, then 9 and 10. SetDataLevel,
  // DosSequenceSums and ValidateRecord rely on this numbering.
  const auto sequence = [this, page2](QGroupBox *&box, const char *name, QLabel *&rLabel, const char *rLabelName,
                                      TDBEdit *&rEdit, const char *rEditName, QLabel *&xLabel, const char *xLabelName,
                                      TDBEdit *&xEdit, const char *xEditName, int column) {
    box = NamedGroupBox(TabSheet2, name);
    auto *grid = new QGridLayout(box);
    AddRealRow(grid, box, rLabel, rLabelName, rEdit, rEditName, column);
    AddRealRow(grid, box, xLabel, xLabelName, xEdit, xEditName, column + 1);
    page2->addWidget(box);
  };
  sequence(GroupBox14, "GroupBox14", Label_Rp, "Label_Rp", DBEdit_Rp, "DBEdit_Rp", Label_Xp, "Label_Xp", DBEdit_Xp,
           "DBEdit_Xp", 5);
  sequence(GroupBox15, "GroupBox15", Label_Rn, "Label_Rn", DBEdit_Rn, "DBEdit_Rn", Label_Xn, "Label_Xn", DBEdit_Xn,
           "DBEdit_Xn", 7);
  sequence(GroupBox16, "GroupBox16", Label_Rz, "Label_Rz", DBEdit_Rz, "DBEdit_Rz", Label_Xz, "Label_Xz", DBEdit_Xz,
           "DBEdit_Xz", 9);
  page2->addStretch();

  // The dynamic data outgrow a low screen: the page scrolls.
  TabSheet3 = new QWidget(PageControl1);
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl1->insertTab(PageControl1->indexOf(TabSheet2) + 1, TabSheet3, QString());
  ScrollBox3 = new QScrollArea(TabSheet3);
  ScrollBox3->setObjectName(QStringLiteral("ScrollBox3"));
  ScrollBox3->setWidgetResizable(true);
  ScrollBox3->setFrameShape(QFrame::NoFrame);
  (new QVBoxLayout(TabSheet3))->addWidget(ScrollBox3);
  // Created without a parent: setWidget below makes the scroll area its owner. That call comes
  // after the layout is in place, as QScrollArea requires for the content to show.
  auto *dynamic = new QWidget;
  auto *page3 = new QVBoxLayout(dynamic);
  GroupBox31 = NamedGroupBox(dynamic, "GroupBox31");
  auto *stator = new QGridLayout(GroupBox31);
  AddRealRow(stator, GroupBox31, Label_Rs, "Label_Rs", DBEdit_Rs, "DBEdit_Rs", 11);
  AddRealRow(stator, GroupBox31, Label_Xs, "Label_Xs", DBEdit_Xs, "DBEdit_Xs", 12);
  AddRealRow(stator, GroupBox31, Label_Xpotier, "Label_Xpotier", DBEdit_Xpotier, "DBEdit_Xpotier", 19);
  GroupBox35 = NamedGroupBox(dynamic, "GroupBox35");
  auto *axes = new QGridLayout(GroupBox35);
  Label_DA = NamedLabel(GroupBox35, "Label_DA");
  Label_QA = NamedLabel(GroupBox35, "Label_QA");
  axes->addWidget(Label_DA, 0, 1);
  axes->addWidget(Label_QA, 0, 2);
  // Each row: its label, its direct- and its quadrature-axis edit and their columns.
  const struct {
    QLabel **Label;
    const char *LabelName;
    TDBEdit **Direct;
    const char *DirectName;
    int DirectColumn;
    TDBEdit **Quadrature;
    const char *QuadratureName;
    int QuadratureColumn;
  } rows[] = {
      {&Label_Xttd, "Label_Xttd", &DBEdit_Xttd, "DBEdit_Xttd", 13, &DBEdit_Xttq, "DBEdit_Xttq", 16},
      {&Label_Xtd, "Label_Xtd", &DBEdit_Xtd, "DBEdit_Xtd", 14, &DBEdit_Xtq, "DBEdit_Xtq", 17},
      {&Label_Xsd, "Label_Xsd", &DBEdit_Xsd, "DBEdit_Xsd", 15, &DBEdit_Xsq, "DBEdit_Xsq", 18},
      {&Label_Tttd, "Label_Tttd", &DBEdit_Tttd, "DBEdit_Tttd", 24, &DBEdit_Tttq, "DBEdit_Tttq", 26},
      {&Label_Ttd, "Label_Ttd", &DBEdit_Ttd, "DBEdit_Ttd", 23, &DBEdit_Ttq, "DBEdit_Ttq", 25},
  };
  for (const auto &row : rows) {
    // Taken once, before anything is added, so that label and both edits land on the same row. The
    // axis headings occupy row 0, which makes the first pass use row 1.
    const int at = axes->rowCount();
    *row.Label = NamedLabel(GroupBox35, row.LabelName);
    *row.Direct = BoundRealEdit(GroupBox35, row.DirectName, row.DirectColumn);
    *row.Quadrature = BoundRealEdit(GroupBox35, row.QuadratureName, row.QuadratureColumn);
    (*row.Label)->setBuddy(*row.Direct);
    axes->addWidget(*row.Label, at, 0);
    axes->addWidget(*row.Direct, at, 1);
    axes->addWidget(*row.Quadrature, at, 2);
  }
  GroupBox32 = NamedGroupBox(dynamic, "GroupBox32");
  auto *field = new QGridLayout(GroupBox32);
  AddRealRow(field, GroupBox32, Label_I_field1, "Label_I_field1", DBEdit_I_field1, "DBEdit_I_field1", 20);
  AddRealRow(field, GroupBox32, Label_I_field2, "Label_I_field2", DBEdit_I_field2, "DBEdit_I_field2", 21);
  GroupBox33 = NamedGroupBox(dynamic, "GroupBox33");
  auto *inertia = new QGridLayout(GroupBox33);
  Label_Inertiaind = NamedLabel(GroupBox33, "Label_Inertiaind");
  ComboBox_Inertiaind = new QComboBox(GroupBox33);
  ComboBox_Inertiaind->setObjectName(QStringLiteral("ComboBox_Inertiaind"));
  AddLabelledRows(inertia, {{Label_Inertiaind, ComboBox_Inertiaind}});
  AddRealRow(inertia, GroupBox33, Label_Inertia, "Label_Inertia", DBEdit_Inertia, "DBEdit_Inertia", 22);
  // Gives the box its owner in the widget tree, now that the scrolled content exists.
  RadioGroup_Rotorind.Box()->setParent(dynamic);
  GroupBox_MP = NamedGroupBox(dynamic, "GroupBox_MP");
  ResMPBtn = new QPushButton(GroupBox_MP);
  ResMPBtn->setObjectName(QStringLiteral("ResMPBtn"));
  ReactMPBtn = new QPushButton(GroupBox_MP);
  ReactMPBtn->setObjectName(QStringLiteral("ReactMPBtn"));
  auto *curves = new QHBoxLayout(GroupBox_MP);
  curves->addWidget(ResMPBtn);
  curves->addWidget(ReactMPBtn);
  for (QWidget *w : std::initializer_list<QWidget *>{GroupBox31, GroupBox35, GroupBox32, GroupBox33,
                                                     RadioGroup_Rotorind.Box(), GroupBox_MP})
    page3->addWidget(w);
  page3->addStretch();
  ScrollBox3->setWidget(dynamic);

  // This signal also fires when code fills or resets the list, unlike idClicked, which answers
  // user clicks only. The handler therefore depends on FLoading to tell a load from a choice.
  connect(ComboBox_Inertiaind, &QComboBox::currentIndexChanged, this, &TLibraryGeneratorForm::ComboBox_InertiaindChange);
  connect(RadioGroup_Model.Buttons(), &QButtonGroup::idClicked, this, &TLibraryGeneratorForm::RadioGroup_ModelClick);
  connect(RadioGroup_Rotorind.Buttons(), &QButtonGroup::idClicked, this,
          &TLibraryGeneratorForm::RadioGroup_RotorindClick);
  connect(ResMPBtn, &QPushButton::clicked, this, &TLibraryGeneratorForm::ResMPBtnClick);
  connect(ReactMPBtn, &QPushButton::clicked, this, &TLibraryGeneratorForm::ReactMPBtnClick);
  // The width is at least 480 and the height is held between 520 and 680. A height hint of 900
  // gives 680, and one of 400 gives 520.
  setFixedSize(std::max(480, sizeHint().width()), std::max(520, std::min(680, sizeHint().height())));
}

// Defaulted here and not in the header, because the header only forward-declares
// TMachineRotorCurves and unique_ptr needs the complete type to delete it.
TLibraryGeneratorForm::~TLibraryGeneratorForm() = default;

int TLibraryGeneratorForm::IntVal(int n) const {
  return DataTable().FieldByName(QStringLiteral("INTVAL%1").arg(n)).AsInteger();
}

double TLibraryGeneratorForm::RealVal(int n) const { return DataTable().FieldByName(RealValColumn(n)).AsFloat(); }

// Returns false when the base form cannot load or when an exception ends the setup. FLoading must
// be cleared on every way out, or the change handlers would go on ignoring the user.
bool TLibraryGeneratorForm::LoadWindow() {
  // Set before the base class loads and before SetCaptions refills the inertia list, so that
  // neither can write a value into the record through a handler.
  FLoading = true;
  const bool motor = SubClass == GeneratorMotor;
  RadioGroup_Rotorind.Box()->setVisible(motor);
  GroupBox_MP->setVisible(motor);
  if (!TLibraryForm::LoadWindow()) {
    FLoading = false;
    return false;
  }
  try {
    SetHelp(QStringLiteral("Library_Data_SynchronousMachine"), 8);
    if (Toolbar)
      Toolbar->AddInertiaCalculator();
    // Runs after the base load since it reads INTVAL2 from the row, and before the item indexes
    // are set since it creates the radio items they select.
    SetCaptions();
    // INTVAL5 counts from 1 and the items from 0: a stored 2 becomes item 1, the dynamic model,
    // and a stored 0 becomes -1. INTVAL4 below is used as the item index without a shift.
    const int model = IntVal(5) - 1;
    RadioGroup_Model.SetItemIndex(model);
    RadioGroup_Rotorind.SetItemIndex(IntVal(4));
    // Outside view mode the dynamic page shows only for the dynamic model.
    if (EditMode != emView)
      PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), model == 1);
    // A new object for each load, so curves of an earlier record cannot carry over. It exists even
    // when the curves are not in use, because choosing them later enables buttons that dereference
    // it.
    FCurves = std::make_unique<TMachineRotorCurves>();
    const bool curves = RadioGroup_Rotorind.ItemIndex() == 1;
    ResMPBtn->setEnabled(curves);
    ReactMPBtn->setEnabled(curves);
    if (curves)
      FCurves->Load(DataTable());
    PageControl1->setCurrentWidget(TabSheet1);
    FLoading = false;
    return true;
  } catch (const std::exception &e) {
    FLoading = false;
    ShowMessageTextArgs(5, GeneratorContext, 110, QString(), QString(), MessageOf(e));
    return false;
  }
}

// Called while FLoading is set and a row is loaded: it rebuilds the inertia list, which fires the
// change signal, and it picks texts by the values in the row.
void TLibraryGeneratorForm::SetCaptions() {
  const bool motor = SubClass == GeneratorMotor;
  const std::pair<QWidget *, int> pages[] = {{TabSheet1, 2}, {TabSheet2, 9}, {TabSheet3, 10}};
  for (const auto &[page, number] : pages)
    PageControl1->setTabText(PageControl1->indexOf(page), GetMessageText(5, 8001, number));
  RadioGroup_Model.Box()->setTitle(GeneratorText(motor ? 98 : 0));
  RadioGroup_Model.SetItems({GeneratorText(1), GeneratorText(2)});
  RadioGroup_Rotorind.Box()->setTitle(GeneratorText(80));
  RadioGroup_Rotorind.SetItems({GeneratorText(81), GeneratorText(82)});
  // Output argument: each GetMessageTextAndHelp call replaces it with the help number that belongs
  // to the text just fetched.
  int help = 0;
  const std::pair<QLabel *, int> labels[] = {
      {Label_MVA, 15},      {Label_MW, 16},    {Label_kV, 17},   {Label_Freq, 18},     {Label_Rp, 23},
      {Label_Xp, 24},       {Label_Rn, 25},    {Label_Xn, 26},   {Label_Rz, 27},       {Label_Xz, 28},
      {Label_Rs, 30},       {Label_Xs, 31},    {Label_Xpotier, 32}, {Label_Xttd, 33},  {Label_Xtd, 34},
      {Label_Xsd, 35},      {Label_Tttd, 36},  {Label_Ttd, 37},   {Label_I_field1, 51}, {Label_I_field2, 52},
      {Label_Inertiaind, 54}};
  // Every label in this list must have a buddy, because the help number goes onto the buddy widget
  // without a null test. Label_Inertia is left out, as its text depends on the chosen unit and is
  // set at the end.
  for (const auto &[label, number] : labels) {
    label->setText(GetMessageTextAndHelp(5, GeneratorContext, number, help));
    label->buddy()->setWhatsThis(QString::number(help));
  }
  // The quadrature-axis edits take the help of their row.
  const std::pair<TDBEdit *, TDBEdit *> rows[] = {{DBEdit_Xttd, DBEdit_Xttq}, {DBEdit_Xtd, DBEdit_Xtq},
                                                  {DBEdit_Xsd, DBEdit_Xsq},   {DBEdit_Tttd, DBEdit_Tttq},
                                                  {DBEdit_Ttd, DBEdit_Ttq}};
  for (const auto &[direct, quadrature] : rows)
    quadrature->setWhatsThis(direct->whatsThis());
  Label_DA->setText(GeneratorText(38));
  Label_QA->setText(GeneratorText(39));
  const std::pair<QGroupBox *, int> groups[] = {{GroupBox14, 20}, {GroupBox15, 21}, {GroupBox16, 22},
                                                {GroupBox32, 50}, {GroupBox33, 53}};
  for (const auto &[box, number] : groups)
    box->setTitle(GeneratorText(number));
  GroupBox_MP->setTitle(GetMessageText(5, 8001, 14));
  ResMPBtn->setText(GeneratorText(87));
  ReactMPBtn->setText(GeneratorText(88));
  // Emptied first because LoadWindow can run again on the same form, and the items would otherwise
  // pile up. Adding the first item to an empty list selects index 0, which would store 1 in
  // INTVAL2 if FLoading were not set.
  ComboBox_Inertiaind->clear();
  for (int number : GeneratorInertiaItems)
    ComboBox_Inertiaind->addItem(GeneratorText(number));
  const int units = IntVal(2);
  // INTVAL2 holds the list position counted from 1. With 13 items, 1 to 13 select index 0 to 12,
  // and 0 or 14 leave the box without a selection.
  ComboBox_Inertiaind->setCurrentIndex(units >= 1 && units <= int(std::size(GeneratorInertiaItems)) ? units - 1 : -1);
  // The first unit has its own caption, 68; the other units share 69. ComboBox_InertiaindChange
  // makes the same choice with index 0, so the two must stay in step.
  Label_Inertia->setText(GetMessageTextAndHelp(5, GeneratorContext, units == 1 ? 68 : 69, help));
  DBEdit_Inertia->setWhatsThis(QString::number(help));
}

// Stores the item plus 1 in INTVAL5 if the data source lets the record be edited, and shows the
// dynamic page only for item 1. ValidateRecord reads the stored field and not the button, so the
// field decides which checks run.
void TLibraryGeneratorForm::RadioGroup_ModelClick() {
  if (EditMode == emView || FLoading)
    return;
  const int item = RadioGroup_Model.ItemIndex();
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL5")).SetAsInteger(item + 1);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), item == 1);
}

// Stores the item as it is, without the shift that INTVAL5 has. Item 1 means a rotor given by
// curves, which enables both curve buttons and makes ValidateRecord write the curves.
void TLibraryGeneratorForm::RadioGroup_RotorindClick() {
  if (EditMode == emView || FLoading)
    return;
  const int item = RadioGroup_Rotorind.ItemIndex();
  ResMPBtn->setEnabled(item == 1);
  ReactMPBtn->setEnabled(item == 1);
  if (LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(item);
}

// Needs the curves that LoadWindow creates; the edits stay in FCurves until ValidateRecord writes
// them to the table.
void TLibraryGeneratorForm::ResMPBtnClick() { FCurves->Resistance.Edit(); }

void TLibraryGeneratorForm::ReactMPBtnClick() { FCurves->Reactance.Edit(); }

// An index below 0 means the list was emptied or has no selection, so there is no unit to store.
// The caption follows the choice even in view mode, while the record changes only outside it.
void TLibraryGeneratorForm::ComboBox_InertiaindChange(int index) {
  if (FLoading || index < 0)
    return;
  int help = 0;
  Label_Inertia->setText(GetMessageTextAndHelp(5, GeneratorContext, index == 0 ? 68 : 69, help));
  if (EditMode != emView && LibDataSource->Edit())
    DataTable().FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(index + 1);
}

// Edited curves are not in the table until ValidateRecord writes them, so they are asked for
// changes separately. FCurves is null until LoadWindow has reached the point that creates it.
bool TLibraryGeneratorForm::RecordHasChanged() {
  return TLibraryForm::RecordHasChanged() || (FCurves && FCurves->Changed());
}

// Tries the rules from level 0 up and stores each one that holds, so the highest level remains.
// With columns 5, 7 and 9 at 0.1 and the simple model, levels 1, 2 and 3 are stored in turn and
// INTVAL3 ends as 3; the dynamic model with column 14 at 0.3 makes it 4.
void TLibraryGeneratorForm::SetDataLevel() {
  // Sized so that the index equals the column number. Only 5 to 14 are filled, so a new rule that
  // reads another column needs this loop and perhaps the array extended.
  double r[15] = {};
  for (int n = 5; n <= 14; ++n)
    r[n] = RealVal(n);
  const bool dynamic = IntVal(5) == GeneratorDynamicModel;
  for (const TDataLevelRule &rule : GeneratorDataLevels)
    if (rule.Holds(r, dynamic))
      DataTable().FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(rule.Level);
}

// Collects the checks in page order, each with the control and page it concerns, and runs them
// together. Only when they pass, and not in view mode, does it write the derived fields and the
// curves. The result is false when a check fails or when storing throws.
bool TLibraryGeneratorForm::ValidateRecord() {
  const auto caption = [](const QLabel *label) { return LabelCaption(label); };
  // On the axis grid one row label serves two edits, so a message puts the axis heading before it
  // to say which edit is meant.
  const auto axis = [caption](const QLabel *axisLabel, const QLabel *row) {
    return caption(axisLabel) + QLatin1Char(' ') + caption(row);
  };
  const auto real = [this](int n) { return RealVal(n); };
  const bool dynamic = IntVal(5) == GeneratorDynamicModel;
  const auto check = [](std::function<bool()> passes, std::function<QString()> message, QWidget *focus,
                        QWidget *page) { return TLibraryCheck{std::move(passes), std::move(message), focus, page}; };
  // The inner functions run later, from RunLibraryChecks, after this helper has returned. They
  // must capture its parameters by value; a reference to them would dangle.
  const auto above = [&](int column, double floor, QString subject, QString other, QWidget *focus, QWidget *page) {
    return check([real, column, floor] { return real(column) > floor; },
                 [subject, other] { return LibraryCheckMessage(17, {subject, other}); }, focus, page);
  };
  // Compares two columns of the same row, strictly: equal values fail. The message names the other
  // entry as the limit and not a number.
  const auto aboveColumn = [&](int column, int lower, QString subject, QString other, QWidget *focus) {
    return check([real, column, lower] { return real(column) > real(lower); },
                 [subject, other] { return LibraryCheckMessage(17, {subject, other}); }, focus, TabSheet3);
  };
  const QString zero = QStringLiteral("0");
  // The second check keeps MW above 0 and no higher than MVA, with equality left to ValuesEqual
  // because both are floating-point. For 10 MVA, 8 MW passes and 12 MW fails.
  std::vector<TLibraryCheck> checks = {
      above(1, 0, caption(Label_MVA), zero, DBEdit_MVA, TabSheet1),
      check([real] { return real(2) > 0 && (real(2) < real(1) || ValuesEqual(real(2), real(1))); },
            [this, caption] { return LibraryCheckMessage(42, {caption(Label_MW), QStringLiteral("0"), caption(Label_MVA)}); },
            DBEdit_MW, TabSheet1),
      above(3, 0, caption(Label_kV), zero, DBEdit_kV, TabSheet1),
      above(4, 0, caption(Label_Freq), zero, DBEdit_Freq, TabSheet1),
  };
  const std::pair<QLabel *, TDBEdit *> sequence[] = {{Label_Rp, DBEdit_Rp}, {Label_Xp, DBEdit_Xp}, {Label_Rn, DBEdit_Rn},
                                                     {Label_Xn, DBEdit_Xn}, {Label_Rz, DBEdit_Rz}, {Label_Xz, DBEdit_Xz}};
  // The position in the array gives the column: entry 0 is column 5 and entry 5 is column 10.
  // Reordering the array would test one value and point the user to another. Zero passes, so a
  // sequence may be left without data.
  for (size_t i = 0; i < std::size(sequence); ++i) {
    const int column = int(i) + 5;
    checks.push_back(check([real, column] { return real(column) >= 0; },
                           [label = caption(sequence[i].first)] { return LibraryCheckMessage(17, {label, QStringLiteral("0")}); },
                           sequence[i].second, TabSheet2));
  }
  // The simple model skips these checks, since its dynamic page is hidden when the record is
  // edited and the user could not reach the entries.
  if (dynamic) {
    const QString field = caption(Label_I_field2) + QStringLiteral(" / ") + caption(Label_I_field1);
    // Columns 12 to 15 must rise strictly: 0.1, 0.2, 0.3, 1.8 passes, while 0.1, 0.3, 0.3, 1.8
    // fails at column 14. Columns 17 and 25 have no lower limit of their own, and
    // GeneratorDynamicColumns leaves them out too. Column 20 is checked before the ratio that
    // divides by it: 1.1 and 1.65 give 1.5, which passes, and 1.1 and 1.21 give 1.1, which fails.
    const std::vector<TLibraryCheck> more = {
        above(12, 0, caption(Label_Xs), zero, DBEdit_Xs, TabSheet3),
        aboveColumn(13, 12, axis(Label_DA, Label_Xttd), caption(Label_Xs), DBEdit_Xttd),
        aboveColumn(14, 13, axis(Label_DA, Label_Xtd), axis(Label_DA, Label_Xttd), DBEdit_Xtd),
        aboveColumn(15, 14, axis(Label_DA, Label_Xsd), axis(Label_DA, Label_Xtd), DBEdit_Xsd),
        above(24, 0, axis(Label_DA, Label_Tttd), zero, DBEdit_Tttd, TabSheet3),
        check([real] { return real(23) > real(24) || FloatsEqual(real(23), real(24), 0); },
              [subject = axis(Label_DA, Label_Ttd), other = axis(Label_DA, Label_Tttd)] {
                return LibraryCheckMessage(19, {subject, other});
              },
              DBEdit_Ttd, TabSheet3),
        above(16, 0, axis(Label_QA, Label_Xttd), zero, DBEdit_Xttq, TabSheet3),
        aboveColumn(18, 17, axis(Label_QA, Label_Xsd), axis(Label_QA, Label_Xtd), DBEdit_Xsq),
        above(26, 0, axis(Label_QA, Label_Tttd), zero, DBEdit_Tttq, TabSheet3),
        check([real] { return real(20) > 1 || FloatsEqual(real(20), 1, 0); },
              [label = caption(Label_I_field1)] { return LibraryCheckMessage(19, {label, QStringLiteral("1")}); },
              DBEdit_I_field1, TabSheet3),
        check([real] { return real(21) / real(20) > 1.2 || FloatsEqual(real(21) / real(20), 1.2, 0); },
              [field] { return LibraryCheckMessage(19, {field, QStringLiteral("1.2")}); }, DBEdit_I_field2,
              TabSheet3),
        above(22, 0, caption(Label_Inertia), zero, DBEdit_Inertia, TabSheet3),
    };
    checks.insert(checks.end(), more.begin(), more.end());
  }
  if (!RunLibraryChecks(checks))
    return false;
  // Viewing still runs the checks but must leave the record as it is, so it stops before the first
  // write.
  if (EditMode == emView)
    return true;
  try {
    DataTable().FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(SubClass);
    SetDataLevel();
    // The curves belong to the record only with rotor option 1. They are validated before they are
    // written, and an exception from either step is reported below and returned as false.
    if (IntVal(4) == 1) {
      FCurves->Validate();
      FCurves->Write(DataTable());
    }
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryGeneratorForm.EntriesValidated"), QString(), MessageOf(e));
    return false;
  }
}

// Appends a row and fills it from the key's record and, if there is one, the record that continues
// it. The row stays pending for ConvertDosLibRecord to finish, and a failure in here cancels it.
bool TLibraryGeneratorForm::FillLibRecords(const TDosBytes &record, const TDosLibFile &file) {
  TTable &data = DataTable();
  try {
    // A row left pending by an earlier conversion has to go before a new one is appended.
    CancelPendingRow(data);
    data.Append();
    // Columns 1 to 22 are consecutive 4-byte singles from byte 32: column 5 is at 32 + 4 * 4 = 48
    // and column 22 at 116.
    for (int n = 1; n <= 22; ++n)
      data.FieldByName(RealValColumn(n)).SetAsFloat(record.Single(32 + 4 * (n - 1)));
    data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(DosInertiaUnits(record.Single(120)));
    // NextDosLibRecord moves on in the buffer it is given, so it works on a copy and the caller's
    // record stays intact.
    TDosBytes continuation = record;
    // Cleared before the chain is followed, so that a key without a continuation cannot pick up
    // the one of the previous key. In that case the method succeeds with what it has stored so
    // far, and the pointer stays null for the later steps to test.
    FDosContinuation.reset();
    if (!NextDosLibRecord(continuation, file))
      return true;
    FDosContinuation = std::make_unique<TDosBytes>(continuation);
    for (int n = 23; n <= 26; ++n)
      data.FieldByName(RealValColumn(n)).SetAsFloat(continuation.Single(4 * (n - 23)));
    // Rotor model 1 both selects the curves in INTVAL4 and makes the row a motor in INTVAL1;
    // another value is kept in INTVAL4 and gives subclass 2.
    const int rotorModel = continuation.Int32(40);
    data.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(rotorModel);
    data.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(rotorModel == 1 ? GeneratorMotor : 2);
    // Reads the values back from the pending row, so it must follow both loops that store columns
    // 1 to 26. A single zero among the listed columns makes the key a simple model.
    const bool complete = std::all_of(std::begin(GeneratorDynamicColumns), std::end(GeneratorDynamicColumns),
                                      [this](int n) { return RealVal(n) > 0; });
    const TDosSequenceSums sums = DosSequenceSums(data);
    // Tested from the highest level down, so the first match decides. Positive and zero sequence
    // without negative give level 1, because each level needs the ones below it. Level 4 requires
    // complete, so it goes together with the dynamic model stored in INTVAL5.
    int level = 0;
    if (sums.Positive && sums.Negative && sums.Zero && RealVal(14) > 0 && complete)
      level = 4;
    else if (sums.Positive && sums.Negative && sums.Zero)
      level = 3;
    else if (sums.Positive && sums.Negative)
      level = 2;
    else if (sums.Positive)
      level = 1;
    data.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(level);
    data.FieldByName(QStringLiteral("INTVAL5")).SetAsInteger(complete ? GeneratorDynamicModel : 1);
    return true;
  } catch (const std::exception &e) {
    // Drops the half-filled row, so that it cannot be saved or block the next conversion.
    CancelPendingRow(data);
    ShowAdviseIssueError(QStringLiteral("TLibraryGeneratorForm.FillLibRecords"), QStringLiteral("Error filling data record"),
                         MessageOf(e));
    return false;
  }
}

// The counterpart of FillLibRecords for a network element. The record has other offsets and no
// continuation is read, so the row gets the simple model and no rotor curves.
bool TLibraryGeneratorForm::FillDatRecords(const TDosBytes &record) {
  TTable &data = DataTable();
  try {
    CancelPendingRow(data);
    data.Append();
    // Columns 1 to 10 lie at bytes 76 to 112, four bytes apart. The inertia and its unit follow
    // separately, at bytes 120 and 124.
    for (int n = 1; n <= 10; ++n)
      data.FieldByName(RealValColumn(n)).SetAsFloat(record.Single(76 + 4 * (n - 1)));
    data.FieldByName(RealValColumn(22)).SetAsFloat(record.Single(120));
    // The sign of the value at byte 36 decides the subclass: 0 or above gives 2, below 0 a motor.
    data.FieldByName(QStringLiteral("INTVAL1")).SetAsInteger(record.Single(36) >= 0 ? 2 : GeneratorMotor);
    data.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(DosInertiaUnits(record.Single(124)));
    const TDosSequenceSums sums = DosSequenceSums(data);
    // Starts at 1 for the case that no branch names, positive sequence without negative. Level 4
    // cannot occur, as no dynamic columns are read here.
    int level = 1;
    if (sums.Positive && sums.Negative && sums.Zero)
      level = 3;
    else if (sums.Positive && sums.Negative)
      level = 2;
    else if (!sums.Positive)
      level = 0;
    data.FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(level);
    data.FieldByName(QStringLiteral("INTVAL4")).SetAsInteger(0);
    data.FieldByName(QStringLiteral("INTVAL5")).SetAsInteger(1);
    return true;
  } catch (const std::exception &e) {
    CancelPendingRow(data);
    ShowAdviseIssueError(QStringLiteral("TLibraryGeneratorForm.FillDatRecords"), QStringLiteral("Error filling data record"),
                         MessageOf(e));
    return false;
  }
}

// A row without rotor curves needs nothing and counts as success. With them, a null
// FDosContinuation gives false, so the caller drops the row instead of keeping a motor whose
// curves are absent. It must run after FillLibRecords, which sets both INTVAL4 and the
// continuation.
bool TLibraryGeneratorForm::WriteMPCurve(const TDosLibFile &file) {
  if (IntVal(4) != 1)
    return true;
  try {
    return FDosContinuation && ReadDosRotorCurves(DataTable(), file, *FDosContinuation);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryGeneratorForm.WriteMPCurve"),
                         QStringLiteral("Error writing multi-point curve"), MessageOf(e));
    return false;
  }
}

// The steps build on each other: the row is filled, then its curves are read, and only then is the
// key added. FillLibRecords cancels its own row on an exception, while a failed curve step leaves
// that to this method.
bool TLibraryGeneratorForm::ConvertDosLibRecord(const TDosKeyDescriptor &key, const TDosBytes &record,
                                                const TDosLibFile &file, const QString &dosLibName) {
  if (!FillLibRecords(record, file))
    return false;
  if (!WriteMPCurve(file)) {
    CancelPendingRow(DataTable());
    return false;
  }
  return ConvertGuarded("TLibraryGeneratorForm.ConvertDosLibRecord", "Error converting generator library record", [&] {
    // An unchanged key counts as converted, so neither it nor its mechanical load is added again.
    if (DosKeyUnchanged(dosLibName, key, 26, 4, true, true))
      return true;
    // Taken from the row and not from SubClass, because FillLibRecords decides from the DOS data
    // whether this key is a motor.
    const int subClass = IntVal(1);
    if (!AddDosKey(dosLibName, key, subClass))
      return false;
    // Only a motor brings a mechanical load, and its data sit in the continuation record, so
    // without that record the work ends here. The motor's own key is added first, and if that
    // fails no load is added.
    if (subClass != GeneratorMotor || !FDosContinuation)
      return true;
    return AddDosMechanicalLoad(*this, DosLibraryMechanicalLoad(*FDosContinuation, 16, 20), dosLibName,
                                QStringLiteral("TLibraryGeneratorForm.ProcessMechanicalLoad"));
  });
}

// Needs no curve or load step, since FillDatRecords sets INTVAL4 to 0. It reports its own errors,
// so a false result is passed on without another message.
bool TLibraryGeneratorForm::ConvertDosDataRecord(const TDosBytes &record) {
  if (!FillDatRecords(record))
    return false;
  return ConvertGuarded("TLibraryGeneratorForm.ConvertDosDataRecord", "Error adding data to the library", [&] {
    return AddDosKey(QString(), DosElementKey(QStringLiteral("Generator001"), record), IntVal(1));
  });
}

// Hands the form over as its base type, so callers can create it without knowing this class; the
// returned pointer owns it.
std::unique_ptr<TLibraryForm> MakeLibraryGeneratorForm(int subClass, QWidget *owner) {
  return std::make_unique<TLibraryGeneratorForm>(subClass, owner);
}
