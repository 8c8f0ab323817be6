#include "diagram/NameSearchForm.h"

#include "components/FormStatePersist.h"
#include "components/qvLabels.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ZoomWin.h"
#include "foundation/FormRoutines.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "platform/tables/Table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

namespace {

QPointer<TNameSearchForm> &RunningForm() {
  static QPointer<TNameSearchForm> running;
  return running;
}

// The check boxes in the order of their names (CheckBox1 to CheckBox15) with their captions;
// the fifteenth is hidden and stands for the kinds that are never shown on their own.
constexpr std::array<const char *, 15> BoxCaptions{
    "Busbars",       "Lines",          "Cables",     "Transformers",        "Tap Changers",
    "Switches",      "Induction Machines", "Synchronous Machines", "Shunts", "Bus Sections",
    "Protection Devices", "Series Elements", "Wind Turbine Generators", "Grid Infeeds", ""};

// The box (1 to 15) of each filter entry 1 to 22.
constexpr std::array<int, 23> BoxOfEntry{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 15, 12, 13, 15, 15, 15, 15, 15, 15, 14};

// The two columns of the "Filter" group, by box number.
constexpr std::array<int, 7> LeftColumnBoxes{1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int, 7> RightColumnBoxes{8, 14, 9, 10, 11, 12, 13};

} // namespace

TNameSearchState &NameSearchState() {
  static TNameSearchState state;
  return state;
}

// ---- TNameSearchModel ----

void TNameSearchModel::SetRows(std::vector<const TNameSearchItem *> rows) {
  beginResetModel();
  FRows = std::move(rows);
  endResetModel();
}

const TNameSearchItem *TNameSearchModel::Item(int row) const {
  return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)] : nullptr;
}

int TNameSearchModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(FRows.size()); }

int TNameSearchModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TNameSearchModel::data(const QModelIndex &index, int role) const {
  const TNameSearchItem *item = Item(index.row());
  if (!item)
    return {};
  if (role == Qt::DisplayRole)
    return item->Field(index.column());
  // Rows 1, 3, 5 ... counted from 1 at the top: the first row is highlighted.
  if (role == Qt::BackgroundRole && HighlightOddRows)
    return QGuiApplication::palette().brush(index.row() % 2 == 0 ? QPalette::ToolTipBase : QPalette::Base);
  return {};
}

QVariant TNameSearchModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const std::array<QString, 3> captions{QStringLiteral("Element Type"), QStringLiteral("Element Identifier"),
                                               QStringLiteral("Element Description")};
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
    return captions[size_t(section)];
  return {};
}

// ---- TNameSearchForm ----

