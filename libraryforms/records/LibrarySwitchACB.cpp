/*
 * Edits one circuit-breaker key as a single in-memory record, FCbData, beside a second copy,
 * FCbDataAtLoad, that is kept for telling changes. StartNewRec or CopyToNewDataRecord fills the
 * record before LoadWindow shows it; in view mode LoadWindow loads it itself. The two grids work
 * straight on lists inside FCbData, while the plain fields reach it only through ReadWindow, which
 * the change test, the validation and the save each call first. Trip-unit combinations are edited
 * in a separate dialog and put back into the list. Nothing goes to the tables for good until
 * BeforePost posts the key row and has the record save itself.
 */
#include "libraryforms/records/LibrarySwitchACB.h"

#include "components/qvComboBox.h"
#include "components/dataforms/DBControls.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/core/LibraryKeys.h"
#include "netdb/WorkingSet.h"
#include "libraryforms/records/Frm_CbTripUnit.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/CbCurrentRatingGrid.h"
#include "protection/models/CbTripUnitGrid.h"
#include "protection/models/core/CbLibData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The message context of the captions that LoadWindow fetches for this form.
constexpr int BreakerContext = 8033;
constexpr int PoleNumbersType = 12;
constexpr int PoleNumbersContext = 9;
// Given only to a combination created by Add; an existing one keeps its own label.
const char *const NewCombinationRatingLabel = "Sensor Rating";

// The C locale is tried first, so "0.4" reads as 0.4 on any desktop, including what ValueText
// wrote. Only when that fails is the user's locale used, where "0,4" can read as 0.4. Text that
// neither can read, an empty box included, gives 0.
double EditValue(const QLineEdit *edit) {
  bool ok = false;
  const double value = QLocale::c().toDouble(edit->text().trimmed(), &ok);
  return ok ? value : QLocale().toDouble(edit->text().trimmed());
}

// Seven significant digits hide the tail of a 4-byte real: 0.4 held as 0.4000000059 shows as 0.4.
// The decimal sign is a point in every locale, which EditValue's first attempt relies on.
QString ValueText(double value) { return QString::number(value, 'g', 7); }

QPushButton *TripUnitButton(QWidget *parent, const char *name, const char *caption, const char *hint) {
  auto *button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  // Push buttons in a dialog are auto-default, so without this Enter in a field could press one of
  // them.
  button->setAutoDefault(false);
  return button;
}

} // namespace

