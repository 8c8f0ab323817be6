#include "interchange/printing/NetPrintEngine.h"

#include "arcflash/ArcFlashDiagramWindow.h"
#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/ArcFlashGroundingThreshold.h"
#include "components/reports/KavroReportForm.h"
#include "components/reports/qvQRPreviewForm.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "harmonics/controls/HarmonicControls.h"
#include "harmonics/controls/IMChartPanel.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibPrintSections.h"
#include "network/Cable.h"
#include "network/NetUtils.h"
#include "network/UserDefinedFields.h"
#include "platform/reports/QRPrinter.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QDate>
#include <QEventLoop>
#include <QLocale>

#include <limits>

namespace {

constexpr const char *CompanyName = "Quarnel";
constexpr double Margin = 10 * 72 / 25.4; // 10 mm in points
constexpr double BottomMargin = 15 * 72 / 25.4;

int RowInt(TDataSet &row, const char *column) { return row.FieldByName(column).AsInteger(); }

bool HasTypeCode(TDataSet &row, int typeCode) { return RowInt(row, "TYPECODE") == typeCode; }

QString Catalogue(int context, int number) { return GetPlainMessageText(context, number); }

std::vector<TNetPrintLayout> &Layouts() {
  static std::vector<TNetPrintLayout> layouts(NetPrintSections().size());
  return layouts;
}

quint64 ElementKey(int typeCode, int seqNo) { return (quint64(quint32(typeCode)) << 32) | quint32(seqNo); }

} // namespace

QString TNetPrintSubject::ElementTableName() const {
  return WorkingTableName(TNetworkTableKind::ED, NetworkId, StateId);
}

QString TNetPrintSubject::NetworkTableName() const { return WorkingTableName(TNetworkTableKind::NT, NetworkId); }

const std::vector<TNetPrintSection> &NetPrintSections() {
  static const std::vector<TNetPrintSection> sections{
      {"bbDetail", tcBusbar, "bbHeader", [] { return Catalogue(8003, 0); }, false,
       [](TDataSet &row) { return HasTypeCode(row, tcBusbar); }},
      {"swDetail0", tcSwitch, "swHeader", [] { return QStringLiteral("Switch Data:"); }, false,
       [](TDataSet &row) { return HasTypeCode(row, tcSwitch); }},
      {"giDetail", tcSynchronousMachine, "giHeader", [] { return QStringLiteral("Grid Infeed Data:"); }, false,
       TNetPrintEngine::IsGridInfeed},
      {"bsDetail", tcBusSection, "bsHeader", [] { return Catalogue(8004, 0); }, false,
       [](TDataSet &row) { return HasTypeCode(row, tcBusSection); }},
      {"lnDetail", tcLine, nullptr, [] { return Catalogue(8009, 8); }, true,
       [](TDataSet &row) { return HasTypeCode(row, tcLine); }},
      {"caDetail", tcCable, nullptr, [] { return QStringLiteral("Cable Data:"); }, true,
       [](TDataSet &row) { return HasTypeCode(row, tcCable); }},
      {"trDetail", tcTransformer, nullptr, [] { return QStringLiteral("Transformer Data:"); }, true,
       [](TDataSet &row) { return HasTypeCode(row, tcTransformer); }},
      {"tcDetail", tcTapChanger, "tcHeader", [] { return Catalogue(8013, 0); }, false,
       [](TDataSet &row) { return HasTypeCode(row, tcTapChanger); }},
      {"imDetail", tcInductionMachine, nullptr, [] { return QStringLiteral("Induction Machine Data:"); }, true,
       [](TDataSet &row) { return HasTypeCode(row, tcInductionMachine); }},
      {"smDetail", tcSynchronousMachine, nullptr, [] { return QStringLiteral("Synchronous Machine Data:"); }, true,
       TNetPrintEngine::IsSynchronousMachine},
      {"seDetail", tcSeriesElement, "seHeader", [] { return Catalogue(8011, 0); }, false,
       [](TDataSet &row) { return HasTypeCode(row, tcSeriesElement); }},
      {"pdDetail", tcProtectionDevice, nullptr, [] { return QStringLiteral("Protection Device Data:"); }, true,
       [](TDataSet &row) { return HasTypeCode(row, tcProtectionDevice); }},
      {"wtgDetail", tcWindTurbineGenerator, "wtgHeader", [] { return QStringLiteral("Wind Turbine Generator Data:"); },
       false, [](TDataSet &row) { return HasTypeCode(row, tcWindTurbineGenerator); }},
      {"slDetail", tcShunt, "slHeader", [] { return Catalogue(8014, 0); }, false,
       [](TDataSet &row) { return HasTypeCode(row, tcShunt); }},
  };
  return sections;
}

