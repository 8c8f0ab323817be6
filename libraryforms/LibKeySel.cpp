#include "libraryforms/LibKeySel.h"

#include "components/FormStatePersist.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "library/shared/LibKeySortedColl.h"
#include "library/shared/ManufacturerList.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int LibKeySelRowHeight = 18;
constexpr int LibKeySelDecimals = 3;
constexpr int LibKeySelMissingBitmapTraceLevel = 1;
const QString LibKeySelMiscellaneousNode = QStringLiteral("<Miscellaneous>");
const QString LibKeySelNoRowMessage = QStringLiteral("Please select a library key from the list");

TLibraryKeyCalls &LibKeySelCallsStore() {
  static TLibraryKeyCalls calls;
  return calls;
}

} // namespace

// The grid's rows: the keys of the family's list, each shown by its key name and the texts
// of the visible fields. Texts are made when a row is drawn, so filling the grid costs the
// same for a list of any length and only the rows in view are ever formatted.
class TLibKeyGridModel : public QAbstractTableModel {
public:
  struct TColumn {
    QString Caption;
    int FieldIndex = 0;
  };
  using TKeyAt = std::function<const TLibKeyData &(int)>;
  using TFieldText = std::function<QString(const TLibKeyData &, int)>;
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FCount; }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : int(FColumns.size());
  }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() >= FCount)
      return {};
    if (role == Qt::DisplayRole)
      return CellText(index.row(), index.column());
    if (role == Qt::SizeHintRole)
      return QSize(-1, LibKeySelRowHeight);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(FColumns.size()))
      return FColumns[size_t(section)].Caption;
    return {};
  }

  void SetColumns(std::vector<TColumn> columns) {
    beginResetModel();
    FColumns = std::move(columns);
    FCount = 0;
    endResetModel();
  }
  const std::vector<TColumn> &Columns() const { return FColumns; }
  void Fill(int count, TKeyAt key, TFieldText text) {
    beginResetModel();
    FCount = count;
    FKeyAt = std::move(key);
    FFieldText = std::move(text);
    endResetModel();
  }
  const TLibKeyData &Key(int row) const { return FKeyAt(row); }
  QString CellText(int row, int column) const {
    const TLibKeyData &key = FKeyAt(row);
    const int field = FColumns[size_t(column)].FieldIndex;
    return field == 0 ? key.KeyName : FFieldText(key, field);
  }
  // The texts of the row's columns after the key name.
  QStringList SubItemTexts(int row) const {
    QStringList texts;
    for (int c = 1; c < int(FColumns.size()); ++c)
      texts << CellText(row, c);
    return texts;
  }

private:
  std::vector<TColumn> FColumns;
  int FCount = 0;
  TKeyAt FKeyAt;
  TFieldText FFieldText;
};

int TLibKeyRef::KeyId() const { return TqvLibCode::GetKeyId(LibCode); }
int TLibKeyRef::KeyVersion() const { return TqvLibCode::GetKeyVersion(LibCode); }

const TLibraryKeyCalls &LibraryKeyCalls() { return LibKeySelCallsStore(); }
void SetLibraryKeyCalls(TLibraryKeyCalls calls) { LibKeySelCallsStore() = std::move(calls); }

namespace {

TLibraryKeyManagement &LibraryKeyManagementStore() {
  static TLibraryKeyManagement management;
  return management;
}

} // namespace

const TLibraryKeyManagement &LibraryKeyManagement() { return LibraryKeyManagementStore(); }
void SetLibraryKeyManagement(TLibraryKeyManagement management) {
  LibraryKeyManagementStore() = std::move(management);
}

namespace {

void LibKeySelTakeLibraries(TFrm_LibKeySel &form, const TLibraryNames &names) {
  for (int i = 1; i <= names.Count(); ++i) {
    QString folder = names.GetPath(i);
    if (folder.isEmpty() && i == 1)
      folder = ProgramSettings.NetDBPath;
    form.SetLibrary(i, names.GetFileName(i), folder);
  }
}

QString LibKeySelKindName(const TFrm_LibKeySel &form) { return ElementTypeName(form.TypeCode(), form.Subclass()); }

// The no-keys path: says so, then lets the wizard acquire a key into library 1 when it is
// there.
bool LibKeySelAcquireKey(TFrm_LibKeySel &form, TLibKeyCreated &key) {
  ShowInfoMessage(QStringLiteral("The network libraries do not contain any library keys of type: ") +
                  LibKeySelKindName(form));
  const auto &wizard = LibraryKeyCalls().AcquireLibraryDataWizard;
  return wizard &&
         wizard(form.FormClass(), form.LibraryName(1), form.LibraryFolder(1), form.Subclass(), form.TypeCode(), key);
}

} // namespace

