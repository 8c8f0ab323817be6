/*
 * Builds and runs the cable page set of the library editor on top of the line form: extra
 * construction and manufacturer fields, plus a page that draws the conductor's withstand
 * characteristic. The constructor creates the controls, each lookup bound to a column of the data
 * row, and LoadWindow then fills in captions, lists and the manufacturer. The manufacturer box is
 * not bound to a column, so its name is compared with the one shown at load and written to the row
 * in BeforePost. The characteristic is recalculated from the row each time its page becomes
 * current, and one curve object is shared by the form and the graph.
 */
#include "libraryforms/records/LibraryCable.h"

#include "components/qvComboBox.h"
#include "components/dataforms/DBControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/shared/ManufacturerList.h"
#include "platform/base/Exception.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/WithstandHelp.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/WithstandCurve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int CableContext = 8010;
constexpr int ConstructionType = 12;

// The cable's construction by catalogue list: the control, its column and the list's context.
struct TLookupRow {
  const char *Name;
  const char *Column;
  int Context;
  int Label; // 5/8010/n
};
// These rows pair a box with its column and its list. CsaUnits, for example, ties Cbo_csaUnits to
// REALVAL12 and takes its entries from list type 12, context 7. The column decides where a choice
// is stored, so changing one here would make existing keys read differently.
constexpr TLookupRow CsaUnits{"Cbo_csaUnits", "REALVAL12", 7, 87};
constexpr TLookupRow Material{"Cbo_ConductorMaterial", "REALVAL13", 1, 90};
constexpr TLookupRow Armour{"Cbo_Armour", "REALVAL14", 3, 91};
constexpr TLookupRow Cores{"Cbo_NumOfCores", "REALVAL15", 2, 89};
constexpr TLookupRow Sheath{"Cbo_Sheath", "REALVAL16", 4, 92};
constexpr TLookupRow PuLength{"Cbo_PuLength", "REALVAL17", 5, 88};
constexpr TLookupRow Insulation{"Cbo_Insulation", "REALVAL18", 6, 93};

} // namespace

