#include "library/manager/LibPrinting.h"

#include "components/reports/FrmPdfSave.h"
#include "components/reports/KavroReportForm.h"
#include "components/reports/qvQRPreviewForm.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibPrintSections.h"
#include "components/reports/LibPrintSheet.h"
#include "platform/reports/QRPrinter.h"
#include "platform/reports/QuickRep.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <optional>

namespace {

constexpr const char *ReportTitle = "KAVRO Library Data";
constexpr const char *CompanyName = "Quarnel";

// The chosen key ids as the rows of a temporary table (with an id no key has, so that it is never empty).
std::vector<std::vector<QVariant>> PrintedKeyRows(const QList<int> &keyIds) {
  std::vector<std::vector<QVariant>> keys{{0}};
  for (int id : keyIds)
    keys.push_back({id});
  return keys;
}

} // namespace

void OpenLibraryReportRows(TQuery &query, const QString &libraryName, const QList<int> &keyIds) {
  query.AddTempTable(QStringLiteral("PrintedKeys"), {QStringLiteral("KEYID")}, PrintedKeyRows(keyIds));
  // The data row whole, then the key's own columns: the two tables share KEYID, TYPECODE,
  // SUBCLASS, RECDATE, CHANGE_ID and VERSION, and the readers of a data row must meet the data
  // row's VERSION (a converted key's data keeps the layout of the version it came in).
  query.SetSQL(QStringList{
      QStringLiteral("SELECT d.*, k.KEYSTATUS, k.STARTDATE, k.START_ID, k.KEYNAME, k.DESCRIPTION, k.KEYMEMO,"),
      QStringLiteral("k.CURRENT_VERSION, k.DOSLIBNAME, k.DOSLIBKEY, k.DocList"),
      QStringLiteral("FROM ") + SqlIdentifier(libraryName + KeyTableSuffix) + QStringLiteral(" k INNER JOIN ") +
          SqlIdentifier(libraryName + DataTableSuffix) + QStringLiteral(" d ON (k.KEYID = d.KEYID)"),
      QStringLiteral("WHERE (k.KEYSTATUS = 0)"), QStringLiteral("AND (k.KEYID IN (SELECT KEYID FROM PrintedKeys))"),
      QStringLiteral("AND (d.KEYVERSION = k.CURRENT_VERSION)"), QStringLiteral("ORDER BY d.TYPECODE")});
  query.Open();
}

// The form that holds the report. It prints each section in its own pass over the printed
// rows, the way sub-detail bands walk their data set: a pass prints the section's header when
// its condition holds, then each row the section takes.
class TLibPrintEngine : public QWidget {
public:
  TLibPrintEngine(const QString &libraryName, const QString &folder)
      : Context(libraryName, folder), DetailQuery(TDatabase(folder)) {
    setObjectName(QStringLiteral("TLibPrintEngine"));
    setWindowTitle(QStringLiteral("Report Template"));
    setAttribute(Qt::WA_DeleteOnClose);
    Report.ReportTitle = QString::fromLatin1(ReportTitle);
    Report.Margins = QMarginsF(36, 36, 36, 36); // 12.7 mm
    // The program's preview, which also prints and saves the report as PDF.
    RegisterPreviewInterface([] { return std::make_unique<TqvQRPreviewInterface>(); });
    BuildBands(libraryName, folder);
  }
  ~TLibPrintEngine() override { ClosePreview(); }

  void Load(const QList<int> &keyIds) {
    const QString keyTable = SqlIdentifier(Context.LibraryName + KeyTableSuffix);
    OpenLibraryReportRows(DetailQuery, Context.LibraryName, keyIds);
    TQuery typecodes{TDatabase(Context.Folder)};
    typecodes.AddTempTable(QStringLiteral("PrintedKeys"), {QStringLiteral("KEYID")}, PrintedKeyRows(keyIds));
    typecodes.SetSQL(QStringList{QStringLiteral("SELECT DISTINCT TYPECODE, SUBCLASS"),
                                 QStringLiteral("FROM ") + keyTable,
                                 QStringLiteral("WHERE (KEYSTATUS = 0)"),
                                 QStringLiteral("AND (KEYID IN (SELECT KEYID FROM PrintedKeys))"),
                                 QStringLiteral("ORDER BY TYPECODE")});
    typecodes.Open();
    for (typecodes.First(); !typecodes.Eof(); typecodes.Next()) {
      Context.TypeCodes << typecodes.FieldByName(QStringLiteral("TYPECODE")).AsString();
      Context.SubClasses << typecodes.FieldByName(QStringLiteral("SUBCLASS")).AsString();
    }
  }

  void ClosePreview() {
    if (FPreview)
      FPreview->close();
  }

  // Shows the preview; the engine closes itself with the preview's window.
  void ShowPreview() {
    FPreview = Report.ShowPreview();
    if (FPreview)
      connect(FPreview, &QObject::destroyed, this, &QWidget::close);
    else
      close();
  }

  TQuickRep Report;
  TLibPrintContext Context;
  TQuery DetailQuery;

private:
  struct TItem {
    size_t Section = 0;
    bool Header = false;
    int Row = 0; // the row's place in the query
  };

