/*
 * Drives the element forms for fuses, miniature breakers and breaker-like devices, which edit one
 * element row and show beside it values read from the row's library key. Loading, refreshing and
 * choosing a key all lead to UpdateLibraryFields, which passes the key's data row 0 to the kind's
 * ShowKindFields, or calls ClearKindFields when nothing could be shown. Row 0 holds the key's own
 * values and the rows from 1 up hold one current rating each, so code that walks the ratings must
 * return to row 0. The chosen rating is copied into the element row's REALVAL1 and its position is
 * found again by value.
 */
#include "elementforms/ElementNonIDMTL.h"

#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "library/shared/ManufacturerList.h"
#include "libraryforms/LibKeySelNonRelayPD.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int BreakerContext = 8015;
// The catalogue context of the miniature breakers' type texts.
constexpr int McbTypeContext = 8;

// The object name matters beyond display: the constructor finds the Label_LogOff caption again by
// it.
QLabel *NamedLabel(const char *name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Creates the page's grid on first use and finds it by name afterwards. The page must already have
// a QVBoxLayout, since the cast is unchecked, and its last item should be the stretch, because the
// grid goes in just before it.
QGridLayout *PageGrid(QWidget *page) {
  if (auto *grid = page->findChild<QGridLayout *>(QStringLiteral("KindGrid")))
    return grid;
  auto *grid = new QGridLayout;
  grid->setObjectName(QStringLiteral("KindGrid"));
  static_cast<QVBoxLayout *>(page->layout())->insertLayout(page->layout()->count() - 1, grid);
  return grid;
}

double RealOf(TDataSet &row, const char *field) { return row.FieldByName(QLatin1String(field)).AsFloat(); }

} // namespace

TElementNonIDMTLForm::TElementNonIDMTLForm(TNetDiagWin *owner, TLibKeySelection selection)
    : TElementProtectionDeviceForm(owner), FSelection(selection),
      FManufacturers(std::make_unique<TManufacturerList>()) {
  setObjectName(QStringLiteral("ElementNonIDMTLForm"));
  PageControl1->setTabText(0, ProtectionDeviceText(134));
  QWidget *page = KindLayout()->parentWidget();
  KindLayout()->addWidget(AddLibraryKeyPanel(page, QString()));
  // The stretch goes in before any rows are added, because both PageGrid and the status group
  // below are placed by counting back from the last item.
  KindLayout()->addStretch(1);
  Label_Manufac_val = AddValueRow(page, "Label_Manufac", QStringLiteral("Manufacturer:"), "Label_Manufac_val");
  Label_Convind_val = AddValueRow(page, "Label_Convind", ProtectionDeviceText(10), "Label_Convind_val");
  Label_LogOff_val = AddValueRow(page, "Label_LogOff", ProtectionDeviceText(11), "Label_LogOff_val");
  // AddValueRow returns the value label alone, but this caption has to be hidden together with its
  // value, so it is looked up by name.
  Label_LogOff = findChild<QLabel *>(QStringLiteral("Label_LogOff"));
  Label_DevRat_val = AddValueRow(page, "Label_DevRat", ProtectionDeviceText(132), "Label_DevRat_val");
  Button_Change = new QPushButton(page);
  Button_Change->setObjectName(QStringLiteral("Button_Change"));
  Button_Change->setAutoDefault(false);
  // Puts the button beside the rating just added. An empty QGridLayout already counts one row, so
  // the four value rows land in 1 to 4, rowCount() is then 5, and the button goes to row 4, column
  // 2. Adding another row before this line would move the button to that row.
  PageGrid(page)->addWidget(Button_Change, PageGrid(page)->rowCount() - 1, 2);
  DBEdit_Recovery = AddEditRow(page, "Label_Recovery", ProtectionDeviceText(130), "DBEdit_Recovery", "REALVAL2");
  KindLayout()->insertWidget(KindLayout()->count() - 1, RadioGroup_Status);
  ConnectLibraryKeyPanel([this] { Button_LibSelectClick(); },
                         [this] {
                           // The key is read from the row when the callback runs, not captured
                           // here, so the labels follow whichever key the row holds by then.
                           UpdateLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                                               TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
                         });
  connect(Button_Change, &QPushButton::clicked, this, &TElementNonIDMTLForm::Button_ChangeClick);
}

