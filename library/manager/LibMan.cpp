#include "library/manager/LibMan.h"

#include "components/FormStatePersist.h"
#include "foundation/CompareNames.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "library/check/LibSelect.h"
#include "library/manager/LibKeyCopy.h"
#include "library/shared/ManufacturerList.h"
#include "network/forms/NetMemoForm.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/TableLock.h"
#include "components/ToolIcons.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int NodeTypeRole = Qt::UserRole;
constexpr int NodeSubClassRole = Qt::UserRole + 1;
constexpr int RowDataRole = Qt::UserRole;
// The date a date column shows, kept beside its text so that the list sorts by the date.
constexpr int DateRole = Qt::UserRole + 2;
constexpr const char *ReferenceLibraryName = "Qel_Reference_Library";
constexpr int DetailColumnCount = 5;
constexpr int DetailMinimumWidth = 50;
constexpr int DetailDefaultWidth = 75;

// The entries of the library list: the reference library, another library, and the network's
// libraries.
enum TLibListEntry { leReference = 0, leOther = 1, leNetwork1 = 2, leNetwork2 = 3 };

// The pictures of the kinds in the tree; the group of every protection device shows the relay.
constexpr std::pair<int, const char *> KindIcons[] = {
    {tcLine, "line"},           {tcCable, "cable"},
    {tcTransformer, "transformer"}, {tcTapChanger, "tapchanger"},
    {tcInductionMachine, "motor"},  {tcSynchronousMachine, "generator"},
    {tcWindTurbineModel, "windturbine"}, {tcShunt, "shunt"},
    {tcSwitch, "breaker1"},     {tcProtectionDevice, "relay"},
    {-1, "relay"},              {tcAvr, "transient"},
    {tcGovernor, "transient"},  {tcSeriesElement, "series-reactor"},
    {tcMechanicalLoad, "motor2"}, {tcHarmonicData, "g54"},
    {tcTimeVariantFunction, "windturbine"},
};

QIcon KindIcon(int typeCode) {
  for (const auto &[kind, picture] : KindIcons)
    if (kind == typeCode)
      return ToolIcon(QLatin1String(picture));
  return {};
}

// A list row that sorts through the window's comparison.
class TKeyItem : public QTreeWidgetItem {
public:
  TKeyItem(QTreeWidget *list, const TLibManForm &form) : QTreeWidgetItem(list), FForm(form) {}
  bool operator<(const QTreeWidgetItem &other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return FForm.ListView1Compare(*this, other, column) < 0;
  }

private:
  const TLibManForm &FForm;
};

// Which nodes list the keys of one manufacturer.
bool IsManufacturerNode(int t, int s) {
  return (t == tcProtectionDevice && (s == 4 || s == 11 || (s >= 15 && s <= 19))) ||
         (t == tcSwitch && s >= 1 && s <= 6) || (t == tcCable && s == 0);
}

// The condition a group or kind node adds to the key query.
struct TNodeCondition {
  int SubClass;
  const char *Condition; // nullptr: none; "=": the subclass given
  int Value;
};
constexpr TNodeCondition NodeConditions[] = {
    {-11000, "AND (o.SUBCLASS=0)", 0},
    {-10000, nullptr, 0},
    {-9000, nullptr, 0},
    {-8000, nullptr, 0},
    {-7000, nullptr, 0},
    {-6000, nullptr, 0},
    {-5000, nullptr, 0},
    {-4000, nullptr, 0},
    {-3000, nullptr, 0},
    {-2005, "AND (o.SUBCLASS IN (21,22))", 0},
    {-2004, "AND (o.SUBCLASS IN (19,20))", 0},
    {-2003, "AND (o.SUBCLASS BETWEEN 14 AND 18)", 0},
    {-2002, "AND (o.SUBCLASS BETWEEN 9 AND 13)", 0},
    {-2001, "AND (o.SUBCLASS BETWEEN 1 AND 8)", 0},
    {-1002, "AND (o.SUBCLASS IN (4,40,400,4000))", 0},
    {-1001, "=", 11},
    {-1003, "=", 15},
    {-1004, "=", 16},
    {-1005, "AND (o.SUBCLASS IN (17,18,19))", 0},
    {-1006, "=", 17},
    {-1007, "=", 18},
    {-1008, "=", 19},
};

QString SubClassCondition() { return QStringLiteral("AND (o.SUBCLASS=:SubClass)"); }

} // namespace

bool TSharedKeySelection::Add(const TSelectedLibKey &key) {
  return FEntries.emplace(TLibKeyIdentity{key.TypeCode, key.SubClass, key.KeyId}, key).second;
}

TSelectedLibKey *TSharedKeySelection::Find(const TLibKeyIdentity &key) {
  const auto entry = FEntries.find(key);
  return entry == FEntries.end() ? nullptr : &entry->second;
}

std::vector<TSelectedLibKey> TSharedKeySelection::Entries() const {
  std::vector<TSelectedLibKey> entries;
  for (const auto &[identity, key] : FEntries)
    entries.push_back(key);
  return entries;
}