TLibraryCableForm::TLibraryCableForm(QWidget *owner)
    : TLibraryLineForm(owner), FWithstand(std::make_unique<TWithstandCurve_Cable>()) {
  setObjectName(QStringLiteral("LibraryCableForm"));
  const auto lookup = [this](QWidget *parent, const TLookupRow &row) {
    return BoundLookupBox(parent, row.Name, row.Column, ConstructionType, row.Context);
  };
  // The cast is unchecked: it relies on the line form having given this group box a grid layout.
  // The same holds for the manufacturer group below and for the vertical layout of the general
  // page.
  auto *grid2 = static_cast<QGridLayout *>(GroupBox2->layout());
  Label_PuLength = NamedLabel(GroupBox2, "Label_PuLength");
  Cbo_PuLength = lookup(GroupBox2, PuLength);
  AddLabelledRows(grid2, {{Label_PuLength, Cbo_PuLength}});

  auto *gridM = static_cast<QGridLayout *>(Gb_Manufacturer->layout());
  // Editable, so that a name absent from the list can still be shown and typed; a fixed list would
  // ignore setCurrentText for such a name.
  Cbo_Manufacturer->setEditable(true);
  Label_NumOfCores = NamedLabel(Gb_Manufacturer, "Label_NumOfCores");
  Cbo_NumOfCores = lookup(Gb_Manufacturer, Cores);
  Label_Armour = NamedLabel(Gb_Manufacturer, "Label_Armour");
  Cbo_Armour = lookup(Gb_Manufacturer, Armour);
  Label_Sheath = NamedLabel(Gb_Manufacturer, "Label_Sheath");
  Cbo_Sheath = lookup(Gb_Manufacturer, Sheath);
  AddLabelledRows(gridM, {{Label_NumOfCores, Cbo_NumOfCores}, {Label_Armour, Cbo_Armour}, {Label_Sheath, Cbo_Sheath}});
  GroupBox6 = new QGroupBox(QStringLiteral("Conductor Withstand Parameters"), Tab_GeneralInfo);
  GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
  auto *grid6 = new QGridLayout(GroupBox6);
  Label_ConductorMaterial = NamedLabel(GroupBox6, "Label_ConductorMaterial");
  Cbo_ConductorMaterial = lookup(GroupBox6, Material);
  Label_Insulation = NamedLabel(GroupBox6, "Label_Insulation");
  Cbo_Insulation = lookup(GroupBox6, Insulation);
  Label_csa = NamedLabel(GroupBox6, "Label_csa");
  // Column number 11 is REALVAL11, the area that Checks tests together with its units in
  // REALVAL12.
  DBEdit_csa = BoundRealEdit(GroupBox6, "DBEdit_csa", 11);
  Label_csaUnits = NamedLabel(GroupBox6, "Label_csaUnits");
  Cbo_csaUnits = lookup(GroupBox6, CsaUnits);
  AddLabelledRows(grid6, {{Label_ConductorMaterial, Cbo_ConductorMaterial},
                          {Label_Insulation, Cbo_Insulation},
                          {Label_csa, DBEdit_csa},
                          {Label_csaUnits, Cbo_csaUnits}});
  auto *pageM = static_cast<QVBoxLayout *>(Tab_GeneralInfo->layout());
  pageM->addWidget(GroupBox6);
  pageM->addStretch();

  // The cable's pages outnumber the form's width: their tabs wrap into rows.
  PageControl1->SetMultiLine(true);
  Tab_Withstand = new QWidget(PageControl1);
  Tab_Withstand->setObjectName(QStringLiteral("Tab_Withstand"));
  Tab_Withstand->setAutoFillBackground(true);
  PageControl1->insertTab(PageControl1->indexOf(Tab_GeneralInfo) + 1, Tab_Withstand,
                          QStringLiteral("Conductor Withstand Characteristic"));
  Pan_Graph = new QWidget(Tab_Withstand);
  Pan_Graph->setObjectName(QStringLiteral("Pan_Graph"));
  Pan_Graph->setMinimumHeight(160);
  Lab_NoData = new QLabel(QStringLiteral("To calculate the cable's withstand characteristic, all of the fields in the "
                                         "\"Cable Withstand Parameters\" group on the \"General Information\" page and "
                                         "the cable ratings must be provided."),
                          Tab_Withstand);
  Lab_NoData->setObjectName(QStringLiteral("Lab_NoData"));
  Lab_NoData->setWordWrap(true);
  Label_OneSecondIsqrT = NamedLabel(Tab_Withstand, "Label_OneSecondIsqrT");
  Ed_OneSecondIsqrT = new QLineEdit(Tab_Withstand);
  Ed_OneSecondIsqrT->setObjectName(QStringLiteral("Ed_OneSecondIsqrT"));
  Ed_OneSecondIsqrT->setReadOnly(true);
  Chk_ShowOneSecondIsqrT = new QCheckBox(Tab_Withstand);
  Chk_ShowOneSecondIsqrT->setObjectName(QStringLiteral("Chk_ShowOneSecondIsqrT"));
  Chk_ShowOneSecondIsqrT->setChecked(true);
  Img_Help = new QToolButton(Tab_Withstand);
  Img_Help->setObjectName(QStringLiteral("Img_Help"));
  Img_Help->setText(QStringLiteral("?"));
  Img_Help->setToolTip(QStringLiteral("Show Withstand Help Window"));
  auto *values = new QHBoxLayout;
  values->addWidget(Label_OneSecondIsqrT);
  values->addWidget(Ed_OneSecondIsqrT);
  values->addWidget(Img_Help);
  auto *pageW = new QVBoxLayout(Tab_Withstand);
  pageW->addWidget(Lab_NoData);
  pageW->addWidget(Pan_Graph, 1);
  pageW->addLayout(values);
  pageW->addWidget(Chk_ShowOneSecondIsqrT);
  FGraph = TqvMPGraphBox::CreateWithAxes(Pan_Graph, QStringLiteral("Time (s)"), QStringLiteral("Current (A)"));
  // The graph gets a bare pointer while FWithstand keeps ownership, so the curve must outlive the
  // graph.
  FGraph->SetWithstandCurve(FWithstand.get());
  // Compares the page itself, not its index, so the test still holds when other pages are shown or
  // hidden.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (PageControl1->currentWidget() == Tab_Withstand)
      Tab_WithstandShow();
  });
  connect(Chk_ShowOneSecondIsqrT, &QCheckBox::clicked, this, &TLibraryCableForm::Chk_ShowOneSecondIsqrTClick);
  connect(Img_Help, &QToolButton::clicked, this, &TLibraryCableForm::Img_HelpClick);
  // Comes last so that the size hint counts every control added above. The height is at least 450:
  // a hint of 430 gives 450, a hint of 520 gives 520.
  setFixedSize(width(), std::max(450, sizeHint().height()));
}