namespace {

// The key the user chose in the dialog or, when neither library holds a key of the kind,
// the one the wizard acquired into library 1.
bool LibKeySelChooseKey(TFrm_LibKeySel &form, TLibKeyRef &key) {
  if (form.LoadKeys()) {
    if (form.exec() != QDialog::Accepted)
      return false;
    key = form.SelectedKey();
    return true;
  }
  TLibKeyCreated created;
  if (!LibKeySelAcquireKey(form, created))
    return false;
  key = TLibKeyRef();
  key.LibCode = created.LibCode;
  key.KeyName = created.KeyName.left(LibKeyNameLength);
  key.LibraryNo = 1;
  return true;
}

} // namespace

bool SelectElementLibraryKey(TLibKeySelClass formClass, const TLibraryNames &names, TTable &element,
                             const QString &keySlot, int &libraryNo, int &keyId, int &keyVersion, int32_t &libCode) {
  TLibKeyRef key;
  if (!SelectLibraryKeyOfKind(formClass, names, key))
    return false;
  libraryNo = key.LibraryNo;
  keyId = key.KeyId();
  keyVersion = key.KeyVersion();
  libCode = key.LibCode;
  StoreLibraryKeyInRecord(element, libCode, libraryNo, key.KeyName, keySlot);
  return true;
}

bool SelectLibraryKeyOfKind(TLibKeySelClass formClass, const TLibraryNames &names, TLibKeyRef &key) {
  std::unique_ptr<TFrm_LibKeySel> form(formClass(nullptr));
  form->setWindowTitle(QStringLiteral("Select ") + LibKeySelKindName(*form) + QStringLiteral(" Library Key"));
  form->SetFormClass(formClass);
  LibKeySelTakeLibraries(*form, names);
  TLibKeyRef chosen;
  if (!LibKeySelChooseKey(*form, chosen))
    return false;
  key.LibCode = chosen.LibCode;
  key.KeyName = chosen.KeyName;
  key.LibraryNo = chosen.LibraryNo;
  return true;
}

TFrm_LibKeySel *EmbedLibraryKeySelection(TLibKeySelClass formClass, QWidget &panel, const QString &libraryFolder,
                                         int subclass, const QString &libraryName) {
  TFrm_LibKeySel *form = formClass(&panel);
  form->SetEmbedded();
  form->setGeometry(0, 0, panel.width(), panel.height());
  form->SetLibrary(1, libraryName, libraryFolder);
  form->SetFormClass(formClass);
  if (subclass > 0)
    form->SetSubclass(subclass);
  if (form->LoadKeys())
    form->show();
  return form;
}

void StoreLibraryKeyInRecord(TTable &element, int32_t libCode, int libraryNo, const QString &keyName,
                             const QString &keySlot) {
  bool ok = false;
  const int slot = keySlot.toInt(&ok);
  if (!ok)
    throw ELibKeySel(QStringLiteral("Invalid library key slot: ") + keySlot);
  if (element.State() != TDataSetState::dsEdit && element.State() != TDataSetState::dsInsert)
    element.Edit();
  WriteElementKeySlot(element, slot, TElementKeySlot{libCode, libraryNo, keyName});
}