namespace {
TSharedKeySelection TheSharedKeySelection;
} // namespace

TSharedKeySelection &SharedKeySelection() { return TheSharedKeySelection; }

TLibManCalls &LibManCalls() {
  static TLibManCalls calls;
  return calls;
}

void AddKeyTableFields(const QString &libraryName, const QString &folder) {
  ::AddKeyTableFields(TDatabase(folder), CheckedTableName(libraryName + QString::fromLatin1(KeyTableSuffix)));
}

TLibManForm::TLibManForm(int mode, QWidget *owner)
    : QDialog(owner), FLibrary(std::make_unique<TLibDBTables>()), FMode(mode),
      FColumnWidths(DetailColumnCount, DetailDefaultWidth), FManufacturers(std::make_unique<TManufacturerList>()) {
  setObjectName(QStringLiteral("LibMan"));
  setMinimumSize(520, 250);
  auto *layout = new QVBoxLayout(this);
  Pan_LibList = new QWidget(this);
  Pan_LibList->setObjectName(QStringLiteral("Pan_LibList"));
  auto *libListLayout = new QHBoxLayout(Pan_LibList);
  libListLayout->addWidget(new QLabel(QStringLiteral("This form is currently displaying keys in..."), Pan_LibList));
  Cbo_LibList = new QComboBox(Pan_LibList);
  Cbo_LibList->setObjectName(QStringLiteral("Cbo_LibList"));
  libListLayout->addWidget(Cbo_LibList, 1);
  layout->addWidget(Pan_LibList);
  auto *panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  auto *panel2Layout = new QGridLayout(panel2);
  LibNameLabel = new QLabel(panel2);
  libNameLabel1 = new QLabel(panel2);
  libNameLabel1->setObjectName(QStringLiteral("libNameLabel1"));
  LibPathLabel = new QLabel(panel2);
  libPathLabel1 = new QLabel(panel2);
  libPathLabel1->setObjectName(QStringLiteral("libPathLabel1"));
  ButtonLibMemo = new QPushButton(panel2);
  ButtonLibMemo->setObjectName(QStringLiteral("ButtonLibMemo"));
  ButtonChange = new QPushButton(panel2);
  ButtonChange->setObjectName(QStringLiteral("ButtonChange"));
  panel2Layout->addWidget(LibNameLabel, 0, 0);
  panel2Layout->addWidget(libNameLabel1, 0, 1);
  panel2Layout->addWidget(ButtonLibMemo, 0, 2);
  panel2Layout->addWidget(LibPathLabel, 1, 0);
  panel2Layout->addWidget(libPathLabel1, 1, 1);
  panel2Layout->addWidget(ButtonChange, 1, 2);
  panel2Layout->setColumnStretch(1, 1);
  layout->addWidget(panel2);
  auto *splitter = new QSplitter(this);
  ElemTree = new QTreeWidget(splitter);
  ElemTree->setObjectName(QStringLiteral("ElemTree"));
  ElemTree->setHeaderLabel(QStringLiteral(" Elements"));
  ElemTree->setMinimumWidth(150);
  Listview1 = new QTreeWidget(splitter);
  Listview1->setObjectName(QStringLiteral("Listview1"));
  Listview1->setRootIsDecorated(false);
  Listview1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Listview1->setSelectionBehavior(QAbstractItemView::SelectRows);
  Listview1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Listview1->setMinimumWidth(250);
  Listview1->setContextMenuPolicy(Qt::CustomContextMenu);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto *buttons = new QHBoxLayout(Panel3);
  buttons->addStretch();
  for (auto [button, name] : {std::pair{&ButtonDelete, "ButtonDelete"}, std::pair{&ButtonDuplicate, "ButtonDuplicate"},
                              std::pair{&ButtonEdit, "ButtonEdit"}, std::pair{&ButtonFinish, "ButtonFinish"},
                              std::pair{&ButtonMemo, "ButtonMemo"}}) {
    *button = new QPushButton(Panel3);
    (*button)->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(*button);
  }
  layout->addWidget(Panel3);
  PopupMenu1 = new QMenu(this);
  miShowDetails = PopupMenu1->addAction(QStringLiteral("Show Details"));
  miShowDetails->setObjectName(QStringLiteral("miShowDetails"));
  miShowDetails->setCheckable(true);
  miNaturalTextComparison = PopupMenu1->addAction(QStringLiteral("Natural Text Comparison"));
  miNaturalTextComparison->setObjectName(QStringLiteral("miNaturalTextComparison"));
  miNaturalTextComparison->setCheckable(true);
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Listview1->setFocus(); });
  connect(ElemTree, &QTreeWidget::currentItemChanged, this, [this] { ElemTreeChange(); });
  connect(ButtonLibMemo, &QPushButton::clicked, this, &TLibManForm::ButtonLibMemoClick);
  connect(ButtonChange, &QPushButton::clicked, this, &TLibManForm::ButtonChangeClick);
  connect(Cbo_LibList, &QComboBox::activated, this, &TLibManForm::Cbo_LibListSelect);
  connect(miShowDetails, &QAction::triggered, this, &TLibManForm::miShowDetailsClick);
  connect(miNaturalTextComparison, &QAction::triggered, this, &TLibManForm::miNaturalTextComparisonClick);
  connect(PopupMenu1, &QMenu::aboutToShow, this,
          [this] { miNaturalTextComparison->setChecked(ProgramSettings.NaturalTextComparison); });
  Listview1->setHeaderLabels({GetMessageText(5, 8001, 82), GetMessageText(5, 8001, 83), QStringLiteral("Created By"),
                              QStringLiteral("Date Created"), QStringLiteral("Modified By"),
                              QStringLiteral("Date Modified")});
  Listview1->sortByColumn(0, Qt::AscendingOrder);
  FSplitter = splitter;
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("LibMan");
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &state) { RestoreListState(state); };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &state) { SaveListState(state); };
  FormStatePersist1->Loaded();
  ApplyDetailColumns();
}

