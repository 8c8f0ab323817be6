/*
 * Runs the record windows for protection devices whose trip characteristic is a set of drawn
 * time-current curves. A common form holds the manufacturer, the curve units and offset, the curve
 * list and the graph, and derived forms add voltage, ratings, reclosing or trip-type fields.
 * LoadWindow fills the shared CurveRecords() collection from the data row or the stored curves,
 * the edit handlers change that collection, and the graph draws from it. Bound edits write to the
 * data row instead. On saving, ValidateRecord first takes in text still being typed and then runs
 * the checks, and BeforePost writes the key row before the curves that need its id.
 */
#include "libraryforms/records/LibraryNonIDMTL.h"

#include "components/qvComboBox.h"
#include "components/qvGrid.h"
#include "components/dataforms/DBControls.h"
#include "foundation/KavroGlobal.h"
#include "netdb/WorkingSet.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/shared/ManufacturerList.h"
#include "libraryforms/records/AddCurveForm.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/CurveRecords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int RatingsContext = 8015;

// The kind of device each fixed-curve subclass is, as curve titles name it: a catalogue
// number of the device texts, or a text of its own.
struct TDeviceKindRow {
  // The form's SubClass value that DeviceKindName searches for.
  int SubClass;
  // Read only when Text is null. 0 is a usable catalogue number, as the row for subclass 11 shows,
  // so it can't serve as a "none" mark.
  int Number;
  // When set, this wins over Number and is shown as it stands, without going through the message
  // catalogue.
  const char *Text;
};
constexpr TDeviceKindRow DeviceKinds[] = {
    {11, 0, nullptr},   {12, 140, nullptr}, {13, 5, nullptr},
    {14, 141, nullptr}, {15, 142, nullptr}, {16, 0, "Miniature Circuit Breaker"},
};

// The rated short-circuit capacities a miniature breaker is made with (kA), as offered.
const char *const ShortCircuitCapacities[] = {"1.5", "3.0", "4.5", "6.0", "10.0", "15.0", "20.0", "25.0"};

// The rated power factor of a miniature breaker by its rated short-circuit capacity: the
// first row whose capacity the breaker's exceeds; 0.98 up to 1.5 kA.
struct TPowerFactorRow {
  // An exclusive limit in kA: a capacity equal to it falls through to a later row.
  double Above;
  double PowerFactor;
};
// Rows must stay in descending order of capacity because the first match wins. With the 1.5 row
// first, a 20 kA breaker would get 0.9 instead of 0.25.
constexpr TPowerFactorRow PowerFactors[] = {{10, 0.25}, {6, 0.5}, {4.5, 0.7}, {3, 0.8}, {1.5, 0.9}};
constexpr double SmallestCapacityPowerFactor = 0.98;

// Numbers typed into the plain edits and chosen from the capacities are read with "." for
// decimals whatever the user's locale.
double CText(const QString &text, bool *ok = nullptr) { return QLocale::c().toDouble(text.trimmed(), ok); }

} // namespace

// --- TLibraryNonIDMTLForm ---

