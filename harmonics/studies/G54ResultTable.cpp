#include "harmonics/studies/G54ResultTable.h"

#include "foundation/KavroGlobal.h"
#include "harmonics/studies/G54Assessment.h"
#include "harmonics/studies/InjectionControl.h"
#include "office/MSWord.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int WordRed = 255;
constexpr int WordWhite = 0xFFFFFF;

// Draws a flagged cell: red with white text when exceeded, bold when within the revised limit
// only; the text on one line, centred.
class TFlagDelegate : public QStyledItemDelegate {
public:
  explicit TFlagDelegate(TG54ResultTable &table) : QStyledItemDelegate(&table), FTable(table) {}
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    const bool heading = index.row() < FTable.HeadingRows();
    if (heading) {
      option->features |= QStyleOptionViewItem::WrapText;
      option->backgroundBrush = FTable.palette().button();
      return;
    }
    option->features &= ~QStyleOptionViewItem::WrapText;
    const int flag = FTable.CellFlag(index.column(), index.row());
    if (flag == g54Exceeded) {
      option->backgroundBrush = QColor(Qt::red);
      option->palette.setColor(QPalette::Text, Qt::white);
      option->palette.setColor(QPalette::HighlightedText, Qt::white);
      option->palette.setColor(QPalette::Highlight, Qt::red);
    } else if (flag == g54RevisedOnly && FTable.BoldRevised()) {
      option->font.setBold(true);
    }
  }

private:
  TG54ResultTable &FTable;
};

} // namespace

QLabel *PlaceResultTable(QWidget &box, QWidget *page, QWidget &table, const QString &title) {
  auto *label = new QLabel(title, &box);
  label->setAlignment(Qt::AlignCenter);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setFixedHeight(17);
  auto *layout = new QVBoxLayout(&box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&table, 1);
  layout->addWidget(label);
  if (page && page->layout())
    page->layout()->addWidget(&box);
  return label;
}

TG54ResultTable::TG54ResultTable(QWidget *parent, TInjectionControl *control, QLabel *harmonicLabel, int headingRows)
    : QTableWidget(parent), FControl(control), FHarmonicLabel(harmonicLabel), FHeadingRows(headingRows) {
  horizontalHeader()->hide();
  // The columns share the table's width.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(17);
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setWordWrap(true);
  setItemDelegate(new TFlagDelegate(*this));
}

QString TG54ResultTable::CellText(int col, int row) const {
  const QTableWidgetItem *it = item(row, col);
  return it ? it->text() : QString();
}

void TG54ResultTable::SetCellText(int col, int row, const QString &text) {
  QTableWidgetItem *it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  it->setText(text);
}

int TG54ResultTable::CellFlag(int col, int row) const {
  const auto it = FFlags.find({col, row});
  return it == FFlags.end() ? 0 : it->second;
}

void TG54ResultTable::SetCellFlag(int col, int row, int flag) {
  FFlags[{col, row}] = flag;
  if (QTableWidgetItem *it = item(row, col))
    it->setData(Qt::UserRole, flag);
}

int TG54ResultTable::FindOrderRow(double order) const {
  for (int r = FHeadingRows; r < rowCount(); ++r) {
    const QString text = CellText(0, r);
    if (order == 1 ? text == QLatin1String("THD") : (text != QLatin1String("THD") && StrToFloatOrZero(text) == order))
      return r;
  }
  return -1;
}

void TG54ResultTable::RowClicked(int row) {
  if (row < FirstSteppingRow() || !FControl)
    return;
  const QString order = CellText(0, row);
  try {
    FControl->SetHarmonicNumber(StrToFloatOrZero(order));
    if (FHarmonicLabel)
      FHarmonicLabel->setText(QStringLiteral(" Harmonic Order: %1 of 50 ").arg(order));
  } catch (const EInjectionControl &) {
    // An order the study did not calculate leaves the diagram as it is.
  }
}

void TG54ResultTable::keyPressEvent(QKeyEvent *event) {
  if (!FControl) {
    QTableWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
  case Qt::Key_Left:
    FControl->First();
    break;
  case Qt::Key_Up:
    FControl->Previous();
    break;
  case Qt::Key_Right:
    FControl->Last();
    break;
  case Qt::Key_Down:
    FControl->Next();
    break;
  default:
    QTableWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void TG54ResultTable::mouseReleaseEvent(QMouseEvent *event) {
  QTableWidget::mouseReleaseEvent(event);
  RowClicked(currentRow());
}

void TG54ResultTable::PublishRows(TMSWordTable &table, int wordFirst, int firstCol, QProgressBar *bar) const {
  for (int r = FHeadingRows; r < rowCount(); ++r) {
    const int wordRow = wordFirst + r - FHeadingRows;
    int wordCol = 0;
    for (int c = firstCol; c < columnCount(); ++c) {
      if (isColumnHidden(c))
        continue;
      ++wordCol;
      table.InsertText(wordRow, wordCol, CellText(c, r));
      if (CellFlag(c, r) == g54Exceeded) {
        table.SetCellColour(wordRow, wordCol, WordRed);
        table.SetCellFontColour(wordRow, wordCol, WordWhite);
      }
    }
    if (bar)
      bar->setValue(bar->value() + 1);
  }
}