void TLibManForm::RestoreListState(TFormStatePersist &state) {
  const int treeWidth = state.ReadValue(QStringLiteral("ETWidth"), -1);
  if (treeWidth > 0) {
    const QList<int> sizes = FSplitter->sizes();
    FSplitter->setSizes({treeWidth, std::max(1, sizes.value(0) + sizes.value(1) - treeWidth)});
  }
  miShowDetails->setChecked(state.ReadValue(QStringLiteral("ShowDetails"), false));
  Listview1->setColumnWidth(0, state.ReadValue(QStringLiteral("LVCol0Width"), Listview1->columnWidth(0)));
  FColumnWidths[0] = state.ReadValue(QStringLiteral("LVCol1Width"), Listview1->columnWidth(1));
  for (int c = 2; c <= DetailColumnCount; ++c)
    FColumnWidths[size_t(c - 1)] = state.ReadValue(QStringLiteral("LVCol%1Width").arg(c), DetailDefaultWidth);
  FSortColumn = state.ReadValue(QStringLiteral("SortColumn"), 0);
  FSortAscending = state.ReadValue(QStringLiteral("SortAscending"), true);
}

void TLibManForm::SaveListState(TFormStatePersist &state) {
  state.WriteValue(QStringLiteral("ETWidth"), ElemTree->width());
  const bool details = miShowDetails->isChecked();
  state.WriteValue(QStringLiteral("ShowDetails"), details);
  state.WriteValue(QStringLiteral("LVCol0Width"), Listview1->columnWidth(0));
  // Hidden detail columns are kept at their remembered widths, not at none.
  for (int c = 1; c <= DetailColumnCount; ++c)
    state.WriteValue(QStringLiteral("LVCol%1Width").arg(c),
                     details ? Listview1->columnWidth(c) : FColumnWidths[size_t(c - 1)]);
  state.WriteValue(QStringLiteral("SortColumn"), Listview1->header()->sortIndicatorSection());
  state.WriteValue(QStringLiteral("SortAscending"), Listview1->header()->sortIndicatorOrder() == Qt::AscendingOrder);
}

void TLibManForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ApplyDetailColumns();
  Listview1->sortByColumn(std::clamp(FSortColumn, 0, Listview1->columnCount() - 1),
                          FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TLibManForm::done(int result) {
  FormStatePersist1->Save();
  QDialog::done(result);
}

TLibManForm::~TLibManForm() = default;

QString TLibManForm::LibraryName() const { return QFileInfo(FLibraryPath).fileName(); }

QString TLibManForm::LibraryFolder() const { return AddTrailingBackslash(QFileInfo(FLibraryPath).path()); }

TLibManForm::TNode TLibManForm::NodeOf(const QTreeWidgetItem &item) {
  return {item.data(0, NodeTypeRole).toInt(), item.data(0, NodeSubClassRole).toInt()};
}

TL_Data TLibManForm::RowData(const QTreeWidgetItem &item) {
  const QVariantList v = item.data(0, RowDataRole).toList();
  if (v.size() != 5)
    return {};
  return {v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toBool()};
}

QString ReferenceLibraryPath() {
  const QString folder = LibManCalls().ReferenceLibrariesFolder ? LibManCalls().ReferenceLibrariesFolder() : QString();
  return folder.isEmpty() ? QString() : AddTrailingBackslash(folder) + QString::fromLatin1(ReferenceLibraryName);
}

bool ReferenceLibraryExists() {
  const QString path = ReferenceLibraryPath();
  return !path.isEmpty() && LibraryFilesExist(path);
}

void TLibManForm::MakeLibraryTheLast(const QString &name, const QString &folder) {
  ProgramSettings.LastLibName = name;
  ProgramSettings.LastLibPath = folder;
  libNameLabel1->setText(name);
  libPathLabel1->setText(folder);
}

void TLibManForm::ConnectLibrary(const QString &name, const QString &folder) {
  const QString keys = AddTrailingBackslash(folder) + name + QString::fromLatin1(KeyTableSuffix);
  const QString data = AddTrailingBackslash(folder) + name + QString::fromLatin1(DataTableSuffix);
  FWritable = !IsReadOnlyFile(keys) && !IsReadOnlyFile(data);
  if (!FLibrary->OpenLibraryTables(name, folder, false, !FWritable, false, false))
    throw EDBEngineError(TDBErrorKind::Missing, name, QStringLiteral("Error opening library,  please check that Library 1 exists"));
  QPalette palette = libNameLabel1->palette();
  palette.setColor(QPalette::WindowText, FWritable ? Qt::blue : Qt::red);
  libNameLabel1->setPalette(palette);
  FLibraryPath = AddTrailingBackslash(folder) + name;
}

void TLibManForm::OpenLibrary(const QString &name, const QString &folder) {
  ::AddKeyTableFields(name, folder);
  FLibrary->CloseLibraryTables();
  ConnectLibrary(name, folder);
  MakeLibraryTheLast(name, folder);
  Listview1->clear();
}

void TLibManForm::FillLibraryList() {
  const TActiveNetworkLibraries network =
      LibManCalls().ActiveNetworkLibraries ? LibManCalls().ActiveNetworkLibraries() : TActiveNetworkLibraries();
  Cbo_LibList->clear();
  Pan_LibList->setVisible(network.Active);
  if (!network.Active)
    return;
  Cbo_LibList->addItem(QStringLiteral("KAVRO Reference Library"), ReferenceLibraryPath());
  Cbo_LibList->addItem(QStringLiteral("a library that is not used by your network"), QString());
  Cbo_LibList->addItem(QStringLiteral("the 1st library used by your network"), network.Library1);
  if (!network.Library2.isEmpty())
    Cbo_LibList->addItem(QStringLiteral("the 2nd library used by your network"), network.Library2);
  Cbo_LibList->setCurrentIndex(
      LibraryName().compare(QString::fromLatin1(ReferenceLibraryName), Qt::CaseInsensitive) == 0 ? leReference
                                                                                                 : leNetwork1);
}

bool TLibManForm::LoadWindow() {
  try {
    ButtonChange->setText(GetMessageText(5, 8001, 71));
    ButtonChange->setEnabled(bool(LibManCalls().SelectOrCreateLibrary));
    ButtonLibMemo->setText(GetMessageText(5, 8001, 70));
    LibNameLabel->setText(GetMessageText(5, 8001, 84));
    LibPathLabel->setText(GetMessageText(5, 8001, 85));
    if (LibManCalls().CloseNetworkLibraries)
      LibManCalls().CloseNetworkLibraries();
    const QString name = LibraryName();
    const QString folder = LibraryFolder();
    MakeLibraryTheLast(name, folder);
    FillLibraryList();
    try {
      ::AddKeyTableFields(name, folder);
    } catch (const EDBEngineError &e) {
      // Another user holds the table, or it may not be written: the library is shown as it is.
      if (e.Kind() != TDBErrorKind::Locked && e.Kind() != TDBErrorKind::ReadOnly)
        throw;
    }
    ConnectLibrary(name, folder);
    OpenMemoTable();
    {
      const QSignalBlocker quiet(ElemTree);
      BuildTree();
      if (ElemTree->topLevelItemCount() > 0)
        ElemTree->setCurrentItem(ElemTree->topLevelItem(0));
    }
    ElemTreeChange();
    return true;
  } catch (const EDBEngineError &e) {
    if (e.Kind() == TDBErrorKind::Missing)
      ShowErrorMessage(QStringLiteral("Error opening library,  please check that Library 1 exists"));
    else
      ShowAdviseIssueError(QStringLiteral("TLibManForm.LoadWindow"), QStringLiteral("Error loading Library Management window"),
                           e.Message());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.LoadWindow"), QStringLiteral("Error loading Library Management window"),
                         MessageOf(e));
  }
  return false;
}

QTreeWidgetItem *TLibManForm::AddNode(QTreeWidgetItem *parent, const QString &caption, int typeCode, int subClass) {
  auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ElemTree);
  item->setText(0, caption);
  item->setIcon(0, KindIcon(typeCode));
  item->setData(0, NodeTypeRole, typeCode);
  item->setData(0, NodeSubClassRole, subClass);
  return item;
}

void TLibManForm::AddManufacturerNodes(QTreeWidgetItem *parent, int typeCode, int subClass) {
  AddNode(parent, QString::fromLatin1(MiscellaneousNodeCaption), typeCode, subClass);
  TManufacturerList makers;
  makers.Load(typeCode, subClass);
  for (int i = 0; i < makers.Count(); ++i)
    AddNode(parent, makers.GetItem(i).Name, typeCode, subClass);
}