// Defined here because the header only forward-declares TManufacturerList, and unique_ptr needs
// the complete type to delete it.
TElementNonIDMTLForm::~TElementNonIDMTLForm() = default;

QWidget *TElementNonIDMTLForm::KindPage() { return TabSheet2 ? TabSheet2 : KindLayout()->parentWidget(); }

QLabel *TElementNonIDMTLForm::AddValueRow(QWidget *page, const char *caption, const QString &text, const char *value) {
  QGridLayout *grid = PageGrid(page);
  const int row = grid->rowCount();
  grid->addWidget(NamedLabel(caption, text, page), row, 0);
  QLabel *shown = NamedLabel(value, QString(), page);
  grid->addWidget(shown, row, 1);
  return shown;
}

// Binds the edit to a field of the element row through DataSource1. The label keeps the text with
// its shortcut mark and has the edit as buddy, while the edit gets the plain caption, which
// TElementNonIDMTLForm_CB::SpecificDataOkay puts into its message.
TDBEdit *TElementNonIDMTLForm::AddEditRow(QWidget *page, const char *caption, const QString &text, const char *edit,
                                          const char *field) {
  QGridLayout *grid = PageGrid(page);
  const int row = grid->rowCount();
  QLabel *label = NamedLabel(caption, text, page);
  grid->addWidget(label, row, 0);
  auto *e = new TDBEdit(page);
  e->setObjectName(QLatin1String(edit));
  e->SetDataSource(&DataSource1);
  e->SetDataField(QLatin1String(field));
  e->SetCaption(PlainCaption(text));
  label->setBuddy(e);
  grid->addWidget(e, row, 1);
  return e;
}

bool TElementNonIDMTLForm::LoadWindow() {
  if (!TElementMainForm::LoadWindow())
    return false;
  Toolbar()->SetHelpTopic(QStringLiteral("Element_Data_ProtectionDevice"));
  Toolbar()->SetManualPage(ProtectionManualPage);
  const bool loaded = LoadKindData([this] {
    FManufacturers->Load(tcProtectionDevice, Subtype());
    Button_Change->setText(EditMode() == ModeView ? QStringLiteral("View") : ProtectionDeviceText(133));
    // Searching by type also reaches the edits that subclass constructors added, so a new edit
    // follows the view mode without being listed here. The two excepted edits are left as they
    // were.
    for (TDBEdit *edit : findChildren<TDBEdit *>())
      if (edit != DBEdit_Id && edit != DBEdit_Nt)
        edit->setReadOnly(EditMode() == ModeView);
    ReadBusbarVoltage(TableElementData->FieldByName(QStringLiteral("BUSBAR1")).AsInteger());
    PageControl1->setCurrentWidget(TabSheet1);
    // RadioGroup_StatusClick returns at once while this flag is set, so showing the status cannot
    // write it back to the row.
    FLoading = true;
    ShowStatus();
    FLoading = false;
    if (IsNewRecord()) {
      PlaceNewDevice();
      // A new row gets its BUSBAR1 only in PlaceNewDevice, so the voltage read above did not yet
      // belong to its busbar and is read again from the placement.
      ReadBusbarVoltage(Placement().Busbar);
      if (EditMode() == ModeNew) {
        // No recovery at all is one the form's own check refuses: a new device recovers fully.
        TField &recovery = TableElementData->FieldByName(QStringLiteral("REALVAL2"));
        // The negated test also catches a value that is not a number. A positive recovery already
        // in the row is kept.
        if (!(recovery.AsFloat() > 0))
          recovery.SetAsFloat(100);
        ShowLibKeySelFormLater([this] { Button_LibSelectClick(); });
      }
    }
    DataSource1.DataChanged();
  });
  if (!loaded || !OpenLibrariesForLoading())
    return false;
  // Comes after OpenLibrariesForLoading has succeeded, because the labels are filled from the
  // library tables.
  UpdateLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                      TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
  return true;
}