void SetNetPrintSectionLayout(size_t section, TNetPrintLayout layout) { Layouts().at(section) = std::move(layout); }

const TNetPrintLayout &NetPrintSectionLayout(size_t section) { return Layouts().at(section); }

double NetPrintElementRows(const TNetPrintSection &section, TDataSet &row, TLibPrintSheet &sheet) {
  double y = 0;
  if (!section.HeaderName) {
    sheet.Text(0, y, TNetPrintEngine::PageWidth, section.Title(), true, 12);
    y += 34;
  }
  const double x = TNetPrintEngine::ValueX;
  const double width = TNetPrintEngine::ValueWidth;
  sheet.Pair(0, y, Catalogue(8001, 0) + QLatin1Char(':'), row.FieldByName("ELEMENT_NAME").AsString(), x, width);
  sheet.Pair(0, y + TNetPrintEngine::RowHeight, Catalogue(8001, 1) + QLatin1Char(':'),
             row.FieldByName("DESCRIPTION").AsString(), x, width);
  return y + 2 * TNetPrintEngine::RowHeight;
}

QString NetPrintAddress(const QString &line1, const QString &line2, const QString &line3) {
  QStringList lines{line1};
  for (const QString &line : {line2, line3})
    if (!line.isEmpty())
      lines << line;
  return lines.join(QStringLiteral(", "));
}

TNetPrintEngine::TNetPrintEngine(TNetPrintSubject subject) : Subject(std::move(subject)) {
  setObjectName(QStringLiteral("TNetPrintEngine"));
  setAttribute(Qt::WA_DeleteOnClose);
  Report.ReportTitle = QString::fromLatin1(ReportTitle);
  Report.Margins = QMarginsF(Margin, Margin, Margin, BottomMargin);
  RegisterPreviewInterface([] { return std::make_unique<TqvQRPreviewInterface>(); });
  BuildBands();
}

TNetPrintEngine::~TNetPrintEngine() {
  ClosePreview();
  CloseTables();
}