void TLibManForm::BuildTree() {
  const auto msg = [](int context, int number) { return GetMessageText(5, context, number); };
  const bool exporter = FMode == lmExporter;
  ElemTree->clear();
  AddNode(nullptr, msg(8020, 2), tcLine, 0);
  AddManufacturerNodes(AddNode(nullptr, msg(8020, 3), tcCable, -11000), tcCable, 0);
  QTreeWidgetItem *tx = AddNode(nullptr, msg(8020, 4), tcTransformer, -5000);
  for (int n = 2; n <= 4; ++n)
    AddNode(tx, msg(8020, 43 + n), tcTransformer, n);
  AddNode(nullptr, msg(8020, 5), tcTapChanger, 0);
  for (const auto &[t, group] : {std::pair{tcInductionMachine, -3000}, std::pair{tcSynchronousMachine, -4000}}) {
    QTreeWidgetItem *machines = AddNode(nullptr, msg(8020, t), t, group);
    AddNode(machines, msg(8020, 142), t, 1);
    AddNode(machines, msg(8020, 143), t, 2);
  }
  if (!exporter) {
    QTreeWidgetItem *wind = AddNode(nullptr, msg(8020, 21), tcWindTurbineModel, -6000);
    AddNode(wind, msg(8020, 149), tcWindTurbineModel, 0);
    AddNode(wind, msg(8020, 150), tcWindTurbineModel, 1);
  }
  QTreeWidgetItem *shunts = AddNode(nullptr, msg(8020, 9), tcShunt, -2000);
  struct TShuntGroup {
    int Caption, Group, First, Last;
  };
  for (const TShuntGroup &g : {TShuntGroup{82, -2001, 1, 8}, TShuntGroup{84, -2002, 9, 13}, TShuntGroup{83, -2003, 14, 18}}) {
    QTreeWidgetItem *group = AddNode(shunts, msg(8014, g.Caption), tcShunt, g.Group);
    for (int s = g.First; s <= g.Last; ++s)
      AddNode(group, msg(8014, 9 + s), tcShunt, s);
  }
  QTreeWidgetItem *current = AddNode(shunts, msg(8014, 85), tcShunt, -2004);
  AddNode(current, msg(8014, 86), tcShunt, 19);
  AddNode(current, msg(8014, 87), tcShunt, 20);
  if (!exporter) {
    QTreeWidgetItem *special = AddNode(shunts, msg(8014, 88), tcShunt, -2005);
    AddNode(special, msg(8014, 89), tcShunt, 21);
    AddNode(special, msg(8014, 107), tcShunt, 22);
  }
  QTreeWidgetItem *breakers = AddNode(nullptr, QStringLiteral("Circuit Breaker"), tcSwitch, -10000);
  for (int n = 1; n <= 6; ++n)
    AddManufacturerNodes(AddNode(breakers, ElementTypeName(tcSwitch, n), tcSwitch, -10000 - n), tcSwitch, n);
  QTreeWidgetItem *devices = AddNode(nullptr, msg(8020, 11), -1, 0);
  AddManufacturerNodes(AddNode(devices, msg(8017, 3), tcProtectionDevice, -1002), tcProtectionDevice, 4);
  AddManufacturerNodes(AddNode(devices, msg(8017, 0), tcProtectionDevice, -1001), tcProtectionDevice, 11);
  if (HasCommandLineSwitch(QStringLiteral("legacyPD"))) {
    AddNode(devices, msg(8017, 140), tcProtectionDevice, 12);
    AddNode(devices, msg(8017, 141), tcProtectionDevice, 14);
    AddManufacturerNodes(AddNode(devices, msg(8017, 142), tcProtectionDevice, -1003), tcProtectionDevice, 15);
    AddNode(devices, msg(8017, 5), tcProtectionDevice, 13);
  }
  AddManufacturerNodes(AddNode(devices, msg(8017, 147), tcProtectionDevice, -1004), tcProtectionDevice, 16);
  QTreeWidgetItem *tripUnits = AddNode(devices, msg(8017, 162), tcProtectionDevice, -1005);
  const std::pair<const char *, int> units[] = {{"Electronic", 17}, {"Thermal-magnetic", 18}, {"Magnetic", 19}};
  for (const auto &[caption, s] : units)
    AddManufacturerNodes(AddNode(tripUnits, QString::fromLatin1(caption), tcProtectionDevice, -1006 - (s - 17)),
                         tcProtectionDevice, s);
  if (!exporter) {
    AddNode(nullptr, msg(8020, 12), tcAvr, 0);
    AddNode(nullptr, msg(8020, 13), tcGovernor, 0);
  }
  QTreeWidgetItem *series = AddNode(nullptr, msg(8020, 14), tcSeriesElement, -7000);
  for (int s = 0; s <= 2; ++s)
    AddNode(series, msg(8011, 5 + s), tcSeriesElement, s);
  AddNode(nullptr, msg(8020, 18), tcMechanicalLoad, 0);
  QTreeWidgetItem *harmonics = AddNode(nullptr, msg(8026, 0), tcHarmonicData, -9000);
  AddNode(harmonics, msg(8026, 70), tcHarmonicData, 0);
  AddNode(harmonics, msg(8026, 71), tcHarmonicData, 1);
  QTreeWidgetItem *functions = AddNode(nullptr, msg(8018, 0), tcTimeVariantFunction, -8000);
  AddNode(functions, msg(8020, 152), tcTimeVariantFunction, 0);
  AddNode(functions, msg(8020, 153), tcTimeVariantFunction, 1);
  ElemTree->setRootIsDecorated(ProgramSettings.ShowExplorerLines);
  if (ProgramSettings.AutoExpandExplorer)
    ElemTree->expandAll();
}