TLibraryNonIDMTLForm::TLibraryNonIDMTLForm(QWidget *owner) : TLibraryProtectionForm(owner) {
  // Builds the part common to the derived forms. PageLayout is left with the manufacturer box at
  // position 0 and the curves at position 1, and derived constructors insert their own boxes by
  // those positions.
  setObjectName(QStringLiteral("LibraryNonIDMTLForm"));
  PageLayout = new QVBoxLayout(TabSheet1);
  QGroupBox *maker = NamedGroupBox(TabSheet1, "Gb_Manufacturer");
  QLabel *makerLabel = NamedLabel(maker, "ManufacturerLabel");
  makerLabel->setText(QStringLiteral("Manufacturer:"));
  Cbo_Manufacturer = new QComboBox(maker);
  Cbo_Manufacturer->setObjectName(QStringLiteral("Cbo_Manufacturer"));
  AddLabelledRows(new QGridLayout(maker), {{makerLabel, Cbo_Manufacturer}});
  PageLayout->addWidget(maker);
  Gb_Curves = NamedGroupBox(TabSheet1, "Gb_Curves");
  Gb_Curves->setTitle(QStringLiteral("Time-current curves"));
  auto *curves = new QHBoxLayout(Gb_Curves);
  auto *left = new QGridLayout;
  ConvIndLabel = NamedLabel(Gb_Curves, "ConvIndLabel");
  Cbo_ConvInd = new QComboBox(Gb_Curves);
  Cbo_ConvInd->setObjectName(QStringLiteral("Cbo_ConvInd"));
  AddLabelledRows(left, {{ConvIndLabel, Cbo_ConvInd}});
  LogOffLabel = NamedLabel(Gb_Curves, "LogOffLabel");
  Ed_LogOff = new QLineEdit(Gb_Curves);
  Ed_LogOff->setObjectName(QStringLiteral("Ed_LogOff"));
  AddLabelledRows(left, {{LogOffLabel, Ed_LogOff}});
  FCurves = AddCurveList(left, Gb_Curves, "MPList");
  MPList = FCurves.List;
  Button_Add = FCurves.Add;
  Button_Delete = FCurves.Delete;
  Button_MPCurve = FCurves.Edit;
  curves->addLayout(left);
  Pan_Graph = new QWidget(Gb_Curves);
  Pan_Graph->setObjectName(QStringLiteral("Pan_Graph"));
  Pan_Graph->setMinimumSize(260, 220);
  curves->addWidget(Pan_Graph, 1);
  PageLayout->addWidget(Gb_Curves, 1);
  Graph = TqvMPGraphBox::CreateWithAxes(Pan_Graph, QStringLiteral("Time (s)"), QStringLiteral("Current (A)"));
  // The graph keeps a pointer to the shared collection, so a change to the curves needs only
  // RefreshGraph to be drawn.
  Graph->SetCurveCollection(&CurveRecords());
  // The activated signal comes only from a user's choice, so setting the index in LoadWindow does
  // not run the unit-change handler.
  connect(Cbo_ConvInd, &QComboBox::activated, this, &TLibraryNonIDMTLForm::Cbo_ConvIndChange);
  connect(Ed_LogOff, &QLineEdit::editingFinished, this, &TLibraryNonIDMTLForm::Ed_LogOffExit);
  connect(Button_Add, &QPushButton::clicked, this, &TLibraryNonIDMTLForm::Button_AddClick);
  connect(Button_Delete, &QPushButton::clicked, this, &TLibraryNonIDMTLForm::Button_DeleteClick);
  connect(Button_MPCurve, &QPushButton::clicked, this, &TLibraryNonIDMTLForm::Button_MPCurveClick);
  // Qt counts rows from 0 and gives -1 for no current cell. Adding 1 turns these into curve
  // numbers from 1, with 0 for none.
  connect(MPList, &QTableWidget::currentCellChanged, this, [this](int row) { MPListSelectCell(row + 1); });
  connect(MPList, &QAbstractItemView::doubleClicked, this, &TLibraryNonIDMTLForm::MPListDblClick);
  connect(MPList, &TqvGrid::DeleteKeyUp, this, &TLibraryNonIDMTLForm::Button_DeleteClick);
  // The window cannot be resized by the user. It is at least 640 wide and 520 high, and grows
  // beyond that when its contents ask for more.
  setFixedSize(std::max(width(), 640), std::max(520, sizeHint().height()));
}

// The graph reads the curve records, which the base frees before the page's widgets go.
TLibraryNonIDMTLForm::~TLibraryNonIDMTLForm() { delete Graph; }

// Looks the subclass up in DeviceKinds. A subclass without a row gives an empty string, which
// leaves the device kind blank in the curve title.
QString TLibraryNonIDMTLForm::DeviceKindName(int subClass) {
  for (const TDeviceKindRow &row : DeviceKinds)
    if (row.SubClass == subClass)
      return row.Text ? QString::fromLatin1(row.Text) : DeviceText(row.Number);
  return QString();
}