// Clears the common labels and disables the change button first, so a key that cannot be shown
// leaves no values of the previous key behind and no rating to change.
void TElementNonIDMTLForm::UpdateLibraryFields(int libraryIndex, int32_t code) {
  for (QLabel *label : {Label_DevRat_val, Label_Convind_val, Label_LogOff_val, Label_Manufac_val})
    label->clear();
  Button_Change->setEnabled(false);
  FRatingCount = 0;
  const bool shown =
      ShowLibraryKeyValues(QStringLiteral("TElementNonIDMTLForm.UpdateLibraryFields"), libraryIndex, code, {},
                           [this](TTable &data, const QColor &colour) {
                             FRatingCount = data.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
                             QString manufacturer;
                             FManufacturers->GetNameFromRecord(data, manufacturer);
                             ShowText(Label_Manufac_val, manufacturer, colour);
                             ShowKindFields(data, colour);
                             const int conversion = data.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
                             // Indexed by the conversion code, with slot 0 as filler: code 2 gives
                             // text 13, for instance. Codes outside 1 to 3 show an empty text and
                             // never reach the array.
                             static const int conversionTexts[] = {0, 11, 13, 14};
                             ShowText(Label_Convind_val,
                                      conversion >= 1 && conversion <= 3 ? ProtectionDeviceText(conversionTexts[conversion])
                                                                         : QString(),
                                      colour);
                             // The log-off value is shown for conversion 1 only, so caption and
                             // value are switched together.
                             Label_LogOff->setVisible(conversion == 1);
                             Label_LogOff_val->setVisible(conversion == 1);
                             ShowText(Label_LogOff_val, FormValueText(RealOf(data, "REALVAL1")), colour);
                           });
  // The callback fills the kind's labels only for a key that was found, so the kind has to empty
  // its own here.
  if (!shown) {
    ClearKindFields();
    return;
  }
  // FormatDeviceRating combines the position found here with the count the callback stored, so
  // both must be set before the label is written.
  LocateRatingPosition(libraryIndex, code);
  Label_DevRat_val->setText(FormatDeviceRating());
  Button_Change->setEnabled(true);
}

// Walks the rating rows from 1 until one matches the element's rating or no row is left. With
// ratings 16, 20, 25 and 32, an element rating of 20 gives position 2, and 40, which matches none,
// gives 5. Of equal ratings the first one counts.
void TElementNonIDMTLForm::LocateRatingPosition(int libraryIndex, int32_t code) {
  const double rating = TableElementData->FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  int position = 1;
  for (; TTable *row = LibraryKeyRecord(libraryIndex, code, position); ++position)
    if (FloatsEqual(RealOf(*row, "REALVAL1"), rating, 0))
      break;
  FRatingPosition = position;
  // Called for its effect on the table, not its result. REALVAL1 is a current rating in the rating
  // rows but the log-off value in row 0, so a table left on a rating row would give later readers
  // the wrong meaning.
  LibraryKeyRecord(libraryIndex, code, 0);
}

QString TElementNonIDMTLForm::FormatDeviceRating() const {
  return FormValueText(TableElementData->FieldByName(QStringLiteral("REALVAL1")).AsFloat()) +
         QStringLiteral(" (%1 of %2)").arg(FRatingPosition).arg(FRatingCount);
}

void TElementNonIDMTLForm::Button_LibSelectClick() {
  SelectLibraryKeyClick(FSelection, [this](int libraryNo, int32_t code) {
    // Row 0 is tried first to make sure the key exists, then row 1 supplies the default rating.
    TTable *first = LibraryKeyRecord(libraryNo, code, 0) ? LibraryKeyRecord(libraryNo, code, 1) : nullptr;
    if (!first)
      throw ELibraryKeyMissing(QStringLiteral("The key has no current rating."));
    // The rating is copied before the table moves back to row 0, and before UpdateLibraryFields,
    // which searches for the value in REALVAL1 and so finds position 1 for a newly chosen key.
    EditElementRow().FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(RealOf(*first, "REALVAL1"));
    TTable *data = LibraryKeyRecord(libraryNo, code, 0);
    if (!data)
      throw ELibraryKeyMissing(QStringLiteral("The key's data row was not found."));
    // Taken as a number now because UpdateLibraryFields moves through the same key's rows. The
    // rounding to single precision matches SpecificDataOkay, so both compare the same value.
    const double ratedKV = float(RealOf(*data, "REALVAL2"));
    UpdateLibraryFields(libraryNo, code);
    // Only informs: the key stays selected, and SpecificDataOkay asks for confirmation later. A
    // key rated 11 passes on a busbar of 11 and brings up the message on one of 33.
    if (!(ratedKV > BusbarVoltage()) && !FloatsEqual(ratedKV, BusbarVoltage(), 0))
      ShowInfoMessage(ProtectionDeviceText(143));
  });
}