void TLibManForm::ElemTreeChange() {
  if (FMode != lmManager)
    UpdateSharedKeySelection();
  if (const QTreeWidgetItem *item = ElemTree->currentItem())
    FNode = NodeOf(*item);
  LoadListView();
  if (FMode != lmManager) {
    UpdateListSelection();
    Timer1->start();
  }
}

QStringList TLibManForm::BaseKeyQueryLines() const {
  QStringList lines = {QStringLiteral("SELECT"),          QStringLiteral("  o.KEYID,"),     QStringLiteral("  o.TYPECODE,"),
                       QStringLiteral("  o.SUBCLASS,"),   QStringLiteral("  o.KEYNAME,"),   QStringLiteral("  o.DESCRIPTION,"),
                       QStringLiteral("  o.CURRENT_VERSION,"), QStringLiteral("  o.KEYSTATUS,"), QStringLiteral("  o.STARTDATE,"),
                       QStringLiteral("  o.RECDATE,"),    QStringLiteral("  o.START_ID,"), QStringLiteral("  o.CHANGE_ID"),
                       QStringLiteral("FROM")};
  lines << QStringLiteral("  ") + SqlIdentifier(FLibrary->KeyTable().TableName()) + QStringLiteral(" o INNER JOIN");
  lines << QStringLiteral("  ") + SqlIdentifier(FLibrary->DataTable().TableName()) + QStringLiteral(" i ON");
  lines << QStringLiteral("  ((o.KEYID = i.KEYID) AND (o.CURRENT_VERSION = i.KEYVERSION))") << QStringLiteral("WHERE")
        << QStringLiteral("  (i.RECNUMBER=0)");
  if (!FShowDeletedKeys)
    lines << QStringLiteral("AND (o.KEYSTATUS=0)");
  return lines;
}

void TLibManForm::LoadListView() {
  try {
    Listview1->setSortingEnabled(false);
    Listview1->clear();
    const int t = FNode.TypeCode;
    const int s = FNode.SubClass;
    TQuery query{TDatabase(LibraryFolder())};
    QStringList lines = BaseKeyQueryLines();
    lines << QStringLiteral("AND (o.TYPECODE=:TypeCode)");
    std::optional<int> subClass;
    std::optional<int> maker;
    if (IsManufacturerNode(t, s)) {
      FManufacturers->Load(t, s);
      const QTreeWidgetItem *item = ElemTree->currentItem();
      maker = FManufacturers->GetCodeByName(item ? item->text(0) : QString());
      if (s == 4)
        lines << QStringLiteral("AND (o.SUBCLASS IN (4,40,400,4000))");
      else {
        lines << SubClassCondition();
        subClass = s;
      }
      lines << (*maker == UnlistedManufacturer ? QStringLiteral("AND ((i.REALVAL30=:Maker) OR (i.REALVAL30 IS NULL))")
                                               : QStringLiteral("AND (i.REALVAL30=:Maker)"));
    } else if (s <= -10001 && s >= -10006) {
      lines << SubClassCondition();
      subClass = -10000 - s;
    } else if (s == -2000) {
      if (FMode == lmExporter)
        lines << QStringLiteral("AND (o.SUBCLASS BETWEEN 1 AND 20)");
    } else {
      const auto row = std::find_if(std::begin(NodeConditions), std::end(NodeConditions),
                                    [s](const TNodeCondition &c) { return c.SubClass == s; });
      if (row == std::end(NodeConditions)) {
        lines << SubClassCondition();
        subClass = s;
      } else if (row->Condition && QLatin1String(row->Condition) == QLatin1String("=")) {
        lines << SubClassCondition();
        subClass = row->Value;
      } else if (row->Condition) {
        lines << QString::fromLatin1(row->Condition);
      }
    }
    query.SetSQL(lines);
    query.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(t);
    if (subClass)
      query.ParamByName(QStringLiteral("SubClass")).SetAsInteger(*subClass);
    if (maker)
      query.ParamByName(QStringLiteral("Maker")).SetAsInteger(*maker);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      auto *item = new TKeyItem(Listview1, *this);
      item->setText(0, query.FieldByName(QStringLiteral("KEYNAME")).AsString());
      item->setText(1, query.FieldByName(QStringLiteral("DESCRIPTION")).AsString());
      item->setText(2, query.FieldByName(QStringLiteral("START_ID")).AsString());
      item->setText(4, query.FieldByName(QStringLiteral("CHANGE_ID")).AsString());
      for (const auto &[column, field] : {std::pair{3, "STARTDATE"}, std::pair{5, "RECDATE"}}) {
        const QDate date = query.FieldByName(QString::fromLatin1(field)).AsDate();
        item->setText(column, QLocale().toString(date, QLocale::ShortFormat));
        item->setData(column, DateRole, date);
      }
      item->setData(0, RowDataRole,
                    QVariantList{query.FieldByName(QStringLiteral("KEYID")).AsInteger(),
                                 query.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger(),
                                 query.FieldByName(QStringLiteral("SUBCLASS")).AsInteger(), t,
                                 query.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() == KeyStatusDeleted});
    }
    Listview1->setSortingEnabled(true);
  } catch (const std::exception &e) {
    int count = 0;
    ShowAdviseIssueError(QStringLiteral("TLibManForm.LoadListView"),
                         FormatMessageText(5, 8001, 63, {FLibraryPath}, count) + QStringLiteral(", : ") + MessageOf(e),
                         QString());
  }
}

