/*
 * Edits a multi-point curve as a grid of x and y values beside a live graph. FEditedBlock holds
 * the curve handed in and, after OK, the result; FPlotBlock holds what the graph draws; between
 * the two the grid's cells are the working copy. Showing the form fills grid and plot from
 * FEditedBlock. Leaving a row then checks it, refits the axes, closes a gap, sorts the rows and
 * copies them to the plot. OK runs the same steps once more before it stores the points.
 */
#include "protection/models/MPCurveForm.h"

#include "components/FormStatePersist.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "components/qvGrid.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "protection/models/charts/qvMPGraphBox.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Column 0 holds the row numbers and row 0 the captions, so point i of a block sits in grid row i
// + 1.
constexpr int XCol = 1;
constexpr int YCol = 2;
constexpr int MinimumPoints = 3;
constexpr double NoSmallest = 268435456; // 2^28
const QString CsvFilter = QStringLiteral("CSV (Comma delimited) Files (*.csv)|*.csv");
const QString BannerRule = QStringLiteral("!===========================================");

// The grid asks the form before the caret leaves a row, by mouse, arrow keys, Tab or Enter.
class TMPCurveGrid : public TqvGrid {
public:
  TMPCurveGrid(TMPCurveForm *form, QWidget *parent) : TqvGrid(parent), FForm(form) {}
  bool SelectCell(int ACol, int ARow) override {
    if (!TqvGrid::SelectCell(ACol, ARow))
      return false;
    // What is being typed counts as the cell's value.
    if (TqvInplaceEdit *editor = InplaceEditor(); editor && editor->isVisible() && Row() >= 1)
      SetCellText(Col(), Row(), editor->text());
    // The typed text has to be in its cell by now, because the form's check, sort and plot read
    // the grid alone.
    return FForm->StringGrid1SelectCell(ACol, ARow);
  }

private:
  TMPCurveForm *FForm;
};

bool CellEmpty(const TqvGrid &grid, int col, int row) { return grid.GetCellText(col, row).trimmed().isEmpty(); }

// The file is opened without Qt's text mode, so the CR LF pairs are written as they stand. A
// failed open or a short write raises with the file name and the system's reason.
void WriteWindowsText(const QString &fileName, const QStringList &lines) {
  QByteArray bytes;
  for (const QString &line : lines)
    bytes += ToWindows1252(line) + "\r\n";
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Unable to write %1: %2").arg(fileName, file.errorString()));
}

} // namespace