TFrm_LibKeySel::TFrm_LibKeySel(QWidget *owner)
    : QDialog(owner), FManufacturers(std::make_unique<TManufacturerList>()) {
  setObjectName(QStringLiteral("Frm_LibKeySel"));
  setWindowTitle(QStringLiteral("Library Key Selection"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumSize(500, 220);
  resize(492, 239);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto addButton = [this](const char *name, const char *caption, const char *hint) {
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(hint));
    button->setFixedSize(65, 36);
    button->setAutoRaise(true);
    ToolBar1->addWidget(button);
    return button;
  };
  TBut_CreateKey = addButton("TBut_CreateKey", "C&reate Key", "Create a new library key");
  ToolBar1->addSeparator();
  TBut_CopyKey = addButton("TBut_CopyKey", "Co&py Key", "Copy a library key from another library");
  ToolBar1->addSeparator();
  TBut_ViewData = addButton("TBut_ViewData", "&View Data", "View data for selected key");
  TBut_CreateKey->setEnabled(bool(LibraryKeyCalls().CreateLibraryKey));
  TBut_CopyKey->setEnabled(bool(LibraryKeyCalls().AcquireLibraryDataWizard));
  TBut_ViewData->setEnabled(bool(LibraryKeyCalls().ViewLibraryKeyData));

  qvSplitter1 = new QSplitter(Qt::Horizontal, this);
  qvSplitter1->setObjectName(QStringLiteral("qvSplitter1"));
  TV_Explorer = new QTreeWidget(qvSplitter1);
  TV_Explorer->setObjectName(QStringLiteral("TV_Explorer"));
  TV_Explorer->setHeaderHidden(true);
  TV_Explorer->setMinimumWidth(100);
  TV_Explorer->setIconSize(QSize(24, 24));
  TV_Explorer->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TV_Explorer->setRootIsDecorated(ProgramSettings.ShowExplorerLines);
  LV_KeyGrid = new QTreeView(qvSplitter1);
  LV_KeyGrid->setObjectName(QStringLiteral("LV_KeyGrid"));
  LV_KeyGrid->setRootIsDecorated(false);
  LV_KeyGrid->setItemsExpandable(false);
  LV_KeyGrid->setUniformRowHeights(true);
  LV_KeyGrid->setAllColumnsShowFocus(true);
  LV_KeyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  LV_KeyGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  LV_KeyGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LV_KeyGrid->setAlternatingRowColors(true);
  LV_KeyGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LV_KeyGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette banded = LV_KeyGrid->palette();
  banded.setColor(QPalette::AlternateBase, QToolTip::palette().color(QPalette::ToolTipBase));
  LV_KeyGrid->setPalette(banded);
  FGridModel = new TLibKeyGridModel(LV_KeyGrid);
  LV_KeyGrid->setModel(FGridModel);
  LV_KeyGrid->header()->setSectionsClickable(true);
  LV_KeyGrid->header()->setSectionsMovable(false);
  LV_KeyGrid->header()->setStretchLastSection(false);
  LV_KeyGrid->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  qvSplitter1->setStretchFactor(1, 1);
  qvSplitter1->setSizes({171, 321});

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(37);
  Chk_ShowManufacturers = new QCheckBox(QStringLiteral("Show Explorer"), Panel1);
  Chk_ShowManufacturers->setObjectName(QStringLiteral("Chk_ShowManufacturers"));
  Chk_ShowManufacturers->setChecked(true);
  But_OK = new QPushButton(QStringLiteral("&OK"), Panel1);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setToolTip(QStringLiteral("Select highlighted key."));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("&Close"), Panel1);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  auto *panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(6, 4, 6, 4);
  panelLayout->addWidget(Chk_ShowManufacturers);
  panelLayout->addStretch();
  panelLayout->addWidget(But_OK);
  panelLayout->addWidget(But_Cancel);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar1);
  layout->addWidget(qvSplitter1, 1);
  layout->addWidget(Panel1);

  Pm_VisibleColsSelector = new QMenu(this);
  Pm_VisibleColsSelector->setObjectName(QStringLiteral("Pm_VisibleColsSelector"));

  connect(Chk_ShowManufacturers, &QCheckBox::clicked, this, [this] { Chk_ShowManufacturersClick(); });
  connect(TV_Explorer, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *node) { TV_ExplorerChange(node); });
  connect(LV_KeyGrid, &QTreeView::clicked, this, [this] { LV_KeyGridClick(); });
  connect(LV_KeyGrid, &QTreeView::doubleClicked, this, [this] { LV_KeyGridDblClick(); });
  connect(LV_KeyGrid->header(), &QHeaderView::sectionClicked, this, [this](int column) { LV_KeyGridColumnClick(column); });
  connect(LV_KeyGrid->header(), &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint &pos) { LV_KeyGridColumnRightClick(pos); });
  connect(But_OK, &QPushButton::clicked, this, [this] { But_OKClick(); });
  connect(But_Cancel, &QPushButton::clicked, this, [this] { But_CancelClick(); });
  connect(TBut_CreateKey, &QToolButton::clicked, this, [this] { TBut_CreateKeyClick(); });
  connect(TBut_CopyKey, &QToolButton::clicked, this, [this] { TBut_CopyKeyClick(); });
  connect(TBut_ViewData, &QToolButton::clicked, this, [this] { TBut_ViewDataClick(); });

  FBitmapFolder = Folders::ProgramFolder() + QStringLiteral("/ManufacturerBitmaps/");

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = false;
  FormStatePersist1->Loaded();
}