void TElementNonIDMTLForm::Button_ChangeClick() {
  std::array<double, 40> settings{};
  settings[0] = 11.0;
  // The array goes both ways: after the call settings[0] is read as the chosen rating, whatever it
  // held before.
  const bool ok = EditSettingsOnGraph(11, settings);
  TTable &row = *TableElementData;
  // An accepted but unchanged rating does not put the row into edit or mark the data as changed.
  if (ok && EditMode() != ModeView &&
      !FloatsEqual(settings[0], row.FieldByName(QStringLiteral("REALVAL1")).AsFloat(), 0)) {
    EditElementRow().FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(settings[0]);
    DataSource1.Changed();
  }
  const int libraryIndex = row.FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  const int32_t code = row.FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  // Runs after a cancelled edit too, and skips the search when either half of the key is zero.
  if (libraryIndex != 0 && code != 0)
    LocateRatingPosition(libraryIndex, code);
  Label_DevRat_val->setText(FormatDeviceRating());
}

// Checks run from the key to the recovery to the voltage. The first two refuse, while a rated
// voltage below the busbar's can be accepted by the user.
bool TElementNonIDMTLForm::SpecificDataOkay() {
  TTable &row = *TableElementData;
  QWidget *select = findChild<QWidget *>(QStringLiteral("Button_LibSelect"));
  if (!HasLibraryKey(row))
    return RefuseOnPage(TabSheet1, select, GetMessageText(5, 8001, 34));
  TLibDBTables *key = ElementKey();
  if (!key)
    return RefuseOnPage(TabSheet1, select, GetMessageText(5, 8001, 35));
  const double ratedKV = float(RealOf(key->DataTable(), "REALVAL2"));
  const double recovery = row.FieldByName(QStringLiteral("REALVAL2")).AsFloat();
  // Accepts values above 0 up to and including 100: 0 and 100.5 are refused, 0.5 and 100 pass.
  // FloatsEqual lets through a value that differs from 100 only by rounding.
  if (!(recovery > 0) || (recovery >= 100 && !FloatsEqual(recovery, 100, 0))) {
    int count = 0;
    return RefuseOnPage(TabSheet1, DBEdit_Recovery,
                        FormatMessageText(5, 8001, 42,
                                          {PlainCaption(ProtectionDeviceText(130)), QStringLiteral("0"), QStringLiteral("100")}, count));
  }
  // Written to the element row once key and recovery have passed, before the voltage question and
  // whatever its answer. It is unrelated to the INTVAL3 that some kinds read from the library row.
  EditElementRow().FieldByName(QStringLiteral("INTVAL3")).SetAsInteger(1);
  if (ratedKV > BusbarVoltage() || FloatsEqual(ratedKV, BusbarVoltage(), 0))
    return true;
  int count = 0;
  if (ConfirmYesNo(FormatMessageText(5, 8001, 97,
                                     {GetMessageText(5, 8020, 11), FormValueText(ratedKV), FormValueText(BusbarVoltage())},
                                     count)))
    return true;
  // The button was looked up by name and may be null, hence the test.
  if (select)
    select->setFocus();
  return false;
}

// The status buttons and library labels are not bound to DataSource1, so they are refilled by hand
// after the base has done its part.
void TElementNonIDMTLForm::RefreshFormValues() {
  TElementMainForm::RefreshFormValues();
  FLoading = true;
  ShowStatus();
  FLoading = false;
  UpdateLibraryFields(TableElementData->FieldByName(QStringLiteral("KEY1LIB")).AsInteger(),
                      TableElementData->FieldByName(QStringLiteral("KEY1CODE")).AsInteger());
}

// --- Fuses and miniature breakers ---

TElementNonIDMTLForm_Fuse::TElementNonIDMTLForm_Fuse(TNetDiagWin *owner)
    : TElementNonIDMTLForm(owner, &LibKeySelClass<TFrm_LibKeySelNonRelayPD_Fuse>) {
  // TabSheet2 is still null for this kind, so KindPage gives the first page and the row joins the
  // grid below the recovery edit.
  Label_kvRat_val = AddValueRow(KindPage(), "Label_kvRat", ProtectionDeviceText(131), "Label_kvRat_val");
}

