/*
 * Tells the user which circuit breakers still use a trip unit, and lets that list be printed or
 * previewed. ShowBreakersUsingTripUnit runs the library query and opens the dialog only when it
 * finds something. The dialog's grid is then the single source for the report: the report form
 * keeps a pointer to it and reads one grid row for each record. The report form is built on the
 * first print or preview and set up again each time. Errors from reports and printer selection end
 * in a message box.
 */
#include "libraryforms/records/TripUnitAssociatedWithCircuitBreaker.h"

#include "components/FormStatePersist.h"
#include "components/reports/FrmPrinter.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace {

const char *const KeyNameHead = "Key Name";
const char *const TypeHead = "Type";
// The key name column is as wide as the longest key name in the grid's font.
const char *const KeyNameWidthText = "XXXXXXXXXXXX";
constexpr int KeyNameColumnMargin = 6;

// Report columns: left edge and width in points.
constexpr double KeyLeft = 0, KeyWidth = 110, TypeLeft = 120, TypeWidth = 260;

// Gives the label a shared base font of Arial 10; callers change size or weight afterwards through
// the returned pointer.
TQRLabel *ReportLabel(TQRBand *band, const QRectF &geometry, const char *name) {
  auto *label = new TQRLabel(band);
  label->setObjectName(QLatin1String(name));
  label->Geometry = geometry;
  label->Font = QFont(QStringLiteral("Arial"), 10);
  return label;
}

