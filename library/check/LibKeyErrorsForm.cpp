#include "library/check/LibKeyErrorsForm.h"

#include "library/check/ElementRows.h"
#include "library/check/LibKeyRefresh.h"
#include "library/check/LibraryCheck.h"

#include "components/FormStatePersist.h"
#include "components/reports/FrmPrinter.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "platform/base/Exception.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int ColumnCount = 5;

QString Caption(int column) { return GetMessageText(2, 14000, 4 + column); }

// The texts of each kind: form caption, label (the count its placeholder), the finishing
// button's caption, and whether "Update Keys" is offered.
struct TKindTexts {
  int Caption, Label, Finish;
  bool Update;
};
constexpr TKindTexts KindTexts[] = {
    {13, 1, 10, true},  // version differs
    {14, 2, 12, false}, // deleted
    {15, 3, 12, false}, // missing
    {28, 29, 12, false} // wrong kind
};
// The report's title by kind (the network's name its placeholder).
constexpr int ReportTitles[] = {20, 21, 22, 22};


// The name of the busbar the element stands on: a transformer's is that of its first winding,
// found along the chain of its rows. Empty when a row on the way is missing.
QString BusbarName(TTable &elements, int32_t ownerTypeCode) {
  if (ownerTypeCode == tcBusbar)
    return RowText(elements, "ELEMENT_NAME");
  if (ownerTypeCode == tcTransformer &&
      !FollowRowChain(elements, [](TTable &row) { return RowInt(row, "TYPECODE") == tcWinding1; }))
    return QString();
  return LocateElementRow(elements, tcBusbar, RowInt(elements, "BUSBAR1")) ? RowText(elements, "ELEMENT_NAME") : QString();
}

TQRLabel *ReportLabel(TQRBand *band, double left, double width, const char *name) {
  auto *label = new TQRLabel(band);
  label->setObjectName(QLatin1String(name));
  label->Geometry = QRectF(left, 0, width, band->Height);
  label->Font = QFont(QStringLiteral("Arial"), 10);
  return label;
}

// Column edges in pixels at 96 per inch, as points.
constexpr double ColumnLeftPixels[ColumnCount] = {12, 112, 265, 368, 476};
double Points(double pixels) { return pixels * 72.0 / 96.0; }

} // namespace

QString LibKeyErrorTypeName(int32_t elementTypeCode, int32_t subclass) {
  switch (elementTypeCode) {
  case 1795:
  case 2051:
  case 10499:
  case 10755:
  case 11011:
  case 11267:
    return QStringLiteral("Embedded Cable");
  case 2052:
    return QStringLiteral("Embedded Transformer");
  default:
    return ElementTypeName(elementTypeCode, subclass);
  }
}

int32_t LibKeyErrorOwnerTypeCode(int32_t elementTypeCode) {
  switch (elementTypeCode) {
  case 1795:
    return tcInductionMachine;
  case 2051:
  case 2052:
    return tcSynchronousMachine;
  case 10499:
  case 10755:
  case 11011:
  case 11267:
    return tcTransformer;
  default:
    return elementTypeCode;
  }
}

// --- The report ---

TFrm_LibKeyErrorsReport::TFrm_LibKeyErrorsReport(QWidget *AOwner) : TKavroReportForm(AOwner) {
  setObjectName(QStringLiteral("Frm_LibKeyErrorsReport"));
  auto *report = new TQuickRep(this);
  report->setObjectName(QStringLiteral("QuickRep1"));
  const double margin = 10.0 * 72.0 / 25.4;
  report->Margins = QMarginsF(margin, margin, margin, margin);
  const double width = report->PageRect().width();
  // "Title" is printed on every page and "PageHeader" on the first only, as their names
  // belie; the list's captions then head the list once.
  auto *title = new TQRBand(rbPageHeader, 24, report);
  title->setObjectName(QStringLiteral("Title"));
  TQRLabel *titleLabel = ReportLabel(title, 0, width, "QRLab_RepTitle");
  titleLabel->Alignment = Qt::AlignCenter;
  titleLabel->Font.setPointSize(12);
  titleLabel->Font.setBold(true);
  auto *captions = new TQRBand(rbTitle, 18, report);
  captions->setObjectName(QStringLiteral("PageHeader"));
  auto *detail = new TQRBand(rbDetail, 15, report);
  detail->setObjectName(QStringLiteral("Detail"));
  static constexpr const char *captionNames[ColumnCount] = {"QRLabel_Key", "QRLabel_Type", "QRLabel_ID", "QRLabel_BB",
                                                            "QRLabel_Description"};
  static constexpr const char *detailNames[ColumnCount] = {"QRKey", "QRType", "QRID", "QRBB", "QRDescription"};
  for (int c = 0; c < ColumnCount; ++c) {
    const double left = Points(ColumnLeftPixels[c]);
    const double right = c + 1 < ColumnCount ? Points(ColumnLeftPixels[c + 1]) - 4 : width;
    FCaptions[size_t(c)] = ReportLabel(captions, left, right - left, captionNames[c]);
    FCaptions[size_t(c)]->Font.setBold(true);
    FDetails[size_t(c)] = ReportLabel(detail, left, right - left, detailNames[c]);
  }
  auto *footer = new TQRBand(rbPageFooter, 18, report);
  footer->setObjectName(QStringLiteral("PageFooter"));
  ReportLabel(footer, 0, 120, "QRDateTime")->Caption =
      QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  TQRLabel *page = ReportLabel(footer, width / 2 - 60, 120, "QRSysData1");
  page->Alignment = Qt::AlignCenter;
  TQRLabel *produced = ReportLabel(footer, width - 320, 220, "QRLabel_Produced");
  produced->Caption = QStringLiteral("Produced on KAVRO Software from");
  produced->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  ReportLabel(footer, width - 96, 96, "QRLab_CompanyName")->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
  FormCreate();
}