TNameSearchForm::TNameSearchForm(QWidget *parent) : QDialog(parent), FModel(new TNameSearchModel(this)) {
  setObjectName(QStringLiteral("NameSearchForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setMinimumSize(400, 400);
  BuildForm();
  // Wide enough for the filter captions in the screen's font, with room for a dozen rows.
  resize(std::max(400, minimumSizeHint().width() + 40), std::max(407, minimumSizeHint().height() + 200));
  // The boxes are ticked with their signals blocked, so that nothing is sorted or filled yet.
  const TNameSearchState &state = NameSearchState();
  for (int entry = 1; entry <= FilterEntryCount; ++entry) {
    QCheckBox *box = FFilterBoxes[size_t(entry)];
    const QSignalBlocker blocker(box);
    box->setChecked(state.Filters[size_t(entry)]);
  }
  MarkSortColumn();
  {
    const QSignalBlocker blocker(Cbo_SearchItem);
    Cbo_SearchItem->setCurrentIndex(state.SortColumn);
  }
  Ed_SearchItem->clear();
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &sender) {
    QHeaderView *head = LV_Element->header();
    head->resizeSection(0, sender.ReadValue(QStringLiteral("Section0Width"), head->sectionSize(0)));
    head->resizeSection(1, sender.ReadValue(QStringLiteral("Section1Width"), head->sectionSize(1)));
    miHighlightOddRows->setChecked(sender.ReadValue(QStringLiteral("HighlightOddRows"), false));
    FModel->HighlightOddRows = miHighlightOddRows->isChecked();
    Chk_MoveWindow->setChecked(sender.ReadValue(QStringLiteral("MoveWindow"), false));
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &sender) {
    sender.WriteValue(QStringLiteral("Section0Width"), LV_Element->header()->sectionSize(0));
    sender.WriteValue(QStringLiteral("Section1Width"), LV_Element->header()->sectionSize(1));
    sender.WriteValue(QStringLiteral("HighlightOddRows"), miHighlightOddRows->isChecked());
    sender.WriteValue(QStringLiteral("MoveWindow"), Chk_MoveWindow->isChecked());
  };
  FormStatePersist1->Loaded();
}

TNameSearchForm::~TNameSearchForm() = default;

void TNameSearchForm::BuildForm() {
  auto *filter = new QGroupBox(QStringLiteral("Filter"), this);
  filter->setObjectName(QStringLiteral("GroupBox_Filter"));
  auto *filterGrid = new QGridLayout(filter);
  std::array<QCheckBox *, 16> boxes{};
  for (int n = 1; n <= 15; ++n) {
    auto *box = new QCheckBox(QString::fromLatin1(BoxCaptions[size_t(n - 1)]), filter);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(n));
    connect(box, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    boxes[size_t(n)] = box;
  }
  for (int row = 0; row < 7; ++row) {
    filterGrid->addWidget(boxes[size_t(LeftColumnBoxes[size_t(row)])], row, 0);
    filterGrid->addWidget(boxes[size_t(RightColumnBoxes[size_t(row)])], row, 1);
  }
  boxes[15]->hide();
  for (int entry = 1; entry <= FilterEntryCount; ++entry)
    FFilterBoxes[size_t(entry)] = boxes[size_t(BoxOfEntry[size_t(entry)])];
  But_SelectAll = new QPushButton(QStringLiteral("Select All"), filter);
  But_SelectAll->setObjectName(QStringLiteral("But_SelectAll"));
  But_Clear = new QPushButton(QStringLiteral("Clear"), filter);
  But_Clear->setObjectName(QStringLiteral("But_Clear"));
  filterGrid->addWidget(But_SelectAll, 0, 2);
  filterGrid->addWidget(But_Clear, 1, 2);
  filterGrid->setColumnStretch(1, 1);
  connect(But_SelectAll, &QPushButton::clicked, this, [this] { But_SelectAllClick(); });
  connect(But_Clear, &QPushButton::clicked, this, [this] { But_ClearClick(); });

  auto *search = new QGroupBox(QStringLiteral("Search"), this);
  search->setObjectName(QStringLiteral("GroupBox_Search"));
  auto *searchRow = new QHBoxLayout(search);
  Ed_SearchItem = new QLineEdit(search);
  Ed_SearchItem->setObjectName(QStringLiteral("Ed_SearchItem"));
  Ed_SearchItem->setToolTip(QStringLiteral("Type the word to search for"));
  Cbo_SearchItem = new QComboBox(search);
  Cbo_SearchItem->setObjectName(QStringLiteral("Cbo_SearchItem"));
  Cbo_SearchItem->setToolTip(QStringLiteral("Search by"));
  Cbo_SearchItem->addItems({QStringLiteral("Type"), QStringLiteral("Identifier"), QStringLiteral("Description")});
  searchRow->addWidget(Ed_SearchItem, 1);
  searchRow->addWidget(Cbo_SearchItem);
  // Every change of the text refills the list, as each key released does.
  connect(Ed_SearchItem, &QLineEdit::textChanged, this, [this] { Ed_SearchItemKeyUp(); });
  connect(Cbo_SearchItem, &QComboBox::currentIndexChanged, this, [this] { Cbo_SearchItemChange(); });

  LV_Element = new QTreeView(this);
  LV_Element->setObjectName(QStringLiteral("LV_Element"));
  LV_Element->setModel(FModel);
  LV_Element->setRootIsDecorated(false);
  LV_Element->setUniformRowHeights(true);
  LV_Element->setSelectionBehavior(QAbstractItemView::SelectRows);
  LV_Element->setSelectionMode(QAbstractItemView::SingleSelection);
  LV_Element->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LV_Element->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView *head = LV_Element->header();
  head->setSectionsClickable(true);
  head->setSortIndicatorShown(true);
  head->setMinimumSectionSize(50);
  // The description column takes what the other two leave of the list's width.
  head->setStretchLastSection(true);
  head->resizeSection(0, 80);
  head->resizeSection(1, 100);
  connect(head, &QHeaderView::sectionClicked, this, &TNameSearchForm::LV_ElementColumnClick);
  connect(LV_Element->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FocusSelected(); });
  connect(LV_Element, &QTreeView::doubleClicked, this, [this] { But_EditClick(); });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  miNaturalTextComparison = PopupMenu1->addAction(QStringLiteral("Natural Text Comparison"));
  miNaturalTextComparison->setObjectName(QStringLiteral("miNaturalTextComparison"));
  miNaturalTextComparison->setCheckable(true);
  PopupMenu1->addSeparator();
  miHighlightOddRows = PopupMenu1->addAction(QStringLiteral("Highlight Odd Rows"));
  miHighlightOddRows->setObjectName(QStringLiteral("miHighlightOddRows"));
  miHighlightOddRows->setCheckable(true);
  connect(PopupMenu1, &QMenu::aboutToShow, this,
          [this] { miNaturalTextComparison->setChecked(ProgramSettings.NaturalTextComparison); });
  connect(miNaturalTextComparison, &QAction::triggered, this, [this] { miNaturalTextComparisonClick(); });
  connect(miHighlightOddRows, &QAction::triggered, this, [this] { miHighlightOddRowsClick(); });
  connect(LV_Element, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu1->popup(LV_Element->viewport()->mapToGlobal(at)); });

  Lab_Loading = new QLabel(QStringLiteral("Loading Identifiers"), this);
  Lab_Loading->setObjectName(QStringLiteral("Lab_Loading"));
  LoadingGauge = new QProgressBar(this);
  LoadingGauge->setObjectName(QStringLiteral("LoadingGauge"));
  Lab_Loading->hide();
  LoadingGauge->hide();
  Chk_MoveWindow = new TqvCheckBox(this);
  Chk_MoveWindow->setObjectName(QStringLiteral("Chk_MoveWindow"));
  Chk_MoveWindow->SetText(QStringLiteral("Move this window aside to reveal selected element on diagram"));
  Chk_MoveWindow->setMinimumHeight(Chk_MoveWindow->fontMetrics().height() + 8);
  But_Edit = new QPushButton(QStringLiteral("&Edit"), this);
  But_Edit->setObjectName(QStringLiteral("But_Edit"));
  But_Edit->setToolTip(QStringLiteral("Edit Selected Element"));
  FinishButton = new QPushButton(QStringLiteral("&Close"), this);
  FinishButton->setObjectName(QStringLiteral("FinishButton"));
  FinishButton->setEnabled(false);
  connect(But_Edit, &QPushButton::clicked, this, [this] { But_EditClick(); });
  connect(FinishButton, &QPushButton::clicked, this, [this] { FinishButtonClick(); });

  auto *bottom = new QVBoxLayout;
  auto *loading = new QHBoxLayout;
  loading->addWidget(Lab_Loading);
  loading->addWidget(LoadingGauge, 1);
  bottom->addLayout(loading);
  bottom->addWidget(Chk_MoveWindow);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_Edit);
  buttons->addWidget(FinishButton);
  bottom->addLayout(buttons);

  auto *top = new QVBoxLayout(this);
  top->addWidget(filter);
  top->addWidget(search);
  top->addWidget(LV_Element, 1);
  top->addLayout(bottom);
}

