#include "harmonics/studies/CurrentTable.h"

#include "office/MSWord.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

int MeasuredHeight(const QWidget &widget, const QString &text, int width) {
  return QFontMetrics(widget.font())
      .boundingRect(QRect(0, 0, std::max(width, 1), 10000), Qt::AlignCenter | Qt::TextWordWrap, text)
      .height();
}

} // namespace

TCurrentTable::TCurrentTable(QWidget *parent, TInjectionControl *control, QLabel *harmonicLabel,
                             const TCurrentHeadings &headings, const QString &name)
    : TG54ResultTable(parent, control, harmonicLabel, 1) {
  setObjectName(name);
  setColumnCount(4);
  setRowCount(Rows);
  for (int c = 0; c < 4 && c < headings.size(); ++c)
    SetCellText(c, 0, headings.at(c));
  for (int r = 1; r < Rows; ++r) {
    SetCellText(0, r, QString::number(r + 1));
    SetCellText(2, r, QStringLiteral("0.00"));
  }
  setColumnHidden(3, true);
  const auto measure = [this](const QString &text, int width) { return MeasuredHeight(*this, text, width); };
  const int width = parent ? parent->width() : 480;
  SetHeadingHeights(HeaderRowHeight(measure, width, 3, headings, name, false),
                    HeaderRowHeight(measure, width, 4, headings.mid(0, 2) + headings.mid(3, 1) + headings.mid(2, 1),
                                    name, false));
}

void TCurrentTable::SetHeadingHeights(int three, int four) {
  FHeight3 = three;
  FHeight4 = four;
  setRowHeight(0, FRevisedShown ? FHeight4 : FHeight3);
}

void TCurrentTable::SwapColumns(int a, int b) {
  for (int r = 0; r < rowCount(); ++r) {
    QTableWidgetItem *x = takeItem(r, a);
    QTableWidgetItem *y = takeItem(r, b);
    const int fa = CellFlag(a, r), fb = CellFlag(b, r);
    setItem(r, a, y);
    setItem(r, b, x);
    SetCellFlag(a, r, fb);
    SetCellFlag(b, r, fa);
  }
}

void TCurrentTable::ShowRevisedColumn(bool on) {
  if (on == FRevisedShown)
    return;
  // The revised limit stands in column 2 while shown; the current follows it.
  SwapColumns(2, 3);
  FRevisedShown = on;
  setColumnHidden(3, !on);
  setRowHeight(0, on ? FHeight4 : FHeight3);
}

TCurrentTableBox::TCurrentTableBox(QWidget *page, QLabel *harmonicLabel, TInjectionControl *control,
                                   const TCurrentHeadings &headings, const QString &title, const QString &tableName)
    : QWidget(page) {
  setObjectName(tableName + QStringLiteral("Box"));
  Table = new TCurrentTable(this, control, harmonicLabel, headings, tableName);
  Title = PlaceResultTable(*this, page, *Table, title);
  for (int i = 2; i <= G54LastOrder; ++i)
    Values[size_t(i)] = 0;
}

void TCurrentTable::PublishToWord(TMSWordTable &table, QProgressBar *bar) const {
  table.InsertRows(2, rowCount() - 2);
  table.FormatTopBorder(2, 7, 4, 0);
  PublishRows(table, 2, 0, bar);
}