  void BuildBands(const QString &libraryName, const QString &folder) {
    const double width = TLibPrintSheet::PageWidth;
    auto *header = new TQRBand(rbPageHeader, 72 * TLibPrintSheet::PointsPerPixel, &Report);
    TLibPrintSheet::Label(header, QRectF(0, 0, width, 26), QString::fromLatin1(ReportTitle), 14, true);
    TLibPrintSheet::Label(header, QRectF(0, 30, 120, 18), QStringLiteral("Library Name:"));
    TLibPrintSheet::Label(header, QRectF(120, 30, width - 120, 18), libraryName)->setObjectName(QStringLiteral("qrLab_LibName"));
    TLibPrintSheet::Label(header, QRectF(0, 48, 120, 18), QStringLiteral("Library Path:"));
    TLibPrintSheet::Label(header, QRectF(120, 48, width - 120, 18), folder)->setObjectName(QStringLiteral("qrLab_LibPath"));
    auto *detail = new TQRBand(rbDetail, 0, &Report);
    detail->BeforePrint = [this](TQRBand &band, bool &) { PrepareItem(band); };
    detail->OnPrint = [this](QPainter &painter, const QRectF &band) { FSheet.Print(painter, band); };
    auto *footer = new TQRBand(rbPageFooter, 26 * TLibPrintSheet::PointsPerPixel, &Report);
    TLibPrintSheet::Label(footer, QRectF(0, 6, 200, 18), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), 8)
        ->setObjectName(QStringLiteral("DateTime"));
    TQRLabel *page = TLibPrintSheet::Label(footer, QRectF(250, 6, 200, 18), QString(), 8);
    page->setObjectName(QStringLiteral("PageNum"));
    page->Alignment = Qt::AlignCenter;
    TQRLabel *company = TLibPrintSheet::Label(footer, QRectF(width - 300, 6, 300, 18),
                                    QStringLiteral("Produced on KAVRO Software from ") + QString::fromLatin1(CompanyName), 8);
    company->setObjectName(QStringLiteral("QRLab_CompanyName"));
    company->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer->BeforePrint = [this, page](TQRBand &, bool &) {
      page->Caption = QStringLiteral("Page ") + QString::number(Report.QRPrinter()->PageCount() + 1);
    };
    Report.BeforePrint = [this](TQuickRep &, bool &) { CollectItems(); };
    Report.OnNeedData = [this](QObject *, bool &more) {
      more = FNext < FItems.size();
      if (more)
        FCurrent = FItems[FNext++];
    };
  }

  bool Listed(const TLibPrintSection &section) const {
    const QString code = QString::number(section.ListedTypeCode);
    if (!Context.TypeCodes.contains(code))
      return false;
    return section.ListedSubClasses.empty() ||
           std::any_of(section.ListedSubClasses.begin(), section.ListedSubClasses.end(),
                       [this](int s) { return Context.SubClasses.contains(QString::number(s)); });
  }

  // Every section's pass over the rows, in the order of the sections.
  void CollectItems() {
    FItems.clear();
    FNext = 0;
    FRow = -1;
    const std::vector<TLibPrintSection> &sections = LibPrintSections();
    for (size_t s = 0; s < sections.size(); ++s) {
      std::vector<TItem> rows;
      int n = 0;
      for (DetailQuery.First(); !DetailQuery.Eof(); DetailQuery.Next(), ++n)
        if (sections[s].Takes(DetailQuery))
          rows.push_back({s, false, n});
      const bool header = !sections[s].HeaderCaption.isEmpty() &&
                          (sections[s].HeaderFollowsRows ? !rows.empty() : Listed(sections[s]));
      if (header)
        FItems.push_back({s, true, 0});
      FItems.insert(FItems.end(), rows.begin(), rows.end());
    }
  }

  // The items of a section come in row order: the walk goes on from the row before, and
  // starts again from the first only where a section begins.
  void MoveTo(int row) {
    if (row < FRow || FRow < 0) {
      DetailQuery.First();
      FRow = 0;
    }
    for (; FRow < row && !DetailQuery.Eof(); ++FRow)
      DetailQuery.Next();
  }

  void PrepareItem(TQRBand &band) {
    const TLibPrintSection &section = LibPrintSections()[FCurrent.Section];
    FSheet = TLibPrintSheet();
    band.ForceNewPage = false;
    if (FCurrent.Header) {
      FSheet.Text(0, 4, TLibPrintSheet::PageWidth, section.Header(), true, 12);
      FSheet.Height = 34;
      band.ForceNewPage = section.NewPage;
    } else {
      MoveTo(FCurrent.Row);
      section.Layout(Context, DetailQuery, FSheet);
      if (FSheet.Height <= 0)
        FSheet.Height = FSheet.ContentHeight();
    }
    band.Height = FSheet.Height * TLibPrintSheet::PointsPerPixel;
  }

  std::vector<TItem> FItems;
  size_t FNext = 0;
  int FRow = -1; // where the walk of MoveTo stands
  TItem FCurrent;
  TLibPrintSheet FSheet;
  QPointer<QWidget> FPreview;
};

namespace {

QPointer<TLibPrintEngine> &Engine() {
  static QPointer<TLibPrintEngine> engine;
  return engine;
}

} // namespace

void CloseLibraryPrintPreview() {
  if (Engine())
    Engine()->ClosePreview();
}

void ResetLibraryPrintEngine() {
  CloseLibraryPrintPreview();
  Engine() = nullptr;
}

void PrintLibraryKeys(const QString &libraryName, const QString &folder, const QList<int> &keyIds, int mode,
                      QWidget *caller) {
  if (Engine()) {
    Engine()->ClosePreview();
    QCoreApplication::processEvents();
    Engine() = nullptr;
  }
  if (caller)
    caller->setEnabled(false);
  const auto enable = qScopeGuard([caller] {
    if (caller)
      caller->setEnabled(true);
  });
  auto engine = std::make_unique<TLibPrintEngine>(libraryName, folder);
  engine->Load(keyIds);
  SyncReportPrinterIndex(engine->Report);
  switch (mode) {
  case 1:
    Engine() = engine.release();
    Engine()->ShowPreview();
    break;
  case 2:
    SavePdfThroughForm(libraryName, [&engine](const QString &fileName) { engine->Report.SaveAsPdf(fileName); });
    break;
  default:
    engine->Report.Print();
    break;
  }
}