// Both records exist from here on, so the grids can be tied to FCbData before any key is loaded.
// The controls are owned by their Qt parents, the records by the form.
TLibrarySwitchACBForm::TLibrarySwitchACBForm(QWidget *owner)
    : TLibraryForm(owner), FCbData(std::make_unique<TCbLibData>(true)),
      FCbDataAtLoad(std::make_unique<TCbLibData>(true)) {
  setObjectName(QStringLiteral("LibrarySwitchACBForm"));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("Circuit Breaker Data"));
  auto *page = new QVBoxLayout(TabSheet1);
  Gb_ = new QGroupBox(TabSheet1);
  Gb_->setObjectName(QStringLiteral("Gb_"));
  auto *grid = new QGridLayout(Gb_);
  Cbo_Manufacturer = new QComboBox(Gb_);
  Cbo_Manufacturer->setObjectName(QStringLiteral("Cbo_Manufacturer"));
  auto *makerLabel = new QLabel(QStringLiteral("Manufacturer:"), Gb_);
  Lab_RatedVoltage = NamedLabel(Gb_, "Lab_RatedVoltage");
  Ed_RatedkV = new QLineEdit(Gb_);
  Ed_RatedkV->setObjectName(QStringLiteral("Ed_RatedkV"));
  Lab_RatedCurrent = NamedLabel(Gb_, "Lab_RatedCurrent");
  Ed_RatedCurrent = new QLineEdit(Gb_);
  Ed_RatedCurrent->setObjectName(QStringLiteral("Ed_RatedCurrent"));
  Lab_NumPoles = NamedLabel(Gb_, "Lab_NumPoles");
  // This box is bound to the INTVAL1 field, which is why ShowRecord does not set it.
  Cbo_NumOfPoles = BoundLookupBox(Gb_, "Cbo_NumOfPoles", "INTVAL1", PoleNumbersType, PoleNumbersContext);
  Chk_ShuntTripAllowed = new QCheckBox(Gb_);
  Chk_ShuntTripAllowed->setObjectName(QStringLiteral("Chk_ShuntTripAllowed"));
  Lab_ShuntTripOpTime = NamedLabel(Gb_, "Lab_ShuntTripOpTime");
  Ed_ShuntTripOpTime = new QLineEdit(Gb_);
  Ed_ShuntTripOpTime->setObjectName(QStringLiteral("Ed_ShuntTripOpTime"));
  AddLabelledRows(grid, {{makerLabel, Cbo_Manufacturer},
                         {Lab_RatedVoltage, Ed_RatedkV},
                         {Lab_RatedCurrent, Ed_RatedCurrent},
                         {Lab_NumPoles, Cbo_NumOfPoles}});
  // rowCount() gives the next free row, so the tick box lands below the rows just added and the
  // operate time, added afterwards, below the tick box.
  grid->addWidget(Chk_ShuntTripAllowed, grid->rowCount(), 0, 1, 2);
  AddLabelledRows(grid, {{Lab_ShuntTripOpTime, Ed_ShuntTripOpTime}});
  page->addWidget(Gb_);
  Gb_CurrentRatings = new QGroupBox(TabSheet1);
  Gb_CurrentRatings->setObjectName(QStringLiteral("Gb_CurrentRatings"));
  auto *ratings = new QVBoxLayout(Gb_CurrentRatings);
  ratings->addWidget(new QLabel(QStringLiteral("These values are optional."), Gb_CurrentRatings));
  Pan_CurrentRatings = new QWidget(Gb_CurrentRatings);
  Pan_CurrentRatings->setObjectName(QStringLiteral("Pan_CurrentRatings"));
  RatingGrid = new TCbCurrentRatingGrid(Pan_CurrentRatings);
  RatingGrid->setObjectName(QStringLiteral("RatingGrid"));
  (new QVBoxLayout(Pan_CurrentRatings))->addWidget(RatingGrid);
  Pan_CurrentRatings->layout()->setContentsMargins(0, 0, 0, 0);
  ratings->addWidget(Pan_CurrentRatings, 1);
  page->addWidget(Gb_CurrentRatings, 1);

  Tab_TripUnits = new QWidget(PageControl1);
  Tab_TripUnits->setObjectName(QStringLiteral("Tab_TripUnits"));
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, Tab_TripUnits, QStringLiteral("Trip Units"));
  auto *units = new QVBoxLayout(Tab_TripUnits);
  units->addWidget(
      new QLabel(QStringLiteral("Use these controls to associate trip units with this circuit breaker."), Tab_TripUnits));
  auto *buttons = new QHBoxLayout;
  But_Add = TripUnitButton(Tab_TripUnits, "But_Add", "&Add...", "Add trip unit to the list");
  But_Edit = TripUnitButton(Tab_TripUnits, "But_Edit", "&Edit...", "Edit selected trip unit");
  But_Remove = TripUnitButton(Tab_TripUnits, "But_Remove", "&Remove", "Remove trip unit from the list");
  But_View = TripUnitButton(Tab_TripUnits, "But_View", "&View", "View selected trip unit's data");
  for (QPushButton *button : {But_Add, But_Edit, But_Remove, But_View})
    buttons->addWidget(button);
  buttons->addStretch();
  units->addLayout(buttons);
  Pan_TripUnits = new QWidget(Tab_TripUnits);
  Pan_TripUnits->setObjectName(QStringLiteral("Pan_TripUnits"));
  TripUnitGrid = new TCbTripUnitGrid(Pan_TripUnits);
  TripUnitGrid->setObjectName(QStringLiteral("TripUnitGrid"));
  (new QVBoxLayout(Pan_TripUnits))->addWidget(TripUnitGrid);
  Pan_TripUnits->layout()->setContentsMargins(0, 0, 0, 0);
  units->addWidget(Pan_TripUnits, 1);
  Chk_TripUnitCurveIncludesCbOpTime = new QCheckBox(Tab_TripUnits);
  Chk_TripUnitCurveIncludesCbOpTime->setObjectName(QStringLiteral("Chk_TripUnitCurveIncludesCbOpTime"));
  units->addWidget(Chk_TripUnitCurveIncludesCbOpTime);

  // The grids keep the addresses of lists inside FCbData. Loading must therefore refill that
  // object in place; replacing it would leave both grids pointing at freed memory.
  RatingGrid->SetRatings(&FCbData->CurrentRatings);
  TripUnitGrid->SetTripUnits(&FCbData->TripUnits);
  connect(Chk_ShuntTripAllowed, &QCheckBox::toggled, this, &TLibrarySwitchACBForm::Chk_ShuntTripAllowedClick);
  connect(But_Add, &QPushButton::clicked, this, &TLibrarySwitchACBForm::But_AddClick);
  connect(But_Edit, &QPushButton::clicked, this, &TLibrarySwitchACBForm::But_EditClick);
  connect(But_Remove, &QPushButton::clicked, this, &TLibrarySwitchACBForm::But_RemoveClick);
  connect(But_View, &QPushButton::clicked, this, &TLibrarySwitchACBForm::But_ViewClick);
  connect(TripUnitGrid, &QAbstractItemView::doubleClicked, this, &TLibrarySwitchACBForm::TripUnitGridDblClick);
  // Done last, since the size hint counts only the controls already laid out. The window is at
  // least 470 wide and 480 high and cannot be resized.
  setFixedSize(std::max(width(), 470), std::max(480, sizeHint().height()));
}