void TFrm_LibKeyErrorsReport::Setup(const QString &title, const QTableWidget &grid) {
  RepTitle->Caption = title;
  for (int c = 0; c < ColumnCount; ++c)
    FCaptions[size_t(c)]->Caption = Caption(c);
  FGrid = &grid;
  FirstRecord = 0;
  CountRecords();
}

void TFrm_LibKeyErrorsReport::FillRecord() {
  for (int c = 0; c < ColumnCount; ++c) {
    const QTableWidgetItem *item = FGrid->item(CurrentRecord, c);
    FDetails[size_t(c)]->Caption = item ? item->text() : QString();
  }
}

void TFrm_LibKeyErrorsReport::CountRecords() { RecordCount = FGrid ? FGrid->rowCount() : 0; }

// --- The list ---

TLibKeyErrorsForm::TLibKeyErrorsForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LibKeyErrorsForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumSize(260, 240);
  resize(455, 280);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  const auto action = [this](const char *name, const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
    auto *a = new QAction(style()->standardIcon(icon), caption, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    ToolBar1->addAction(a);
    return a;
  };
  actPrint = action("actPrint", QStringLiteral("&Print List"), QStringLiteral("Print list"), QStyle::SP_FileIcon);
  actPrintPreview = action("actPrintPreview", QStringLiteral("Print Pre&view List"), QStringLiteral("Print preview list"),
                           QStyle::SP_FileDialogContentsView);
  actSelectPrinter = action("actSelectPrinter", QStringLiteral("&Select Printer"), QStringLiteral("Select printer"),
                            QStyle::SP_ComputerIcon);
  auto *top = new QWidget(this);
  top->setFixedHeight(55);
  ErrorLabel = new QLabel(top);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  ErrorLabel->setWordWrap(true);
  ErrorLabel->setStyleSheet(QStringLiteral("color: blue"));
  auto *topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(6, 4, 6, 4);
  topLayout->addWidget(ErrorLabel);
  LibGrid = new QTableWidget(1, ColumnCount, this);
  LibGrid->setObjectName(QStringLiteral("LibGrid"));
  LibGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  LibGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LibGrid->setShowGrid(true);
  LibGrid->verticalHeader()->hide();
  LibGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  LibGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  LibGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  QStringList captions;
  for (int c = 0; c < ColumnCount; ++c)
    captions << Caption(c);
  LibGrid->setHorizontalHeaderLabels(captions);
  for (int c = 0; c < ColumnCount - 1; ++c)
    LibGrid->setColumnWidth(c, fontMetrics().horizontalAdvance(captions[c]) + 8);
  UpdateButton = new QPushButton(QStringLiteral("&Update Keys"), this);
  UpdateButton->setObjectName(QStringLiteral("UpdateButton"));
  UpdateButton->hide();
  FinishButton = new QPushButton(QStringLiteral("&Leave Unchanged"), this);
  FinishButton->setObjectName(QStringLiteral("FinishButton"));
  // Enter changes nothing.
  FinishButton->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(UpdateButton);
  buttons->addWidget(FinishButton);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->addWidget(ToolBar1);
  layout->addWidget(top);
  layout->addWidget(LibGrid, 1);
  auto *bottom = new QHBoxLayout;
  bottom->setContentsMargins(6, 0, 6, 0);
  bottom->addLayout(buttons);
  layout->addLayout(bottom);
  LibGrid->viewport()->installEventFilter(this);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Loaded();
  connect(FinishButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(UpdateButton, &QPushButton::clicked, this, &TLibKeyErrorsForm::UpdateButtonClick);
  connect(actPrint, &QAction::triggered, this, &TLibKeyErrorsForm::actPrintExecute);
  connect(actPrintPreview, &QAction::triggered, this, &TLibKeyErrorsForm::actPrintPreviewExecute);
  connect(actSelectPrinter, &QAction::triggered, this, &TLibKeyErrorsForm::actSelectPrinterExecute);
}

TLibKeyErrorsForm::~TLibKeyErrorsForm() = default;

bool TLibKeyErrorsForm::LoadErrors(TTable &elements, const TLibKeyCheckList &entries, TNetDiagWin &window,
                                   const TNetworkLibraryPair &libraries, int kind) {
  FKind = kind;
  FElements = &elements;
  FEntries = &entries;
  FWindow = &window;
  FLibraries = &libraries;
  LibGrid->setRowCount(0);
  bool result = true;
  try {
    for (const TLibKeyCheckEntry &entry : entries.Items())
      if (entry.Status == kind)
        AddRow(elements, entry);
  } catch (const std::exception &e) {
    ShowErrorMessage(GetMessageText(2, 14000, 16) + QLatin1Char(' ') + MessageOf(e));
    result = false;
  }
  FormResize();
  SetKindTexts(LibGrid->rowCount());
  return result;
}

void TLibKeyErrorsForm::AddRow(TTable &elements, const TLibKeyCheckEntry &entry) {
  const int row = LibGrid->rowCount();
  LibGrid->insertRow(row);
  const auto set = [&](int column, const QString &text) { LibGrid->setItem(row, column, new QTableWidgetItem(text)); };
  const QString typeName = LibKeyErrorTypeName(entry.ElementTypeCode, entry.Subclass);
  set(0, entry.KeyName);
  set(1, typeName);
  const int32_t owner = LibKeyErrorOwnerTypeCode(entry.ElementTypeCode);
  if (!LocateElementRow(elements, owner, entry.SeqNo))
    return;
  set(2, RowText(elements, "ELEMENT_NAME"));
  set(4, RowText(elements, "DESCRIPTION"));
  set(3, BusbarName(elements, owner));
  const int wanted = LibGrid->fontMetrics().horizontalAdvance(typeName);
  // Beyond the text, the room the style leaves around a cell's text.
  const int margin = 2 * (LibGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
  if (wanted > LibGrid->columnWidth(1) - margin)
    LibGrid->setColumnWidth(1, wanted + margin);
}

void TLibKeyErrorsForm::SetKindTexts(int count) {
  const TKindTexts &texts = KindTexts[std::clamp(FKind, 1, 4) - 1];
  setWindowTitle(GetMessageText(2, 14000, texts.Caption));
  int placed = 0;
  ErrorLabel->setText(FormatMessageText(2, 14000, texts.Label, {QString::number(count)}, placed));
  FinishButton->setText(GetMessageText(2, 14000, texts.Finish));
  UpdateButton->setVisible(texts.Update);
  if (texts.Update)
    UpdateButton->setText(GetMessageText(2, 14000, 9));
}

void TLibKeyErrorsForm::FormResize() {
  int others = 0;
  for (int c = 0; c < ColumnCount - 1; ++c)
    others += LibGrid->columnWidth(c);
  const int least = LibGrid->fontMetrics().horizontalAdvance(Caption(ColumnCount - 1)) + 8;
  const int rest = LibGrid->viewport()->width() - LibGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - others;
  LibGrid->setColumnWidth(ColumnCount - 1, std::max(rest, least));
}

bool TLibKeyErrorsForm::eventFilter(QObject *watched, QEvent *event) {
  // The description column follows the grid's own width, known only once it has been laid out.
  if (watched == LibGrid->viewport() && event->type() == QEvent::Resize)
    FormResize();
  return QDialog::eventFilter(watched, event);
}

void TLibKeyErrorsForm::UpdateButtonClick() {
  if (FWindow && FElements && FEntries && FLibraries)
    UpdateSupersededKeys(*FWindow, *FElements, *FEntries, *FLibraries);
  accept();
}

TFrm_LibKeyErrorsReport &TLibKeyErrorsForm::PrepareReport() {
  if (!FReport) {
    FReport = new TFrm_LibKeyErrorsReport(this);
    FReport->hide();
  }
  const QString network = FWindow ? FWindow->NetworkName() : QString();
  int placed = 0;
  FReport->Setup(FormatMessageText(2, 14000, ReportTitles[std::clamp(FKind, 1, 4) - 1], {network}, placed), *LibGrid);
  return *FReport;
}

// A report that cannot be printed (no printer, a printer that fails) is reported; the list
// stays open and the check goes on.
void TLibKeyErrorsForm::actPrintExecute() { RunReport([](TFrm_LibKeyErrorsReport &report) { report.Print(); }); }

void TLibKeyErrorsForm::actPrintPreviewExecute() {
  RunReport([](TFrm_LibKeyErrorsReport &report) { report.Preview(); });
}

void TLibKeyErrorsForm::RunReport(const std::function<void(TFrm_LibKeyErrorsReport &)> &run) {
  try {
    run(PrepareReport());
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TLibKeyErrorsForm::actSelectPrinterExecute() {
  try {
    ShowSelectPrinter();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}
