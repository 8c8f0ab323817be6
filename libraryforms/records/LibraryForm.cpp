/*
 * Runs the dialog in which one library key and its data row are viewed, added, duplicated or
 * edited, and holds the helpers that bring DOS keys into the same tables. LoadWindow brings both
 * rows into the state the edit mode needs; Accept moves the controls' contents into the rows,
 * checks them, posts the key row before the data row and then applies the updates. RunSave keeps
 * an image of both rows so that a failed save can put the entries back. Derived forms step in by
 * overriding LoadWindow, RecordHasChanged or BeforePost. A registry at the end maps type codes to
 * form factories.
 */
#include "libraryforms/records/LibraryForm.h"

#include "components/qvComboBox.h"
#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "library/core/DosLibRecords.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/ManufacturerList.h"
#include "libraryforms/DocListForm.h"
#include "libraryforms/records/DosProtectionRecords.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <map>

namespace {

// These two counts fix the snapshot's layout: indexes 0 to 29 hold REALVAL1 to REALVAL30, 30 to 34
// hold INTVAL1 to INTVAL5, and the key texts follow from 35.
constexpr int RealValueCount = 30;
constexpr int IntValueCount = 5;
// Besides the key name, this also cuts the user id written to START_ID and CHANGE_ID.
constexpr int KeyNameLength = 12;
// The order is part of the snapshot: TakeSnapshot stores these texts in this order and
// RecordHasChanged reads them back by index. That loop runs over exactly three entries, so a
// column added here needs a change there too.
constexpr const char *KeyTextColumns[] = {"KEYNAME", "DESCRIPTION", "KEYMEMO"};
constexpr const char *InfinityText = "INF";
// Fifteen significant digits drop the rounding noise at the end of a double: 0.1 + 0.2 is written
// as 0.3, so it compares as the same text as a stored 0.3.
constexpr int ValueDigits = 15;
constexpr double ValuesEqualLimit = 1e-4;
// DOSLIBKEY keeps the start of a DOS key's name only, as wide as the key table's column.
constexpr int DosLibKeyLength = 4;

QString Column(const char *name, int n) { return QString::fromLatin1(name) + QString::number(n); }

// The 35 value columns of a data row in snapshot order.
QStringList ValueColumns() {
  QStringList columns;
  for (int n = 1; n <= RealValueCount; ++n)
    columns << Column("REALVAL", n);
  for (int n = 1; n <= IntValueCount; ++n)
    columns << Column("INTVAL", n);
  return columns;
}

// Leads from a type and subclass to a message context and number. A row with subclass -1 takes
// whatever the rows above it left, so it must stand after the specific rows of its type, as {9,
// -1} does after {9, 22}.
struct TCaptionRow {
  int TypeCode;
  int SubClass; // -1 for any
  int Context;
  int Number; // -1: the type code
};

// The captions of the record forms by kind; the first row that matches applies.
constexpr TCaptionRow CaptionRows[] = {
    {7, 1, 8007, 63},    {7, 2, 8007, 64},    {8, 1, 8006, 92},    {8, 2, 8006, 91},   {9, 22, 8014, 107},
    {9, -1, 8020, 9},    {11, 4, 8017, 3},    {11, 40, 8017, 3},   {11, 400, 8017, 3}, {11, 4000, 8017, 3},
    {11, 11, 8017, 0},   {11, 12, 8017, 140}, {11, 13, 8017, 5},   {11, 14, 8017, 141}, {11, 15, 8017, 142},
    {11, 16, 8017, 147}, {19, 0, 8020, 152},  {19, -1, 8020, 153}, {21, 0, 8020, 149}, {21, -1, 8020, 150},
    {102, 0, 8026, 70},  {102, -1, 8026, 71}, {20, 1, 8020, 49},
};
// For these kinds the type code itself is the message number in context 8020. They are tested
// before the other caption rules, so a row for one of them in CaptionRows would have no effect.
constexpr int CatalogueCaptionKinds[] = {2, 3, 4, 5, 12, 13, 18};

struct TTripUnitCaption {
  int SubClass;
  const char *Caption;
};
constexpr TTripUnitCaption TripUnitCaptions[] = {
    {17, "Electronic Trip Unit"}, {18, "Thermal Magnetic Trip Unit"}, {19, "Magnetic Trip Unit"}};

// Indexed by EditMode after clamping to 0 to 3, so the order must follow the values of the mode
// constants.
const char *const ModeCaptions[] = {" (View Mode)", " (Add Mode)", " (Duplicate Mode)", " (Edit Mode)"};

// A memo bound to a field of the source's row.
class TDBMemo : public QPlainTextEdit {
public:
  TDBMemo(QWidget *parent, TDataSource &source, const QString &field) : QPlainTextEdit(parent), FSource(source) {
    FLink.SetFieldName(field);
    FLink.OnDataChange = [this] {
      const TField *f = FLink.Field();
      // Setting the text fires textChanged as typing does. The flag lets that handler tell the two
      // apart, so that showing a row does not open it for editing.
      FShowing = true;
      setPlainText(f ? f->AsString() : QString());
      FShowing = false;
    };
    FLink.OnUpdateData = [this] {
      if (TField *f = FLink.Field())
        f->SetAsString(toPlainText());
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      // The order of the tests matters: FSource.Edit() comes last, so it is not called for text
      // set by the program, for a read-only memo or without a field. Only if it succeeds is the
      // link marked as modified.
      if (!FShowing && !isReadOnly() && FLink.Field() && FSource.Edit())
        FLink.Modified();
    });
    FSource.AddLink(&FLink);
  }
  // The source holds a pointer to the link, which is a member and dies with the memo. The source
  // must therefore still exist here, which the form's destructor ensures by deleting the memo
  // first.
  ~TDBMemo() override { FSource.RemoveLink(&FLink); }

private:
  TDataSource &FSource;
  TFieldDataLink FLink;
  bool FShowing = false;
};

QString FieldText(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)).AsString(); }

// The slot is a static inside the function, so it exists as soon as anyone sets or reads it. It
// starts empty, which PrintKey tests before calling it.
TLibraryKeysPrinter &LibraryKeysPrinterSlot() {
  static TLibraryKeysPrinter printer;
  return printer;
}

TLibraryPrintPreviewCalls &LibraryPrintPreviewCallsSlot() {
  static TLibraryPrintPreviewCalls calls;
  return calls;
}

// A changed transformer key is never saved from the print command: the user saves it first.
constexpr int SaveBeforePrintRefused = tcTransformer;

} // namespace

void SetLibraryKeysPrinter(TLibraryKeysPrinter printer) { LibraryKeysPrinterSlot() = std::move(printer); }

const TLibraryKeysPrinter &LibraryKeysPrinter() { return LibraryKeysPrinterSlot(); }

void SetLibraryPrintPreviewCalls(TLibraryPrintPreviewCalls calls) { LibraryPrintPreviewCallsSlot() = std::move(calls); }

namespace {

// Climbs from the page to the nearest QTabWidget, because a tab page's direct parent is the tab
// widget's inner stack. The page is brought forward before the focus is set, so the control is
// visible by then. Either argument may be null and is then skipped.
void ShowPageAndFocus(QWidget *edit, QWidget *page) {
  if (page)
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
      if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        tabs->setCurrentWidget(page);
        break;
      }
  if (edit)
    edit->setFocus();
}

} // namespace