void TElementNonIDMTLForm_Fuse::ClearKindFields() { Label_kvRat_val->clear(); }

void TElementNonIDMTLForm_Fuse::ShowKindFields(TTable &data, const QColor &colour) {
  // The same library column that is compared with the busbar voltage.
  ShowValue(Label_kvRat_val, colour, RealOf(data, "REALVAL2"));
}

TElementNonIDMTLForm_MCB::TElementNonIDMTLForm_MCB(TNetDiagWin *owner)
    : TElementNonIDMTLForm(owner, &LibKeySelClass<TFrm_LibKeySelNonRelayPD_MCB>),
      FTypes(std::make_unique<TqvMessagesLookupList>(
          TqvMessagesLookupList::FromFolder(McbTypeContext, GetConfigurationFolder()))) {
  Label_kvRat_val = AddValueRow(KindPage(), "Label_kvRat", ProtectionDeviceText(131), "Label_kvRat_val");
  Label_Type_val = AddValueRow(KindPage(), "Label_Type", QStringLiteral("Type:"), "Label_Type_val");
}

TElementNonIDMTLForm_MCB::~TElementNonIDMTLForm_MCB() = default;

void TElementNonIDMTLForm_MCB::ClearKindFields() {
  Label_kvRat_val->clear();
  Label_Type_val->clear();
}

void TElementNonIDMTLForm_MCB::ShowKindFields(TTable &data, const QColor &colour) {
  ShowValue(Label_kvRat_val, colour, RealOf(data, "REALVAL2"));
  // The library row stores the type as a number, and FTypes turns it into text.
  ShowText(Label_Type_val, FTypes->GetTextById(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger()), colour);
}

// --- The breaker-like kinds ---

TElementNonIDMTLForm_CB::TElementNonIDMTLForm_CB(TNetDiagWin *owner, TLibKeySelection selection)
    : TElementNonIDMTLForm(owner, selection) {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto *layout = new QVBoxLayout(TabSheet2);
  // The stretch must exist before the first AddEditRow, since PageGrid inserts the grid ahead of
  // the last item.
  layout->addStretch(1);
  PageControl1->insertTab(1, TabSheet2, GetMessageText(5, BreakerContext, 0));
  const auto breakerText = [](int number) { return GetMessageText(5, BreakerContext, number); };
  DBEdit_TphMVA = AddEditRow(TabSheet2, "Label_TphMVA", breakerText(1), "DBEdit_TphMVA", "REALVAL3");
  DBEdit_SphMVA = AddEditRow(TabSheet2, "Label_SphMVA", breakerText(2), "DBEdit_SphMVA", "REALVAL4");
  Label_kVRat1_val = AddValueRow(TabSheet2, "Label_kvRat1", breakerText(6), "Label_kVRat1_val");
  Label_SymRat_val = AddValueRow(TabSheet2, "Label_SymRat", breakerText(7), "Label_SymRat_val");
  Label_SymMVARat_val = AddValueRow(TabSheet2, "Label_SymMVARat", breakerText(8), "Label_SymMVARat_val");
  Label_AsymRat_val = AddValueRow(TabSheet2, "Label_AsymRat", breakerText(9), "Label_AsymRat_val");
  Label_AsymMVARat_val = AddValueRow(TabSheet2, "Label_AsymMVARat", breakerText(10), "Label_AsymMVARat_val");
  // The switch group is kept with the row but not offered here.
  auto *group = new QGroupBox(TabSheet2);
  group->setObjectName(QStringLiteral("GroupBox_SwGrp"));
  auto *groupGrid = new QGridLayout(group);
  QLabel *label = NamedLabel("Label_SwGrp", breakerText(11), group);
  groupGrid->addWidget(label, 0, 0);
  DBEdit_SwGrp = new TDBEdit(group);
  DBEdit_SwGrp->setObjectName(QStringLiteral("DBEdit_SwGrp"));
  DBEdit_SwGrp->SetDataSource(&DataSource1);
  DBEdit_SwGrp->SetDataField(QStringLiteral("INTVAL4"));
  label->setBuddy(DBEdit_SwGrp);
  groupGrid->addWidget(DBEdit_SwGrp, 0, 1);
  group->hide();
  // Goes between the grid and the stretch, so the stretch stays last for rows and widgets added
  // later.
  layout->insertWidget(layout->count() - 1, group);
}