// The report is prepared inside the try block, so a failure while building or filling it is shown
// like a failure to print. Exceptions must not leave here, because the callers are Qt slots and Qt
// does not support exceptions passing through its signal delivery.
void RunReport(TFrm_TripUnitAssociatedWithCircuitBreaker &window,
               const std::function<void(TFrm_TripUnitAssociatedWithCircuitBreakerReport &)> &run) {
  try {
    run(window.PrepareReport());
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

} // namespace

TFrm_TripUnitAssociatedWithCircuitBreakerReport::TFrm_TripUnitAssociatedWithCircuitBreakerReport(QWidget *AOwner)
    : TKavroReportForm(AOwner) {
  setObjectName(QStringLiteral("Frm_TripUnitAssociatedWithCircuitBreakerReport"));
  auto *report = new TQuickRep(this);
  report->setObjectName(QStringLiteral("QuickRep1"));
  // The title spans the whole page width, and the page number is centred by placing a 120-point
  // label 60 points left of the middle.
  const double width = report->PageRect().width();
  auto *title = new TQRBand(rbPageHeader, 26, report);
  TQRLabel *titleLabel = ReportLabel(title, QRectF(0, 0, width, 24), "QRLab_RepTitle");
  titleLabel->Font.setPointSize(12);
  titleLabel->Font.setBold(true);
  auto *heads = new TQRBand(rbColumnHeader, 18, report);
  QRLabel_Key = ReportLabel(heads, QRectF(KeyLeft, 0, KeyWidth, 16), "QRLabel_Key");
  QRLabel_Type = ReportLabel(heads, QRectF(TypeLeft, 0, TypeWidth, 16), "QRLabel_Type");
  QRLabel_Key->Font.setBold(true);
  QRLabel_Type->Font.setBold(true);
  auto *detail = new TQRBand(rbDetail, 15, report);
  QRKey = ReportLabel(detail, QRectF(KeyLeft, 0, KeyWidth, 15), "QRKey");
  QRType = ReportLabel(detail, QRectF(TypeLeft, 0, TypeWidth, 15), "QRType");
  auto *footer = new TQRBand(rbPageFooter, 18, report);
  // The date is read when the form is built and uses the short format of the user's locale.
  ReportLabel(footer, QRectF(0, 0, 200, 16), "QRDateTime")->Caption =
      QStringLiteral("Printed on ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  TQRLabel *page = ReportLabel(footer, QRectF(width / 2 - 60, 0, 120, 16), "QRSysData1");
  page->Alignment = Qt::AlignCenter;
  // The page number can only be known while printing, so it is written just before each footer is
  // printed. A page count of 0 gives "Page 1".
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page ") + QString::number(QuickRep->QRPrinter()->PageCount() + 1);
  };
  // Called last, when every band and label has been created and named.
  FormCreate();
}

// Loads the headings and points the report at the grid. Only the address is kept, so the grid must
// outlive any use of the report, and later changes to its cells show up in the printout.
// CountRecords comes last because it reads FGrid.
void TFrm_TripUnitAssociatedWithCircuitBreakerReport::Setup(const QString &tripUnitName, const QTableWidget &grid) {
  RepTitle->Caption = QStringLiteral("List of Circuit Breakers that use the trip unit called ") + tripUnitName;
  QRLabel_Key->Caption = QString::fromLatin1(KeyNameHead);
  QRLabel_Type->Caption = QString::fromLatin1(TypeHead);
  FGrid = &grid;
  FirstRecord = 0;
  CountRecords();
}

void TFrm_TripUnitAssociatedWithCircuitBreakerReport::FillRecord() {
  const auto cell = [this](int column) {
    // CurrentRecord is used directly as the grid row. A cell without an item gives a null pointer
    // and prints as empty text.
    const QTableWidgetItem *item = FGrid->item(CurrentRecord, column);
    return item ? item->text() : QString();
  };
  QRKey->Caption = cell(0);
  QRType->Caption = cell(1);
}

// Before Setup there is no grid, and the report then has no records.
void TFrm_TripUnitAssociatedWithCircuitBreakerReport::CountRecords() { RecordCount = FGrid ? FGrid->rowCount() : 0; }

TFrm_TripUnitAssociatedWithCircuitBreaker::TFrm_TripUnitAssociatedWithCircuitBreaker(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_TripUnitAssociatedWithCircuitBreaker"));
  setWindowTitle(QStringLiteral("Trip Unit Associated with Circuit Breaker"));
  // Naming the flags in full leaves out the other title bar buttons.
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(420, 330);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // Creates a toolbar action owned by the dialog and returns it, so that it can be connected to
  // its handler further down.
  const auto action = [this](const char *name, const char *caption, const char *hint, QStyle::StandardPixmap icon) {
    auto *a = new QAction(style()->standardIcon(icon), QString::fromLatin1(caption), this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QString::fromLatin1(hint));
    ToolBar1->addAction(a);
    return a;
  };
  actPrint = action("actPrint", "&Print List", "Print list", QStyle::SP_FileIcon);
  actPrintPreview = action("actPrintPreview", "Print Pre&view List", "Print preview list",
                           QStyle::SP_FileDialogContentsView);
  actSelectPrinter = action("actSelectPrinter", "&Select Printer", "Select printer", QStyle::SP_ComputerIcon);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->addWidget(ToolBar1);
  auto *body = new QVBoxLayout;
  body->setContentsMargins(8, 4, 8, 0);
  for (const char *text : {"The trip unit has been associated with one or more circuit breakers.",
                           "You will need to edit the circuit breakers and remove the association before you can "
                           "delete the trip unit.",
                           "Circuit breakers that the trip unit is associated with:"}) {
    auto *label = new QLabel(QString::fromLatin1(text), this);
    label->setWordWrap(true);
    body->addWidget(label);
  }
  CbGrid = new QTableWidget(0, 2, this);
  CbGrid->setObjectName(QStringLiteral("CbGrid"));
  // The grid is for reading only; the report prints what its cells hold.
  CbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CbGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  CbGrid->verticalHeader()->hide();
  body->addWidget(CbGrid, 1);
  layout->addLayout(body, 1);
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 0, 8, 0);
  buttons->addStretch();
  buttons->addWidget(But_OK);
  layout->addLayout(buttons);
  auto *persist = new TFormStatePersist(this);
  // Set before Loaded is called, so that the option is already in place by then.
  persist->AutoCenterInOwner = true;
  persist->Loaded();
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(actPrint, &QAction::triggered, this, &TFrm_TripUnitAssociatedWithCircuitBreaker::actPrintExecute);
  connect(actPrintPreview, &QAction::triggered, this,
          &TFrm_TripUnitAssociatedWithCircuitBreaker::actPrintPreviewExecute);
  connect(actSelectPrinter, &QAction::triggered, this,
          &TFrm_TripUnitAssociatedWithCircuitBreaker::actSelectPrinterExecute);
  FormCreate();
}

void TFrm_TripUnitAssociatedWithCircuitBreaker::FormCreate() {
  CbGrid->setHorizontalHeaderLabels({QString::fromLatin1(KeyNameHead), QString::fromLatin1(TypeHead)});
  // Measured in the grid's own font, so the column follows the font size: the width of twelve X
  // characters plus 6 pixels.
  CbGrid->setColumnWidth(0, CbGrid->fontMetrics().horizontalAdvance(QString::fromLatin1(KeyNameWidthText)) +
                                KeyNameColumnMargin);
  // The type column takes all the width that is left.
  CbGrid->horizontalHeader()->setStretchLastSection(true);
}