// Building the exception already switches the page and moves the focus, before a handler has shown
// the message. It should therefore be constructed only where it is thrown.
ELibraryValidationError::ELibraryValidationError(const QString &message, QWidget *edit, QWidget *page)
    : Exception(message) {
  ShowPageAndFocus(edit, page);
}

QString RealValColumn(int n) { return Column("REALVAL", n); }

// Leaves a row that is only being browsed alone, so an error path can call it without knowing
// whether the append had happened yet.
void CancelPendingRow(TTable &data) {
  if (data.State() == TDataSetState::dsEdit || data.State() == TDataSetState::dsInsert)
    data.Cancel();
}

// Gives the text that the snapshot compares and later writes back. Null becomes an empty string
// and so stays different from zero, which becomes "0". Infinities get a spelling of their own that
// SetLibraryValueText recognises.
QString LibraryValueText(const TField &field) {
  if (field.IsNull())
    return QString();
  if (field.DataType() != TFieldType::ftFloat)
    return field.AsString();
  const double value = field.AsFloat();
  if (std::isinf(value))
    return value > 0 ? QString::fromLatin1(InfinityText) : QLatin1Char('-') + QString::fromLatin1(InfinityText);
  return QString::number(value, 'g', ValueDigits);
}

// Reverses LibraryValueText: empty text clears the field to null, INF and -INF become infinities,
// and other text goes through the field's own conversion. The match is exact, so "inf" in lower
// case is passed on as ordinary text.
void SetLibraryValueText(TField &field, const QString &text) {
  const QString inf = QString::fromLatin1(InfinityText);
  if (text.isEmpty())
    field.Clear();
  else if (text == inf)
    field.SetAsFloat(std::numeric_limits<double>::infinity());
  else if (text == QLatin1Char('-') + inf)
    field.SetAsFloat(-std::numeric_limits<double>::infinity());
  else
    field.SetAsString(text);
}

// Tries the special rules first, then the table, then the element kind's name. Type 9 with
// subclass 5, for example, passes {9, 22} and stops at {9, -1}, which gives message 9 of context
// 8020. An empty result tells LoadWindow to keep the title the window already has.
QString LibraryFormCaption(int typeCode, int subClass) {
  if (std::find(std::begin(CatalogueCaptionKinds), std::end(CatalogueCaptionKinds), typeCode) !=
      std::end(CatalogueCaptionKinds))
    return GetMessageText(5, 8020, typeCode);
  // Subclasses 0 to 2 select messages 5 to 7 of context 8011, so subclass 1 appends message 6
  // after the colon.
  if (typeCode == tcSeriesElement && subClass >= 0 && subClass <= 2)
    return GetMessageText(5, 8020, 14) + QStringLiteral(": ") + GetMessageText(5, 8011, 5 + subClass);
  if (typeCode == tcProtectionDevice)
    for (const TTripUnitCaption &t : TripUnitCaptions)
      if (t.SubClass == subClass)
        return QString::fromLatin1(t.Caption);
  for (const TCaptionRow &row : CaptionRows)
    if (row.TypeCode == typeCode && (row.SubClass == -1 || row.SubClass == subClass))
      return GetMessageText(5, row.Context, row.Number < 0 ? typeCode : row.Number);
  // Protection devices of another subclass and type 20 of another subclass keep the window's
  // caption; every other kind is named by its element kind.
  if (typeCode == tcProtectionDevice || typeCode == 20)
    return QString();
  return ElementTypeName(typeCode, subClass);
}

// Holds one table's row as it stood before a save: its state, its values by field index and the
// place to return to. A bookmark of 0 means there is none, as for a row being inserted.
struct TLibraryForm::TRowImage {
  TDataSetState State = TDataSetState::dsBrowse;
  std::vector<QVariant> Values;
  qint64 Bookmark = 0;
};