TFrm_LibKeySel::~TFrm_LibKeySel() = default;

void TFrm_LibKeySel::SetKind(int typeCode, const QString &kindBitmap) {
  FTypeCode = typeCode;
  FKindBitmap = kindBitmap;
}

void TFrm_LibKeySel::ShowExplorer(bool show) {
  TV_Explorer->setVisible(show);
  Chk_ShowManufacturers->setVisible(show);
  Chk_ShowManufacturers->setChecked(show);
}

void TFrm_LibKeySel::SetEmbedded() {
  delete FormStatePersist1;
  FormStatePersist1 = nullptr;
  setWindowFlags(Qt::Widget);
  setMinimumSize(0, 0);
  Panel1->hide();
  ToolBar1->hide();
}

TFrm_LibKeySel::TLibraryState &TFrm_LibKeySel::Library(int libraryNo) {
  if (libraryNo != 1 && libraryNo != 2)
    throw ELibKeySel(QStringLiteral("Invalid library number: %1").arg(libraryNo));
  return FLibraries[libraryNo - 1];
}

const TFrm_LibKeySel::TLibraryState &TFrm_LibKeySel::Library(int libraryNo) const {
  return const_cast<TFrm_LibKeySel *>(this)->Library(libraryNo);
}

void TFrm_LibKeySel::SetLibrary(int libraryNo, const QString &name, const QString &folder) {
  if (!name.isEmpty()) {
    CheckedTableName(name + QString::fromLatin1(KeyTableSuffix));
    CheckedTableName(name + QString::fromLatin1(DataTableSuffix));
  }
  Library(libraryNo).Name = name;
  Library(libraryNo).Folder = folder;
}

const QString &TFrm_LibKeySel::LibraryName(int libraryNo) const { return Library(libraryNo).Name; }
const QString &TFrm_LibKeySel::LibraryFolder(int libraryNo) const { return Library(libraryNo).Folder; }
bool TFrm_LibKeySel::HasKeys(int libraryNo) const { return Library(libraryNo).HasKeys; }
QString TFrm_LibKeySel::LibraryFileName(int libraryNo) const { return Library(libraryNo == 1 ? 1 : 2).Name; }

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySel::FamilyColumns() const {
  static const std::vector<TColumnSetup> none;
  return none;
}

const std::vector<TFrm_LibKeySel::TColumnSetup> &TFrm_LibKeySel::BaseColumns() {
  static const std::vector<TColumnSetup> columns{{"KeyName", "Key Name", 100}, {"Description", "Description", 240}};
  return columns;
}

void TFrm_LibKeySel::AddColumnFields() {
  for (const TColumnSetup &column : BaseColumns())
    FColumnFields << QString::fromLatin1(column.Field);
  for (const TColumnSetup &column : FamilyColumns())
    FColumnFields << QString::fromLatin1(column.Field);
}

const TFrm_LibKeySel::TColumnSetup *TFrm_LibKeySel::ColumnSetupOf(const QString &field) const {
  for (const TColumnSetup &column : BaseColumns())
    if (field == QLatin1String(column.Field))
      return &column;
  for (const TColumnSetup &column : FamilyColumns())
    if (field == QLatin1String(column.Field))
      return &column;
  return nullptr;
}

QString TFrm_LibKeySel::GetColumnMenuCaption(int fieldIndex) const {
  const TColumnChooser chooser = ColumnChooser();
  const QString field = FColumnFields.value(fieldIndex);
  const TColumnSetup *column = ColumnSetupOf(field);
  if (chooser == TColumnChooser::None || !column)
    return QString();
  const bool baseField = fieldIndex < int(BaseColumns().size());
  return chooser == TColumnChooser::FieldNames && baseField ? field : QString::fromLatin1(column->Caption);
}

bool TFrm_LibKeySel::LoadKeys() {
  FColumnFields.clear();
  AddColumnFields();
  FVisibleColumns.clear();
  for (int i = 0; i < FColumnFields.size(); ++i)
    FVisibleColumns.push_back(i);
  BuildColumns();
  LoadAllLibraries();
  return Library(1).HasKeys || Library(2).HasKeys;
}

