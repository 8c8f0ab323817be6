#include "studies/reports/Frm_IsolatedBusbarReport.h"

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "network/Network.h"
#include "network/UserDefinedFields.h"
#include "office/MSWord.h"
#include "office/qvTableGrid.h"
#include "platform/reports/QuickRep.h"
#include "shell/MainAppWin.h"
#include "studies/reports/BusbarReportRows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr int WordFieldColumn = 4;
constexpr int NumericColumnWidth = 52, TextColumnLimit = 156;

bool IsTextField(const TUserDefinedField &AField) { return AField.FieldType == ftUdfString; }

const std::vector<TPrintColumn> &IsolatedColumns() {
  static const std::vector<TPrintColumn> columns = [] {
    std::vector<TPrintColumn> c{
        {QStringLiteral("Identifier"), QStringLiteral("QRLab_ID_Val"), 0, 60, Qt::AlignLeft | Qt::AlignVCenter, 0},
        {QStringLiteral("Description"), QStringLiteral("QRLab_Description_Val"), 61, 120,
         Qt::AlignLeft | Qt::AlignVCenter, 1},
        {QStringLiteral("Rated Voltage (kV)"), QStringLiteral("QRLab_RatedkV_Val"), 182, 45, Qt::AlignCenter, 2}};
    for (int k = 1; k <= TFrm_IsolatedBusbarReportPrint::FieldColumns; ++k)
      c.push_back({QString(), QStringLiteral("QRLab_UDF%1_Val").arg(k), 228.0 + (k - 1) * 53, 52,
                   Qt::AlignLeft | Qt::AlignVCenter, k + 2});
    return c;
  }();
  return columns;
}

} // namespace

bool IsolatedBusbarRowBefore(const TIsolatedBusbarRow &A, const TIsolatedBusbarRow &B) {
  if (const int byKv = CompareRatedKv(A.RatedKv, B.RatedKv); byKv != 0)
    return byKv < 0;
  if (const int byName = A.UpperName.compare(B.UpperName, Qt::CaseInsensitive); byName != 0)
    return byName < 0;
  return A.SeqNo < B.SeqNo;
}

void FitIsolatedBusbarWordTable(TMSWordTable &ATable, const TUserDefinedFieldColl &AFields) {
  const int n = AFields.Count();
  const int templateFields = TFrm_IsolatedBusbarReportPrint::FieldColumns;
  if (n < templateFields)
    ATable.DeleteCols(WordFieldColumn, templateFields - n);
  else if (n > templateFields)
    ATable.CopyCols(WordFieldColumn + templateFields - 1, n - templateFields);
  for (int i = 0; i < n; ++i) {
    const TUserDefinedField &field = *AFields.GetItem(i);
    ATable.InsertText(1, WordFieldColumn + i, field.Caption);
    if (!IsTextField(field))
      ATable.SetColumnAlignment(WordFieldColumn + i, mswdAlignParagraphCenter);
  }
}

TIsolatedFieldLayout LayoutIsolatedFieldColumns(const std::vector<bool> &AText, int AOuterWidth, int AFirstLeft,
                                                int AShapeWidth) {
  const int n = int(AText.size());
  const int textColumns = int(std::count(AText.begin(), AText.end(), true));
  const int free = n == TFrm_IsolatedBusbarReportPrint::FieldColumns
                       ? 0
                       : AOuterWidth - AFirstLeft - n * (AShapeWidth + NumericColumnWidth);
  TIsolatedFieldLayout layout;
  int left = AFirstLeft;
  for (const bool text : AText) {
    const int width = text ? std::min(TextColumnLimit, NumericColumnWidth + (textColumns > 0 ? free / textColumns : 0))
                           : NumericColumnWidth;
    layout.SeparatorLefts.push_back(left);
    layout.LabelLefts.push_back(left + AShapeWidth);
    layout.Widths.push_back(width);
    left += AShapeWidth + width;
  }
  layout.BoundaryWidth = std::min(left, AOuterWidth);
  layout.Shift = left < AOuterWidth ? (AOuterWidth - left) / 2 : 0;
  return layout;
}

// --- The report ---

TFrm_IsolatedBusbarReport::TFrm_IsolatedBusbarReport(QWidget *AOwner)
    : TFrm_TableGridReport(AOwner), FFields(std::make_unique<TUserDefinedFieldColl>()) {
  setObjectName(QStringLiteral("Frm_IsolatedBusbarReport"));
  setWindowTitle(QStringLiteral("Disconnected Busbar Report"));
  resize(760, 460);
  FRows.reserve(50);
  Chk_IncludeBusbarsWithResultsOff = AddIncludeResultsOffBox(*this, [this] { FillGrid(); });
}