TLibraryForm::TLibraryForm(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("LibraryForm"));
  // The sources come first because the memo adds its link to LibKeySource while it is being
  // constructed. They are given no owner, so the destructor deletes them by hand. No table is
  // attached until LoadWindow runs.
  LibKeySource = new TDataSource();
  LibDataSource = new TDataSource();
  auto *layout = new QVBoxLayout(this);
  Pan_Top = new QWidget(this);
  Pan_Top->setObjectName(QStringLiteral("Pan_Top"));
  Pan_Top->setFixedHeight(TFrm_Toolbar::BarHeight);
  layout->addWidget(Pan_Top);
  // PrintKey hands these numbers on unchanged to the registered printer as its output argument.
  Toolbar = new TFrm_Toolbar(
      Pan_Top, [this] { PrintKey(2); }, [this] { PrintKey(1); }, [this] { PrintKey(0); });
  if (const auto &reset = LibraryPrintPreviewCallsSlot().Reset)
    reset();
  // The slot is read again when the dialog finishes, so the Close that runs is the one registered
  // at that time, not the one present when the form was built.
  connect(this, &QDialog::finished, this, [] {
    if (const auto &close = LibraryPrintPreviewCallsSlot().Close)
      close();
  });
  auto *keyGroup = new QGroupBox(this);
  auto *keyGrid = new QGridLayout(keyGroup);
  Label_KeyName = new QLabel(keyGroup);
  Label_KeyName->setObjectName(QStringLiteral("Label_KeyName"));
  DBEdit_KeyName = new TDBEdit(keyGroup);
  DBEdit_KeyName->setObjectName(QStringLiteral("DBEdit_KeyName"));
  DBEdit_KeyName->setMaxLength(KeyNameLength);
  Label_KeyName->setBuddy(DBEdit_KeyName);
  Label_KeyDesc = new QLabel(keyGroup);
  Label_KeyDesc->setObjectName(QStringLiteral("Label_KeyDesc"));
  DBEdit_KeyDesc = new TDBEdit(keyGroup);
  DBEdit_KeyDesc->setObjectName(QStringLiteral("DBEdit_KeyDesc"));
  DBEdit_KeyDesc->setMaxLength(80);
  Label_KeyDesc->setBuddy(DBEdit_KeyDesc);
  keyGrid->addWidget(Label_KeyName, 0, 0);
  keyGrid->addWidget(DBEdit_KeyName, 0, 1);
  keyGrid->addWidget(Label_KeyDesc, 1, 0);
  keyGrid->addWidget(DBEdit_KeyDesc, 1, 1);
  layout->addWidget(keyGroup);
  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QString());
  Tab_Memo = new QWidget(PageControl1);
  Tab_Memo->setObjectName(QStringLiteral("Tab_Memo"));
  DBMemo_KeyMemo = new TDBMemo(Tab_Memo, *LibKeySource, QStringLiteral("KEYMEMO"));
  DBMemo_KeyMemo->setObjectName(QStringLiteral("DBMemo_KeyMemo"));
  (new QVBoxLayout(Tab_Memo))->addWidget(DBMemo_KeyMemo);
  PageControl1->addTab(Tab_Memo, QStringLiteral("Memo"));
  Tab_Documents = new QWidget(PageControl1);
  Tab_Documents->setObjectName(QStringLiteral("Tab_Documents"));
  new QVBoxLayout(Tab_Documents);
  PageControl1->addTab(Tab_Documents, QStringLiteral("Documents"));
  layout->addWidget(PageControl1, 1);
  auto *buttons = new QHBoxLayout();
  buttons->addStretch();
  OKBtn = new QPushButton(QStringLiteral("Accept"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  DBEdit_KeyName->SetDataSource(LibKeySource);
  DBEdit_KeyName->SetDataField(QStringLiteral("KEYNAME"));
  DBEdit_KeyDesc->SetDataSource(LibKeySource);
  DBEdit_KeyDesc->SetDataField(QStringLiteral("DESCRIPTION"));
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  // Fires when the edit is left or Enter is pressed, not at each keystroke. Text that comes from
  // the row does not fire it, so LoadWindow calls SetDescriptionHint itself.
  connect(DBEdit_KeyDesc, &QLineEdit::editingFinished, this, &TLibraryForm::SetDescriptionHint);
  setFixedSize(432, 369);
}

// Child widgets are normally deleted by the QWidget base destructor, which runs after this body,
// when the sources would already be gone. That is why the bound edits and the memo are deleted
// explicitly first. The lookup boxes only lose their links here and are left to the normal
// deletion.
TLibraryForm::~TLibraryForm() {
  // The bound controls go with the widgets; the sources must outlive their links' removal.
  for (TqvMessagesLookupComboBox *box : FLookups)
    LibDataSource->RemoveLink(&box->DataLink());
  for (TDBEdit *edit : FBoundEdits)
    delete edit;
  delete DBMemo_KeyMemo;
  delete DBEdit_KeyName;
  delete DBEdit_KeyDesc;
  delete LibKeySource;
  delete LibDataSource;
}

// KeyTable and DataTable both come through here, so using either without a library raises this
// exception instead of following a null pointer.
TLibDBTables &TLibraryForm::Library() const {
  if (!FLibrary)
    throw Exception(QStringLiteral("The library record form has no library connection."));
  return *FLibrary;
}

TTable &TLibraryForm::KeyTable() const { return Library().KeyTable(); }
TTable &TLibraryForm::DataTable() const { return Library().DataTable(); }

int TLibraryForm::FormKeyId() const { return NewKeyId; }

// Each edit made here is recorded in FBoundEdits, and the destructor deletes what that list holds.
// A derived form must not delete such an edit itself, or it would be deleted twice.
TDBEdit *TLibraryForm::BoundEdit(QWidget *parent, const char *name, const QString &column) {
  auto *edit = new TDBEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDataSource(LibDataSource);
  edit->SetDataField(column);
  FBoundEdits.push_back(edit);
  return edit;
}

TDBEdit *TLibraryForm::BoundRealEdit(QWidget *parent, const char *name, int column) {
  return BoundEdit(parent, name, Column("REALVAL", column));
}

// Sets the box up and links it to the data row but reads no items; LoadLookupBoxes does that later
// for each box in FLookups. The same list lets the destructor remove the links again.
TqvMessagesLookupComboBox *TLibraryForm::BoundLookupBox(QWidget *parent, const char *name, const char *column,
                                                        int type, int context) {
  auto *box = new TqvMessagesLookupComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->SetSorted(true);
  box->SetMessageType(type);
  box->SetMessageContext(context);
  box->SetDataField(QString::fromLatin1(column));
  LibDataSource->AddLink(&box->DataLink());
  FLookups.push_back(box);
  return box;
}

// Gives each box a query of its own, built from the type and context stored in the box.
// FLookupQueries owns the queries, because the box receives only a raw pointer.
void TLibraryForm::LoadLookupBoxes() {
  for (TqvMessagesLookupComboBox *box : FLookups) {
    auto query = std::make_unique<TqvMessagesLookupQuery>(TDatabase(GetConfigurationFolder()));
    query->SetMessageType(box->MessageType());
    query->SetMessageContext(box->MessageContext());
    box->SetQuery(query.get());
    box->LoadItems();
    // Comes after LoadItems, so that the row's value is shown again once there are items to match
    // it with.
    box->DataLink().DataChanged();
    FLookupQueries.push_back(std::move(query));
  }
}

// The label and the edit go back through the reference parameters, so a form can pass its member
// pointers directly.
void TLibraryForm::AddRealRow(QGridLayout *grid, QWidget *parent, QLabel *&label, const char *labelName, TDBEdit *&edit,
                              const char *editName, int column) {
  label = NamedLabel(parent, labelName);
  edit = BoundRealEdit(parent, editName, column);
  AddLabelledRows(grid, {{label, edit}});
}

void TLibraryForm::SetHelp(const QString &topic, int manualPage) {
  FHelpTopic = topic;
  FManualPage = manualPage;
  if (Toolbar) {
    Toolbar->SetHelpTopic(topic);
    Toolbar->SetManualPage(manualPage);
  }
}

// Returns false when the window cannot be prepared; exceptions are reported here and do not leave
// the method. Except in add mode, both tables must already stand on the rows to show, because ids,
// versions and values are read from the current row.
bool TLibraryForm::LoadWindow() {
  try {
    QString caption = LibraryFormCaption(TypeCode, SubClass);
    if (caption.isEmpty())
      caption = windowTitle();
    setWindowTitle(caption + QString::fromLatin1(ModeCaptions[std::clamp(EditMode, 0, 3)]));
    OKBtn->setText(GetMessageText(5, 8001, 20));
    CancelBtn->setText(GetMessageText(5, 8001, 21));
    LibDataSource->SetDataSet(&DataTable());
    LibKeySource->SetDataSet(&KeyTable());
    FLibraryName = KeyTable().TableName();
    // Takes the library's name from the key table's name by cutting off as many characters as the
    // suffix has; the characters themselves are not compared.
    FLibraryName.chop(int(qstrlen(KeyTableSuffix)));
    int help = 0;
    Label_KeyName->setText(GetMessageTextAndHelp(5, 8001, 15, help));
    DBEdit_KeyName->setWhatsThis(QString::number(help));
    Label_KeyDesc->setText(GetMessageTextAndHelp(5, 8001, 16, help));
    DBEdit_KeyDesc->setWhatsThis(QString::number(help));
    switch (EditMode) {
    case emAdd:
      if (!StartNewRec())
        return false;
      // The key row is appended only after StartNewRec has succeeded, so a failure there leaves
      // the key table as it was.
      KeyTable().Append();
      FKeyVersion = 1;
      break;
    case emDuplicate: {
      if (!CopyToNewDataRecord())
        return false;
      // Whatever is wanted from the source key must be read before Append, which moves the table
      // to a blank row. Only the document list and the three key texts are carried over; id, dates
      // and status are filled in by FillNewKeyRow at save time.
      const QByteArray docs = KeyTable().FieldByName(QStringLiteral("DocList")).AsBytes();
      QStringList texts;
      for (const char *column : KeyTextColumns)
        texts << FieldText(KeyTable(), column);
      KeyTable().Append();
      for (int i = 0; i < texts.size(); ++i)
        KeyTable().FieldByName(QString::fromLatin1(KeyTextColumns[i])).SetAsString(texts[i]);
      if (!docs.isEmpty())
        KeyTable().FieldByName(QStringLiteral("DocList")).SetAsBytes(docs);
      FKeyVersion = 1;
      break;
    }
    // An edit does not overwrite the shown data row but enters a copy under a higher version. If
    // the shown row has version 3, the copy gets 4, unless LibCode carries a higher one, say 6,
    // which is then used.
    case emEdit:
      // Versions above the shown one may exist already (the creator hands the next free one).
      FKeyVersion = std::max(DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger() + 1,
                             TqvLibCode::GetKeyVersion(LibCode));
      NewKeyId = KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
      if (!CopyToNewDataRecord())
        return false;
      break;
    default:
      // View mode appends nothing, so both tables stay on the shown rows, and the ids below are
      // read directly from them.
      MakeViewOnly();
      OKBtn->setEnabled(false);
      CancelBtn->setText(GetMessageText(5, 8001, 22));
      NewKeyId = KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
      FKeyVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
      break;
    }
    // The current rows may have been replaced by appended ones, so the controls are told to read
    // them again before SetDescriptionHint measures the text.
    LibKeySource->DataChanged();
    LibDataSource->DataChanged();
    // Created after MakeViewOnly has run, so the page is told through its own argument whether it
    // may be changed.
    DocListPage = new TFrm_DocList(Tab_Documents, EditMode == emView, KeyTable());
    Tab_Documents->layout()->addWidget(DocListPage);
    SetDescriptionHint();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.LoadWindow"), QString(), MessageOf(e));
    return false;
  }
}

// Reaches only the child widgets that exist at the time of the call, so a derived form has to
// create its controls before this runs. Group boxes are disabled only if they are checkable;
// disabling a plain one would disable its whole contents.
void TLibraryForm::MakeViewOnly() {
  for (QCheckBox *w : findChildren<QCheckBox *>())
    w->setEnabled(false);
  for (QComboBox *w : findChildren<QComboBox *>())
    w->setEnabled(false);
  for (QGroupBox *w : findChildren<QGroupBox *>())
    if (w->isCheckable())
      w->setEnabled(false);
  for (QRadioButton *w : findChildren<QRadioButton *>())
    w->setEnabled(false);
  // Bound edits become read-only instead of disabled, so their text can still be selected and
  // copied. The edit inside a combo box is passed over, since the combo itself has been disabled
  // above.
  for (QLineEdit *w : findChildren<QLineEdit *>())
    if (qobject_cast<TDBEdit *>(w))
      w->setReadOnly(true);
    else if (!qobject_cast<QComboBox *>(w->parentWidget()))
      w->setEnabled(false);
  DBMemo_KeyMemo->setReadOnly(true);
}

void TLibraryForm::showEvent(QShowEvent *event) {
  // The window keeps its size, but never below what its layouts need with the fonts in use.
  if (height() < sizeHint().height())
    setFixedSize(width(), sizeHint().height());
  QDialog::showEvent(event);
  // Moves Memo and then Documents behind any tabs a derived form has added. From General, Memo,
  // Documents, Withstand the first move gives General, Documents, Withstand, Memo, and the second
  // gives General, Withstand, Memo, Documents.
  PageControl1->tabBar()->moveTab(PageControl1->indexOf(Tab_Memo), PageControl1->count() - 1);
  PageControl1->tabBar()->moveTab(PageControl1->indexOf(Tab_Documents), PageControl1->count() - 1);
  PageControl1->setCurrentIndex(0);
  DBEdit_KeyName->setFocus();
}

// Compares the text's width in pixels, in the edit's own font, with the room inside the edit. Text
// that fits sets an empty tooltip, which also removes one left from a longer text.
void TLibraryForm::SetDescriptionHint() {
  const QString text = DBEdit_KeyDesc->text();
  DBEdit_KeyDesc->setToolTip(QFontMetrics(DBEdit_KeyDesc->font()).horizontalAdvance(text) >
                                     DBEdit_KeyDesc->contentsRect().width()
                                 ? text
                                 : QString());
}

// Enters a new data row filled with the defaults for the form's type and subclass. The defaults
// table is opened read-only from the configuration folder and closed with the local object.
bool TLibraryForm::StartNewRec() {
  try {
    TTable defaults(TDatabase(GetConfigurationFolder()), QString::fromLatin1(LibraryDefaultsTable));
    defaults.SetReadOnly(true);
    defaults.Open();
    AppendLibraryDataFromDefaults(DataTable(), defaults, TypeCode, SubClass);
    return true;
  } catch (const std::exception &e) {
    // The error may have come before or after the row was appended, so it is appended only if it
    // is not there yet. The data table is thus left in insert state although the result is false.
    if (DataTable().State() != TDataSetState::dsInsert)
      DataTable().Append();
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.StartNewRec"), QString(), MessageOf(e));
    return false;
  }
}

// Must run while both tables still stand on the source row, that is, before Append. A negative
// blobBytes takes the two blobs whole. Otherwise each is brought to exactly that length: a
// 100-byte blob read with blobBytes 256 gets 156 zero bytes at its end.
void TLibraryForm::TakeSnapshot(int blobBytes) {
  FSnapshot.clear();
  for (const QString &column : ValueColumns())
    FSnapshot << LibraryValueText(DataTable().FieldByName(column));
  for (const char *column : KeyTextColumns)
    FSnapshot << FieldText(KeyTable(), column);
  const auto blob = [&](const char *column) {
    const TField &field = DataTable().FieldByName(QString::fromLatin1(column));
    if (blobBytes < 0)
      return field.AsBytes();
    QByteArray block = field.ReadBlob(0, blobBytes);
    return block.append(QByteArray(blobBytes - block.size(), '\0'));
  };
  FBlob1 = blob("EXTRADATA1");
  FBlob2 = blob("EXTRADATA2");
}

// Replaces the current data row by a new one with the same values. VERSION and the snapshot are
// read first, because after Append the fields belong to the blank row.
bool TLibraryForm::CopyToNewDataRecord() {
  const QVariant version = DataTable().FieldByName(QStringLiteral("VERSION")).Value();
  TakeSnapshot();
  DataTable().Append();
  WriteSnapshotValues();
  // InitDataRecord checks the same flag and leaves a VERSION that is not null, so the number
  // copied here survives the save.
  if (KeepDataVersion)
    DataTable().FieldByName(QStringLiteral("VERSION")).SetValue(version);
  return true;
}

// Needs a snapshot to have been taken, as the values are picked by index in the order of
// ValueColumns. A blob whose byte array is null is not written, and the new row's field stays as
// Append left it.
void TLibraryForm::WriteSnapshotValues() {
  const QStringList columns = ValueColumns();
  for (int i = 0; i < columns.size(); ++i)
    SetLibraryValueText(DataTable().FieldByName(columns[i]), FSnapshot[i]);
  if (!FBlob1.isNull())
    DataTable().FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(FBlob1);
  if (!FBlob2.isNull())
    DataTable().FieldByName(QStringLiteral("EXTRADATA2")).SetAsBytes(FBlob2);
}

// Compares the rows as text with the snapshot, the key texts starting at index 35. Without a
// snapshot, as in add mode, the answer is false, which is why PrintKey also tests the mode. The
// blobs are not compared, so a form that edits them has to add its own test.
bool TLibraryForm::RecordHasChanged() {
  if (FSnapshot.isEmpty())
    return false;
  const QStringList columns = ValueColumns();
  for (int i = 0; i < columns.size(); ++i)
    if (LibraryValueText(DataTable().FieldByName(columns[i])) != FSnapshot[i])
      return true;
  for (int i = 0; i < 3; ++i)
    if (FieldText(KeyTable(), KeyTextColumns[i]) != FSnapshot[int(columns.size()) + i])
      return true;
  return false;
}

bool TLibraryForm::NameTaken(const QString &name) {
  // A cursor of its own, so that the rows being entered stay where they are.
  TTable keys(KeyTable().Database(), KeyTable().TableName());
  keys.SetReadOnly(true);
  keys.Open();
  return FindLibraryKeyByName(keys, TypeCode, name, FormKeyId()) != 0;
}

// Fills in what the user does not enter. A check can stop the save after this has run; the next
// Accept then simply writes the same fields again. NewKeyId and FKeyVersion must be set
// beforehand.
void TLibraryForm::FillNewKeyRow() {
  TTable &keys = KeyTable();
  const QDate today = QDate::currentDate();
  const QString user = CurrentUserId().left(KeyNameLength);
  keys.FieldByName(QStringLiteral("KEYID")).SetAsInteger(NewKeyId);
  keys.FieldByName(QStringLiteral("KEYSTATUS")).SetAsInteger(KeyStatusLive);
  keys.FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(TypeCode);
  keys.FieldByName(QStringLiteral("SUBCLASS")).SetAsInteger(SubClass);
  keys.FieldByName(QStringLiteral("STARTDATE")).SetAsDate(today);
  keys.FieldByName(QStringLiteral("RECDATE")).SetAsDate(today);
  keys.FieldByName(QStringLiteral("START_ID")).SetAsString(user);
  keys.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(user);
  keys.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
  keys.FieldByName(QStringLiteral("CURRENT_VERSION")).SetAsInteger(FKeyVersion);
}

// The save sequence; false when a check stopped it (the window stays as it is).
bool TLibraryForm::SaveRecord() {
  TTable &keys = KeyTable();
  TTable &data = DataTable();
  // In edit mode the key row stays in browse state until one of its fields is changed, and then
  // there is no newly typed name to test for blank.
  const bool keyEditing = keys.State() == TDataSetState::dsEdit || keys.State() == TDataSetState::dsInsert;
  if (keyEditing) {
    if (FieldText(keys, "KEYNAME").trimmed().isEmpty()) {
      ShowInfoMessage(GetMessageText(5, 8001, 93));
      DBEdit_KeyName->setFocus();
      return false;
    }
    if (EditMode == emAdd || EditMode == emDuplicate)
      FillNewKeyRow();
  }
  const QString name = FieldText(keys, "KEYNAME").trimmed();
  if (NameTaken(name)) {
    int count = 0;
    ShowInfoMessage(FormatMessageText(5, 8001, 94, {name}, count));
    DBEdit_KeyName->setFocus();
    return false;
  }
  switch (EditMode) {
  case emAdd:
  case emDuplicate:
    // The warnings are asked for only when validation has passed, so the user is not questioned
    // about a record that is refused anyway.
    if (!ValidateRecord() || !CheckWarnings())
      return false;
    BeforePost();
    break;
  case emEdit:
    // Nothing was changed, so the appended copy is dropped and FKeyVersion returns to the stored
    // version. The steps after the switch still run, so the document list is handed to the key row
    // without a new version being made.
    if (!RecordHasChanged()) {
      data.Cancel();
      FKeyVersion = keys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
      break;
    }
    if (!ValidateRecord())
      return false;
    // Fields can be set only in an open row. If the user changed a key text, the row is open
    // already and must not be opened again.
    if (keys.State() == TDataSetState::dsBrowse)
      keys.Edit();
    keys.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
    keys.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId().left(KeyNameLength));
    // Makes the appended data row the key's current one. The row shown before stays in the table
    // under its older version.
    keys.FieldByName(QStringLiteral("CURRENT_VERSION")).SetAsInteger(FKeyVersion);
    if (!CheckWarnings())
      return false;
    BeforePost();
    break;
  default:
    break;
  }
  if (DocListPage)
    DocListPage->SaveToRecord(keys);
  // The key row goes first because its post may have to change KEYID. The data and detail rows
  // below take the id read back from the key row, so they follow such a change.
  PostKeyRow();
  // After an unchanged edit the data table is back in browse state, so no data or detail rows are
  // written.
  if (data.State() == TDataSetState::dsEdit || data.State() == TDataSetState::dsInsert) {
    const int keyId = keys.FieldByName(QStringLiteral("KEYID")).AsInteger();
    InitDataRecord(keyId, TypeCode, SubClass, 0, FKeyVersion);
    data.Post();
    PostDetailRecords(keyId, FKeyVersion);
  }
  KeyName = FieldText(keys, "KEYNAME").left(KeyNameLength);
  LibCode = TqvLibCode::Make(keys.FieldByName(QStringLiteral("KEYID")).AsInteger(),
                             keys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger());
  // Up to here the posts are pending and CancelUpdates can still take them back, which is what
  // RestoreEntries relies on.
  Library().ApplyUpdates();
  return true;
}