void TNetPrintEngine::BuildBands() {
  const double width = PageWidth;
  auto *header = new TQRBand(rbPageHeader, 70 * TLibPrintSheet::PointsPerPixel, &Report);
  FNetworkName = TLibPrintSheet::Label(header, QRectF(width - 400, 0, 400, 22), QString(), 12, true);
  FNetworkName->setObjectName(QStringLiteral("QRLab_NetworkName"));
  FNetworkName->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  FStateName = TLibPrintSheet::Label(header, QRectF(width - 400, 22, 400, 22), QString(), 12, true);
  FStateName->setObjectName(QStringLiteral("QRLab_DataStateName"));
  FStateName->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  TLibPrintSheet::Label(header, QRectF(0, 0, 70, 18), Catalogue(18000, 86), 9);
  FUserName = TLibPrintSheet::Label(header, QRectF(70, 0, 240, 18), QString(), 9);
  FUserName->setObjectName(QStringLiteral("QRLab_UserName"));
  TLibPrintSheet::Label(header, QRectF(0, 18, 70, 18), Catalogue(18000, 87), 9);
  FUserAddress = TLibPrintSheet::Label(header, QRectF(70, 18, 400, 18), QString(), 9);
  FUserAddress->setObjectName(QStringLiteral("QRLab_UserAddress"));

  auto *detail = new TQRBand(rbDetail, 0, &Report);
  detail->BeforePrint = [this](TQRBand &band, bool &) {
    band.ForceNewPage = FCurrent.NewPage;
    band.Height = FCurrent.Sheet.Height * TLibPrintSheet::PointsPerPixel;
  };
  detail->OnPrint = [this](QPainter &painter, const QRectF &band) { FCurrent.Sheet.Print(painter, band); };

  auto *footer = new TQRBand(rbPageFooter, 30 * TLibPrintSheet::PointsPerPixel, &Report);
  TLibPrintSheet::Label(footer, QRectF(0, 4, 240, 18),
                        QStringLiteral("Printed at ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), 8)
      ->setObjectName(QStringLiteral("DateTime"));
  TQRLabel *page = TLibPrintSheet::Label(footer, QRectF(width / 2 - 100, 4, 200, 18), QString(), 8);
  page->setObjectName(QStringLiteral("PageNum"));
  page->Alignment = Qt::AlignCenter;
  TQRLabel *produced = TLibPrintSheet::Label(footer, QRectF(width - 260, 0, 260, 14),
                                             QStringLiteral("Produced on KAVRO Software from"), 8);
  produced->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  TQRLabel *company = TLibPrintSheet::Label(footer, QRectF(width - 260, 14, 260, 14), QString::fromLatin1(CompanyName), 8);
  company->setObjectName(QStringLiteral("QRLab_CompanyName"));
  company->Alignment = Qt::AlignRight | Qt::AlignVCenter;
  footer->BeforePrint = [this, page](TQRBand &, bool &) {
    page->Caption = QStringLiteral("Page ") + QString::number(Report.QRPrinter()->PageCount() + 1);
  };

  Report.BeforePrint = [this](TQuickRep &, bool &) { ReportBeforePrint(); };
  Report.OnNeedData = [this](QObject *, bool &more) { more = NextBand(); };
}

void TNetPrintEngine::ReportBeforePrint() {
  SyncReportPrinterIndex(Report);
  CollectItems();
}

// Captions come from the catalogue as each band is laid out; here only what holds for the
// whole report is read: the names of the subject's tables.
void TNetPrintEngine::LoadCaptions() {
  FNames.clear();
  FNamesRead = false;
}

void TNetPrintEngine::OpenTables() {
  try {
    const QString table = SqlIdentifier(Subject.ElementTableName());
    FMaster = std::make_unique<TQuery>(QString::fromLatin1(WorkingDBAlias));
    if (Subject.TypeCode < 0) {
      QStringList params;
      for (qsizetype i = 0; i < Subject.Selection.size(); ++i)
        params << QStringLiteral(":T%1").arg(i);
      FMaster->SetSQL(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE (TYPECODE IN (") +
                      (params.isEmpty() ? QStringLiteral("NULL") : params.join(QLatin1Char(','))) +
                      QStringLiteral(")) AND (RECTYPE=0)"));
      for (qsizetype i = 0; i < Subject.Selection.size(); ++i)
        FMaster->ParamByName(QStringLiteral("T%1").arg(i)).SetAsInteger(Subject.Selection[i].toInt());
    } else {
      // A deleted twin of the element shares its type code and sequence number.
      FMaster->SetSQL(QStringLiteral("SELECT * FROM ") + table +
                      QStringLiteral(" WHERE (TYPECODE=:TypeCode) AND (SEQNO=:SeqNo) AND (RECTYPE=0)"));
      FMaster->ParamByName(QStringLiteral("TypeCode")).SetAsInteger(Subject.TypeCode);
      FMaster->ParamByName(QStringLiteral("SeqNo")).SetAsInteger(Subject.SeqNo);
    }
    FMaster->Open();
    TQuery counts(QString::fromLatin1(WorkingDBAlias));
    counts.SetSQL(QStringLiteral("SELECT TYPECODE, COUNT(*) AS N FROM ") + table +
                  QStringLiteral(" WHERE RECTYPE=0 GROUP BY TYPECODE"));
    counts.Open();
    for (counts.First(); !counts.Eof(); counts.Next())
      FLiveCounts.insert(RowInt(counts, "TYPECODE"), RowInt(counts, "N"));
    FUserFields = std::make_unique<TUserDefinedFieldMgr>();
    FUserFields->Load(Subject.NetworkTableName());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetPrintEngine.OpenTables"), QString(), MessageOf(e));
  }
}

void TNetPrintEngine::OpenLibraries() {
  try {
    FLibraries = std::make_unique<TNetLibrary>(Subject.NetworkTableName());
    FLibraries->SetDoubleAmpersands(false);
    FLibraries->CheckLibrary(1, QStringLiteral("OpenLibraries"));
    if (FLibraries->GetDBTable(2))
      FLibraries->CheckLibrary(2, QStringLiteral("OpenLibraries"));
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetPrintEngine.OpenLibraries"), QString(), MessageOf(e));
  }
}

TLibDBTables *TNetPrintEngine::OpenLibrary(int number) const {
  TLibDBTables *library = FLibraries && (number == 1 || number == 2) ? FLibraries->GetDBTable(number) : nullptr;
  return library && library->IsLibraryConnected() ? library : nullptr;
}

void TNetPrintEngine::CloseTables() {
  try {
    FLibKey = FLibData = nullptr;
    for (std::unique_ptr<TQuery> &query : FCurveQueries)
      query.reset();
    FElements.reset();
    FLibraries.reset();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetPrintEngine.CloseTables"), QString(), MessageOf(e));
  }
}

QString TNetPrintEngine::GetTypeCodeList() const { return Subject.Selection.join(QLatin1Char(',')); }

bool TNetPrintEngine::IsKindIncluded(int typeCode) const {
  if (FLiveCounts.value(typeCode) == 0)
    return false;
  if (Subject.TypeCode >= 0)
    return typeCode == Subject.TypeCode;
  return Subject.Selection.contains(QString::number(typeCode));
}

bool TNetPrintEngine::IsGridInfeed(TDataSet &row) { return HasTypeCode(row, tcSynchronousMachine) && RowInt(row, "INTVAL4") == 10; }

bool TNetPrintEngine::IsSynchronousMachine(TDataSet &row) {
  return HasTypeCode(row, tcSynchronousMachine) && !IsGridInfeed(row);
}

void TNetPrintEngine::EnableSections() {
  const std::vector<TNetPrintSection> &sections = NetPrintSections();
  FSectionEnabled.assign(sections.size(), false);
  if (!FMaster)
    return;
  // A section of type code 8 holds only the grid infeeds or only the machines.
  std::vector<bool> rowsTaken(sections.size(), false);
  for (FMaster->First(); !FMaster->Eof(); FMaster->Next())
    for (size_t s = 0; s < sections.size(); ++s)
      if (sections[s].TypeCode == tcSynchronousMachine && sections[s].Takes(*FMaster))
        rowsTaken[s] = true;
  for (size_t s = 0; s < sections.size(); ++s)
    FSectionEnabled[s] = IsKindIncluded(sections[s].TypeCode) &&
                         (sections[s].TypeCode != tcSynchronousMachine || rowsTaken[s]);
}

bool TNetPrintEngine::IsSectionEnabled(size_t section) const {
  return section < FSectionEnabled.size() && FSectionEnabled[section];
}

void TNetPrintEngine::PrepareReport() {
  LoadCaptions();
  OpenTables();
  OpenLibraries();
  EnableSections();
  FillPageHeader();
}

void TNetPrintEngine::FillPageHeader() {
  try {
    TQuery network(QString::fromLatin1(WorkingDBAlias));
    network.SetSQL(QStringLiteral("SELECT RECTYPE, STATEID, NAME FROM ") + SqlIdentifier(Subject.NetworkTableName()) +
                   QStringLiteral(" WHERE (RECTYPE=1) OR (RECTYPE=2 AND STATEID=:StateId)"));
    network.ParamByName(QStringLiteral("StateId")).SetAsInteger(Subject.StateId);
    network.Open();
    for (network.First(); !network.Eof(); network.Next())
      (RowInt(network, "RECTYPE") == 1 ? FNetworkName : FStateName)->Caption = network.FieldByName("NAME").AsString();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetPrintEngine.FillPageHeader"), QString(), MessageOf(e));
  }
  FUserName->Caption = ProgramSettings.FullName.Text();
  FUserAddress->Caption =
      NetPrintAddress(ProgramSettings.Address1.Text(), ProgramSettings.Address2.Text(), ProgramSettings.Address3.Text());
}

QString TNetPrintEngine::FormatPrint(const QString &text) { return FormatLibPrintValue(text); }

QString TNetPrintEngine::GetElementName(int typeCode, int seqNo) {
  if (!FNamesRead) {
    FNamesRead = true;
    TQuery names(QString::fromLatin1(WorkingDBAlias));
    names.SetSQL(QStringLiteral("SELECT TYPECODE, SEQNO, ELEMENT_NAME FROM ") + SqlIdentifier(Subject.ElementTableName()) +
                 QStringLiteral(" WHERE RECTYPE=0"));
    names.Open();
    for (names.First(); !names.Eof(); names.Next())
      FNames.insert(ElementKey(RowInt(names, "TYPECODE"), RowInt(names, "SEQNO")), names.FieldByName("ELEMENT_NAME").AsString());
  }
  if (typeCode >= 41 && typeCode <= 44)
    typeCode = tcTransformer;
  return FNames.value(ElementKey(typeCode, seqNo));
}

bool TNetPrintEngine::LocateLibraryKey(TDataSet &row, int n) {
  const QString key = QStringLiteral("KEY%1").arg(n);
  return LocateLibraryKey(row.FieldByName(key + QStringLiteral("CODE")).AsInteger(),
                          row.FieldByName(key + QStringLiteral("LIB")).AsInteger());
}

bool TNetPrintEngine::LocateLibraryKey(int code, int libraryNumber, bool toldOnMiss) {
  FLibKey = FLibData = nullptr;
  TLibDBTables *library = code > 0 ? OpenLibrary(libraryNumber) : nullptr;
  if (!library)
    return false;
  const int keyId = int(quint32(code) >> 16), keyVersion = code & 0xFFFF;
  // Elements of one key follow one another: while the tables still stand on the key's first
  // record, found for the element before, they are not searched again.
  const auto standsOnKey = [&] {
    TDataSet &data = library->DataTable(), &key = library->KeyTable();
    return library == FLocated && keyId == FKeyId && keyVersion == FKeyVersion && !data.Eof() && !key.Eof() &&
           data.FieldByName("KEYID").AsInteger() == keyId && data.FieldByName("KEYVERSION").AsInteger() == keyVersion &&
           data.FieldByName("RECNUMBER").AsInteger() == 0 && key.FieldByName("KEYID").AsInteger() == keyId;
  };
  if (standsOnKey()) {
    FLibKey = &library->KeyTable();
    FLibData = &library->DataTable();
    return true;
  }
  FKeyId = keyId;
  FKeyVersion = keyVersion;
  if (!library->DataTable().FindKey({FKeyId, FKeyVersion, 0})) {
    if (toldOnMiss)
      ShowInfoMessage(QStringLiteral("Failed to find library data record."));
    return false;
  }
  if (!library->KeyTable().FindKey({FKeyId})) {
    if (toldOnMiss)
      ShowInfoMessage(QStringLiteral("Failed to find library key record."));
    return false;
  }
  FLocated = library;
  FLibKey = &library->KeyTable();
  FLibData = &library->DataTable();
  return true;
}

const std::array<QString, 7> *TNetPrintEngine::LibraryRecordValues(int recNumber) {
  if (!FLibData)
    return nullptr;
  const QString key = QStringLiteral("%1/%2/%3/%4").arg(FLocated->FullName()).arg(FKeyId).arg(FKeyVersion).arg(recNumber);
  if (const auto found = FRecordValues.constFind(key); found != FRecordValues.constEnd())
    return &found.value();
  // The key's records are read once each; the tables return to the key's first record.
  std::array<QString, 7> values;
  const bool exists = FLibData->FindKey({FKeyId, FKeyVersion, recNumber});
  if (exists)
    for (int v = 0; v < 7; ++v)
      values[size_t(v)] = FormatPrint(FLibData->FieldByName(QStringLiteral("REALVAL%1").arg(v + 1)).AsString());
  FLibData->FindKey({FKeyId, FKeyVersion, 0});
  if (!exists)
    return nullptr;
  return &FRecordValues.insert(key, values).value();
}

std::shared_ptr<const TIMPrintedProfiles> TNetPrintEngine::MachineProfiles() {
  if (!FLibData)
    return nullptr;
  const QString key = QStringLiteral("%1/%2/%3").arg(FLocated->FullName()).arg(FKeyId).arg(FKeyVersion);
  if (const auto found = FProfiles.constFind(key); found != FProfiles.constEnd())
    return found.value();
  std::shared_ptr<const TIMPrintedProfiles> profiles;
  try {
    profiles = std::make_shared<const TIMPrintedProfiles>(*FLibData);
  } catch (const std::exception &) {
    // Units other than per unit and ohms, or ohms without a rated voltage, give no profiles.
    profiles = nullptr;
  }
  FProfiles.insert(key, profiles);
  return profiles;
}

QString TNetPrintEngine::LengthCaption(int unitId) {
  auto found = FLengthCaptions.find(unitId);
  if (found == FLengthCaptions.end())
    found = FLengthCaptions.insert(unitId, GetLengthCaption(unitId));
  return *found;
}

void TNetPrintEngine::ReadPartRows() {
  FPartsRead = true;
  TQuery parts(QString::fromLatin1(WorkingDBAlias));
  parts.SetSQL(QStringLiteral("SELECT TYPECODE, SEQNO, PARENTTC, PARENTSEQ, INTVAL1, BUSBAR1, KEY1CODE, KEY1LIB, "
                              "REALVAL1, REALVAL2 FROM ") +
               SqlIdentifier(Subject.ElementTableName()) +
               QStringLiteral(" WHERE (RECTYPE=0) AND ((TYPECODE BETWEEN 41 AND 44) OR (TYPECODE BETWEEN 2089 AND 2092)"
                              " OR (TYPECODE IN (17, 2052)) OR (TYPECODE IN (10499, 10755, 11011, 11267)))"));
  parts.Open();
  for (parts.First(); !parts.Eof(); parts.Next())
    FParts.push_back({RowInt(parts, "TYPECODE"), RowInt(parts, "SEQNO"), RowInt(parts, "PARENTTC"),
                      RowInt(parts, "PARENTSEQ"), RowInt(parts, "INTVAL1"), RowInt(parts, "BUSBAR1"),
                      RowInt(parts, "KEY1CODE"), RowInt(parts, "KEY1LIB"), parts.FieldByName("INTVAL1").AsString(),
                      parts.FieldByName("REALVAL1").AsString(), parts.FieldByName("REALVAL2").AsString()});
  // By the element and its number, by the winding a neutral earthing stands on, and by the
  // element an embedded cable belongs to, each in the table's order.
  for (size_t at = 0; at < FParts.size(); ++at) {
    const TNetPrintPartRow &r = FParts[at];
    if (r.TypeCode == tcNeutralEarth)
      FPartIndex[1][ElementKey(r.ParentTc, r.ParentSeq)].push_back(int(at));
    else if (r.TypeCode > 10000)
      FPartIndex[2][quint64(r.SeqNo)].push_back(int(at));
    else
      FPartIndex[0][ElementKey(r.TypeCode, r.SeqNo)].push_back(int(at));
  }
}

std::vector<const TNetPrintPartRow *> TNetPrintEngine::PartRows(int index, quint64 key) {
  if (!FPartsRead)
    ReadPartRows();
  std::vector<const TNetPrintPartRow *> rows;
  for (int at : FPartIndex[size_t(index)].value(key))
    rows.push_back(&FParts[size_t(at)]);
  return rows;
}

const TNetPrintPartRow *TNetPrintEngine::PartRow(int typeCode, int seqNo) {
  const std::vector<const TNetPrintPartRow *> rows = PartRows(0, ElementKey(typeCode, seqNo));
  return rows.empty() ? nullptr : rows.front();
}

std::vector<const TNetPrintPartRow *> TNetPrintEngine::NeutralEarthings(int parentTc, int parentSeq) {
  return PartRows(1, ElementKey(parentTc, parentSeq));
}

std::vector<const TNetPrintPartRow *> TNetPrintEngine::EmbeddedCables(int seqNo) { return PartRows(2, quint64(seqNo)); }

TTable *TNetPrintEngine::LocateElement(int typeCode, int seqNo) {
  if (!FElements) {
    FElements = std::make_unique<TTable>(QString::fromLatin1(WorkingDBAlias), Subject.ElementTableName());
    FElements->SetIndexName(QStringLiteral("TCIndex"));
    FElements->Open();
  }
  if (FElements->FindKey({typeCode, seqNo}) && RowInt(*FElements, "RECTYPE") == 0)
    return FElements.get();
  return FElements->Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {typeCode, seqNo, 0}) ? FElements.get() : nullptr;
}

std::vector<TNetPrintEngine::TCurveRecord> TNetPrintEngine::CurveRecords() {
  std::vector<TCurveRecord> records;
  if (!FLibData)
    return records;
  const size_t slot = FLocated == OpenLibrary(2) ? 1 : 0;
  std::unique_ptr<TQuery> &query = FCurveQueries[slot];
  if (!query) {
    query = std::make_unique<TQuery>(TDatabase(FLocated->LibraryFolder()));
    query->SetSQL(QStringList{QStringLiteral("SELECT RECNUMBER, REALVAL1, EXTRADATA1"),
                              QStringLiteral("FROM ") + SqlIdentifier(FLocated->LibraryName() + DataTableSuffix),
                              QStringLiteral("WHERE (KEYID=:KeyId)"), QStringLiteral("  AND (KEYVERSION=:KeyVersion)"),
                              QStringLiteral("  AND (RECNUMBER<>0)"), QStringLiteral("ORDER BY RECNUMBER")});
    query->Prepare();
  }
  query->Close();
  query->ParamByName(QStringLiteral("KeyId")).SetAsInteger(FKeyId);
  query->ParamByName(QStringLiteral("KeyVersion")).SetAsInteger(FKeyVersion);
  query->Open();
  for (query->First(); !query->Eof(); query->Next())
    records.push_back({RowInt(*query, "RECNUMBER"), query->FieldByName("REALVAL1").AsFloat(),
                       query->FieldByName("EXTRADATA1").AsBytes()});
  query->Close();
  return records;
}

bool TNetPrintEngine::LocateLibraryRecord(int recNumber) {
  if (!FLibData)
    return false;
  if (FLibData->FindKey({FKeyId, FKeyVersion, recNumber}))
    return true;
  FLibKey = FLibData = nullptr;
  return false;
}

QString TNetPrintEngine::KeyName() const {
  return FLibKey ? FLibKey->FieldByName("KEYNAME").AsString() : QString::fromLatin1(NoLibraryData);
}

QString TNetPrintEngine::KeyDescription() const { return FLibKey ? FLibKey->FieldByName("DESCRIPTION").AsString() : QString(); }

QString TNetPrintEngine::LibraryValue(const char *column) const {
  return FLibData ? FormatPrint(FLibData->FieldByName(column).AsString()) : QString();
}

int TNetPrintEngine::LibraryInt(const char *column) const { return FLibData ? RowInt(*FLibData, column) : 0; }

double TNetPrintEngine::LibraryFloat(const char *column) const {
  return FLibData ? FLibData->FieldByName(column).AsFloat() : 0;
}

TDataSet *TNetPrintEngine::LibraryData() const { return FLibData; }

TDataSet *TNetPrintEngine::LibraryKey() const { return FLibKey; }

void TNetPrintEngine::AttachUserFieldsBand(TDataSet &row, TNetPrintBands &bands) {
  if (!FUserFields)
    return;
  const int kind = IsGridInfeed(row) ? tcGridExport : RowInt(row, "TYPECODE");
  TUserDefinedFieldColl &fields = FUserFields->GetFieldsOfType(kind);
  if (fields.Count() == 0)
    return;
  fields.LoadValues(row);
  TNetPrintBand band;
  band.Sheet.Text(0, 0, PageWidth, QStringLiteral("User-defined Fields"), true);
  const int count = std::min(fields.Count(), 10);
  for (int i = 0; i < count; ++i) {
    const TUserDefinedField *field = fields.GetItem(i);
    band.Sheet.Pair(0, 23 * (i + 1), field->GetCaptionWithUnits(true), field->GetValueText(), ValueX,
                    ValueWidth);
  }
  band.Sheet.Height = 23 * count + 23;
  bands.push_back(std::move(band));
}

const TArcFlashFault *TNetPrintEngine::ArcFlashFault(int busbarSeqNo) {
  if (!Subject.Window)
    return nullptr;
  if (!FArcFlash) {
    FStudyWindow = std::make_unique<TNetDiagStudyWindow>(*Subject.Window);
    FArcFlash = std::make_unique<TArcFlashFaultColl_Main>(FStudyWindow.get(), NewArcFlashThresholds(*Subject.Window));
  }
  FArcFlash->Clear();
  FArcFlash->AddBusbar(busbarSeqNo);
  return FArcFlash->Count() > 0 ? &FArcFlash->GetItem(0) : nullptr;
}

THarmonicControls_MV &TNetPrintEngine::DistortionControls() {
  if (!FDistortion) {
    FControlsParent = new QWidget(this);
    FControlsParent->hide();
    FDistortion = std::make_unique<THarmonicControls_MV>(FControlsParent, FControlsParent);
  }
  return *FDistortion;
}

// Every enabled section's pass over the master rows, in the order of the sections.
void TNetPrintEngine::CollectItems() {
  FItems.clear();
  FNext = 0;
  // The pass below leaves the master query at its end.
  FRow = std::numeric_limits<int>::max();
  FPending.clear();
  FPendingNext = 0;
  FPrinted.clear();
  if (!FMaster)
    return;
  const std::vector<TNetPrintSection> &sections = NetPrintSections();
  std::vector<std::vector<int>> rows(sections.size());
  int n = 0;
  for (FMaster->First(); !FMaster->Eof(); FMaster->Next(), ++n)
    for (size_t s = 0; s < sections.size(); ++s)
      if (IsSectionEnabled(s) && sections[s].Takes(*FMaster))
        rows[s].push_back(n);
  // A header heads rows: a section whose kind has no live element here prints nothing.
  for (size_t s = 0; s < sections.size(); ++s) {
    if (rows[s].empty())
      continue;
    if (sections[s].HeaderName)
      FItems.push_back({s, true, 0});
    for (int row : rows[s])
      FItems.push_back({s, false, row});
  }
}

// The items of a section come in the order of their rows, so the master query mostly steps
// forward to the next one.
void TNetPrintEngine::MoveTo(int row) {
  if (row < FRow) {
    FMaster->First();
    FRow = 0;
  }
  for (; FRow < row && !FMaster->Eof(); ++FRow)
    FMaster->Next();
}

bool TNetPrintEngine::NextBand() {
  while (FPendingNext >= FPending.size()) {
    if (FNext >= FItems.size())
      return false;
    LayOutItem(FItems[FNext++]);
  }
  FCurrent = std::move(FPending[FPendingNext++]);
  return true;
}

void TNetPrintEngine::LayOutItem(const TItem &item) {
  const TNetPrintSection &section = NetPrintSections()[item.Section];
  FPending.clear();
  FPendingNext = 0;
  if (item.Header) {
    TNetPrintBand band;
    band.Sheet.Text(0, 4, PageWidth, section.Title(), true, 12);
    band.Sheet.Height = 34;
    band.NewPage = true;
    FPending.push_back(std::move(band));
    FPrinted << section.Title();
    return;
  }
  MoveTo(item.Row);
  FPrinted << FMaster->FieldByName("ELEMENT_NAME").AsString();
  if (const TNetPrintLayout &layout = NetPrintSectionLayout(item.Section)) {
    layout(*this, *FMaster, FPending);
  } else {
    TNetPrintBand band;
    NetPrintElementRows(section, *FMaster, band.Sheet);
    FPending.push_back(std::move(band));
    AttachUserFieldsBand(*FMaster, FPending);
  }
  if (FPending.empty())
    return;
  FPending.front().NewPage = section.ElementOnNewPage;
  for (TNetPrintBand &band : FPending)
    if (band.Sheet.Height <= 0)
      band.Sheet.Height = band.Sheet.ContentHeight();
}

void TNetPrintEngine::PreviewUntilClosed() {
  FPreview = Report.ShowPreview();
  if (!FPreview) {
    close();
    return;
  }
  connect(FPreview, &QObject::destroyed, this, &QWidget::close);
  QEventLoop loop;
  connect(FPreview, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

void TNetPrintEngine::ClosePreview() {
  if (FPreview)
    FPreview->close();
}