// Called by the derived constructors whose devices have a rated voltage, each placing the row in
// its own grid. The common code tests kVLabel and Ed_kV for null, so a form may go without the
// row.
void TLibraryNonIDMTLForm::AddkVRow(QGridLayout *grid, QWidget *parent) {
  kVLabel = NamedLabel(parent, "kVLabel");
  Ed_kV = new QLineEdit(parent);
  Ed_kV->setObjectName(QStringLiteral("Ed_kV"));
  AddLabelledRows(grid, {{kVLabel, Ed_kV}});
  connect(Ed_kV, &QLineEdit::editingFinished, this, &TLibraryNonIDMTLForm::Ed_kVExit);
}

void TLibraryNonIDMTLForm::LoadCaptions() {
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), DeviceText(134));
  ConvIndLabel->setText(DeviceText(10));
  // Clearing first keeps the three unit names from doubling if captions are loaded again. It also
  // drops the current choice, so LoadWindow sets the index only after this has run.
  Cbo_ConvInd->clear();
  Cbo_ConvInd->addItems({DeviceText(11), DeviceText(13), DeviceText(14)});
  // Receives the help number that belongs to the caption. It is stored as text in the edit's
  // What's This property.
  int help = 0;
  LogOffLabel->setText(GetMessageTextAndHelp(5, ProtectionDeviceContext, 11, help) + QLatin1Char(':'));
  Ed_LogOff->setWhatsThis(QString::number(help));
  SetCurveListCaptions(FCurves, 20);
  if (kVLabel)
    SetContextLabel(kVLabel, ProtectionDeviceContext, 131, {Ed_kV});
}