TFrm_IsolatedBusbarReport::~TFrm_IsolatedBusbarReport() = default;

void TFrm_IsolatedBusbarReport::Bind(TNetDiagWin &AWindow, const TElementKeys &AIsolated) {
  BindToDiagram(AWindow);
  FBusbars.clear();
  for (const auto &[typeCode, seqNo] : AIsolated)
    if (typeCode == tcBusbar)
      FBusbars.push_back(seqNo);
  if (TNetwork *network = AWindow.Network(); network && network->UserDefinedFields)
    FFields->Assign(network->UserDefinedFields->GetFieldsOfType(tcBusbar));
}

void TFrm_IsolatedBusbarReport::SetFields(const TUserDefinedFieldColl &AFields) { FFields->Assign(AFields); }

void TFrm_IsolatedBusbarReport::CreateGrid() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  const int n = FFields->Count();
  const QFontMetrics metrics(font());
  int widest = metrics.horizontalAdvance(QStringLiteral("Identifier"));
  const std::map<int, TBusbarData> data = ReadBusbarData(*window);
  for (const int seq : FBusbars)
    if (const auto it = data.find(seq); it != data.end())
      widest = std::max(widest, metrics.horizontalAdvance(it->second.Name));
  TqvTableGridConfig config(n + 4, 1, n + 3, clBtnFace);
  const auto column = [&config](int ACol, const QString &AHeading, int AHeadingFlags, bool AStretch, int AWidth,
                                int ACellFlags) {
    config.HeadingCellInfo(ACol, 0).Text = AHeading;
    config.HeadingCellInfo(ACol, 0).FormatFlags = AHeadingFlags;
    config.ColumnInfo(ACol).Stretch = AStretch;
    config.ColumnInfo(ACol).Width = AWidth;
    config.ColumnInfo(ACol).FormatFlags = ACellFlags;
  };
  column(0, QStringLiteral("Identifier"), ReportLeftOneLine, false, widest + 12, DT_LEFT);
  column(1, QStringLiteral("Description"), ReportLeftOneLine, true, 250, DT_LEFT);
  column(2, QStringLiteral("Rated Voltage (kV)"), ReportCentredWrapped, false, 55, DT_CENTER);
  for (int i = 0; i < n; ++i) {
    const TUserDefinedField &field = *FFields->GetItem(i);
    const QString caption = field.Caption.left(120);
    const bool text = IsTextField(field);
    column(3 + i, caption, text ? ReportLeftOneLine : ReportCentredOneLine, text,
           metrics.horizontalAdvance(caption) + 12, text ? DT_LEFT : DT_CENTER);
  }
  column(n + 3, QStringLiteral("SeqNo"), ReportCentredOneLine, false, 0, DT_CENTER);
  config.HeadingRowInfo(0).Height = 42;
  config.Title.Visible = true;
  config.Title.Text = windowTitle().left(120);
  config.EvenRowColour = clWindow;
  config.OddRowColour = clInfoBk;
  auto *grid = new TqvTableGrid(nullptr, config);
  grid->setObjectName(QStringLiteral("ReportGrid"));
  SetGrid(grid);
}

void TFrm_IsolatedBusbarReport::FillGrid() {
  TNetDiagWin *window = DiagramWindow();
  if (!window || !Grid())
    return;
  TqvTableGrid &grid = *Grid();
  grid.hide();
  const auto done = qScopeGuard([this, &grid] {
    ProgressBar->hide();
    grid.show();
  });
  FRows.clear();
  ProgressBar->setRange(0, std::max<int>(1, int(FBusbars.size())));
  ProgressBar->setValue(0);
  ProgressBar->show();
  const std::map<int, TBusbarData> data = ReadBusbarData(*window);
  const bool includeHidden = Chk_IncludeBusbarsWithResultsOff->isChecked();
  for (const int seq : FBusbars) {
    ProgressBar->setValue(ProgressBar->value() + 1);
    if (!includeHidden && BusbarResultsHidden(*window, seq))
      continue;
    const auto busbar = data.find(seq);
    if (busbar == data.end())
      continue;
    FRows.push_back({busbar->second.Name.toUpper().left(12), seq, busbar->second.RatedKv});
  }
  std::stable_sort(FRows.begin(), FRows.end(), IsolatedBusbarRowBefore);
  const int n = FFields->Count();
  grid.SetNumberOfRows(int(FRows.size()));
  for (size_t i = 0; i < FRows.size(); ++i) {
    const int row = grid.FixedRows() + int(i);
    const TBusbarData &busbar = data.at(FRows[i].SeqNo);
    grid.SetCellAsString(0, row, busbar.Name);
    grid.SetCellAsString(1, row, busbar.Description);
    grid.SetCellAsFloat(2, row, busbar.RatedKv);
    FFields->LoadValuesFromBlob(busbar.UdfValues);
    for (int k = 0; k < n; ++k)
      grid.SetCellAsString(3 + k, row, FFields->GetItem(k)->GetValueText());
    grid.SetCellAsInteger(n + 3, row, FRows[i].SeqNo);
  }
}