// Defined here because the header only forward-declares TCbLibData, and unique_ptr needs the full
// type to delete it.
TLibrarySwitchACBForm::~TLibrarySwitchACBForm() = default;

// Fills FCbData for a key not yet stored, under NewKeyId and version 1. FCbDataAtLoad is not
// touched, so changes are later measured against the record as constructed. An exception is shown
// to the user and returned as false.
bool TLibrarySwitchACBForm::StartNewRec() {
  if (!TLibraryForm::StartNewRec())
    return false;
  try {
    DataTable().FieldByName(QStringLiteral("SUBCLASS")).SetAsInteger(SubClass);
    FCbData->LoadFromLibrary(KeyTable(), DataTable(), NewKeyId, 1, Library().LibraryFolder());
    // The key row stands on whatever key the library shows: a new key has none of its texts.
    FCbData->Name.clear();
    FCbData->Description.clear();
    FCbData->Memo.clear();
    FCbData->SetSubClass(SubClass);
    FCbData->StartDate = QDate::currentDate();
    FCbData->StartId = CurrentUserId();
    // The callback may be unset; the manufacturer then starts blank.
    FCbData->Manufacturer = ManagerSelectedManufacturer() ? ManagerSelectedManufacturer()() : QString();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibrarySwitchACBForm.StartNewRec"), QString(), MessageOf(e));
    return false;
  }
}

// Loads both records from the row the data table stands on. Two separate loads give two
// independent objects with the same contents, so later edits to FCbData leave the comparison copy
// alone.
void TLibrarySwitchACBForm::LoadRecords() {
  const int keyId = DataTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
  const int keyVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
  for (TCbLibData *record : {FCbDataAtLoad.get(), FCbData.get()})
    record->LoadFromLibrary(KeyTable(), DataTable(), keyId, keyVersion, Library().LibraryFolder());
}

bool TLibrarySwitchACBForm::CopyToNewDataRecord() {
  try {
    // Must precede the base class call, so that the id and version come from the row current on
    // entry.
    LoadRecords();
    if (!TLibraryForm::CopyToNewDataRecord())
      return false;
    // A duplicate becomes a key of its own: new id, version 1, today's date and the current user.
    // Otherwise the key keeps its id and start details and only takes the version being written.
    // FCbDataAtLoad keeps the source's values in both cases.
    if (EditMode == emDuplicate) {
      FCbData->KeyId = NewKeyId;
      FCbData->KeyVersion = 1;
      FCbData->StartDate = QDate::currentDate();
      FCbData->StartId = CurrentUserId();
    } else
      FCbData->KeyVersion = KeyVersion();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibrarySwitchACBForm.CopyToNewDataRecord"), QString(), MessageOf(e));
    return false;
  }
}

bool TLibrarySwitchACBForm::LoadWindow() {
  if (!TLibraryForm::LoadWindow())
    return false;
  try {
    SetHelp(QStringLiteral("Library_Data_CircuitBreaker"), 11);
    PageControl1->setCurrentWidget(TabSheet1);
    const std::pair<QLabel *, int> labels[] = {
        {Lab_RatedVoltage, 1}, {Lab_RatedCurrent, 2}, {Lab_NumPoles, 3}, {Lab_ShuntTripOpTime, 5}};
    int help = 0;
    for (const auto &[label, number] : labels) {
      label->setText(GetMessageTextAndHelp(5, BreakerContext, number, help));
      // Each label in the table above must have a buddy, as the pointer is used unchecked.
      label->buddy()->setWhatsThis(QString::number(help));
    }
    Chk_ShuntTripAllowed->setText(GetMessageText(5, BreakerContext, 4));
    Gb_CurrentRatings->setTitle(GetMessageText(5, BreakerContext, 7));
    Chk_TripUnitCurveIncludesCbOpTime->setText(GetMessageText(5, BreakerContext, 12));
    // The lists have to be filled before ShowRecord, which picks the manufacturer by searching its
    // box.
    LoadLookupBoxes();
    SetupManufacturerCombo(Cbo_Manufacturer);
    // Only view mode loads here; in the other modes a reload would overwrite what StartNewRec or
    // CopyToNewDataRecord prepared. But_View is left out of the disabled buttons so that
    // combinations can still be opened.
    if (EditMode == emView) {
      RatingGrid->SetEditable(false);
      for (QWidget *w : std::initializer_list<QWidget *>{Ed_RatedkV, Ed_RatedCurrent, But_Add, But_Edit, But_Remove})
        w->setEnabled(false);
      LoadRecords();
    }
    ShowRecord();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibrarySwitchACBForm.LoadWindow"), QString(), MessageOf(e));
    return false;
  }
}

