#include "blox/Load2DLookupForm.h"

#include "components/FormStatePersist.h"
#include "components/pictures/OperationCompleteForm.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/MSApp.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/Workbook.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr TColor HeadingBlue = 0xF3D6BA; // RGB 186, 214, 243
constexpr int ViewerColumnWidth = 75;
constexpr int ValueDecimals = 6;
constexpr int ChartRows = 16;

QString FileFilter() { return QStringLiteral("CSV File (*.csv *.CSV)"); }

} // namespace

// --- The workbook ---

QString WriteLookupTableWorkbook(const T2DTable &ATable) {
  try {
    const QString folder = Folders::UserWorkFolder();
    Folders::EnsurePrivateFolder(folder);
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("2DLookupData"));
    const auto number = [&](int row, int column, double value) {
      TWorkbookCell &cell = sheet.Cell(row, column);
      cell.Kind = TWorkbookCell::ckNumber;
      cell.Number = value;
    };
    TWorkbookCell &title = sheet.Cell(1, 1);
    title.Kind = TWorkbookCell::ckText;
    title.Text = ATable.Title;
    TWorkbookCell &corner = sheet.Cell(2, 1);
    corner.Kind = TWorkbookCell::ckText;
    corner.Text = QStringLiteral("Y-Values \\ X-Values");
    // Row 2 the x values, column 1 the y values, from row 3 the table.
    for (int i = 1; i <= ATable.XCount(); ++i)
      number(2, i + 1, ATable.XValue(i));
    const int chartColumn = ATable.XCount() + 3;
    for (int j = 1; j <= ATable.YCount(); ++j) {
      number(j + 2, 1, ATable.YValue(j));
      for (int i = 1; i <= ATable.XCount(); ++i)
        number(j + 2, i + 1, ATable.Value(i, j));
      TWorkbookScatterChart chart;
      chart.Row = 1 + (j - 1) * ChartRows;
      chart.Column = chartColumn;
      chart.Title = QStringLiteral("Y = ") + FormatRealTrimmed(ValueDecimals, ATable.YValue(j));
      chart.XAxisTitle = QStringLiteral("X");
      chart.YAxisTitle = QStringLiteral("Value");
      chart.Series.push_back({chart.Title, {2, 2, 2, ATable.XCount() + 1}, {j + 2, 2, j + 2, ATable.XCount() + 1}});
      sheet.AddScatterChart(chart);
    }
    const QString workbook = folder + QStringLiteral("/2DLookupData.xlsx");
    book.Save(workbook);
    ShellService().OpenUrl(QUrl::fromLocalFile(workbook));
    return workbook;
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return {};
  }
}

// --- The viewer ---

TFrm_2DLookupDataViewer::TFrm_2DLookupDataViewer(QWidget *AOwner, const T2DTable &ATable) : QDialog(AOwner, Qt::Tool) {
  setObjectName(QStringLiteral("Frm_2DLookupDataViewer"));
  setWindowTitle(QStringLiteral("2D Lookup Data Viewer"));
  const int columns = std::max(1, ATable.XCount() + 1);
  TqvTableGridConfig config(columns, 2, TableGridNoIDColumn, HeadingBlue);
  for (int c = 0; c < columns; ++c) {
    config.ColumnInfo(c).Width = ViewerColumnWidth;
    config.ColumnInfo(c).Stretch = false;
  }
  config.HeadingCellInfo(0, 0).Text = QStringLiteral("Y-Values");
  config.HeadingCellInfo(0, 0).CellsY = 1;
  if (columns > 1) {
    config.HeadingCellInfo(1, 0).Text = QStringLiteral("X-Values");
    config.HeadingCellInfo(1, 0).CellsX = columns - 2;
    for (int i = 1; i < columns; ++i)
      config.HeadingCellInfo(i, 1).Text = FormatRealTrimmed(ValueDecimals, ATable.XValue(i));
  }
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Pan_Grid"));
  panel->setLayout(new QVBoxLayout);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  FGrid = new TqvTableGrid(panel, config);
  FGrid->setObjectName(QStringLiteral("Grid"));
  panel->layout()->addWidget(FGrid);
  FGrid->DecimalPlaces = ValueDecimals;
  FGrid->SetNumberOfRows(std::max(0, ATable.YCount()));
  for (int j = 1; j <= ATable.YCount(); ++j) {
    const int row = FGrid->FixedRows() + j - 1;
    FGrid->SetCellAsString(0, row, QString::number(ATable.YValue(j), 'f', ValueDecimals));
    FGrid->SetCellColour(0, row, HeadingBlue);
    for (int i = 1; i < columns; ++i)
      FGrid->SetCellAsString(i, row, QString::number(ATable.Value(i, j), 'f', ValueDecimals));
  }
  auto *close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("But_Close"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);
  setMinimumSize(420, 220);
  resize(436, 231);
  auto *state = new TFormStatePersist(this);
  state->Loaded();
}

void ShowLookupTableViewer(QWidget *AOwner, const T2DTable &ATable) {
  TFrm_2DLookupDataViewer viewer(AOwner, ATable);
  viewer.exec();
}

// --- The block's dialog ---