void TFrm_IsolatedBusbarReport::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  GetSelectedBusbar(*this, ATypeCode, ASeqNo);
}

void TFrm_IsolatedBusbarReport::AddSpreadsheetHeader(QStringList &ALines) {
  ALines << StudyReportHeader(
      DiagramWindow(),
      QStringLiteral("KAVRO Disconnected Busbar Report by Quarnel. KAVRO Version: %1. Protection "
                     "Co-ordination Version: %2."),
      &TVersionNumbers::Galdric);
}

void TFrm_IsolatedBusbarReport::PrepareWordDocument(TMSWordDoc &ADocument) {
  if (ADocument.Tables().Count() >= 1)
    FitIsolatedBusbarWordTable(*ADocument.Tables().Items(1), *FFields);
}

TTableGridPrintFormClass TFrm_IsolatedBusbarReport::GetPrintFormClass() const {
  return [] { return std::make_unique<TFrm_IsolatedBusbarReportPrint>(); };
}

// --- The printed report ---

TFrm_IsolatedBusbarReportPrint::TFrm_IsolatedBusbarReportPrint()
    : TFrm_ColumnReportPrint(QStringLiteral("Frm_IsolatedBusbarReportPrint"), true, IsolatedColumns()) {}

void TFrm_IsolatedBusbarReportPrint::LoadReport(QWidget *AGrid) {
  TFrm_ColumnReportPrint::LoadReport(AGrid);
  TqvTableGrid &grid = *Grid();
  FFieldCount = std::clamp(grid.ColCount() - 4, 0, FieldColumns);
  std::vector<bool> text;
  for (int k = 0; k < FFieldCount; ++k) {
    const int col = FixedColumns + k;
    Heading(col)->Caption = grid.GetCellAsString(col, 1);
    bool number = false;
    if (grid.RowCount() >= 2)
      grid.GetCellAsString(col, 2).trimmed().toDouble(&number);
    const Qt::Alignment align = (number ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    Heading(col)->Alignment = (align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom;
    Value(col)->Alignment = align;
    text.push_back(!number);
  }
  const int outer = int(PageWidth());
  const int firstLeft = int(HeadingSeparator(FixedColumns)->Geometry.left());
  const int shape = int(SeparatorWidth);
  const TIsolatedFieldLayout layout = LayoutIsolatedFieldColumns(text, outer, firstLeft, shape);
  for (int k = 0; k < FFieldCount; ++k) {
    const int col = FixedColumns + k;
    for (TQRShape *separator : {HeadingSeparator(col), ValueSeparator(col)})
      separator->Geometry.moveLeft(layout.SeparatorLefts[size_t(k)]);
    for (TQRLabel *label : {Heading(col), Value(col)})
      label->Geometry = QRectF(layout.LabelLefts[size_t(k)], label->Geometry.top(), layout.Widths[size_t(k)],
                               label->Geometry.height());
    ValueShape(col)->Geometry = Value(col)->Geometry;
  }
  for (int k = FFieldCount; k < FieldColumns; ++k) {
    const int col = FixedColumns + k;
    GridColumns[size_t(col)] = 0;
    for (TQRPrintable *item : std::initializer_list<TQRPrintable *>{Heading(col), Value(col), HeadingSeparator(col),
                                                                    ValueSeparator(col), ValueShape(col)})
      item->Enabled = false;
  }
  if (layout.Shift > 0)
    for (TQRBand *band : {Header(), Detail()})
      for (TQRPrintable *item : band->findChildren<TQRPrintable *>())
        if (item != RepTitle)
          item->Geometry.translate(layout.Shift, 0);
}

void TFrm_IsolatedBusbarReportPrint::FillRecord() {
  TFrm_ColumnReportPrint::FillRecord();
  for (int k = FFieldCount; k < FieldColumns; ++k)
    Value(FixedColumns + k)->Caption.clear();
}

void ShowIsolatedBusbarReport(TNetDiagWin &AWindow, const TFrm_IsolatedBusbarReport::TElementKeys &AIsolated) {
  TFrm_IsolatedBusbarReport report(nullptr);
  try {
    report.Bind(AWindow, AIsolated);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return;
  }
  report.ShowModal();
}