// Members are destroyed after this body but before the QWidget base deletes its child widgets.
// Left to the base, the graph would still hold its pointer after FWithstand had gone.
TLibraryCableForm::~TLibraryCableForm() {
  // The graph draws the characteristic until it goes.
  delete FGraph;
}

// Returns false at once when the line form fails to load. Exceptions from the cable's own steps
// are reported with message 85 and also give false.
bool TLibraryCableForm::LoadWindow() {
  if (!TLibraryLineForm::LoadWindow())
    return false;
  try {
    SetHelp(QStringLiteral("Library_Data_Cable"), 32);
    SetPageVisible(Tab_GeneralInfo, true);
    // Follows the call that makes the page visible, because indexOf gives -1 for a page that is
    // not among the tabs and setTabText then does nothing.
    PageControl1->setTabText(PageControl1->indexOf(Tab_GeneralInfo), GetMessageText(5, CableContext, 95));
    SetRatingLabels(CableContext);
    SetImpedanceLabels(CableContext, DataTable().FieldByName(QStringLiteral("INTVAL1")).AsInteger());
    int help = 0;
    const std::pair<QLabel *, int> labels[] = {{Label_csa, 86},       {Label_csaUnits, 87}, {Label_PuLength, 88},
                                               {Label_NumOfCores, 89}, {Label_ConductorMaterial, 90},
                                               {Label_Armour, 91},     {Label_Sheath, 92},   {Label_Insulation, 93},
                                               {Label_OneSecondIsqrT, 97}};
    for (const auto &[label, number] : labels) {
      label->setText(GetMessageTextAndHelp(5, CableContext, number, help));
      // The help number belongs to the control the label is tied to; a label with no buddy gets
      // its caption only.
      if (label->buddy())
        label->buddy()->setWhatsThis(QString::number(help));
    }
    Chk_ShowOneSecondIsqrT->setText(GetMessageText(5, CableContext, 98));
    LoadLookupBoxes();
    FManufacturers = std::make_unique<TManufacturerList>();
    FManufacturers->Load(TypeCode, SubClass);
    // Emptied first so that loading again does not list the names twice.
    Cbo_Manufacturer->clear();
    for (int i = 0; i < FManufacturers->Count(); ++i)
      Cbo_Manufacturer->addItem(FManufacturers->GetItem(i).Name);
    // This name is the baseline for RecordHasChanged and BeforePost, so it stays the record's own
    // even if another is preselected below.
    FManufacturers->GetNameFromRecord(DataTable(), FShownManufacturer);
    const QString chosen = ManagerSelectedManufacturer() ? ManagerSelectedManufacturer()() : QString();
    // A manufacturer chosen in the manager is preselected only for a new key. If it differs from
    // the record's name, the form counts as changed from the start.
    Cbo_Manufacturer->setCurrentText(EditMode == emAdd && !chosen.isEmpty() ? chosen : FShownManufacturer);
    return true;
  } catch (const std::exception &e) {
    ShowMessageTextArgs(5, CableContext, 85, QString(), QString(), MessageOf(e));
    return false;
  }
}