int TLibManForm::ListView1Compare(const QTreeWidgetItem &a, const QTreeWidgetItem &b, int column) const {
  if (a.columnCount() < 2 || b.columnCount() < 2 || column < 0)
    return 0;
  if (column == 3 || column == 5) {
    const QDate da = a.data(column, DateRole).toDate();
    const QDate db = b.data(column, DateRole).toDate();
    return da < db ? -1 : db < da ? 1 : 0;
  }
  return CompareNamesBySortOption(a.text(column), b.text(column));
}

void TLibManForm::AddKeyToSelection(int typeCode, int subClass, const QString &keyName, int keyVersion, int keyId) {
  if (AcceptKeyKind(typeCode, subClass))
    SharedKeySelection().Add({typeCode, subClass, keyId, keyVersion, keyName.left(12), false, 0});
}

void TLibManForm::UpdateSharedKeySelection() {
  for (const TLibKeyIdentity &key : FContribution)
    SharedKeySelection().Remove(key);
  FContribution.clear();
  for (QTreeWidgetItem *item : Listview1->selectedItems()) {
    const TL_Data data = RowData(*item);
    AddKeyToSelection(data.TypeCode, data.SubClass, item->text(0), data.KeyVersion, data.KeyId);
    FContribution.insert({data.TypeCode, data.SubClass, data.KeyId});
  }
}

void TLibManForm::UpdateListSelection() {
  FContribution.clear();
  bool any = false;
  for (int i = 0; i < Listview1->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = Listview1->topLevelItem(i);
    const TL_Data data = RowData(*item);
    const TLibKeyIdentity key{data.TypeCode, data.SubClass, data.KeyId};
    const bool selected = SharedKeySelection().Contains(key);
    item->setSelected(selected);
    if (selected) {
      FContribution.insert(key);
      any = true;
    }
  }
  if (any)
    Listview1->setFocus();
}

void TLibManForm::SelectAllListedKeys() {
  Listview1->selectAll();
  Listview1->setFocus();
}

void TLibManForm::SelectAllKeysInLibrary() {
  SharedKeySelection().Clear();
  try {
    TQuery query{TDatabase(LibraryFolder())};
    query.SetSQL(BaseKeyQueryLines());
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      const QString name = query.FieldByName(QStringLiteral("KEYNAME")).AsString();
      if (name.trimmed().isEmpty() || query.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger() == KeyStatusDeleted)
        continue;
      AddKeyToSelection(query.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                        query.FieldByName(QStringLiteral("SUBCLASS")).AsInteger(), name,
                        query.FieldByName(QStringLiteral("CURRENT_VERSION")).AsInteger(),
                        query.FieldByName(QStringLiteral("KEYID")).AsInteger());
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.SelectAllKeysInLibrary"), QString(), MessageOf(e));
  }
  UpdateListSelection();
}

void TLibManForm::ClearKeySelection() {
  SharedKeySelection().Clear();
  UpdateListSelection();
}

void TLibManForm::OpenMemoTable() {
  FMemoTable = std::make_unique<TTable>(TDatabase(LibraryFolder()), FLibrary->KeyTable().TableName());
  FMemoTable->SetReadOnly(!FWritable);
  FMemoTable->Open();
  FMemoTable->SetCachedUpdates(FWritable);
  FMemoTable->FindKey({LibraryHeaderKeyId});
}

void TLibManForm::CloseMemoTable() {
  if (!FMemoTable)
    return;
  try {
    if (FMemoTable->UpdatesPending())
      FMemoTable->ApplyUpdates();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.CloseMemoTable"), QString(), MessageOf(e));
  }
  FMemoTable.reset();
}