void TNameSearchForm::MarkSortColumn() {
  const TNameSearchState &state = NameSearchState();
  LV_Element->header()->setSortIndicator(state.SortColumn,
                                         state.SortDirection == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TNameSearchForm::Prepare(TNetDiagWin &window) {
  FWindow = &window;
  FWasFlashing = window.Flashing();
  int count = 0;
  setWindowTitle(FormatMessageText(5, 5000, 62, {window.NetworkName()}, count));
  But_Edit->setVisible(window.ShownStudyType() != stProtectionCoordination);
  if (FWasFlashing) {
    window.StopFlashing();
    FFlashBackupFile = window.BackupGraphics(false);
  }
  LoadElements();
  SortElements();
}

void TNameSearchForm::LoadElements() {
  FElements.clear();
  FModel->SetRows({});
  Chk_MoveWindow->hide();
  Lab_Loading->show();
  Lab_Loading->repaint();
  const TDrawRecordCollection *drawn = FWindow->Network() ? FWindow->Network()->DrawRecords.get() : nullptr;
  LoadingGauge->setRange(0, drawn ? drawn->Count() : 0);
  LoadingGauge->setValue(0);
  LoadingGauge->show();
  // Whatever happens while reading, the form is left as it was before the load.
  struct TLoadEnd {
    TNameSearchForm &Form;
    ~TLoadEnd() {
      QGuiApplication::restoreOverrideCursor();
      Form.Lab_Loading->hide();
      Form.LoadingGauge->hide();
      Form.Chk_MoveWindow->show();
    }
  } loadEnd{*this};
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TTable table(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, FWindow->NetworkID(), FWindow->DataStateID()));
  table.SetReadOnly(true);
  int read = 0;
  FElements = LoadNameSearchItems(table, drawn, [this, &read] {
    if (LoadingGauge->maximum() > read)
      LoadingGauge->setValue(++read);
  });
}

void TNameSearchForm::SortElements() {
  const TNameSearchState &state = NameSearchState();
  SortNameSearchItems(FElements, state.SortColumn, state.SortDirection);
  FillList();
}

void TNameSearchForm::FillList() {
  std::array<bool, FilterEntryCount + 1> ticked{};
  for (int entry = 1; entry <= FilterEntryCount; ++entry)
    ticked[size_t(entry)] = FFilterBoxes[size_t(entry)]->isChecked();
  FModel->SetRows(FilterNameSearchItems(FElements, ticked, Ed_SearchItem->text(), NameSearchState().SortColumn));
  But_Edit->setEnabled(FModel->rowCount() > 0);
}

const TNameSearchItem *TNameSearchForm::SelectedItem() const {
  const QModelIndexList rows = LV_Element->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : FModel->Item(rows.first().row());
}

void TNameSearchForm::FocusSelected() {
  const TNameSearchItem *item = SelectedItem();
  if (item && FWindow)
    FWindow->FocusElement(item->TypeCode, item->SeqNo, Chk_MoveWindow->isChecked() ? this : nullptr, true, true);
}

void TNameSearchForm::SetAllFilters(bool checked) {
  for (int entry = 1; entry <= FilterEntryCount; ++entry) {
    QCheckBox *box = FFilterBoxes[size_t(entry)];
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
  }
  SortElements();
}

void TNameSearchForm::CheckBox1Click() { FillList(); }

void TNameSearchForm::Cbo_SearchItemChange() {
  NameSearchState().SortColumn = Cbo_SearchItem->currentIndex();
  MarkSortColumn();
  SortElements();
}

void TNameSearchForm::LV_ElementColumnClick(int column) {
  TNameSearchState &state = NameSearchState();
  std::optional<std::array<QString, 3>> selected;
  if (const TNameSearchItem *item = SelectedItem())
    selected = std::array<QString, 3>{item->TypeName, item->Identifier, item->Description};
  if (column == state.SortColumn)
    state.SortDirection = -state.SortDirection;
  else
    state.SortColumn = column;
  MarkSortColumn();
  {
    const QSignalBlocker blocker(Cbo_SearchItem);
    Cbo_SearchItem->setCurrentIndex(state.SortColumn);
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct TCursorBack {
    ~TCursorBack() { QGuiApplication::restoreOverrideCursor(); }
  } cursorBack;
  SortElements();
  if (selected)
    SelectRowWithTexts(*selected);
}

void TNameSearchForm::SelectRowWithTexts(const std::array<QString, 3> &texts) {
  for (int row = 0; row < FModel->rowCount(); ++row) {
    const TNameSearchItem *item = FModel->Item(row);
    const std::array<const QString *, 3> fields{&item->TypeName, &item->Identifier, &item->Description};
    bool same = true;
    for (size_t i = 0; i < 3 && same; ++i)
      same = fields[i]->compare(texts[i], Qt::CaseInsensitive) == 0;
    if (!same)
      continue;
    const QModelIndex index = FModel->index(row, 0);
    LV_Element->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LV_Element->setCurrentIndex(index);
    LV_Element->scrollTo(index);
    LV_Element->setFocus();
    return;
  }
}

void TNameSearchForm::But_EditClick() {
  const TNameSearchItem *item = SelectedItem();
  if (But_Edit->isVisible() && item && FWindow)
    FWindow->EditElementData(item->TypeCode, item->SeqNo, {});
}

void TNameSearchForm::miNaturalTextComparisonClick() {
  ProgramSettings.NaturalTextComparison = !ProgramSettings.NaturalTextComparison;
  SortElements();
}

void TNameSearchForm::miHighlightOddRowsClick() {
  FModel->HighlightOddRows = miHighlightOddRows->isChecked();
  LV_Element->viewport()->update();
}

void TNameSearchForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TNameSearchForm::FormShow() {
  DisableOtherForms(this);
  if (FWindow) {
    FWindow->setEnabled(true);
    if (TZoomWin *overview = FWindow->OverviewWindow())
      overview->setEnabled(true);
  }
  FinishButton->setEnabled(true);
  Ed_SearchItem->setFocus();
}

void TNameSearchForm::closeEvent(QCloseEvent *event) {
  FModel->SetRows({});
  FElements.clear();
  EnableAllForms();
  if (FWindow) {
    FWindow->ClearFocusedElement();
    FWindow->StopFlashing();
    if (FWasFlashing) {
      FWindow->RestoreGraphics(FFlashBackupFile);
      FWindow->StartFlashing();
    }
  }
  TNameSearchState &state = NameSearchState();
  for (int entry = 1; entry <= FilterEntryCount; ++entry)
    state.Filters[size_t(entry)] = FFilterBoxes[size_t(entry)]->isChecked();
  if (FWindow)
    FWindow->activateWindow();
  event->accept();
}

// ---- The running search ----

void ShowNameSearch(TNetDiagWin &window) {
  QPointer<TNameSearchForm> &running = RunningForm();
  if (running) {
    running->raise();
    running->activateWindow();
    return;
  }
  auto *form = new TNameSearchForm(&window);
  running = form;
  try {
    form->Prepare(window);
  } catch (...) {
    running = nullptr;
    delete form;
    throw;
  }
  form->show();
  form->activateWindow();
}

TNameSearchForm *RunningNameSearch() { return RunningForm().data(); }

void FinishElementSearch() {
  if (TNameSearchForm *form = RunningForm())
    form->close();
}