// Case is ignored: retyping "ABC" as "abc" is not a change.
bool TLibraryCableForm::RecordHasChanged() {
  return TLibraryLineForm::RecordHasChanged() ||
         Cbo_Manufacturer->currentText().compare(FShownManufacturer, Qt::CaseInsensitive) != 0;
}

// The manufacturer is written only when it was changed: a name the list no longer knows
// stays as it was stored.
void TLibraryCableForm::BeforePost() {
  TLibraryLineForm::BeforePost();
  const QString name = Cbo_Manufacturer->currentText();
  // A new key gets the name even when it equals the one shown.
  if (name.compare(FShownManufacturer, Qt::CaseInsensitive) != 0 || EditMode == emAdd)
    FManufacturers->SetRecordFromName(DataTable(), name);
}

// Adds to the line form's checks; a condition that returns true passes. The helper is copied into
// each check because the local one is gone by the time they run, and the row is read only then.
std::vector<TLibraryCheck> TLibraryCableForm::Checks() {
  std::vector<TLibraryCheck> checks = TLibraryLineForm::Checks();
  const auto csaGiven = [this] { return !DataTable().FieldByName(QStringLiteral("REALVAL11")).IsNull(); };
  // The area is optional: null passes, 0 is refused, 1.5 passes.
  checks.push_back({[this, csaGiven] { return !csaGiven() || Real(11) > 0; },
                    [] { return QStringLiteral("Please ensure that the cross sectional area is greater than zero."); },
                    DBEdit_csa, Tab_GeneralInfo});
  // Units are required only once an area is given; a selected key of 0 or less counts as no
  // choice.
  checks.push_back({[this, csaGiven] { return !csaGiven() || Cbo_csaUnits->GetSelectedKey() > 0; },
                    [] { return QStringLiteral("Please select the units for the cross sectional area."); }, Cbo_csaUnits,
                    Tab_GeneralInfo});
  return checks;
}

void TLibraryCableForm::Tab_WithstandShow() {
  // What the controls hold goes into the row first: the page draws the key as entered.
  LibDataSource->UpdateRecord();
  FWithstand->LoadLibraryData(DataTable());
  const bool valid = FWithstand->Defined;
  // The explanatory text and the graph replace each other, so only one of them shows.
  Lab_NoData->setVisible(!valid);
  Pan_Graph->setVisible(valid);
  FGraph->SetVisible(valid);
  for (QWidget *w : std::initializer_list<QWidget *>{Ed_OneSecondIsqrT, Label_OneSecondIsqrT, Chk_ShowOneSecondIsqrT})
    w->setVisible(valid);
  if (!valid)
    return;
  // Five significant digits: 20449 stays "20449", while 123456 becomes "1.2346e+05".
  Ed_OneSecondIsqrT->setText(QString::number(FWithstand->Conductor.I2t(), 'g', 5));
  FWithstand->ShowOneSecondLines = Chk_ShowOneSecondIsqrT->isChecked();
  // The points are built from the row just loaded, before the graph redraws.
  FWithstand->BuildPoints();
  FGraph->Refresh();
}

// Only the display flag changes, so the points from the last showing of the page are kept and just
// redrawn.
void TLibraryCableForm::Chk_ShowOneSecondIsqrTClick() {
  FWithstand->ShowOneSecondLines = Chk_ShowOneSecondIsqrT->isChecked();
  FGraph->Refresh();
}

void TLibraryCableForm::Img_HelpClick() { ShowCableWithstandHelp(this); }

// The number is ignored: any value yields the same form, and LoadWindow takes the subclass for the
// manufacturer list from the form's own member.
std::unique_ptr<TLibraryForm> MakeLibraryCableForm(int, QWidget *owner) {
  return std::make_unique<TLibraryCableForm>(owner);
}