// A new key's post is the save's first write: it begins the transaction that keeps other
// writers out of the library until the apply. An id another writer took since the window
// opened is refused by that post; the key then moves on to the next free id, read inside
// the transaction, so no one can take that one before the apply.
void TLibraryForm::PostKeyRow() {
  TTable &keys = KeyTable();
  // An edited row already has its id, so the retry below concerns only inserted rows.
  if (keys.State() == TDataSetState::dsEdit)
    keys.Post();
  if (keys.State() != TDataSetState::dsInsert)
    return;
  try {
    keys.Post();
    return;
  } catch (const EDBEngineError &e) {
    // Only a taken id is worth another attempt; other errors go on to RunSave, which restores the
    // entries.
    if (e.Kind() != TDBErrorKind::KeyViolation)
      throw;
  }
  // Cancel discards the row, so its values are copied out first and put back by field index. KEYID
  // has to be set after that loop, because the loop also writes back the id that was refused. A
  // second refusal is not caught here.
  std::vector<QVariant> row;
  for (int f = 0; f < keys.FieldCount(); ++f)
    row.push_back(keys.Fields(f).Value());
  keys.Cancel();
  // The allocator the library's FindNextID uses, raising (once, with its reason) where that
  // one would show a box of its own before the save's failure is shown.
  const int keyId = NewLibraryKeyId(keys);
  keys.Append();
  for (int f = 0; f < keys.FieldCount(); ++f)
    keys.Fields(f).SetValue(row[size_t(f)]);
  keys.FieldByName(QStringLiteral("KEYID")).SetAsInteger(keyId);
  keys.Post();
  // Changed only after the post has succeeded, so a failed retry does not alter the form's id.
  NewKeyId = keyId;
}