void TFrm_LibKeySel::LoadAllLibraries() {
  if (!Library(2).Name.isEmpty()) {
    FCurrentLibrary = 2;
    LoadLibraryKeys();
  }
  FCurrentLibrary = 1;
  LoadLibraryKeys();
  BuildExplorerTree();
}

TFrm_LibKeySel::TLibraryTables TFrm_LibKeySel::GetLibraryTableNames() {
  TLibraryState &library = Library(FCurrentLibrary);
  library.HasKeys = true;
  library.HasMiscKeys = false;
  library.ManufacturerCodes.clear();
  const auto quoted = [&library](const char *suffix) {
    return SqlIdentifier(library.Name + QString::fromLatin1(suffix));
  };
  return {quoted(KeyTableSuffix), quoted(DataTableSuffix), library.Folder};
}

std::unique_ptr<TQuery> TFrm_LibKeySel::OpenKeyQuery(const TKeyQuery &spec) {
  // The rows stand for the keys of the family's list, which is about to change.
  FGridModel->Fill(0, {}, {});
  const TLibraryTables tables = GetLibraryTableNames();
  auto query = std::make_unique<TQuery>(TDatabase(tables.Folder));
  for (const auto &[name, rows] : spec.LookupTables)
    query->AddTempTable(name, {QStringLiteral("ID"), QStringLiteral("Description")}, rows);
  QStringList sql;
  sql << QStringLiteral("SELECT ") + spec.Select +
             QStringLiteral(", LD.KEYID, KT.CURRENT_VERSION, LD.RECNUMBER, KT.SUBCLASS, LD.REALVAL30");
  QString from = spec.From;
  QString where = QStringLiteral("WHERE KT.TYPECODE = :TypeCode");
  if (from.isEmpty()) {
    from = QStringLiteral("%KT% KT, %LD% LD");
    where += QStringLiteral(" AND KT.KEYID = LD.KEYID");
  }
  from.replace(QStringLiteral("%KT%"), tables.KeyTable).replace(QStringLiteral("%LD%"), tables.DataTable);
  sql << QStringLiteral("FROM ") + from;
  where += QStringLiteral(" AND KT.CURRENT_VERSION = LD.KEYVERSION AND KT.KEYSTATUS <> -1 AND LD.RECNUMBER = 0");
  const bool bySubclass = spec.SubclassRule == TKeyQuery::SubclassAlways ||
                          (spec.SubclassRule == TKeyQuery::SubclassUnlessAny && FSubclass != AnyLibKeySubclass);
  if (bySubclass)
    where += QStringLiteral(" AND KT.SUBCLASS = :SubClass");
  sql << where << spec.Conditions;
  if (FManufacturerFilter >= 0)
    sql << QStringLiteral("AND LD.REALVAL30 = :Maker");
  else if (FManufacturerFilter == MiscellaneousManufacturerFilter)
    sql << QStringLiteral("AND (LD.REALVAL30 IS NULL OR LD.REALVAL30 = :Unlisted)");
  if (!spec.OrderBy.isEmpty())
    sql << QStringLiteral("ORDER BY ") + spec.OrderBy + QLatin1Char(' ') + GetSortDirection();
  query->SetSQL(sql);
  query->ParamByName(QStringLiteral("TypeCode")).SetAsInteger(FTypeCode);
  if (bySubclass)
    query->ParamByName(QStringLiteral("SubClass")).SetAsInteger(FSubclass);
  if (FManufacturerFilter >= 0)
    query->ParamByName(QStringLiteral("Maker")).SetAsInteger(FManufacturerFilter);
  else if (FManufacturerFilter == MiscellaneousManufacturerFilter)
    query->ParamByName(QStringLiteral("Unlisted")).SetAsInteger(UnlistedManufacturer);
  for (const auto &[name, value] : spec.Params)
    query->ParamByName(name).SetValue(value);
  query->Open();
  if (query->RecordCount() == 0)
    Library(FCurrentLibrary).HasKeys = false;
  return query;
}

TFrm_LibKeySel::TKeyRowIdentity TFrm_LibKeySel::KeyRowIdentity(TDataSet &row) {
  return {row.FieldByName(QStringLiteral("KEYID")).AsInteger(),
          row.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger(),
          row.FieldByName(QStringLiteral("KEYNAME")).AsString(), row.FieldByName(QStringLiteral("DESCRIPTION")).AsString()};
}

