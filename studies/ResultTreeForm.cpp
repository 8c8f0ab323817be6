#include "studies/ResultTreeForm.h"

#include "components/FormStatePersist.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ItemTextType = 6, ItemUnitsType = 600, ItemSymbolType = 60;
constexpr int ItemContextBase = 13000;
// The captions of element kinds in the tree.
constexpr int KindCaptionContext = 13100;
// User-defined fields follow the catalogue items of element data.
constexpr int UserFieldItemBase = 500;
constexpr int NoElementKind = -1;
constexpr int StudyKindRole = Qt::UserRole, ElementKindRole = Qt::UserRole + 1;

// A node of the tree below a study: an element kind, or a group (no element kind) of nodes.
// A node without a caption of its own takes the catalogue's caption of its element kind.
struct TNodeDef {
  int ElementKind;
  const char *Caption = nullptr;
  std::vector<TNodeDef> Children = {};
};

struct TStudyDef {
  int StudyKind;
  std::vector<TNodeDef> Children;
};

std::vector<TNodeDef> Kinds(std::initializer_list<int> kinds) {
  std::vector<TNodeDef> nodes;
  for (const int kind : kinds)
    nodes.push_back({kind});
  return nodes;
}

std::vector<TNodeDef> operator+(std::vector<TNodeDef> left, const std::vector<TNodeDef> &right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

const TNodeDef GridInfeed{142, "Grid Infeed"};

// The studies in the order the tree lists them; the make-and-break analyser only where the
// program offers it.
std::vector<TStudyDef> StudyNodes(bool makeAndBreak) {
  std::vector<TStudyDef> studies = {
      {stElementData, Kinds({1, 2, 3}) +
                          std::vector<TNodeDef>{{NoElementKind, "Transformers",
                                                 {{4, "Classic Data Entry"}, {143, "Nameplate Data Entry"}}}} +
                          Kinds({5}) +
                          std::vector<TNodeDef>{{NoElementKind, "Switches", {{6, "Switch"}, {141, "Circuit Breakers"}}}} +
                          Kinds({7, 8, 9, 10, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stLoadflow, Kinds({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stFault, std::vector<TNodeDef>{{NoElementKind, nullptr, {{0, "Short Circuit"}, {129, "Open Circuit"}}},
                                      {NoElementKind, nullptr, {{1, "Single Fault"}, {130, "Fault Survey"}}}} +
                    Kinds({2, 3, 4, 7, 8, 9, 10, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stMakeBreakDutyAnalyser, Kinds({1})},
      {stHarmonicInjection, Kinds({1, 2, 3, 4, 7, 8, 9, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stTransientStability, Kinds({0, 1, 2, 3, 4, 7, 8, 9, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stProtectionCoordination, Kinds({0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stIec909, Kinds({0, 1})},
      {stG54, Kinds({1, 2, 3, 4, 7, 8, 9, 14, 15}) + std::vector<TNodeDef>{GridInfeed}},
      {stArcFlash, Kinds({1})},
  };
  if (!makeAndBreak)
    std::erase_if(studies, [](const TStudyDef &s) { return s.StudyKind == stMakeBreakDutyAnalyser; });
  return studies;
}

// The fault study's two groups are captioned as the element kind of their first child.
QString NodeCaption(const TNodeDef &node) {
  if (node.Caption)
    return QLatin1String(node.Caption);
  const int kind = node.ElementKind == NoElementKind ? node.Children.front().ElementKind : node.ElementKind;
  return GetMessageText(ItemTextType, KindCaptionContext, kind);
}

void AddNodes(QTreeWidgetItem &parent, int studyKind, const std::vector<TNodeDef> &nodes) {
  for (const TNodeDef &node : nodes) {
    auto *item = new QTreeWidgetItem(&parent, {NodeCaption(node)});
    item->setData(0, StudyKindRole, studyKind);
    item->setData(0, ElementKindRole, node.ElementKind);
    AddNodes(*item, studyKind, node.Children);
  }
}

void CollectLeaves(const QTreeWidgetItem &node, std::vector<std::pair<int, int>> &leaves) {
  if (node.childCount() == 0) {
    const int kind = node.data(0, ElementKindRole).toInt();
    if (kind != NoElementKind)
      leaves.emplace_back(node.data(0, StudyKindRole).toInt(), kind);
    return;
  }
  for (int i = 0; i < node.childCount(); ++i)
    CollectLeaves(*node.child(i), leaves);
}

// A catalogue text longer than a label column holds is not used.
QString ShortText(int type, int context, int number) {
  const QString text = GetMessageText(type, context, number);
  return text.size() > 10 ? QString() : text;
}

bool EndsItemList(const QString &description) {
  return description.left(5) == QLatin1String("Undef") || description.left(5) == QLatin1String("Overl");
}

const QPixmap &TickPicture() {
  static const QPixmap tick = [] {
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2.2));
    painter.drawPolyline(QPolygonF{QPointF(2, 7.5), QPointF(5.5, 11), QPointF(12, 3)});
    return picture;
  }();
  return tick;
}

} // namespace

TResultTreeForm::TResultTreeForm(TNetDiagWin &AWindow) : QDialog(&AWindow), FWindow(AWindow) {
  setObjectName(QStringLiteral("ResultTreeForm"));
  setWindowTitle(GetMessageText(5, 8022, 2));
  setMinimumSize(450, 240);
  Chk_ShowSymbol = new QCheckBox(QStringLiteral("Include Symbols"), this);
  Chk_ShowSymbol->setObjectName(QStringLiteral("Chk_ShowSymbol"));
  Chk_ShowUnits = new QCheckBox(QStringLiteral("Include Units"), this);
  Chk_ShowUnits->setObjectName(QStringLiteral("Chk_ShowUnits"));
  Chk_ShowUnits->setVisible(false);
  Lab_NumDecimalPlaces = new QLabel(QStringLiteral("Number of Decimal Places:"), this);
  Lab_NumDecimalPlaces->setObjectName(QStringLiteral("Lab_NumDecimalPlaces"));
  Ed_NumDecimalPlaces = new QSpinBox(this);
  Ed_NumDecimalPlaces->setObjectName(QStringLiteral("Ed_NumDecimalPlaces"));
  Ed_NumDecimalPlaces->setRange(0, 5);
  Lab_NumDecimalPlaces->setBuddy(Ed_NumDecimalPlaces);

  ResultTreeView = new QTreeWidget(this);
  ResultTreeView->setObjectName(QStringLiteral("ResultTreeView"));
  ResultTreeView->setHeaderLabel(QStringLiteral(" Studies"));
  ResultTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DrawGrid1 = new QTableWidget(this);
  DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
  DrawGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DrawGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DrawGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DrawGrid1->horizontalHeader()->hide();
  DrawGrid1->verticalHeader()->hide();
  DrawGrid1->setShowGrid(false);
  DrawGrid1->installEventFilter(this);
  DrawGrid1->viewport()->installEventFilter(this);
  auto *resultsPane = new QWidget(this);
  auto *resultsLayout = new QVBoxLayout(resultsPane);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  resultsLayout->addWidget(new QLabel(QStringLiteral(" Results"), resultsPane));
  resultsLayout->addWidget(DrawGrid1);
  auto *treePane = new QWidget(this);
  auto *treeLayout = new QVBoxLayout(treePane);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->addWidget(ResultTreeView);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->addWidget(treePane);
  Splitter1->addWidget(resultsPane);
  Splitter1->setStretchFactor(1, 1);

  const auto button = [this](const char *name, const char *caption) {
    auto *b = new QPushButton(QLatin1String(caption), this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  OKButton = button("OKButton", "&OK");
  OKButton->setDefault(true);
  But_SelectAll = button("But_SelectAll", "&Select All");
  But_ClearAll = button("But_ClearAll", "Clear &All");
  But_Defaults = button("But_Defaults", "&Defaults");
  CancelButton = button("CancelButton", "&Cancel");

  auto *options = new QHBoxLayout;
  options->addWidget(Chk_ShowSymbol);
  options->addWidget(Chk_ShowUnits);
  options->addStretch();
  options->addWidget(Lab_NumDecimalPlaces);
  options->addWidget(Ed_NumDecimalPlaces);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {OKButton, But_SelectAll, But_ClearAll, But_Defaults, CancelButton})
    buttons->addWidget(b);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(options);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(buttons);

  connect(ResultTreeView, &QTreeWidget::currentItemChanged, this, &TResultTreeForm::ResultTreeViewChange);
  connect(OKButton, &QPushButton::clicked, this, &TResultTreeForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(But_SelectAll, &QPushButton::clicked, this, &TResultTreeForm::But_SelectAllClick);
  connect(But_ClearAll, &QPushButton::clicked, this, &TResultTreeForm::But_ClearAllClick);
  connect(But_Defaults, &QPushButton::clicked, this, &TResultTreeForm::But_DefaultsClick);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &s) { FormStatePersist1RestoreExtraData(s); };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &s) { FormStatePersist1SaveExtraData(s); };
  FormStatePersist1->Loaded();
  FormShow();
}

TResultTreeForm::~TResultTreeForm() = default;

void TResultTreeForm::FormShow() {
  const TViewingOptions &options = *FWindow.Network()->ViewingOptions;
  Chk_ShowSymbol->setChecked(options.IncludeSymbols);
  Chk_ShowUnits->setChecked(options.IncludeUnits);
  Ed_NumDecimalPlaces->setValue(options.DecimalPlaces);
  TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, FWindow.NetworkID()));
  if (vo.Exists()) {
    vo.SetReadOnly(true);
    vo.Open();
    FSelection.LoadFromRecord(vo);
  }
  FStoredSelection.Assign(FSelection);
  BuildTree();
}

void TResultTreeForm::BuildTree() {
  ResultTreeView->clear();
  for (const TStudyDef &study : StudyNodes(FWindow.MainWindow().IsMakeAndBreakEnabled())) {
    auto *top = new QTreeWidgetItem(ResultTreeView, {StudyTypeName(study.StudyKind)});
    top->setData(0, StudyKindRole, study.StudyKind);
    top->setData(0, ElementKindRole, NoElementKind);
    AddNodes(*top, study.StudyKind, study.Children);
    if (FWindow.ShownStudyType() > 0 && study.StudyKind == FWindow.ShownStudyType())
      top->setExpanded(true);
  }
}

void TResultTreeForm::ResultTreeViewChange() {
  const QTreeWidgetItem *node = ResultTreeView->currentItem();
  FStudyKind = node ? node->data(0, StudyKindRole).toInt() : -1;
  FElementKind = node ? node->data(0, ElementKindRole).toInt() : NoElementKind;
  Chk_ShowUnits->setVisible(FStudyKind > 0);
  FRows.clear();
  if (FElementKind != NoElementKind)
    FillItemRows();
  ShowRows();
}

void TResultTreeForm::FillItemRows() {
  const int context = ItemContextBase + FStudyKind;
  for (int number = 100 * FElementKind + 1, item = 1;; ++number, ++item) {
    const QString description = GetMessageText(ItemTextType, context, number);
    if (EndsItemList(description))
      break;
    const QString symbol = ShortText(ItemSymbolType, context, number);
    // The arc-flash hazard items belong to the arc-flash results window's label mode.
    if (FStudyKind == stArcFlash && (symbol.compare(QLatin1String("hrc"), Qt::CaseInsensitive) == 0 ||
                                     symbol.compare(QLatin1String("bpa"), Qt::CaseInsensitive) == 0))
      continue;
    FRows.push_back({description, symbol, ShortText(ItemUnitsType, context, number), item});
  }
  if (FStudyKind != stElementData)
    return;
  TUserDefinedFieldColl &fields = FWindow.Network()->UserDefinedFields->GetFieldsOfType(MapSubElementTypeCode(FElementKind));
  for (int i = 0; i < fields.Count(); ++i) {
    const TUserDefinedField &field = *fields.GetItem(i);
    QString description = field.GetCaptionWithUnits(false);
    if (description.endsWith(QLatin1Char(':')))
      description.chop(1);
    FRows.push_back({description, field.Symbol, field.Units, UserFieldItemBase + field.Number()});
  }
}

void TResultTreeForm::ShowRows() {
  const bool kind = FElementKind != NoElementKind;
  DrawGrid1->clear();
  DrawGrid1->setColumnCount(FStudyKind == stElementData ? 3 : 4);
  DrawGrid1->setRowCount(kind ? int(FRows.size()) + 1 : 0);
  if (!kind)
    return;
  const QStringList heading{QString(), QStringLiteral("Description"), QStringLiteral("Symbol"), QStringLiteral("Units")};
  for (int column = 1; column < DrawGrid1->columnCount(); ++column) {
    auto *cell = new QTableWidgetItem(heading[column]);
    QFont bold = cell->font();
    bold.setBold(true);
    cell->setFont(bold);
    cell->setFlags(Qt::ItemIsEnabled);
    DrawGrid1->setItem(0, column, cell);
  }
  for (int row = 0; row < int(FRows.size()); ++row) {
    const TItemRow &r = FRows[size_t(row)];
    const QString texts[] = {QString(), r.Description, r.Symbol, r.Units};
    for (int column = 0; column < DrawGrid1->columnCount(); ++column)
      DrawGrid1->setItem(row + 1, column, new QTableWidgetItem(texts[column]));
  }
  DrawGrid1->setColumnWidth(0, TickPicture().width() + 4);
  DrawGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // The symbol and units columns fit their headings, which are bold, and their longest text.
  for (int column = 2; column < DrawGrid1->columnCount(); ++column)
    DrawGrid1->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  const int rowHeight = DrawGrid1->fontMetrics().height() + 4;
  for (int row = 0; row < DrawGrid1->rowCount(); ++row)
    DrawGrid1->setRowHeight(row, rowHeight);
  RepaintTicks();
}

void TResultTreeForm::RepaintTicks() {
  for (int row = 0; row < int(FRows.size()); ++row)
    if (QTableWidgetItem *cell = DrawGrid1->item(row + 1, 0))
      cell->setData(Qt::DecorationRole, FSelection.Contains(FStudyKind, FElementKind, FRows[size_t(row)].Item)
                                            ? QVariant(TickPicture())
                                            : QVariant());
}

void TResultTreeForm::ToggleRow(int ARow) {
  if (ARow < 1 || ARow > int(FRows.size()) || FElementKind == NoElementKind)
    return;
  FSelection.Toggle(FStudyKind, FElementKind, FRows[size_t(ARow - 1)].Item);
  RepaintTicks();
}

bool TResultTreeForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AWatched == DrawGrid1->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
    ToggleRow(DrawGrid1->rowAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint().y()));
  } else if (AWatched == DrawGrid1 && AEvent->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Space) {
    ToggleRow(DrawGrid1->currentRow());
    return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

std::vector<std::pair<int, int>> TResultTreeForm::SelectedLeaves() const {
  std::vector<std::pair<int, int>> leaves;
  if (const QTreeWidgetItem *node = ResultTreeView->currentItem())
    CollectLeaves(*node, leaves);
  return leaves;
}

int TResultTreeForm::CountCatalogueItems(int AStudyKind, int AElementKind) {
  TQuery query{TDatabase(GetConfigurationFolder())};
  // Number 0 of a context is the study's name, not an item.
  query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(MESSAGE_ID) AS NumRes"), QStringLiteral("FROM messages.db"),
                           QStringLiteral("WHERE (MESSAGE_TYPE=%1)").arg(ItemTextType),
                           QStringLiteral("AND (MESSAGE_CONTEXT=:CalcCode)"),
                           QStringLiteral("AND ((MESSAGE_ID/100)=:TypeCode)"), QStringLiteral("AND (MESSAGE_ID>0)")});
  query.ParamByName(QStringLiteral("CalcCode")).SetAsInteger(AStudyKind + ItemContextBase);
  query.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(AElementKind);
  query.Open();
  return query.FieldByName(QStringLiteral("NumRes")).AsInteger();
}

void TResultTreeForm::But_SelectAllClick() {
  for (const auto &[study, kind] : SelectedLeaves()) {
    const int count = CountCatalogueItems(study, kind);
    for (int item = 1; item <= count; ++item)
      FSelection.Include(study, kind, item);
    if (study != stElementData)
      continue;
    TUserDefinedFieldColl &fields = FWindow.Network()->UserDefinedFields->GetFieldsOfType(MapSubElementTypeCode(kind));
    for (int i = 0; i < fields.Count(); ++i)
      FSelection.Include(study, kind, UserFieldItemBase + fields.GetItem(i)->Number());
  }
  RepaintTicks();
}

void TResultTreeForm::But_ClearAllClick() {
  for (const auto &[study, kind] : SelectedLeaves())
    FSelection.RemoveKind(study, kind);
  RepaintTicks();
}

void TResultTreeForm::But_DefaultsClick() {
  for (const auto &[study, kind] : SelectedLeaves())
    FSelection.ResetKindToDefaults(study, kind);
  RepaintTicks();
}

bool TResultTreeForm::OptionsChanged() const {
  const TViewingOptions &options = *FWindow.Network()->ViewingOptions;
  return Chk_ShowSymbol->isChecked() != options.IncludeSymbols || Chk_ShowUnits->isChecked() != options.IncludeUnits ||
         Ed_NumDecimalPlaces->value() != options.DecimalPlaces || FSelection.Differs(FStoredSelection);
}

// The selection is stored even when nothing changed; only a change marks the network.
void TResultTreeForm::OKButtonClick() {
  if (OptionsChanged())
    FWindow.SetChangeFlag(FWindow.ChangeFlags() | 2);
  TTable vo(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::VO, FWindow.NetworkID()));
  vo.Open();
  if (!vo.Locate(QStringLiteral("NETID"), {FWindow.NetworkID()}))
    vo.First();
  if (vo.IsEmpty()) {
    vo.Append();
    vo.FieldByName(QStringLiteral("NETID")).SetAsInteger(FWindow.NetworkID());
    vo.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  } else {
    vo.Edit();
  }
  FSelection.SaveToRecord(vo);
  vo.Post();
  accept();
}

void TResultTreeForm::FormStatePersist1RestoreExtraData(TFormStatePersist &ASender) {
  const int width = ASender.ReadValue(QStringLiteral("TvWidth"), 180);
  Splitter1->setSizes({width, std::max(1, this->width() - width)});
}

void TResultTreeForm::FormStatePersist1SaveExtraData(TFormStatePersist &ASender) {
  ASender.WriteValue(QStringLiteral("TvWidth"), Splitter1->sizes().value(0));
}

void ShowResultTree(TNetDiagWin &AWindow) {
  TResultTreeForm form(AWindow);
  if (form.exec() != QDialog::Accepted || !form.OptionsChanged())
    return;
  TNetwork &network = *AWindow.Network();
  TViewingOptions &options = *network.ViewingOptions;
  options.IncludeSymbols = form.Chk_ShowSymbol->isChecked();
  options.IncludeUnits = form.Chk_ShowUnits->isChecked();
  options.DecimalPlaces = form.Ed_NumDecimalPlaces->value();
  network.SaveViewingOptions();
  if (AWindow.ShownStudyType() > 0) {
    AWindow.ShowResults(AWindow.ShownStudyType(), AWindow.ShownStudySeq(), AWindow.ShownStudyStage());
    return;
  }
  if (AWindow.ElementDataShown() ||
      (form.StoredSelection().ElementDataDiffers(form.Selection()) &&
       ConfirmYesNo(QStringLiteral("Your element data results selection has changed. Would you like to display the "
                                   "data on the diagram?"))))
    AWindow.ShowElementData();
}