TMPCurveForm::TMPCurveForm(QWidget *owner) : TMPCurveDialog(owner), FOwnerPanel(owner) {
  setObjectName(QStringLiteral("MPCurveForm"));
  setMinimumSize(500, 250);
  auto *grid = new TMPCurveGrid(this, this);
  StringGrid1 = grid;
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->SetColCount(3);
  // One row more than the points, for the captions.
  StringGrid1->SetRowCount(MpMaxPoints + 1);
  StringGrid1->SetFixedCols(1);
  StringGrid1->SetColInputFilter(0, ifAll);
  StringGrid1->setTabKeyNavigation(true);

  auto *panel = new QFrame(this);
  Panel4 = panel;
  panel->setObjectName(QStringLiteral("Panel4"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(2);
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  FGraph = new TqvMPGraphBox(panel);

  Chk_HighlightPoints = new QCheckBox(QStringLiteral("Highlight Points"), this);
  Chk_HighlightPoints->setObjectName(QStringLiteral("Chk_HighlightPoints"));
  auto *top = new QHBoxLayout;
  top->addWidget(StringGrid1, 1);
  top->addWidget(Panel4, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(Chk_HighlightPoints);
  buttons->addStretch();
  AddCurveButtons(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);

  // Setting the box from code does not emit clicked, so such a change would not reach the graph
  // through this connection.
  connect(Chk_HighlightPoints, &QCheckBox::clicked, this, &TMPCurveForm::Chk_HighlightPointsClick);

  if (FOwnerPanel) {
    // Hosted on a panel, the form is part of it rather than a window of its own.
    setWindowFlags(Qt::Widget);
    // No layout of the owner is relied on: the filter watches its resize events and eventFilter
    // fits the form to its contents.
    FOwnerPanel->installEventFilter(this);
  } else {
    auto *persist = new TFormStatePersist(this);
    persist->Loaded();
  }
}

TMPCurveForm::~TMPCurveForm() = default;

bool TMPCurveForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FOwnerPanel && event->type() == QEvent::Resize)
    setGeometry(FOwnerPanel->contentsRect());
  return QDialog::eventFilter(watched, event);
}

// The caption also goes into the grid's head row, from which ExportLines reads it back. The axis
// must be set before the form is shown, since FitAxes asks whether it is logarithmic.
void TMPCurveForm::SetXAxis(const TMPAxis &axis) {
  FGraph->SetXAxis(axis.Caption, axis.Logarithmic);
  StringGrid1->SetCellText(XCol, 0, axis.Caption);
}

void TMPCurveForm::SetYAxis(const TMPAxis &axis) {
  FGraph->SetYAxis(axis.Caption, axis.Logarithmic);
  StringGrid1->SetCellText(YCol, 0, axis.Caption);
}

void TMPCurveForm::SetTexts(const QString &text1, const QString &text2) {
  FText1 = text1;
  FText2 = text2;
}

// Gives the power of ten below v, and the next lower one when v is itself a power of ten, so the
// smallest point does not sit on the axis edge. For 50, 1.699 - 0.49999 rounds to 1 and gives 10;
// for 10, 0.50001 rounds to 1, the decade equals v, and the result is 1. v must be above 0.
double TMPCurveForm::DecadeFloorStrict(double v) {
  const int k = int(std::nearbyint(std::log10(v) - 0.49999));
  const double decade = std::pow(10.0, k);
  // Compared as floats, so a value that differs from the decade only beyond float precision counts
  // as equal to it.
  return float(v) == float(decade) ? std::pow(10.0, k - 1) : decade;
}

// The counterpart upwards: 50 gives 2.199, rounded to 2, so 100; 100 gives 2.49999, also rounded
// to 2, which equals v, so the result is 1000.
double TMPCurveForm::DecadeCeilStrict(double v) {
  const int k = int(std::nearbyint(std::log10(v) + 0.49999));
  const double decade = std::pow(10.0, k);
  return float(v) == float(decade) ? std::pow(10.0, k + 1) : decade;
}

void TMPCurveForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Running FormShow for them would reload the grid and drop edits not yet stored by OK.
  if (!event->spontaneous())
    FormShow();
}

void TMPCurveForm::FormShow() {
  // The graph is given the block's address once; later changes to FPlotBlock are followed by
  // Refresh alone.
  FGraph->SetMPData(&FPlotBlock);
  StringGrid1->SetEditable(!FReadOnly);
  // A read-only form keeps just the Cancel button, which then reads Close.
  for (QPushButton *b : {But_OK, But_Clear, But_Export, But_Load})
    b->setVisible(!FReadOnly);
  But_Cancel->setText(FReadOnly ? QStringLiteral("&Close") : QStringLiteral("&Cancel"));
  StringGrid1->SetCellText(0, 0, QStringLiteral("No."));
  for (int row = 1; row <= MpMaxPoints; ++row)
    StringGrid1->SetCellText(0, row, QString::number(row));
  StringGrid1->SetColInputFilter(XCol, ifPosFloat);
  StringGrid1->SetColInputFilter(YCol, ifPosFloat);
  const int first = StringGrid1->GetTextColWidth(StringGrid1->GetCellText(0, 0)) + 5;
  StringGrid1->setColumnWidth(0, first);
  // The value columns share what the number column leaves: a viewport of 300 and a first column of
  // 30 give (300 - 30 - 4) / 2 = 133 each.
  const int rest = (StringGrid1->viewport()->width() - first - 4) / 2;
  StringGrid1->setColumnWidth(XCol, rest);
  StringGrid1->setColumnWidth(YCol, rest);
  LoadGrid();
}