// Loads in a fixed order: captions, the base form's data, the manufacturer, the curves, then the
// controls that show them. Loading is set throughout and cleared on each way out, including a
// refusal by the base and an exception, which is shown as a message and gives false.
bool TLibraryNonIDMTLForm::LoadWindow() {
  Loading = true;
  try {
    LoadCaptions();
    PageControl1->setCurrentWidget(TabSheet1);
    if (EditMode == emView)
      Button_Add->setEnabled(false);
    CurveKeyId = DataTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
    CurveKeyVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
    if (!TLibraryProtectionForm::LoadWindow()) {
      Loading = false;
      return false;
    }
    SetupManufacturerCombo(Cbo_Manufacturer);
    // Taken after the combo is set up, so the later comparison is with the name the user was
    // actually shown.
    FManufacturerAtLoad = Cbo_Manufacturer->currentText();
    // A new record has its mode, offset and voltage taken from the data row's INTVAL and REALVAL
    // columns. Other edit modes read the stored curves through LoadCurveRecords.
    if (EditMode == emAdd) {
      CurveRecords().SetMode(Int(2));
      CurveRecords().SetScaleValue(int(Real(1)));
      CurveRecords().SetkV(Real(2));
    } else
      LoadCurveRecords();
    ShowCurveList(FCurves);
    // Modes count from 1 and combo entries from 0, so mode 1 selects the first unit.
    Cbo_ConvInd->setCurrentIndex(CurveRecords().Mode() - 1);
    Ed_LogOff->setText(QString::number(CurveRecords().ScaleValue(), 'g', 7));
    ShowLogOffset(LogOffLabel, Ed_LogOff);
    if (Ed_kV)
      Ed_kV->setText(QString::number(CurveRecords().RatedkV(), 'g', 7));
    RefreshGraph();
    Loading = false;
    return true;
  } catch (const std::exception &e) {
    Loading = false;
    ShowMessageTextArgs(5, ProtectionDeviceContext, 150, QString(), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryNonIDMTLForm::RefreshGraph() { Graph->Refresh(); }

// Builds the title from the rating and the device kind. For a rating of 100 and subclass 16, the
// message's two arguments are the formatted 100 and "Miniature Circuit Breaker".
QString TLibraryNonIDMTLForm::CurveTitle(double rating) const {
  // FormatMessageText needs somewhere to put this result, which is not used here.
  int count = 0;
  return FormatMessageText(5, 8001, 102, {FormatRealTrimmed(3, rating), DeviceKindName(SubClass)}, count);
}

// Joins a fixed caption with the name of the chosen unit. Entries 0, 1 and 2 of the combo use
// device texts 15, 16 and 17, so the combo's order and these texts must change together.
QString TLibraryNonIDMTLForm::AxisCaption() const {
  return DeviceText(23) + QLatin1Char(' ') + DeviceText(15 + Cbo_ConvInd->currentIndex());
}

void TLibraryNonIDMTLForm::MPListSelectCell(int row) { CurveRowChosen(FCurves, row); }

// The shared list code decides between editing and adding. It is handed both actions so that a
// double click runs the same handlers as the buttons.
void TLibraryNonIDMTLForm::MPListDblClick() {
  CurveListDoubleClicked(FCurves, [this] { Button_MPCurveClick(); }, [this] { Button_AddClick(); });
}

void TLibraryNonIDMTLForm::Cbo_ConvIndChange(int index) { CurveUnitsChosen(index, LogOffLabel, Ed_LogOff); }

void TLibraryNonIDMTLForm::Ed_LogOffExit() { CurveLogOffsetSet(CText(Ed_LogOff->text())); }

// Hands the typed voltage to the curve records. False means they refused it and the user has seen
// the reason. The editingFinished signal ignores the result, but ValidateRecord uses it to stop
// the save. A form without a voltage row, or one opened for viewing, gives true.
bool TLibraryNonIDMTLForm::Ed_kVExit() {
  if (!Ed_kV || EditMode == emView)
    return true;
  try {
    CurveRecords().SetkV(CText(Ed_kV->text()));
    return true;
  } catch (const ECurveRecords &e) {
    ShowErrorMessage(e.Message());
    return false;
  }
}

// Asks for the new curve's rating before adding it, and a cancelled question changes nothing. The
// list and graph are refreshed afterwards because both show the shared curve records.
void TLibraryNonIDMTLForm::Button_AddClick() {
  if (EditMode == emView)
    return;
  double rating = 0;
  if (!AskNewCurveValue(this, DeviceText(20), CurveRecords(), rating))
    return;
  if (CanWrite())
    AddMultiPointCurve(Cbo_ConvInd->currentIndex(), ChosenCurve(FCurves), AxisCaption(), CurveTitle(rating), rating);
  ShowCurveList(FCurves);
  RefreshGraph();
}

// Serves both the button and the Delete key in the list. When no curve was deleted, the list and
// graph are left as they are.
void TLibraryNonIDMTLForm::Button_DeleteClick() {
  if (!DeleteChosenCurve(FCurves))
    return;
  ShowCurveList(FCurves);
  RefreshGraph();
}

void TLibraryNonIDMTLForm::Button_MPCurveClick() {
  const int curve = ChosenCurve(FCurves);
  if (!curve)
    return;
  // The chosen curve is numbered from 1 but GetRecord counts from 0. The record's Key is the
  // rating shown in the title.
  EditMultiPointCurve(Cbo_ConvInd->currentIndex(), curve, AxisCaption(),
                      CurveTitle(CurveRecords().GetRecord(curve - 1)->Key));
  RefreshGraph();
}

bool TLibraryNonIDMTLForm::RecordHasChanged() {
  // Values typed and not yet left count as entered; a voltage refused counts as a change, so
  // that the check shows it rather than the window closing without it.
  Ed_LogOffExit();
  // Stays true for a form without a voltage row and in view mode, so neither reports a change on
  // that account.
  bool kVTaken = true;
  if (Ed_kV && EditMode != emView) {
    bool ok = false;
    const double kV = CText(Ed_kV->text(), &ok);
    // Empty text, "abc" and "-1" all fail here. SetkV is then not called, and the records keep the
    // voltage they had.
    kVTaken = ok && kV >= 0;
    if (kVTaken)
      CurveRecords().SetkV(kV);
  }
  // The manufacturer is compared by name without regard to case, so retyping it in other capitals
  // is not a change. The curves keep their own record of changes because they are not part of the
  // data row.
  return !kVTaken || TLibraryProtectionForm::RecordHasChanged() ||
         Cbo_Manufacturer->currentText().compare(FManufacturerAtLoad, Qt::CaseInsensitive) != 0 ||
         CurveRecords().HasChanged();
}

// Each check pairs a condition with its message, the control concerned and that control's page.
// The conditions are functions that read the values when run, not when the list is built.
std::vector<TLibraryCheck> TLibraryNonIDMTLForm::Checks() {
  return {
      {[this] { return CurveRecords().Mode() != 1 || CurveRecords().ScaleValue() > 0; },
       [this] { return LibraryCheckMessage(17, {LabelCaption(LogOffLabel), QStringLiteral("0")}); }, Ed_LogOff,
       TabSheet1},
      {[this] { return CurveRecords().GetCount() > 0; },
       [] { return QStringLiteral("There must be at least one curve defined."); }, Button_Add, TabSheet1},
      {[this] { return CurveRecords().IsValid(); },
       [] {
         return QStringLiteral(
             "The graph data for one of your devices is invalid. Is the conversion indicator set correctly?");
       },
       Button_Add, TabSheet1},
  };
}

// Takes in the two plain edits first, since the checks read the curve records and not the text on
// screen.
bool TLibraryNonIDMTLForm::ValidateRecord() {
  Ed_LogOffExit();
  if (!Ed_kVExit()) {
    // Ed_kV cannot be null here, because Ed_kVExit gives true for a form without the voltage row.
    Ed_kV->setFocus();
    return false;
  }
  return RunLibraryChecks(Checks());
}

// The curves are rows of the key version beside its main row: the new key's id is settled
// first, then the main row and a row per curve are written.
void TLibraryNonIDMTLForm::BeforePost() {
  // The manufacturer goes into the data row before any row is saved.
  Manufacturers()->SetRecordFromName(DataTable(), Cbo_Manufacturer->currentText());
  PostKeyRow();
  // KEYID must be read after PostKeyRow, which settles the id of a new key. Read earlier, the
  // curves could be stored under the wrong key.
  CurveRecords().SaveToTable(KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger(), KeyVersion(), DataTable(),
                             CurrentUserId());
}

// --- TLibraryNonIDMTLForm_Fuse ---

TLibraryNonIDMTLForm_Fuse::TLibraryNonIDMTLForm_Fuse(QWidget *owner) : TLibraryNonIDMTLForm(owner) {
  // The voltage gets a box of its own on the first page. Position 1 puts it between the
  // manufacturer and the curves.
  QGroupBox *voltage = NamedGroupBox(TabSheet1, "Gb_kV");
  AddkVRow(new QGridLayout(voltage), voltage);
  PageLayout->insertWidget(1, voltage);
}

// --- TLibraryNonIDMTLForm_CB ---

TLibraryNonIDMTLForm_CB::TLibraryNonIDMTLForm_CB(QWidget *owner) : TLibraryNonIDMTLForm(owner) {
  // Adds a ratings page holding the voltage and four short-circuit ratings. The numbers 4 to 7
  // choose the data columns the edits are bound to. Column 3 is left out here, and the reclosing
  // form built on this one uses it.
  TabSheet2 = AddDataPage("TabSheet2");
  auto *page = new QVBoxLayout(TabSheet2);
  auto *grid = new QGridLayout;
  AddkVRow(grid, TabSheet2);
  AddRealRow(grid, TabSheet2, SymRatLabel, "SymRatLabel", DBEdit_SymRat, "DBEdit_SymRat", 4);
  AddRealRow(grid, TabSheet2, SymMVARatLabel, "SymMVARatLabel", DBEdit_SymMVARat, "DBEdit_SymMVARat", 5);
  AddRealRow(grid, TabSheet2, AsymRatLabel, "AsymRatLabel", DBEdit_AsymRat, "DBEdit_AsymRat", 6);
  AddRealRow(grid, TabSheet2, AsymMVARatLabel, "AsymMVARatLabel", DBEdit_AsymMVARat, "DBEdit_AsymMVARat", 7);
  page->addLayout(grid);
  page->addStretch();
}

void TLibraryNonIDMTLForm_CB::LoadCaptions() {
  TLibraryNonIDMTLForm::LoadCaptions();
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), GetMessageText(5, RatingsContext, 0));
  // The captions are consecutive messages numbered 7 to 10, given out in this order. Moving a row
  // here would give its label another rating's caption.
  const std::pair<QLabel *, TDBEdit *> rows[] = {{SymRatLabel, DBEdit_SymRat},
                                                 {SymMVARatLabel, DBEdit_SymMVARat},
                                                 {AsymRatLabel, DBEdit_AsymRat},
                                                 {AsymMVARatLabel, DBEdit_AsymMVARat}};
  int number = 7;
  for (const auto &[label, edit] : rows)
    SetContextLabel(label, RatingsContext, number++, {edit});
}

// --- TLibraryNonIDMTLForm_ARC ---

TLibraryNonIDMTLForm_ARC::TLibraryNonIDMTLForm_ARC(QWidget *owner) : TLibraryNonIDMTLForm_CB(owner) {
  // Puts the reclosing box at position 0, above the manufacturer. Its edits use REALVAL3 and
  // INTVAL3, columns that the miniature breaker form uses for its capacity and trip type, so their
  // meaning depends on the subclass.
  Gb_Reclose = NamedGroupBox(TabSheet1, "Gb_Reclose");
  auto *grid = new QGridLayout(Gb_Reclose);
  Label1 = NamedLabel(Gb_Reclose, "Label1");
  DBEdit1 = BoundRealEdit(Gb_Reclose, "DBEdit1", 3);
  Label2 = NamedLabel(Gb_Reclose, "Label2");
  DBEdit2 = BoundEdit(Gb_Reclose, "DBEdit2", QStringLiteral("INTVAL3"));
  AddLabelledRows(grid, {{Label1, DBEdit1}, {Label2, DBEdit2}});
  PageLayout->insertWidget(0, Gb_Reclose);
}

void TLibraryNonIDMTLForm_ARC::LoadCaptions() {
  TLibraryNonIDMTLForm_CB::LoadCaptions();
  SetContextLabel(Label1, ProtectionDeviceContext, 135, {DBEdit1});
  SetContextLabel(Label2, ProtectionDeviceContext, 136, {DBEdit2});
}

// Extends the common list with the two reclosing conditions, keeping the curve checks in front.
std::vector<TLibraryCheck> TLibraryNonIDMTLForm_ARC::Checks() {
  std::vector<TLibraryCheck> checks = TLibraryNonIDMTLForm::Checks();
  // A reclose time within a millionth of a second of 0 counts as 0.
  checks.push_back({[this] { return Real(3) > 0 && !FloatsEqual(Real(3), 0, 0); },
                    [this] { return LibraryCheckMessage(19, {LabelCaption(Label1), QStringLiteral("0")}); }, DBEdit1,
                    TabSheet1});
  // The value is a whole number and must be at least 1, so 0 and negative numbers are refused.
  checks.push_back({[this] { return Int(3) >= 1; },
                    [this] { return LibraryCheckMessage(19, {LabelCaption(Label2), QStringLiteral("1")}); }, DBEdit2,
                    TabSheet1});
  return checks;
}

// --- TLibraryNonIDMTLForm_MCB ---

TLibraryNonIDMTLForm_MCB::TLibraryNonIDMTLForm_MCB(QWidget *owner) : TLibraryNonIDMTLForm(owner) {
  // Adds a page for the trip type, voltage, short-circuit capacity and power factor. The capacity
  // box is not bound to the data row, so LoadWindow fills it and Cbo_SymRatChange writes it back.
  TabSheet2 = AddDataPage("TabSheet2");
  auto *page = new QVBoxLayout(TabSheet2);
  auto *grid = new QGridLayout;
  TripTypeLabel = NamedLabel(TabSheet2, "TripTypeLabel");
  Cbo_TripType = BoundLookupBox(TabSheet2, "Cbo_TripType", "INTVAL3", 12, 8);
  AddLabelledRows(grid, {{TripTypeLabel, Cbo_TripType}});
  AddkVRow(grid, TabSheet2);
  SymRatLabel = NamedLabel(TabSheet2, "SymRatLabel");
  Cbo_SymRat = new QComboBox(TabSheet2);
  Cbo_SymRat->setObjectName(QStringLiteral("Cbo_SymRat"));
  // The listed capacities are only suggestions, and another value may be typed.
  Cbo_SymRat->setEditable(true);
  for (const char *capacity : ShortCircuitCapacities)
    Cbo_SymRat->addItem(QString::fromLatin1(capacity));
  AddLabelledRows(grid, {{SymRatLabel, Cbo_SymRat}});
  AddRealRow(grid, TabSheet2, PowerFactorLabel, "PowerFactorLabel", DBEdit_PowerFactor, "DBEdit_PowerFactor", 4);
  But_Default = NamedButton(TabSheet2, "But_Default");
  But_Default->setText(QStringLiteral("De&fault"));
  But_Default->setToolTip(QStringLiteral("Will provide a default value for the rated power factor using a lookup "
                                         "table taken from table XIII of BS EN 60898 1991."));
  // Sets the button beside the power factor, which is the last row at this point. A row added to
  // the grid before this line would move the button down with it.
  grid->addWidget(But_Default, grid->rowCount() - 1, 2);
  page->addLayout(grid);
  page->addStretch();
  // This signal comes for typed text and for a chosen entry alike, so one handler stores both. It
  // also comes when code changes the text.
  connect(Cbo_SymRat, &QComboBox::editTextChanged, this, &TLibraryNonIDMTLForm_MCB::Cbo_SymRatChange);
  connect(But_Default, &QPushButton::clicked, this, &TLibraryNonIDMTLForm_MCB::But_DefaultClick);
}

void TLibraryNonIDMTLForm_MCB::LoadCaptions() {
  TLibraryNonIDMTLForm::LoadCaptions();
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), GetMessageText(5, RatingsContext, 0));
  SetContextLabel(TripTypeLabel, ProtectionDeviceContext, 148, {Cbo_TripType});
  SetContextLabel(SymRatLabel, ProtectionDeviceContext, 161, {Cbo_SymRat});
  SetContextLabel(PowerFactorLabel, ProtectionDeviceContext, 149, {DBEdit_PowerFactor});
}