// The result holds the key row at index 0 and the data row at index 1. RestoreEntries pairs them
// with its tables by that position, so the two orders must stay the same.
std::vector<TLibraryForm::TRowImage> TLibraryForm::CaptureEntries() {
  std::vector<TRowImage> images;
  for (TTable *table : {&KeyTable(), &DataTable()}) {
    TRowImage image;
    image.State = table->State();
    for (int f = 0; f < table->FieldCount(); ++f)
      image.Values.push_back(table->Fields(f).Value());
    // A row being inserted has no place in the table to return to; RestoreEntries appends a new
    // one for it instead.
    if (image.State != TDataSetState::dsInsert)
      image.Bookmark = table->Bookmark();
    images.push_back(std::move(image));
  }
  return images;
}

// A save that failed leaves nothing written: the pending changes are cancelled and the rows
// being entered are entered again as they stood when Accept was pressed.
void TLibraryForm::RestoreEntries(const std::vector<TRowImage> &entries, bool docsModified) {
  // Both tables are cleared before either row is rebuilt. In each, the open row is cancelled first
  // and then the changes that were posted but not applied.
  for (TTable *table : {&KeyTable(), &DataTable()}) {
    if (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert)
      table->Cancel();
    table->CancelUpdates();
  }
  TTable *tables[] = {&KeyTable(), &DataTable()};
  for (size_t i = 0; i < entries.size(); ++i) {
    TTable &table = *tables[i];
    const TRowImage &image = entries[i];
    // Cancelling the updates moved the cursor to the first row: a key the next save edits
    // must be the one shown, not the first of the library.
    if (image.State == TDataSetState::dsInsert)
      table.Append();
    else if (image.Bookmark != 0) {
      table.GotoBookmark(image.Bookmark);
      // A row that was only browsed needs its position back but not its values, since nothing had
      // been entered in it.
      if (image.State != TDataSetState::dsEdit)
        continue;
      table.Edit();
    } else
      continue;
    for (int f = 0; f < table.FieldCount(); ++f)
      table.Fields(f).SetValue(image.Values[size_t(f)]);
  }
  // The row images were taken before SaveToRecord handed the list to the key row, so the restored
  // row lacks it. The list is therefore marked as changed again.
  if (DocListPage && docsModified)
    DocListPage->ListView()->SetModified(true);
  LibKeySource->DataChanged();
  LibDataSource->DataChanged();
}