void TMPCurveForm::LoadGrid() {
  // A count outside the arrays is treated as an empty curve, which keeps the loops below within
  // bounds.
  if (FEditedBlock.Count > MpMaxPoints || FEditedBlock.Count < 0)
    FEditedBlock.Count = 0;
  FPlotBlock.Count = FEditedBlock.Count;
  for (int i = 0; i < MpMaxPoints; ++i) {
    FPlotBlock.X[i] = FEditedBlock.X[i];
    FPlotBlock.Y[i] = FEditedBlock.Y[i];
  }
  for (int row = 1; row <= MpMaxPoints; ++row) {
    if (row <= FEditedBlock.Count) {
      StringGrid1->SetCellFloat(XCol, row, FEditedBlock.X[row - 1]);
      StringGrid1->SetCellFloat(YCol, row, FEditedBlock.Y[row - 1]);
    } else {
      StringGrid1->SetCellText(XCol, row, QString());
      StringGrid1->SetCellText(YCol, row, QString());
    }
  }
  // Has to follow the filling of the cells, because FitAxes takes its values from the grid and not
  // from the blocks.
  FitAxes();
  FGraph->Refresh();
  StringGrid1->setCurrentCell(0, XCol);
}

// Returns the number of filled rows, which StringGrid1SelectCell stores as the point count. With
// none filled the axes stay as they are.
int TMPCurveForm::FitAxes() {
  double xMin = NoSmallest, xMax = 0, yMin = NoSmallest, yMax = 0;
  int rows = 0;
  for (int row = 1; row <= MpMaxPoints; ++row) {
    if (StringGrid1->IsRowEmpty(row))
      continue;
    ++rows;
    const double x = StringGrid1->GetCellFloat(XCol, row), y = StringGrid1->GetCellFloat(YCol, row);
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
  }
  if (rows == 0)
    return 0;
  auto fit = [](TqvMpGraphAxis &axis, double lo, double hi) {
    // Logarithmic axes are widened to whole decades, so points from 20 to 50 give 10 to 100;
    // linear ones end exactly at the smallest and largest value. The test for above 0 is needed
    // because the logarithm is undefined otherwise.
    axis.Minimum = float(axis.Logarithmic() && lo > 0 ? DecadeFloorStrict(lo) : lo);
    axis.Maximum = float(axis.Logarithmic() && hi > 0 ? DecadeCeilStrict(hi) : hi);
  };
  fit(FGraph->XAxis(), xMin, xMax);
  fit(FGraph->YAxis(), yMin, yMax);
  return rows;
}

bool TMPCurveForm::RowAcceptable(int row) const {
  // An empty row passes, which is how a point can be deleted. Rows below 1 hold no point.
  if (row < 1 || StringGrid1->IsRowEmpty(row))
    return true;
  const double x = StringGrid1->GetCellFloat(XCol, row), y = StringGrid1->GetCellFloat(YCol, row);
  if (x > 0 && y > 0)
    return true;
  // When both values fail, the message names X.
  ShowInfoMessage(x > 0 ? QStringLiteral("The Y value must be greater than 0.0")
                        : QStringLiteral("The X value must be greater than 0.0"));
  return false;
}

bool TMPCurveForm::StringGrid1SelectCell(int, int ARow) {
  const int current = StringGrid1->Row();
  // Moving within a row changes nothing yet, so a half-typed point is neither refused nor sorted
  // away.
  if (ARow == current)
    return true;
  if (!RowAcceptable(current))
    return false;
  // The order matters: CompactRows needs the new count, SortRows works on rows 1 to count and so
  // needs the gap closed, and CopyToPlot takes the sorted rows. Of FEditedBlock just the count
  // changes here; its points wait for OK.
  FEditedBlock.Count = FitAxes();
  CompactRows();
  SortRows();
  StringGrid1->viewport()->update();
  CopyToPlot();
  FGraph->SetHighlightPoint(ARow);
  FGraph->Refresh();
  return true;
}