float TFrm_LibKeySel::KeyRowValue(TDataSet &row, const QString &column) {
  return float(row.FieldByName(column).AsFloat());
}

QString TFrm_LibKeySel::KeyValueText(float value) { return FormatRealTrimmed(LibKeySelDecimals, value); }

std::vector<std::vector<QVariant>> TFrm_LibKeySel::LookupTableRows(int context) {
  const TqvMessagesLookupList list = TqvMessagesLookupList::FromFolder(context, GetConfigurationFolder());
  std::vector<std::vector<QVariant>> rows;
  for (int i = 0; i < list.Count(); ++i)
    rows.push_back({list.GetItem(i).ID, list.GetItem(i).Text});
  return rows;
}

QString TFrm_LibKeySel::SortColumnName() const {
  if (FSortField < 0 || FSortField >= FColumnFields.size())
    return QString();
  const QString &field = FColumnFields[FSortField];
  if (field == QLatin1String("Library"))
    return QString();
  // Qualified, since a lookup table joined to the key query has a Description of its own.
  const bool keyTableField = FSortField < int(BaseColumns().size());
  return (keyTableField ? QStringLiteral("KT.") : QStringLiteral("LD.")) + field;
}

void TFrm_LibKeySel::NoteManufacturer(TDataSet &row) {
  const TField &field = row.FieldByName(QStringLiteral("REALVAL30"));
  int code = -1;
  if (!field.IsNull()) {
    const double value = field.AsFloat();
    if (value == std::trunc(value))
      code = int(value);
  }
  TLibraryState &library = Library(FCurrentLibrary);
  if (code < 0)
    library.HasMiscKeys = true;
  else
    library.ManufacturerCodes.push_back(code);
}

QString TFrm_LibKeySel::GetSortDirection() const { return FDescending ? QStringLiteral("DESC") : QStringLiteral("ASC"); }

TLvData TFrm_LibKeySel::CreateItemData(int libraryNo, int keyId, int keyVersion) const {
  return {libraryNo, keyId, keyVersion, FSubclass, FTypeCode};
}

bool TFrm_LibKeySel::IsColumnVisible(int fieldIndex) const {
  return std::find(FVisibleColumns.begin(), FVisibleColumns.end(), fieldIndex) != FVisibleColumns.end();
}

void TFrm_LibKeySel::FillKeyRows(int count, const std::function<const TLibKeyData &(int)> &key,
                                 const std::function<QString(const TLibKeyData &, int)> &text) {
  FGridModel->Fill(count, key, text);
}

void TFrm_LibKeySel::BuildColumns() {
  if (FVisibleColumns.empty())
    return;
  std::vector<TLibKeyGridModel::TColumn> columns;
  std::vector<int> widths;
  for (int field : FVisibleColumns) {
    const TColumnSetup *setup = ColumnSetupOf(FColumnFields[field]);
    const QString caption = QString::fromLatin1(setup->Caption);
    int width = setup->Width;
    if (!FColumnWidths.empty() && FColumnWidths.count(field))
      width = FColumnWidths.at(field);
    columns.push_back({caption, field});
    widths.push_back(width);
  }
  FGridModel->SetColumns(std::move(columns));
  for (size_t i = 0; i < widths.size(); ++i)
    LV_KeyGrid->header()->resizeSection(int(i), widths[i]);
}

void TFrm_LibKeySel::SaveColumnWidths() {
  const auto &columns = FGridModel->Columns();
  for (size_t i = 0; i < columns.size(); ++i)
    FColumnWidths[columns[i].FieldIndex] = LV_KeyGrid->header()->sectionSize(int(i));
}

QIcon TFrm_LibKeySel::LoadTreeIcon(const QString &path) const {
  if (path.isEmpty())
    return QIcon();
  QPixmap picture(path);
  if (picture.isNull()) {
    // One missing picture must not keep the user from choosing a key: the node keeps its
    // default image.
    KavroMonitor().SendString(QStringLiteral("Library key selection: bitmap not found: ") + path,
                              LibKeySelMissingBitmapTraceLevel);
    return QIcon();
  }
  return QIcon(picture);
}