bool TLibraryNonIDMTLForm_MCB::LoadWindow() {
  if (!TLibraryNonIDMTLForm::LoadWindow())
    return false;
  // The common LoadWindow has cleared the flag by now. It is set again because filling the
  // capacity box below sets off Cbo_SymRatChange.
  Loading = true;
  LoadLookupBoxes();
  const double capacity = Real(3);
  const int offered = Cbo_SymRat->findText(QString::number(capacity, 'f', 1));
  // The search text is rounded to one decimal, so the entry found must also equal the stored
  // value. A capacity of 6 selects "6.0". One of 6.04 finds "6.0" too but differs from it, and is
  // shown as typed text "6.04". A capacity of 0 or less shows an empty box.
  if (offered >= 0 && CText(Cbo_SymRat->itemText(offered)) == capacity)
    Cbo_SymRat->setCurrentIndex(offered);
  else
    Cbo_SymRat->setEditText(capacity > 0 ? QString::number(capacity, 'g', 7) : QString());
  if (EditMode == emView)
    But_Default->setEnabled(false);
  Loading = false;
  return true;
}

// Stores the capacity at each change of the text, so the data row follows the typing. Empty or
// unreadable text is stored as 0.
void TLibraryNonIDMTLForm_MCB::Cbo_SymRatChange(const QString &text) {
  if (CanWrite())
    DataTable().FieldByName(QStringLiteral("REALVAL3")).SetAsFloat(CText(text));
}

// Goes down the table to the first limit that the capacity exceeds. For 6 kA, the limits 10 and 6
// are not exceeded but 4.5 is, which gives 0.7. For 1.5 kA no row matches and the result is 0.98.
double TLibraryNonIDMTLForm_MCB::DefaultPowerFactor(double capacity) {
  for (const TPowerFactorRow &row : PowerFactors)
    if (capacity > row.Above)
      return row.PowerFactor;
  return SmallestCapacityPowerFactor;
}

void TLibraryNonIDMTLForm_MCB::But_DefaultClick() {
  const double capacity = CText(Cbo_SymRat->currentText());
  // Written as a negated comparison so that a NaN is turned away along with 0, negative numbers
  // and unreadable text.
  if (!(capacity > 0) || !CanWrite())
    return;
  DataTable().FieldByName(QStringLiteral("REALVAL4")).SetAsFloat(DefaultPowerFactor(capacity));
  // The field was written directly and not through the edit, so the edit's data link is told of
  // the new value.
  DBEdit_PowerFactor->DataLink().DataChanged();
}