void TLibManForm::ButtonLibMemoClick() {
  if (!FMemoTable || !FMemoTable->FindKey({LibraryHeaderKeyId}))
    return;
  int count = 0;
  ShowNetMemoForm(FormatMessageText(5, 8001, 96, {LibraryName()}, count), QStringLiteral("KEYMEMO"), *FMemoTable,
                  FMemoTable->ReadOnly());
}

void TLibManForm::ButtonChangeClick() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    CloseMemoTable();
    QString name = ProgramSettings.LastLibName;
    QString folder = ProgramSettings.LastLibPath;
    if (LibManCalls().SelectOrCreateLibrary && LibManCalls().SelectOrCreateLibrary(name, folder)) {
      FLibrary->CloseLibraryTables();
      OpenLibrary(name, folder);
      if (Pan_LibList->isVisible() || Cbo_LibList->count() > 0) {
        Cbo_LibList->setCurrentIndex(leOther);
        const QString path = AddTrailingBackslash(folder) + name;
        for (int i = 0; i < Cbo_LibList->count(); ++i)
          if (Cbo_LibList->itemData(i).toString().compare(path, Qt::CaseInsensitive) == 0) {
            Cbo_LibList->setCurrentIndex(i);
            break;
          }
      }
    }
    OpenMemoTable();
    LoadListView();
  } catch (const EDBEngineError &e) {
    if (e.Kind() == TDBErrorKind::Locked) {
      const auto *locked = dynamic_cast<const EDBTableLocked *>(&e);
      const QString user = locked && !locked->Holder().isEmpty() ? locked->Holder() : QStringLiteral("another user");
      ShowErrorMessage(QStringLiteral("The library you have selected is opened by another user (") + user +
                       QStringLiteral("). Please try and open this library after ") + user +
                       QStringLiteral(" has closed it down."));
    } else
      ShowAdviseIssueError(QStringLiteral("TLibManForm.ButtonChangeClick"), QString(), e.Message());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.ButtonChangeClick"), QString(), MessageOf(e));
  }
  QGuiApplication::restoreOverrideCursor();
}

void TLibManForm::Cbo_LibListSelect(int index) {
  if (index == leOther) {
    ButtonChangeClick();
    return;
  }
  const QString path = Cbo_LibList->itemData(index).toString();
  if (index == leReference && !QFileInfo::exists(path + QString::fromLatin1(KeyTableSuffix))) {
    ShowInfoMessage(QStringLiteral("Unable to locate the KAVRO Reference Library"));
    Cbo_LibList->setCurrentIndex(leOther);
    ButtonChangeClick();
    return;
  }
  try {
    CloseMemoTable();
    OpenLibrary(QFileInfo(path).fileName(), AddTrailingBackslash(QFileInfo(path).path()));
    OpenMemoTable();
    LoadListView();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.Cbo_LibListSelect"), QString(), MessageOf(e));
  }
}

void TLibManForm::ApplyDetailColumns() {
  // Without the details the description takes what the name leaves of the list's width.
  const bool details = miShowDetails->isChecked();
  QHeaderView *header = Listview1->header();
  header->setStretchLastSection(!details);
  header->setMinimumSectionSize(details ? DetailMinimumWidth : 0);
  for (int c = 2; c <= DetailColumnCount; ++c)
    Listview1->setColumnHidden(c, !details);
  if (details)
    for (int c = 1; c <= DetailColumnCount; ++c)
      Listview1->setColumnWidth(c, FColumnWidths[size_t(c - 1)]);
}

void TLibManForm::miShowDetailsClick() {
  if (!miShowDetails->isChecked())
    for (int c = 1; c <= DetailColumnCount; ++c)
      FColumnWidths[size_t(c - 1)] = Listview1->columnWidth(c);
  ApplyDetailColumns();
}

void TLibManForm::miNaturalTextComparisonClick() {
  ProgramSettings.NaturalTextComparison = !ProgramSettings.NaturalTextComparison;
  LoadListView();
}

void TLibManForm::closeEvent(QCloseEvent *event) {
  CloseMemoTable();
  QDialog::closeEvent(event);
}

bool TLibManForm::CheckTargetConsistency(const QString &targetName, const QString &targetFolder) {
  return CheckLibraryConsistency(targetName, targetFolder);
}

bool TLibManForm::CopyKeys(const QString &targetName, const QString &targetFolder, QProgressBar *progress) {
  return CopyLibraryKeys(*FLibrary, SharedKeySelection(), targetName, targetFolder, progress);
}

bool TLibManForm::LoadKeysFromLibrary(TSharedKeySelection &keys, const QString &sourcePath, const QString &targetPath) {
  const QFileInfo source(sourcePath);
  const QFileInfo target(targetPath);
  FLibrary->CloseLibraryTables();
  if (!FLibrary->OpenLibraryTables(source.fileName(), AddTrailingBackslash(source.path()), false, false, false, false))
    return false;
  try {
    return CopyLibraryKeys(*FLibrary, keys, target.fileName(), AddTrailingBackslash(target.path()), nullptr);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibManForm.LoadKeysFromLibrary"), QString(), MessageOf(e));
    return false;
  }
}
