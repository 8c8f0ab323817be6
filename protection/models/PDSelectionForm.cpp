#include "protection/models/PDSelectionForm.h"

#include "components/FormStatePersist.h"
#include "components/qvGrid.h"
#include "network/Network.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PdsTickColWidth = 30;
constexpr int PdsMarginWidth = 8;
constexpr int PdsColumns = 4;
enum { PdsColTick = 0, PdsColName = 1, PdsColClass = 2, PdsColShowID = 3 };

} // namespace

TPDSelectionForm::TPDSelectionForm(QWidget *owner, const TPDSelectionTable &table, int count, int mode)
    : QDialog(owner), FTable(table), FCount(std::clamp(count, 0, PDSelectionMaxEntries)), FMode(mode) {
  setObjectName(QStringLiteral("PDSelectionForm"));
  Panel1 = new QLabel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  QPalette maroon = Panel1->palette();
  maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
  Panel1->setPalette(maroon);
  Grid = new TqvGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->SetColCount(PdsColumns);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid->SetSearchable(false);
  Grid->viewport()->installEventFilter(this);
  Pan_Left = new QWidget(this);
  Pan_Left->setObjectName(QStringLiteral("Pan_Left"));
  Pan_Right = new QWidget(this);
  Pan_Right->setObjectName(QStringLiteral("Pan_Right"));
  for (QWidget *margin : {Pan_Left, Pan_Right})
    margin->setFixedWidth(PdsMarginWidth);
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  OKButton = new QPushButton(QStringLiteral("OK"), Panel2);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), Panel2);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  auto *buttons = new QHBoxLayout(Panel2);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  buttons->addStretch();
  auto *middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->addWidget(Pan_Left);
  middle->addWidget(Grid, 1);
  middle->addWidget(Pan_Right);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addLayout(middle, 1);
  layout->addWidget(Panel2);
  connect(OKButton, &QPushButton::clicked, this, &TPDSelectionForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(Grid, &TqvGrid::TickCellChange, this, &TPDSelectionForm::GridTickCellChange);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Resize = false;
  FormStatePersist1->Loaded();
  LoadGrid();
}

void TPDSelectionForm::SetHeading(const QString &heading) {
  Panel1->setText(QStringLiteral("  ") + heading);
  SizeColumns();
}

void TPDSelectionForm::LoadGrid() {
  Grid->SetRowCount(FCount + 1);
  for (int col : {PdsColTick, PdsColShowID})
    Grid->SetColInputFilter(col, ifTick);
  for (int col : {PdsColName, PdsColClass})
    Grid->SetColInputFilter(col, ifAll);
  const QStringList headings = {QString(), QStringLiteral("Device Name"), QStringLiteral("Device Class"),
                                QStringLiteral("Show ID")};
  for (int col = 0; col < PdsColumns; ++col)
    Grid->SetCellText(col, 0, headings[col]);
  for (int row = 1; row <= FCount; ++row) {
    const TPDSelectionRec &entry = FTable[size_t(row - 1)];
    Grid->SetCellTicked(PdsColTick, row, entry.Selected);
    Grid->SetCellText(PdsColName, row, entry.Name.left(PDSelectionNameLength));
    Grid->SetCellText(PdsColClass, row, entry.ClassText.left(PDSelectionClassLength));
    Grid->SetCellTicked(PdsColShowID, row, FMode == pdmOneWithShowID && entry.ShowID);
  }
  SizeColumns();
}