// Fills the grid with one row per breaker, key name first and type second, and keeps the trip
// unit's name for the report title. Calling it again replaces the old rows. A list with fewer than
// two entries gives empty cells, because value() returns an empty string past the end. The grid
// owns the items it is given.
void TFrm_TripUnitAssociatedWithCircuitBreaker::SetBreakers(const QString &tripUnitName,
                                                            const QList<QStringList> &breakers) {
  FTripUnitName = tripUnitName;
  CbGrid->setRowCount(int(breakers.size()));
  for (int row = 0; row < breakers.size(); ++row)
    for (int column = 0; column < 2; ++column)
      CbGrid->setItem(row, column, new QTableWidgetItem(breakers[row].value(column)));
}

TFrm_TripUnitAssociatedWithCircuitBreakerReport &TFrm_TripUnitAssociatedWithCircuitBreaker::PrepareReport() {
  // The report form is created once and reused. The dialog is its owner, which also keeps the grid
  // it points to within the same window.
  if (!FReport) {
    FReport = new TFrm_TripUnitAssociatedWithCircuitBreakerReport(this);
    FReport->hide();
  }
  // Runs on every call, so each print or preview starts from the current name and row count.
  FReport->Setup(FTripUnitName, *CbGrid);
  return *FReport;
}

void TFrm_TripUnitAssociatedWithCircuitBreaker::actPrintExecute() {
  RunReport(*this, [](TFrm_TripUnitAssociatedWithCircuitBreakerReport &report) { report.Print(); });
}

void TFrm_TripUnitAssociatedWithCircuitBreaker::actPrintPreviewExecute() {
  RunReport(*this, [](TFrm_TripUnitAssociatedWithCircuitBreakerReport &report) { report.Preview(); });
}

void TFrm_TripUnitAssociatedWithCircuitBreaker::actSelectPrinterExecute() {
  // Has its own try block because choosing a printer needs no report, and RunReport would prepare
  // one.
  try {
    ShowSelectPrinter();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

QList<QStringList> BreakersUsingTripUnit(TLibDBTables &library, int tripUnitKeyId) {
  // Only the combination rows (RECNUMBER above 0) name trip units: row 0 keeps the pole count
  // and the shunt-trip flag in the same columns.
  TQuery query{TDatabase(library.LibraryFolder())};
  // A breaker may name the trip unit in several rows or in either of two columns, and DISTINCT
  // lists it once: unit 7 in rows 1 and 3 gives one line. The join on CURRENT_VERSION keeps rows
  // of other versions out, so a trip unit named only in one of those does not count.
  query.SetSQL(QStringList{
      QStringLiteral("SELECT DISTINCT o.KEYID, o.KEYNAME, o.SUBCLASS"),
      QStringLiteral("FROM ") + SqlIdentifier(library.KeyTable().TableName()) + QStringLiteral(" o"),
      QStringLiteral("INNER JOIN ") + SqlIdentifier(library.DataTable().TableName()) + QStringLiteral(" i"),
      QStringLiteral("ON ((o.KEYID = i.KEYID) AND (o.CURRENT_VERSION = i.KEYVERSION))"),
      QStringLiteral("WHERE (o.TYPECODE=%1)").arg(tcSwitch),
      QStringLiteral("AND (o.SUBCLASS IN (1,2,3,4,5,6))"),
      QStringLiteral("AND (o.KEYSTATUS=0)"),
      QStringLiteral("AND (i.RECNUMBER > 0)"),
      QStringLiteral("AND ((i.INTVAL1=:KeyId) OR (i.INTVAL2=:KeyId))"),
      QStringLiteral("ORDER BY o.KEYNAME"),
  });
  // The statement uses KeyId twice, once for each column, and it is set by name here. Passing it
  // as a parameter keeps the value out of the SQL text.
  query.ParamByName(QStringLiteral("KeyId")).SetAsInteger(tripUnitKeyId);
  query.Open();
  QList<QStringList> breakers;
  // Keeps the order of the query, by key name. Each entry holds the name and then the type text,
  // the column order SetBreakers expects.
  for (query.First(); !query.Eof(); query.Next())
    breakers << QStringList{query.FieldByName(QStringLiteral("KEYNAME")).AsString(),
                            ElementTypeName(tcSwitch, query.FieldByName(QStringLiteral("SUBCLASS")).AsInteger())};
  return breakers;
}

// Returns false without opening a window when no breaker uses the trip unit. Otherwise it shows
// the list, waits until the dialog is closed and returns true, so the result tells the caller
// whether the unit is in use, not which way the dialog was closed.
bool ShowBreakersUsingTripUnit(TLibDBTables &library, int tripUnitKeyId, const QString &tripUnitName,
                               QWidget *owner) {
  const QList<QStringList> breakers = BreakersUsingTripUnit(library, tripUnitKeyId);
  if (breakers.isEmpty())
    return false;
  TFrm_TripUnitAssociatedWithCircuitBreaker window(owner);
  window.SetBreakers(tripUnitName, breakers);
  window.exec();
  return true;
}