TfrmLoad2DLookUp::TfrmLoad2DLookUp(QWidget *AOwner)
    : TfrmAddBlockMain(AOwner), FileNameLabel(new QLabel(QStringLiteral("Table not assigned"), this)),
      edCaption(new QLineEdit(this)), But_Load(new QPushButton(QStringLiteral("Load from File..."), this)),
      But_Save(new QPushButton(QStringLiteral("Save to File..."), this)),
      But_View(new QPushButton(QStringLiteral("View in Grid..."), this)),
      But_ToExcel(new QPushButton(QStringLiteral("View in Excel..."), this)) {
  setObjectName(QStringLiteral("frmLoad2DLookUp"));
  setWindowTitle(QStringLiteral("2D Lookup Table"));
  FileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
  FileNameLabel->setStyleSheet(QStringLiteral("color: blue"));
  edCaption->setObjectName(QStringLiteral("edCaption"));
  edCaption->setMaxLength(MaxLabelLength);
  for (auto [button, name] : {std::pair{But_Load, "But_Load"}, {But_Save, "But_Save"}, {But_View, "But_View"},
                              {But_ToExcel, "But_ToExcel"}})
    button->setObjectName(QLatin1String(name));
  connect(But_Load, &QPushButton::clicked, this, &TfrmLoad2DLookUp::But_LoadClick);
  connect(But_Save, &QPushButton::clicked, this, &TfrmLoad2DLookUp::But_SaveClick);
  connect(But_View, &QPushButton::clicked, this, &TfrmLoad2DLookUp::But_ViewClick);
  connect(But_ToExcel, &QPushButton::clicked, this, &TfrmLoad2DLookUp::But_ToExcelClick);
  auto *captionRow = new QHBoxLayout;
  auto *captionLabel = new QLabel(QStringLiteral("Block Caption:"), this);
  captionLabel->setBuddy(edCaption);
  captionRow->addWidget(captionLabel);
  captionRow->addWidget(edCaption, 1);
  AboveLabel()->addWidget(FileNameLabel);
  AboveLabel()->addLayout(captionRow);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *button : {But_Load, But_Save, But_View, But_ToExcel})
    buttons->addWidget(button);
  BelowLabel()->addLayout(buttons);
  But_ToExcel->setEnabled(ExcelIsInstalled());
  FLastDir = FormStatePersist1->ReadValue(QStringLiteral("LastDir"), QString());
  resize(362, 144);
}

TfrmLoad2DLookUp::~TfrmLoad2DLookUp() { FormStatePersist1->WriteValue(QStringLiteral("LastDir"), FLastDir); }

void TfrmLoad2DLookUp::SetCaptionText(const QString &AText) { edCaption->setText(AText); }

QString TfrmLoad2DLookUp::GetCaptionText() const { return edCaption->text(); }

void TfrmLoad2DLookUp::SetTableName(const QString &AText) { FileNameLabel->setText(AText); }

void TfrmLoad2DLookUp::SetBlockTable(const T2DTable *ATable) { FBlockTable = ATable; }

const T2DTable *TfrmLoad2DLookUp::Shown() const {
  if (FLoaded)
    return &FNewTable;
  return FBlockTable && FBlockTable->CellCount() > 0 ? FBlockTable : nullptr;
}

void TfrmLoad2DLookUp::EnableTableButtons(bool AEnabled) {
  But_Save->setEnabled(AEnabled);
  But_View->setEnabled(AEnabled);
  But_ToExcel->setEnabled(AEnabled && ExcelIsInstalled());
}

void TfrmLoad2DLookUp::showEvent(QShowEvent *AEvent) {
  EnableTableButtons(Shown() != nullptr);
  TfrmAddBlockMain::showEvent(AEvent);
}

bool TfrmLoad2DLookUp::LoadFile(const QString &AFileName) {
  FLastDir = QFileInfo(AFileName).path();
  QString error;
  if (!FNewTable.LoadFromFile(AFileName, error)) {
    ShowInfoMessage(error);
    FLoaded = false;
    FNewTable.Clear();
    EnableTableButtons(Shown() != nullptr);
    return false;
  }
  FLoaded = true;
  EnableTableButtons(true);
  FileNameLabel->setText(FNewTable.Title);
  return true;
}

void TfrmLoad2DLookUp::But_LoadClick() {
  try {
    QFileDialog dialog(this, QStringLiteral("Load 2D Lookup Table"), FLastDir, FileFilter());
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("CSV"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return;
    LoadFile(dialog.selectedFiles().first());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TfrmLoad2DLookUp.LoadButtonClick"), MessageOf(e), QString());
  }
}

void TfrmLoad2DLookUp::But_SaveClick() {
  try {
    const T2DTable *table = Shown();
    if (!table) {
      ShowInfoMessage(QStringLiteral("Serious logic error in TfrmLoad2DLookUp.SaveButtonClick"));
      return;
    }
    QFileDialog dialog(this, QStringLiteral("Save 2D Lookup Table"), FLastDir, FileFilter());
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("Saved2DLookUpTable.csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return;
    const QString file = dialog.selectedFiles().first();
    FLastDir = QFileInfo(file).path();
    QString error;
    if (table->SaveToFile(file, error))
      ShowExportComplete(file);
    else
      ShowInfoMessage(error);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TfrmLoad2DLookUp.SaveButtonClick"), MessageOf(e), QString());
  }
}

void TfrmLoad2DLookUp::But_ViewClick() {
  if (const T2DTable *table = Shown())
    ShowLookupTableViewer(this, *table);
}

void TfrmLoad2DLookUp::But_ToExcelClick() {
  if (const T2DTable *table = Shown())
    WriteLookupTableWorkbook(*table);
}