// Retries a restore that itself failed after a failed save. With nothing waiting it returns true
// at once. The stored rows are cleared only after success, so until then each further save is
// refused and tries this again.
bool TLibraryForm::RestorePendingEntries(const QString &where) {
  if (FEntriesToRestore.empty())
    return true;
  try {
    RestoreEntries(FEntriesToRestore, FDocsToRestore);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(where, QStringLiteral("Error saving library data "), MessageOf(e));
    return false;
  }
  FEntriesToRestore.clear();
  return true;
}

// Makes sure an exception during a save does not cost the user the entries. The rows are captured
// before the call because the save itself changes them, for example in FillNewKeyRow. A save that
// returns false was stopped by a check, and its rows are left as they are.
bool TLibraryForm::RunSave(const QString &where, const std::function<bool()> &save) {
  if (!RestorePendingEntries(where))
    return false;
  const std::vector<TRowImage> entries = CaptureEntries();
  const bool docsModified = DocListPage && DocListPage->IsModified();
  try {
    return save();
  } catch (const std::exception &e) {
    // The text is kept here and shown last, so the rows have been put back, or set aside for a
    // later attempt, by the time the message appears.
    const QString failure = MessageOf(e);
    try {
      RestoreEntries(entries, docsModified);
    } catch (const std::exception &) {
      // The library is unchanged either way; the rows are in no state to save.
      FEntriesToRestore = entries;
      FDocsToRestore = docsModified;
    }
    ShowAdviseIssueError(where, QStringLiteral("Error saving library data "), failure);
    return false;
  }
}

void TLibraryForm::OKBtnClick() {
  // A waiting restore has to come before the controls are written to the rows. It sets the rows
  // itself and makes the controls read them again, so run later it would overwrite what had just
  // been written.
  if (EditMode == emView || !RestorePendingEntries(QStringLiteral("TLibraryForm.OKBtnClick")))
    return;
  // A text that is no value of its column is refused before anything goes into the rows.
  if (!EditsReadable(*this))
    return;
  // What the controls hold goes into the rows first, so that the rows kept are the entries.
  LibKeySource->UpdateRecord();
  LibDataSource->UpdateRecord();
  if (!RunSave(QStringLiteral("TLibraryForm.OKBtnClick"), [this] { return SaveRecord(); }))
    return;
  // PrintKey calls this method too and gets no result from it; the flag tells it whether the save
  // went through.
  FSaved = true;
  accept();
}

// Gives up the open rows and any pending posts of both tables. An error is reported, but the
// window closes all the same.
void TLibraryForm::CancelBtnClick() {
  try {
    for (TTable *table : {&KeyTable(), &DataTable()}) {
      if (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert)
        table->Cancel();
      table->CancelUpdates();
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.CancelBtnClick"), QString(), MessageOf(e));
  }
  FSaved = false;
  reject();
}

bool TLibraryForm::ValuesEqual(double a, double b) {
  if (std::fabs(a) < ValuesEqualLimit || std::fabs(b) < ValuesEqualLimit)
    return std::fabs(a) < ValuesEqualLimit && std::fabs(b) < ValuesEqualLimit;
  return std::fabs(a - b) < ValuesEqualLimit;
}

// Compares the first n real and first m integer columns of the current data row with the other
// table's row, and the blobs byte for byte where asked. A table without REALVAL1 counts as equal.
// An error is reported and counts as different, so DosKeyUnchanged does not drop the converted row
// because of it.
bool TLibraryForm::CompareKeys(int n, int m, TTable &other, bool compareBlob2, bool compareBlob1) {
  try {
    TTable &data = DataTable();
    if (!data.FindField(QStringLiteral("REALVAL1")))
      return true;
    for (int i = 1; i <= n; ++i)
      if (!FloatsEqual(data.FieldByName(Column("REALVAL", i)).AsFloat(), other.FieldByName(Column("REALVAL", i)).AsFloat(), 0))
        return false;
    for (int i = 1; i <= m; ++i)
      if (data.FieldByName(Column("INTVAL", i)).AsInteger() != other.FieldByName(Column("INTVAL", i)).AsInteger())
        return false;
    for (const auto &[asked, column] : {std::pair{compareBlob1, "EXTRADATA1"}, std::pair{compareBlob2, "EXTRADATA2"}})
      if (asked && data.FieldByName(QString::fromLatin1(column)).AsBytes() !=
                       other.FieldByName(QString::fromLatin1(column)).AsBytes())
        return false;
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.CompareKeys"), QStringLiteral("Error comparing library records"),
                         MessageOf(e));
    return false;
  }
}

// Wraps PostDosKeyRow for callers that want a reported error and false instead of an exception.
bool TLibraryForm::AddKeyRecord(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass) {
  try {
    PostDosKeyRow(dosLibName, key, subClass);
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.AddKeyRecord"), QStringLiteral("Error posting key table record"),
                         MessageOf(e));
    return false;
  }
}

// The first call fetches a free id, and later calls use the one the previous call left behind. If
// the library hands out 120, the first key gets 120 and NewKeyId becomes 121 for the next. An
// exception, also one from adjust, cancels the row before it is passed on.
void TLibraryForm::PostDosKeyRow(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass,
                                 const std::function<void(TTable &keys)> &adjust) {
  try {
    if (NewKeyId <= 0) {
      NewKeyId = Library().FindNextID();
      if (NewKeyId < 0)
        throw Exception(QStringLiteral("The library's next key id cannot be found."));
    }
    const QString name = MakeUniqueLibraryKeyName(key.Name, KeyNames);
    TTable &keys = KeyTable();
    keys.Append();
    FKeyVersion = 1;
    FillNewKeyRow();
    // Replaces the form's own type and subclass, which FillNewKeyRow has just written, with those
    // of the key being imported.
    keys.FieldByName(QStringLiteral("TYPECODE")).SetAsInteger(key.TypeCode);
    keys.FieldByName(QStringLiteral("SUBCLASS")).SetAsInteger(subClass);
    keys.FieldByName(QStringLiteral("DOSLIBNAME")).SetAsString(dosLibName);
    if (!dosLibName.isEmpty()) {
      // Cut from the DOS name and not from the name made unique above, because DosKeyExists
      // searches with the same cut: ABCDEF is stored and looked up as ABCD.
      keys.FieldByName(QStringLiteral("DOSLIBKEY")).SetAsString(key.Name.left(DosLibKeyLength));
      keys.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(DosDescription);
    }
    keys.FieldByName(QStringLiteral("KEYNAME")).SetAsString(name);
    // Runs after the other fields are set, so the caller can override any of them before the post.
    if (adjust)
      adjust(keys);
    keys.Post();
    // The version is 0 only for the moment: InitDataRecord keeps this key id and puts in the
    // version of the data row.
    LibCode = TqvLibCode::Make(NewKeyId, 0);
    KeyName = name;
    ++NewKeyId;
  } catch (...) {
    if (KeyTable().State() == TDataSetState::dsInsert)
      KeyTable().Cancel();
    throw;
  }
}