void TLibrarySwitchACBForm::ShowRecord() {
  RatingGrid->RefreshFromColl();
  TripUnitGrid->Fill();
  // The match ignores case. A manufacturer missing from the list gives index -1, which leaves the
  // box with no choice, and ReadWindow then keeps the stored name.
  Cbo_Manufacturer->setCurrentIndex(Cbo_Manufacturer->findText(FCbData->Manufacturer, Qt::MatchFixedString));
  Ed_RatedkV->setText(ValueText(FCbData->RatedVoltage));
  Ed_RatedCurrent->setText(ValueText(FCbData->RatedCurrent));
  Ed_ShuntTripOpTime->setText(ValueText(FCbData->ShuntTripOperateTime));
  Chk_ShuntTripAllowed->setChecked(FCbData->ShuntTripAllowed);
  // Called directly because toggled is emitted only on a change: setting an unticked box to
  // unticked would leave the time field's state stale.
  Chk_ShuntTripAllowedClick();
  Chk_TripUnitCurveIncludesCbOpTime->setChecked(FCbData->CurvesIncludeOpeningTime);
}

// The time can be typed only when shunt trip is allowed and the form is not in view mode; its
// label follows the tick alone.
void TLibrarySwitchACBForm::Chk_ShuntTripAllowedClick() {
  const bool allowed = Chk_ShuntTripAllowed->isChecked();
  Ed_ShuntTripOpTime->setEnabled(allowed && EditMode != emView);
  Lab_ShuntTripOpTime->setEnabled(allowed);
}

void TLibrarySwitchACBForm::ReadWindow() {
  // Pending entries in the bound controls are pushed to the tables first, or the name and
  // description read below would be the old ones.
  LibKeySource->UpdateRecord();
  LibDataSource->UpdateRecord();
  FCbData->Name = KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString();
  FCbData->Description = KeyTable().FieldByName(QStringLiteral("DESCRIPTION")).AsString();
  FCbData->SetMemo(DBMemo_KeyMemo->toPlainText());
  // A stored manufacturer the list no longer offers stays as it was.
  if (Cbo_Manufacturer->currentIndex() >= 0)
    FCbData->Manufacturer = Cbo_Manufacturer->currentText();
  FCbData->RatedVoltage = EditValue(Ed_RatedkV);
  FCbData->RatedCurrent = EditValue(Ed_RatedCurrent);
  // The number is taken from the text shown, "3" giving 3. With nothing chosen the stored number
  // stays.
  if (Cbo_NumOfPoles->currentIndex() >= 0)
    FCbData->NumberOfPoles = Cbo_NumOfPoles->currentText().trimmed().toInt();
  FCbData->ShuntTripAllowed = Chk_ShuntTripAllowed->isChecked();
  FCbData->ShuntTripOperateTime = EditValue(Ed_ShuntTripOpTime);
  FCbData->CurvesIncludeOpeningTime = Chk_TripUnitCurveIncludesCbOpTime->isChecked();
}

// Reads the window first, so that typed but unsaved entries count. The list of differences is
// needed only for the call; the answer is its return value.
bool TLibrarySwitchACBForm::RecordHasChanged() {
  ReadWindow();
  QStringList differences;
  return FCbData->ListDifferences(*FCbDataAtLoad, differences);
}

// The values are compared as the 4-byte reals the breaker's studies read.
bool TLibrarySwitchACBForm::ValidateRecord() {
  try {
    ReadWindow();
    const TCbLibData &cb = *FCbData;
    // Narrowing matters for tiny entries: 1e-50 is above zero as a double but becomes 0 as a
    // 4-byte real and is refused. The operate time is checked only when shunt trip is allowed, so
    // 0 passes otherwise.
    return RunLibraryChecks({
        {[&] { return float(cb.RatedVoltage) > 0; },
         [] { return QStringLiteral("Please ensure that the rated voltage is greater than zero."); }, Ed_RatedkV,
         TabSheet1},
        {[&] { return float(cb.RatedCurrent) > 0; },
         [] { return QStringLiteral("Please ensure that the rated current is greater than zero."); }, Ed_RatedCurrent,
         TabSheet1},
        {[&] { return !cb.ShuntTripAllowed || float(cb.ShuntTripOperateTime) > 0; },
         [] { return QStringLiteral("Please ensure that the shunt trip operate time is greater than zero."); },
         Ed_ShuntTripOpTime, TabSheet1},
    });
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibrarySwitchACBForm.EntriesValidated"), QString(), MessageOf(e));
    return false;
  }
}