void TPDSelectionForm::SizeColumns() {
  const int line = Grid->showGrid() ? 1 : 0;
  const int showIdWidth = FMode == pdmOneWithShowID ? Grid->GetTextColWidth(QStringLiteral("Show ID")) : 0;
  Grid->setColumnWidth(PdsColTick, PdsTickColWidth);
  Grid->setColumnWidth(PdsColName, Grid->GetDefaultColWidth());
  Grid->setColumnWidth(PdsColClass, Grid->GetTextColWidth(QStringLiteral("Device Class")));
  Grid->setColumnWidth(PdsColShowID, showIdWidth);
  Grid->setColumnHidden(PdsColShowID, FMode != pdmOneWithShowID);
  int columns = 0;
  for (int col = 0; col < PdsColumns; ++col)
    columns += Grid->columnWidth(col);
  const int gridWidth = columns + (PdsColumns + 3) * line + 2 * PdsMarginWidth;
  const int clientWidth =
      std::max({gridWidth, Panel1->fontMetrics().horizontalAdvance(Panel1->text()) + 8,
                OKButton->sizeHint().width() + CancelButton->sizeHint().width() + 24});
  if (clientWidth != gridWidth) {
    const int fixed = (PdsColumns + 2) * line + 2 * PdsMarginWidth + PdsTickColWidth + showIdWidth + 1;
    const int half = (clientWidth - fixed) / 2;
    Grid->setColumnWidth(PdsColName, half);
    Grid->setColumnWidth(PdsColClass, half);
  }
  Grid->setMinimumWidth(clientWidth - 2 * PdsMarginWidth);
}

void TPDSelectionForm::showEvent(QShowEvent *event) {
  FormShow();
  QDialog::showEvent(event);
}

void TPDSelectionForm::FormShow() {
  const int line = Grid->showGrid() ? 1 : 0;
  const int rowHeight = Grid->verticalHeader()->defaultSectionSize();
  Grid->setFixedHeight((rowHeight + line) * Grid->RowCount() + 4 * line);
}

void TPDSelectionForm::GridTickCellChange(int ACol, int ARow) {
  if (ACol != PdsColTick || FMode == pdmSeveral || ARow < 1 || ARow > FCount)
    return;
  for (int row = 1; row <= FCount; ++row)
    Grid->SetCellTicked(PdsColTick, row, false);
  Grid->SetCellTicked(PdsColTick, ARow, true);
}

void TPDSelectionForm::GridMouseDown(int ACol, int ARow) {
  if (ACol < PdsColName || ARow < 1 || ARow > FCount)
    return;
  Grid->SetCellTicked(PdsColTick, ARow, !Grid->GetCellTicked(PdsColTick, ARow));
  GridTickCellChange(PdsColTick, ARow);
}

bool TPDSelectionForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QModelIndex index = Grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (index.isValid())
      GridMouseDown(index.column(), index.row() + 1);
  }
  return QDialog::eventFilter(watched, event);
}

void TPDSelectionForm::OKButtonClick() {
  for (int row = 1; row <= FCount; ++row) {
    TPDSelectionRec &entry = FTable[size_t(row - 1)];
    entry.Selected = Grid->GetCellTicked(PdsColTick, row);
    if (FMode == pdmOneWithShowID)
      entry.ShowID = Grid->GetCellTicked(PdsColShowID, row);
  }
  accept();
}

bool ShowPDSelectionForm(TPDSelectionTable &table, int count, int mode, const QString &heading,
                         const QString &caption) {
  TPDSelectionForm form(QApplication::activeWindow(), table, count, mode);
  form.setWindowTitle(caption);
  form.SetHeading(heading);
  if (form.exec() != QDialog::Accepted)
    return false;
  table = form.Table();
  return true;
}

bool PickDevicesWithForm(std::array<TDevicePickEntry, PDSelectionMaxEntries> &entries, int count, int mode,
                         const QString &caption, const QString &prompt) {
  TPDSelectionTable table;
  const int shown = std::clamp(count, 0, PDSelectionMaxEntries);
  for (int i = 0; i < shown; ++i)
    table[size_t(i)] = {entries[size_t(i)].Selected != 0, entries[size_t(i)].DeviceName, entries[size_t(i)].DeviceKind};
  if (!ShowPDSelectionForm(table, shown, mode, prompt, caption))
    return false;
  for (int i = 0; i < shown; ++i)
    entries[size_t(i)].Selected = table[size_t(i)].Selected ? 1 : 0;
  return true;
}

void InstallDevicePicker() { SetDevicePicker(PickDevicesWithForm); }