bool TLibraryForm::ConvertDosLibRecord(const TDosKeyDescriptor &, const TDosBytes &, const TDosLibFile &,
                                       const QString &) {
  return false;
}

bool TLibraryForm::ConvertDosDataRecord(const TDosBytes &) { return false; }

// The converted data row must already be appended, as this overload of AddDataRecord only
// completes and posts it. The key is posted first because the data row takes its KEYID from the
// key table's current row.
bool TLibraryForm::AddDosKey(const QString &dosLibName, const TDosKeyDescriptor &key, int subClass) {
  return AddKeyRecord(dosLibName, key, subClass) && AddDataRecord(key, 0, subClass);
}

// Tells whether the library already holds this DOS key with the same values. DosKeyExists has to
// run first, since it opens the table behind DosKeyData and points LibCode and KeyName at the
// existing key. On a match the converted row is no longer needed and is cancelled.
bool TLibraryForm::DosKeyUnchanged(const QString &dosLibName, const TDosKeyDescriptor &key, int n, int m,
                                   bool compareBlob2, bool compareBlob1) {
  if (!DosKeyExists(dosLibName, key) || !CompareKeys(n, m, *DosKeyData(), compareBlob2, compareBlob1))
    return false;
  DataTable().Cancel();
  return true;
}

TDosKeyDescriptor TLibraryForm::DosElementKey(const QString &name, const TDosBytes &record) {
  TDosKeyDescriptor key;
  key.Name = name;
  key.TypeCode = record.Int16(DosElementTypeOffset);
  return key;
}

// If the conversion throws, the row it may have appended is cancelled before the message is shown,
// so the next conversion does not start with a half-filled row.
bool TLibraryForm::ConvertGuarded(const char *routine, const char *failure, const std::function<bool()> &convert) {
  try {
    return convert();
  } catch (const std::exception &e) {
    CancelPendingRow(DataTable());
    ShowAdviseIssueError(QLatin1String(routine), QLatin1String(failure), MessageOf(e));
    return false;
  }
}

// Writes the identifying fields of the current data row, which must be open. An existing VERSION
// is kept only under KeepDataVersion. LibCode takes just the new version here and keeps its key
// id; SaveRecord sets both again after the posts.
void TLibraryForm::InitDataRecord(int keyId, int typeCode, int subClass, int recNumber, int keyVersion) {
  TLibraryWriter writer;
  writer.UserName = CurrentUserId();
  SetLibraryDataKeyFields(DataTable(), keyId, keyVersion, recNumber, typeCode, subClass, writer);
  TField &version = DataTable().FieldByName(QStringLiteral("VERSION"));
  if (!KeepDataVersion || version.IsNull())
    version.SetAsFloat(CurrentDataVersion());
  LibCode = TqvLibCode::Make(TqvLibCode::GetKeyId(LibCode), keyVersion);
}

bool TLibraryForm::DosKeyExists(const QString &dosLibName, const TDosKeyDescriptor &key) {
  try {
    // Cursors of their own: the data row being converted stands appended in the form's table.
    TTable keys(KeyTable().Database(), KeyTable().TableName());
    keys.SetReadOnly(true);
    keys.Open();
    // Matches on the DOS library, the cut DOS name and the type, and only among live keys.
    if (!keys.Locate(QStringLiteral("DOSLIBNAME;DOSLIBKEY;KEYSTATUS;TYPECODE"),
                     {dosLibName, key.Name.left(DosLibKeyLength), KeyStatusLive, key.TypeCode}, true))
      return false;
    // Kept in a member, because DosKeyUnchanged compares with the row this table is left standing
    // on.
    FDosKeyData = std::make_unique<TTable>(DataTable().Database(), DataTable().TableName());
    FDosKeyData->SetReadOnly(true);
    FDosKeyData->Open();
    const int keyId = keys.FieldByName(QStringLiteral("KEYID")).AsInteger();
    const int version = keys.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger();
    // Looks for record 0 of the key's current version; a row whose STATUS is below 1 counts as not
    // there. LibCode and KeyName are changed only once this has passed.
    if (!FDosKeyData->FindKey({keyId, version, 0}) || FDosKeyData->FieldByName(QStringLiteral("STATUS")).AsInteger() < 1)
      return false;
    LibCode = TqvLibCode::Make(keyId, version);
    KeyName = FieldText(keys, "KEYNAME").left(KeyNameLength);
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.DosKeyExists"),
                         QStringLiteral("Error locating existing library record before compare"), MessageOf(e));
    return false;
  }
}

bool TLibraryForm::AddDataRecord(const TDosKeyDescriptor &key, int recNumber, int subClass) {
  constexpr double DosDataVersion = 8.0;
  try {
    InitDataRecord(KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger(), key.TypeCode, subClass, recNumber, 1);
    // Has to follow InitDataRecord, which may have written the current data version into the same
    // field.
    DataTable().FieldByName(QStringLiteral("VERSION")).SetAsFloat(DosDataVersion);
    DataTable().Post();
    return true;
  } catch (const std::exception &e) {
    if (DataTable().State() == TDataSetState::dsInsert)
      DataTable().Cancel();
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.AddDataRecord"), QStringLiteral("Error posting data table record"),
                         MessageOf(e));
    return false;
  }
}

// On a match the form takes over the found key's code and name. An error is reported and counts as
// not found.
bool TLibraryForm::LoadRecordExists() {
  try {
    const TMechanicalLoadCacheEntry *found = Library().FindCachedMechanicalLoadKey(DataTable());
    if (!found)
      return false;
    LibCode = found->KeyCode;
    KeyName = found->Name;
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryForm.LoadRecordExists"),
                         QStringLiteral("Error locating existing mechanical load record"), MessageOf(e));
    return false;
  }
}

void TLibraryForm::SetupManufacturerCombo(QComboBox *combo) {
  FManufacturers = std::make_unique<TManufacturerList>();
  FManufacturers->Load(TypeCode, SubClass);
  combo->clear();
  for (int i = 0; i < FManufacturers->Count(); ++i)
    combo->addItem(FManufacturers->GetItem(i).Name);
  // A new record starts with the manufacturer selected in the manager, if a source for it is set;
  // otherwise the name comes from the data row. In a list without free typing, findText ignores
  // case and gives -1 for an unknown name, which leaves nothing selected.
  QString name;
  if (EditMode == emAdd) {
    if (ManagerSelectedManufacturer())
      name = ManagerSelectedManufacturer()();
  } else
    FManufacturers->GetNameFromRecord(DataTable(), name);
  // A typed manufacturer the list lacks is shown as typed.
  if (combo->isEditable())
    combo->setCurrentText(name);
  else
    combo->setCurrentIndex(combo->findText(name, Qt::MatchFixedString));
}