void TMPCurveForm::SwapRows(int a, int b) {
  // The texts are exchanged as they stand, so no digits are lost by converting to numbers and
  // back.
  for (int col : {XCol, YCol}) {
    const QString text = StringGrid1->GetCellText(col, a);
    StringGrid1->SetCellText(col, a, StringGrid1->GetCellText(col, b));
    StringGrid1->SetCellText(col, b, text);
  }
}

// A row emptied within the count takes the values of the filled row left beyond it.
void TMPCurveForm::CompactRows() {
  // With rows 1, 2, 3 and 5 filled the count is 4, so gap is 4 and filled is 5, and the swap moves
  // the point up to row 4. One call closes one gap at most.
  const int count = FEditedBlock.Count;
  int gap = 0;
  for (int row = 1; row <= count; ++row)
    if (CellEmpty(*StringGrid1, XCol, row) || CellEmpty(*StringGrid1, YCol, row))
      gap = row;
  if (gap == 0)
    return;
  int filled = 0;
  for (int row = count + 1; row <= MpMaxPoints; ++row)
    if (!CellEmpty(*StringGrid1, XCol, row))
      filled = row;
  if (filled > 0)
    SwapRows(gap, filled);
}

// x rising, and at equal x the larger y first.
void TMPCurveForm::SortRows() {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int row = 2; row <= FEditedBlock.Count; ++row) {
      const double upperX = StringGrid1->GetCellFloat(XCol, row - 1), lowerX = StringGrid1->GetCellFloat(XCol, row);
      const double upperY = StringGrid1->GetCellFloat(YCol, row - 1), lowerY = StringGrid1->GetCellFloat(YCol, row);
      // Two equal points must count as in order, hence >= for y; with > they would be swapped on
      // each pass and the loop would not end. The points (2, 5), (1, 3), (2, 9) end as (1, 3), (2,
      // 9), (2, 5).
      const bool inOrder = upperX < lowerX || (FloatsEqual(upperX, lowerX, 0) && upperY >= lowerY);
      if (!inOrder) {
        SwapRows(row - 1, row);
        swapped = true;
      }
    }
  }
}

void TMPCurveForm::CopyToPlot() {
  FPlotBlock.Count = FEditedBlock.Count;
  for (int row = 1; row <= FEditedBlock.Count; ++row) {
    FPlotBlock.X[row - 1] = float(StringGrid1->GetCellFloat(XCol, row));
    FPlotBlock.Y[row - 1] = float(StringGrid1->GetCellFloat(YCol, row));
  }
}

void TMPCurveForm::But_OKClick() {
  const int current = StringGrid1->Row();
  // Pressing OK changes no row, so a move to another row is played through to check and sort the
  // current one. The target must differ from the current row, or StringGrid1SelectCell returns at
  // once; hence 2 when the caret is in row 1.
  if (!StringGrid1SelectCell(StringGrid1->Col(), current == 1 ? 2 : 1)) {
    StringGrid1->setFocus();
    return;
  }
  if (FEditedBlock.Count < MinimumPoints) {
    ShowInfoMessage(QStringLiteral("There must be at least ") + QString::number(MinimumPoints) +
                    QStringLiteral(" points defined."));
    return;
  }
  // By now the rows are sorted and without a gap up to the count, so they can be copied straight
  // across.
  for (int row = 1; row <= FEditedBlock.Count; ++row) {
    FEditedBlock.X[row - 1] = float(StringGrid1->GetCellFloat(XCol, row));
    FEditedBlock.Y[row - 1] = float(StringGrid1->GetCellFloat(YCol, row));
  }
  accept();
}

// Empties the form's own block; the caller's curve is replaced only if the form is later accepted.
void TMPCurveForm::But_ClearClick() {
  for (int i = 0; i < MpMaxPoints; ++i)
    FEditedBlock.X[i] = FEditedBlock.Y[i] = 0;
  FEditedBlock.Count = 0;
  LoadGrid();
}

void TMPCurveForm::Chk_HighlightPointsClick() { FGraph->SetShowPoints(Chk_HighlightPoints->isChecked()); }