// The breaker writes its key row, its main data row and a row per combination itself. A new
// key's row is posted first, so that the key's id is settled inside the save's transaction.
void TLibrarySwitchACBForm::BeforePost() {
  ReadWindow();
  PostKeyRow();
  // Taken from the posted row rather than from NewKeyId, so that the rows Save writes carry the id
  // the key row ended up with.
  FCbData->KeyId = KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
  FCbData->KeyVersion = KeyVersion();
  FCbData->SetSubClass(SubClass);
  TLibraryWriter writer;
  writer.UserName = CurrentUserId();
  FCbData->Save(KeyTable(), DataTable(), writer);
}

// Grid rows count from 1 and list items from 0: with three combinations, rows 1 to 3 give 0 to 2,
// while rows 0 and 4 give -1.
int TLibrarySwitchACBForm::ChosenCombination() const {
  const int row = TripUnitGrid->Row();
  return row >= 1 && row <= FCbData->TripUnits.Count() ? row - 1 : -1;
}

// Adds, edits or views a combination through the dialog; a negative index means a new one. The
// list changes only when the dialog is accepted outside view mode, so cancelling a new combination
// simply discards it.
void TLibrarySwitchACBForm::OpenCombination(int index, bool viewOnly) {
  TCbTripUnitColl &combinations = FCbData->TripUnits;
  std::unique_ptr<TCbTripUnit> created;
  TCbTripUnit *combination = index >= 0 ? combinations.GetItem(index) : nullptr;
  if (!combination) {
    created = std::make_unique<TCbTripUnit>();
    created->RatingLabel = QString::fromLatin1(NewCombinationRatingLabel);
    // The first rating offered is the current typed in the window, since FCbData may not have
    // received it yet. An empty, unreadable or non-positive entry adds none.
    if (const double current = EditValue(Ed_RatedCurrent); current > 0)
      created->Ratings.AddValue(current);
    combination = created.get();
  }
  TFrm_CbTripUnit dialog(this);
  dialog.Setup(combination, combinations, Library().LibraryFolder(), LibraryName());
  if (viewOnly)
    dialog.SetReadOnly();
  if (dialog.exec() != QDialog::Accepted || viewOnly)
    return;
  // The list takes ownership of what it is given, so it gets a copy separate from the dialog. The
  // copy is complete before the old item is deleted.
  auto result = std::make_unique<TCbTripUnit>();
  result->Assign(dialog.TripUnit());
  // The list keeps its order by name: an edited combination goes back in its new place.
  if (index >= 0)
    combinations.DeleteItem(index);
  combinations.AddCombination(std::move(result));
  // Item positions may have shifted, and ChosenCombination depends on rows matching the list.
  TripUnitGrid->Fill();
}

void TLibrarySwitchACBForm::But_AddClick() { OpenCombination(-1, false); }

void TLibrarySwitchACBForm::But_EditClick() {
  if (const int index = ChosenCombination(); index >= 0)
    OpenCombination(index, false);
}

void TLibrarySwitchACBForm::But_ViewClick() {
  if (const int index = ChosenCombination(); index >= 0)
    OpenCombination(index, true);
}

// Drops the combination from the record in memory only; the tables are unchanged until the save.
void TLibrarySwitchACBForm::But_RemoveClick() {
  const int index = ChosenCombination();
  if (index < 0)
    return;
  FCbData->TripUnits.DeleteItem(index);
  TripUnitGrid->Fill();
}

// View mode is tested first, so a double click there can never edit or add. Otherwise a
// combination's row opens it for editing and any other row starts a new one.
void TLibrarySwitchACBForm::TripUnitGridDblClick() {
  if (EditMode == emView)
    But_ViewClick();
  else if (ChosenCombination() >= 0)
    But_EditClick();
  else
    But_AddClick();
}

// The subclass is ignored here, as this form serves them all alike.
std::unique_ptr<TLibraryForm> MakeLibrarySwitchACBForm(int, QWidget *owner) {
  return std::make_unique<TLibrarySwitchACBForm>(owner);
}