// Prints from the library, so changed entries must be saved first. The controls are written to the
// rows at the start, so that RecordHasChanged sees the latest input. Added and duplicated keys
// count as changed in any case, because they are not in the library yet.
void TLibraryForm::PrintKey(int output) {
  try {
    if (!LibKeySource->UpdateRecordOrSay() || !LibDataSource->UpdateRecordOrSay())
      return;
    if (EditMode != emView && !ValidateRecord())
      return;
    if (EditMode == emAdd || EditMode == emDuplicate || RecordHasChanged()) {
      if (TypeCode == SaveBeforePrintRefused) {
        ShowInfoMessage(QStringLiteral("Transformer data has changed and needs to be saved before printing. \r\n"
                                       "                    Please save and try again."));
        return;
      }
      if (!ConfirmYesNo(QStringLiteral("The data has changed and needs to be saved before printing. \r\nDo you want "
                                       "it saved now?")))
        return;
      // The save closes the window when it succeeds; the saved key is then printed.
      OKBtnClick();
      if (!FSaved)
        return;
    }
    if (!LibraryKeysPrinter())
      throw Exception(QStringLiteral("The library print report is not available."));
    LibraryKeysPrinter()(FLibraryName, Library().LibraryFolder(),
                         {KeyTable().FieldByName(QStringLiteral("KEYID")).AsInteger()}, output, this);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

// Writes only the values that are present; a missing one leaves the field as it is. The numbers
// run from 1 to match the column names.
void FillLibDataValues(TTable &data, const TLibDataValues &values) {
  for (int n = 1; n <= int(values.Real.size()); ++n)
    if (values.RealVal(n))
      data.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(*values.RealVal(n));
  for (int n = 1; n <= int(values.Int.size()); ++n)
    if (values.IntVal(n))
      data.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetAsInteger(*values.IntVal(n));
  if (values.Curve)
    data.FieldByName(QStringLiteral("EXTRADATA1")).SetAsBytes(values.Curve->ToBytes());
}

// Appends and fills the row, then leaves its completion to the other overload. That one cancels
// the row if its own work fails, but an exception while filling reaches the caller with the row
// still open. ConvertGuarded cancels such a row.
bool TLibraryForm::AddDataRecord(const TDosKeyDescriptor &key, const TLibDataValues &values, int subClass) {
  DataTable().Append();
  FillLibDataValues(DataTable(), values);
  return AddDataRecord(key, values.RecNumber, subClass);
}

// The context is 14000 plus the type code, so type 7 uses 14007. The two values are passed
// together or not at all, which keeps the second in its place when only the first is empty.
void TLibraryForm::ShowConversionMessage(int typeCode, int number, const QString &first, const QString &second,
                                         const QString &failure) {
  constexpr int ConversionContext = 14000;
  QStringList values;
  if (!first.isEmpty() || !second.isEmpty())
    values << first << second;
  int count = 0;
  QString text = FormatMessageText(5, ConversionContext + typeCode, number, values, count);
  if (!failure.isEmpty())
    text += QStringLiteral("\n") + failure;
  ShowInfoMessage(text);
}

// Hands out the slot itself, so the same call serves to set and to read it. It is empty until set
// and must be tested before it is called.
std::function<QString()> &ManagerSelectedManufacturer() {
  static std::function<QString()> selected;
  return selected;
}

void AddLabelledRows(QGridLayout *grid, std::initializer_list<std::pair<QLabel *, QWidget *>> rows) {
  for (const auto &[label, control] : rows) {
    label->setBuddy(control);
    // Read anew for each pair, because adding one makes the grid a row longer.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
  }
}

QLabel *NamedLabel(QWidget *parent, const char *name) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QGroupBox *NamedGroupBox(QWidget *parent, const char *name) {
  auto *box = new QGroupBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Each button's id is its item number, so ItemIndex can return checkedId directly, which is -1
// when no button is checked. The buttons belong to the group box, and that belongs to the parent.
TLibraryRadioGroup::TLibraryRadioGroup(QWidget *parent, const char *name, int items)
    : FBox(new QGroupBox(parent)), FButtons(new QButtonGroup(FBox)) {
  FBox->setObjectName(QString::fromLatin1(name));
  // One item under another, so that long captions are not cut.
  auto *row = new QVBoxLayout(FBox);
  for (int item = 0; item < items; ++item) {
    auto *button = new QRadioButton(FBox);
    button->setObjectName(QStringLiteral("%1_Item%2").arg(QString::fromLatin1(name)).arg(item));
    FButtons->addButton(button, item);
    row->addWidget(button);
  }
}

int TLibraryRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

// An index without a button, such as -1, clears the selection. An exclusive QButtonGroup does not
// let its checked button be switched off, so exclusiveness is lifted for the loop and then
// restored.
void TLibraryRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton *button = FButtons->button(index)) {
    button->setChecked(true);
    return;
  }
  // No item: every button off.
  FButtons->setExclusive(false);
  for (QAbstractButton *button : FButtons->buttons())
    button->setChecked(false);
  FButtons->setExclusive(true);
}

// Captions beyond the last button are ignored, and buttons beyond the last caption keep their
// text.
void TLibraryRadioGroup::SetItems(const QStringList &captions) {
  for (int item = 0; item < captions.size(); ++item)
    if (QAbstractButton *button = FButtons->button(item))
      button->setText(captions[item]);
}

// Stops at the first check that fails, so a later check may rely on what the earlier ones
// established, and the user sees one problem at a time. The message is built only on failure; the
// page and focus move after it has been shown.
bool RunLibraryChecks(const std::vector<TLibraryCheck> &checks) {
  for (const TLibraryCheck &check : checks) {
    if (check.Passes())
      continue;
    // A check without a message has shown its own.
    if (check.Message)
      ShowInfoMessage(check.Message());
    ShowPageAndFocus(check.Focus, check.Page);
    return false;
  }
  return true;
}

QString LibraryCheckMessage(int number, const QStringList &values) {
  int count = 0;
  return FormatMessageText(5, 8001, number, values, count);
}


namespace {

// An empty Subclasses means that the factory serves every subclass of its type.
struct TLibraryFormRegistration {
  TLibraryFormFactory Factory;
  TLibraryFormSubclasses Subclasses;
};

// Created on first use, so forms can register from static initialisers in other source files,
// whatever order those run in.
std::map<int, TLibraryFormRegistration> &LibraryFormFactories() {
  static std::map<int, TLibraryFormRegistration> factories;
  return factories;
}

} // namespace

// Registering a type code again replaces its earlier entry.
void RegisterLibraryForm(int typeCode, TLibraryFormFactory factory, TLibraryFormSubclasses subclasses) {
  LibraryFormFactories()[typeCode] = {std::move(factory), std::move(subclasses)};
}

bool HasLibraryForm(int typeCode) {
  const auto found = LibraryFormFactories().find(typeCode);
  return found != LibraryFormFactories().end() && found->second.Factory;
}

bool HasLibraryForm(int typeCode, int subClass) {
  if (!HasLibraryForm(typeCode))
    return false;
  // The index operator cannot add an empty entry here, because the call above has shown that the
  // type is registered.
  const TLibraryFormSubclasses &subclasses = LibraryFormFactories()[typeCode].Subclasses;
  return !subclasses || subclasses(subClass);
}

// Looks only at the type code and does not ask the Subclasses test; that is up to the caller
// through HasLibraryForm. A type without a factory gives null.
std::unique_ptr<TLibraryForm> CreateLibraryForm(int typeCode, int subClass, QWidget *owner) {
  const auto found = LibraryFormFactories().find(typeCode);
  return found != LibraryFormFactories().end() && found->second.Factory ? found->second.Factory(subClass, owner)
                                                                        : nullptr;
}