void TElementNonIDMTLForm_CB::ClearKindFields() {
  for (QLabel *label : {Label_kVRat1_val, Label_SymRat_val, Label_SymMVARat_val, Label_AsymRat_val, Label_AsymMVARat_val})
    label->clear();
}

void TElementNonIDMTLForm_CB::ShowKindFields(TTable &data, const QColor &colour) {
  // These are columns of the library key's row. The element row uses REALVAL3 and REALVAL4 for the
  // two edits on this page, so equal names here do not mean equal data.
  const std::pair<QLabel *, const char *> values[] = {{Label_kVRat1_val, "REALVAL2"},
                                                      {Label_SymRat_val, "REALVAL4"},
                                                      {Label_SymMVARat_val, "REALVAL5"},
                                                      {Label_AsymRat_val, "REALVAL6"},
                                                      {Label_AsymMVARat_val, "REALVAL7"}};
  for (const auto &[label, column] : values)
    ShowValue(label, colour, RealOf(data, column));
}

bool TElementNonIDMTLForm_CB::SpecificDataOkay() {
  // The common checks come first, including the voltage question, so the user may confirm that and
  // still be stopped by a missing fault rating.
  if (!TElementNonIDMTLForm::SpecificDataOkay())
    return false;
  // Both edits must hold a value above zero, and the first that fails is reported. Field name and
  // caption come from the edit itself, so the check follows its binding.
  for (TDBEdit *edit : {DBEdit_TphMVA, DBEdit_SphMVA})
    if (!(TableElementData->FieldByName(edit->DataField()).AsFloat() > 0)) {
      int count = 0;
      return RefuseOnPage(TabSheet2, edit, FormatMessageText(5, 8001, 17, {edit->Caption(), QStringLiteral("0")}, count));
    }
  return true;
}

// Like the DAR and MCCB kinds below, it differs from its base only in the key selection form it
// passes on.
TElementNonIDMTLForm_IR::TElementNonIDMTLForm_IR(TNetDiagWin *owner)
    : TElementNonIDMTLForm_CB(owner, &LibKeySelClass<TFrm_LibKeySelNonRelayPD_IR>) {}

TElementNonIDMTLForm_DAR::TElementNonIDMTLForm_DAR(TNetDiagWin *owner)
    : TElementNonIDMTLForm_CB(owner, &LibKeySelClass<TFrm_LibKeySelNonRelayPD_DAR>) {}

TElementNonIDMTLForm_MCCB::TElementNonIDMTLForm_MCCB(TNetDiagWin *owner)
    : TElementNonIDMTLForm_CB(owner, &LibKeySelClass<TFrm_LibKeySelNonRelayPD_MCCB>) {}

TElementNonIDMTLForm_ARC::TElementNonIDMTLForm_ARC(TNetDiagWin *owner)
    : TElementNonIDMTLForm_CB(owner, &LibKeySelClass<TFrm_LibKeySelNonRelayPD_ARC>) {
  // TabSheet2 was created by the base constructor, so these rows follow the breaking ratings in
  // its grid.
  Label_CloseTime_val = AddValueRow(TabSheet2, "Label_CloseTime", ProtectionDeviceText(135), "Label_CloseTime_val");
  Label_NumClose_val = AddValueRow(TabSheet2, "Label_NumClose", ProtectionDeviceText(136), "Label_NumClose_val");
}

// Overrides must call the base version, or the breaking ratings of the previous key would stay on
// screen.
void TElementNonIDMTLForm_ARC::ClearKindFields() {
  TElementNonIDMTLForm_CB::ClearKindFields();
  Label_CloseTime_val->clear();
  Label_NumClose_val->clear();
}

void TElementNonIDMTLForm_ARC::ShowKindFields(TTable &data, const QColor &colour) {
  TElementNonIDMTLForm_CB::ShowKindFields(data, colour);
  ShowValue(Label_CloseTime_val, colour, RealOf(data, "REALVAL3"));
  // A whole number, so it is formatted directly and not as a real value through ShowValue.
  ShowText(Label_NumClose_val, QString::number(data.FieldByName(QStringLiteral("INTVAL3")).AsInteger()), colour);
}