void TFrm_LibKeySel::AddLibraryNode(int libraryNo, const QIcon &kindIcon) {
  const TLibraryState &library = Library(libraryNo);
  auto *node = new QTreeWidgetItem(TV_Explorer, QStringList{library.Name});
  node->setData(0, Qt::UserRole, libraryNo);
  node->setIcon(0, LoadTreeIcon(FBitmapFolder + QStringLiteral("Library.bmp")));
  if (library.HasMiscKeys) {
    auto *misc = new QTreeWidgetItem(node, QStringList{LibKeySelMiscellaneousNode});
    misc->setIcon(0, kindIcon);
  }
  for (int i = 0; i < FManufacturers->Count(); ++i) {
    const TManufacturer &maker = FManufacturers->GetItem(i);
    if (std::find(library.ManufacturerCodes.begin(), library.ManufacturerCodes.end(), maker.Code) ==
        library.ManufacturerCodes.end())
      continue;
    auto *child = new QTreeWidgetItem(node, QStringList{maker.Name});
    child->setIcon(0, LoadTreeIcon(FManufacturers->GetBitmapPathName(i)));
  }
}

void TFrm_LibKeySel::BuildExplorerTree() {
  FManufacturers->Load(FTypeCode, FSubclass);
  QIcon kindIcon;
  if (FManufacturers->Count() > 0 && !FKindBitmap.isEmpty())
    kindIcon = LoadTreeIcon(FBitmapFolder + FKindBitmap);
  QTreeWidgetItem *selectNode = nullptr;
  {
    const QSignalBlocker quiet(TV_Explorer);
    TV_Explorer->clear();
    if (Library(1).HasKeys)
      AddLibraryNode(1, kindIcon);
    if (Library(2).HasKeys && !Library(2).Name.isEmpty()) {
      AddLibraryNode(2, kindIcon);
      if (!Library(1).HasKeys)
        selectNode = TV_Explorer->topLevelItem(0);
    }
  }
  if (selectNode)
    TV_Explorer->setCurrentItem(selectNode);
}

void TFrm_LibKeySel::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_LibKeySel::FormShow() {
  if (QTreeWidgetItem *first = TV_Explorer->topLevelItem(0))
    first->setExpanded(true);
  if (ListsExplorerNode() && TV_Explorer->isVisible())
    TV_Explorer->setFocus();
}

void TFrm_LibKeySel::Chk_ShowManufacturersClick() {
  TV_Explorer->setVisible(Chk_ShowManufacturers->isChecked());
}

void TFrm_LibKeySel::TV_ExplorerChange(QTreeWidgetItem *node) {
  if (!node)
    return;
  if (ProgramSettings.AutoExpandExplorer)
    node->setExpanded(true);
  const QTreeWidgetItem *top = node->parent() ? node->parent() : node;
  // The node knows its library, so two libraries of one name in two folders are told apart.
  FCurrentLibrary = top->data(0, Qt::UserRole).toInt() == 1 ? 1 : 2;
  const QString text = node->text(0);
  const int code = FManufacturers->GetCodeByName(text);
  if (node->parent() && code != UnlistedManufacturer)
    FManufacturerFilter = code;
  else if (text.contains(LibKeySelMiscellaneousNode))
    FManufacturerFilter = MiscellaneousManufacturerFilter;
  else
    FManufacturerFilter = NoManufacturerFilter;
  if (ListsExplorerNode())
    LoadLibraryKeys();
}

bool TFrm_LibKeySel::GetSelectedKey(bool showMessage) {
  const QModelIndex current = LV_KeyGrid->currentIndex();
  if (!current.isValid() || !LV_KeyGrid->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
    if (showMessage)
      ShowInfoMessage(LibKeySelNoRowMessage);
    return false;
  }
  const int row = current.row();
  const TLibKeyData &key = FGridModel->Key(row);
  const TLvData data = CreateItemData(key.LibraryNo, key.KeyId, key.KeyVersion);
  FSelectedKey = TLibKeyRef();
  FSelectedKey.LibCode = TqvLibCode::Make(data.KeyId, data.KeyVersion);
  FSelectedKey.LibraryNo = data.LibraryNo;
  FSelectedKey.KeyName = key.KeyName.left(LibKeyNameLength);
  FSelectedKey.Description = FGridModel->SubItemTexts(row).join(QLatin1Char('\n')).left(LibKeyDescriptionLength);
  SaveColumnWidths();
  return true;
}

void TFrm_LibKeySel::LV_KeyGridClick() { GetSelectedKey(false); }

void TFrm_LibKeySel::LV_KeyGridDblClick() {
  if (GetSelectedKey(true))
    accept();
}

void TFrm_LibKeySel::But_OKClick() {
  if (GetSelectedKey(true))
    accept();
}