// On cancel fileName is left untouched.
bool ChooseCurveFileToLoad(QWidget *owner, QString &fileName) {
  TqvOpenDialog dialog(owner);
  dialog.SetTitle(QStringLiteral("Import Chart Data"));
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(CsvFilter);
  if (!dialog.Execute())
    return false;
  fileName = dialog.FileName();
  return true;
}

void TMPCurveForm::But_LoadClick() {
  QString fileName;
  if (ChooseCurveFileToLoad(this, fileName))
    LoadFromFile(fileName);
}

// The whole file is read before the edited curve is replaced, so a file that fails part way
// leaves the user's points as they were.
void TMPCurveForm::LoadFromFile(const QString &fileName) {
  try {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("Unable to read %1: %2").arg(fileName, file.errorString()));
    TMpChartData_PD points;
    TDelimitedString fields;
    // The same list separator is used by ExportLines, so an exported file can be read back under
    // the same setting.
    fields.SetDelimiter(ListSeparator());
    fields.SetTextQualifier(u'"');
    for (const QString &line : FromWindows1252(file.readAll()).split(QLatin1Char('\n'))) {
      // Splitting at the line feed leaves the carriage return behind, which the trim removes.
      const QString text = line.trimmed();
      fields.SetText(text);
      // Lines starting with an exclamation mark are comments. The test is needed besides the field
      // count, because the exported caption line may itself split into two fields.
      if (text.startsWith(QLatin1Char('!')) || fields.Count() != 2)
        continue;
      points.AddPoint(fields.GetFloatField(0), fields.GetFloatField(1));
    }
    TMpCurveBlock loaded;
    points.AsMpStruct(loaded);
    FEditedBlock = loaded;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TMPCurveForm.LoadFromFile"), QString(), MessageOf(e));
    return;
  }
  LoadGrid();
}

QStringList TMPCurveForm::ExportLines() const {
  const QString sep(ListSeparator());
  QStringList lines{BannerRule, QStringLiteral("! Multi-point ") + windowTitle(),
                    QStringLiteral("! Each line represents a single point of..."),
                    QStringLiteral("!    ") + StringGrid1->GetCellText(XCol, 0) + QStringLiteral(", ") +
                        StringGrid1->GetCellText(YCol, 0),
                    BannerRule};
  // The points come from FPlotBlock, so a row still being typed is not exported until the caret
  // has left it.
  for (int i = 0; i < FPlotBlock.Count; ++i)
    lines << FloatToGeneral5(FPlotBlock.X[i]) + sep + FloatToGeneral5(FPlotBlock.Y[i]);
  return lines;
}

void TMPCurveForm::But_ExportClick() {
  TqvSaveDialog dialog(this);
  dialog.SetTitle(QStringLiteral("Export Chart Data"));
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(CsvFilter);
  if (!dialog.Execute())
    return;
  // A failed write is reported and ends here, so the completion notice appears only for a file
  // that was written.
  try {
    WriteWindowsText(dialog.FileName(), ExportLines());
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return;
  }
  ShowExportComplete(dialog.FileName());
}

bool ShowMPCurveForm(TMpCurveBlock &block, const TMPCurveFormParams &params, const QString &caption, bool readOnly,
                     const QString &text1, const QString &text2) {
  try {
    // Made without an owner, the form is a window of its own rather than part of a panel.
    TMPCurveForm form;
    form.setWindowTitle(caption);
    // The form works on a copy. Block, axes and the read-only flag must be set before exec,
    // because showing the form reads them.
    form.EditedBlock() = block;
    form.SetXAxis(params.XAxis);
    form.SetYAxis(params.YAxis);
    form.SetTexts(text1, text2);
    form.SetReadOnly(readOnly);
    if (form.exec() != QDialog::Accepted)
      return false;
    // Only OK hands the points back: on Cancel the count may follow rows whose points never did.
    block = form.EditedBlock();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowMPCurveForm"), QString(), MessageOf(e));
    return false;
  }
}