void TFrm_LibKeySel::But_CancelClick() {
  SaveColumnWidths();
  reject();
}

void TFrm_LibKeySel::LV_KeyGridColumnClick(int column) {
  const auto &columns = FGridModel->Columns();
  if (column >= 0 && column < int(columns.size()))
    SortByColumn(columns[size_t(column)].FieldIndex);
}

void TFrm_LibKeySel::SortByColumn(int fieldIndex) {
  FDescending = !FDescending;
  FSortField = fieldIndex;
  ResortKeys();
}

bool TFrm_LibKeySel::BuildColumnMenu() {
  Pm_VisibleColsSelector->clear();
  for (int field = 0; field < FColumnFields.size(); ++field) {
    const QString caption = GetColumnMenuCaption(field);
    if (caption.isEmpty())
      continue;
    QAction *item = Pm_VisibleColsSelector->addAction(caption);
    item->setData(field);
    item->setCheckable(true);
    item->setChecked(IsColumnVisible(field));
    item->setEnabled(field != 0);
    connect(item, &QAction::triggered, this, [this, item] { ColumnMenuItemClick(item); });
  }
  const QList<QAction *> items = Pm_VisibleColsSelector->actions();
  if (items.isEmpty())
    return false;
  if (FKeepOneDataColumn) {
    bool first = true;
    for (QAction *item : items)
      if (item->isChecked()) {
        if (!first)
          item->setEnabled(false);
        first = false;
      }
  }
  return true;
}

void TFrm_LibKeySel::ColumnMenuItemClick(QAction *item) {
  const QList<QAction *> items = Pm_VisibleColsSelector->actions();
  // A checkable item has already flipped itself when it is triggered.
  const int checked = int(std::count_if(items.begin(), items.end(), [](QAction *a) { return a->isChecked(); }));
  if (checked == 0) {
    item->setChecked(true);
    return;
  }
  SaveColumnWidths();
  FVisibleColumns.clear();
  for (QAction *a : items)
    if (a->isChecked())
      FVisibleColumns.push_back(a->data().toInt());
  if (items.size() > 1)
    FKeepOneDataColumn = FVisibleColumns.size() <= 2;
  BuildColumns();
  FillKeyGrid();
}

void TFrm_LibKeySel::LV_KeyGridColumnRightClick(const QPoint &) {
  if (BuildColumnMenu())
    Pm_VisibleColsSelector->popup(QCursor::pos());
}

bool TFrm_LibKeySel::CreateKey() {
  const auto &create = LibraryKeyCalls().CreateLibraryKey;
  TLibKeyCreated key;
  if (!create || !create(FTypeCode, FSubclass, Library(1).Name, Library(1).Folder, key))
    return false;
  CloseWithKey(1, key);
  return true;
}

void TFrm_LibKeySel::CloseWithKey(int libraryNo, const TLibKeyCreated &key) {
  FSelectedKey = TLibKeyRef();
  FSelectedKey.LibraryNo = libraryNo;
  FSelectedKey.LibCode = key.LibCode ? key.LibCode : TqvLibCode::Make(key.KeyId, key.KeyVersion);
  FSelectedKey.KeyName = key.KeyName.left(LibKeyNameLength);
  accept();
}

void TFrm_LibKeySel::TBut_CreateKeyClick() { CreateKey(); }

void TFrm_LibKeySel::TBut_CopyKeyClick() {
  const auto &wizard = LibraryKeyCalls().AcquireLibraryDataWizard;
  TLibKeyCreated key;
  if (wizard && wizard(FFormClass, Library(1).Name, Library(1).Folder, FSubclass, FTypeCode, key))
    CloseWithKey(1, key);
}

void TFrm_LibKeySel::TBut_ViewDataClick() {
  if (!GetSelectedKey(false)) {
    ShowInfoMessage(LibKeySelNoRowMessage);
    return;
  }
  const auto &view = LibraryKeyCalls().ViewLibraryKeyData;
  if (!view)
    return;
  const TLibraryState &library = Library(FSelectedKey.LibraryNo);
  TLibDBTables tables;
  if (!tables.OpenLibraryTables(library.Name, library.Folder, false, false, false, false))
    return;
  if (!tables.KeyTable().FindKey({FSelectedKey.KeyId()}))
    return;
  view(FTypeCode, tables.KeyTable().FieldByName(QStringLiteral("SUBCLASS")).AsInteger(), tables);
}
