#include "interchange/export/LibExport.h"

#include "foundation/KavroInfo.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/MarkupWriter.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExport.h"
#include "library/shared/DocList.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/RowBuffer.h"
#include "platform/tables/TableNames.h"

#include <QDate>
#include <QRegularExpression>
#include <QLocale>
#include <QTextStream>

#include <stdexcept>

namespace {

constexpr int RootLevel = 1;
constexpr int KeyLevel = 2;

QString VersionText() {
  return TKavroInfo(true).VersionNumbers().Graphics.left(10);
}

// The version the text file's header names is that of the layout its records are written in,
// by which the library import reads them: multi-stage devices with their interlock fields and
// settings with their labels and display switch (3.9.1, 3.9.2), breakers with the flag of the
// opening time (3.9.2). The program's own version number does not follow that numbering.
const QString WrittenLayoutVersion = QStringLiteral("3.9.2");

QString Today() {
  return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// Kinds whose keys are never exported, without a word.
bool IsSilentKind(int typeCode) {
  return typeCode == 11 || typeCode == 12 || typeCode == 13 || typeCode == 21;
}

// The kinds whose table descriptions the table information holds, in its order; the kinds
// that share a description (breakers, switches, trip units) are left out but for one, and the
// time multiplier relays' kind writes the description of the multiple-curve relays.
constexpr int Any = TLibExport::AnySubclass;
const std::pair<int, int> TableInfoKinds[] = {
    {2, Any},  {3, Any},  {14, Any},   {4, Any},   {5, Any},    {8, Any},  {7, Any},
    {9, Any},  {102, 0},  {102, 1},    {18, Any},  {19, Any},   {11, 11},  {11, 40},
    {11, 4},   {11, 400}, {11, 4000},  {11, 16},   {11, 13},    {6, 1},    {11, 12}};

} // namespace

TLibExp::TLibExp(bool isXml) : TExpObj(isXml), Sep(ListSeparator()) {}

TLibExp::~TLibExp() = default;

bool TLibExp::HasLookupLists() const { return true; }

void TLibExp::WriteColumnCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col1"), QStringLiteral("Key Name")));
  file.Add(XmlTextElement(level, QStringLiteral("col2"), QStringLiteral("Description")));
}

void TLibExp::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                            const TLibExportOptions &options) {
  static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
  const QString memo = options.IncMemo ? keyRow.FieldByName("KeyMemo").AsString() : QString();
  KeyIdText = options.IncKeyIdAndVersion ? QString::number(dataRow.FieldByName("KEYID").AsInteger()) : QString();
  KeyVersionText = options.IncKeyIdAndVersion ? QString::number(dataRow.FieldByName("KEYVERSION").AsInteger()) : QString();
  MemoText.clear();
  // A memo of no text has no lines; every line of one that has ends in a line break.
  if (!memo.isEmpty())
    for (const QString &line : memo.split(lineBreak))
      MemoText += line + QStringLiteral("\r\n");
  // A document list reads the installation's folders: only an export that writes it reads
  // them, once for all its keys.
  DocListText.clear();
  if (options.IncDocList) {
    if (!DocFolders)
      DocFolders = std::make_unique<TDocPathList>();
    TDocList documents(std::make_unique<TDocPathList>(*DocFolders));
    documents.LoadFromRecord(keyRow);
    DocListText = documents.GetFileNames();
  }
  if (FIsXml) {
    file.Add(MarkupOpenTag(level, TableTag));
    WriteXmlRecord(keyRow, dataRow, file, level + 1);
    file.Add(MarkupCloseTag(level, TableTag));
  } else {
    WriteTextRecord(keyRow, dataRow, file);
  }
}

TRowBuffer &TLibExp::KeyChildRows(TDataSet &dataRow, const QString &orderColumn) {
  if (!KeyRows)
    throw std::logic_error("TLibExp: no rows of the export's keys are given");
  return KeyRows->ChildRows(dataRow.FieldByName("KEYID").AsInteger(), dataRow.FieldByName("KEYVERSION").AsInteger(),
                            orderColumn);
}

void TLibExp::WriteTextSectionHead(TExportFile &file) {
  SectionHeadPending = false;
  const QString rule = QStringLiteral("!") + QString(35, u'=');
  const QString quarnel = DoubleQuoteStr(QStringLiteral("Quarnel Use"));
  file.Add(QStringLiteral("!"));
  file.Add(rule);
  file.Add(QStringLiteral("! Data for ") + Title + QStringLiteral(" is next."));
  file.Add(QStringLiteral("! They use the following format..."));
  const QStringList head = (QStringLiteral("! ") + Keyword + QStringLiteral(",KeyName,") + quarnel + u',' + quarnel +
                            QStringLiteral(",Description,Memo,DocList,s2,s3,") + FormatColumns)
                               .split(u'\n');
  file.Add(head.first());
  // Continuation lines that are comments already stand as they are.
  for (qsizetype k = 1; k < head.size(); ++k)
    file.Add(head[k].startsWith(u'!') ? head[k] : QStringLiteral("! ") + head[k]);
  file.Add(rule);
}

void TLibExp::WriteTextRecord(TDataSet &keyRow, TDataSet &, TExportFile &file) {
  if (SectionHeadPending)
    WriteTextSectionHead(file);
  // Built in place: the kinds append their fields to the line.
  Line.clear();
  Line.reserve(256);
  Line += DoubleQuoteStr(Keyword);
  Line += Sep;
  Line += DoubleQuoteStr(keyRow.FieldByName("KeyName").AsString());
  Line += Sep;
  Line += KeyIdText;
  Line += Sep;
  Line += KeyVersionText;
  Line += Sep;
  Line += DoubleQuoteStr(keyRow.FieldByName("Description").AsString());
  Line += Sep;
  Line += DoubleQuoteStr(MemoText.isEmpty() ? MemoText
                                            : QString(MemoText).replace(QStringLiteral("\r\n"), QStringLiteral("$#D$#A")));
  Line += Sep;
  Line += DoubleQuoteStr(DocListText);
  Line += Sep;
  Line += Sep;
}

void TLibExp::WriteXmlRecord(TDataSet &keyRow, TDataSet &, TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("keyname"), keyRow.FieldByName("KeyName").AsString()));
  file.Add(XmlTextElement(level, QStringLiteral("description"), keyRow.FieldByName("Description").AsString()));
  file.Add(MemoText.isEmpty() ? MarkupEmptyTag(level, QStringLiteral("memo"))
                              : RawMarkupElement(level, QStringLiteral("memo"),
                                                 XmlEscape(MemoText).replace(QStringLiteral("\r\n"),
                                                                             QStringLiteral("&#xD;&#xA;"))));
  file.Add(XmlTextElement(level, QStringLiteral("doclist"), DocListText));
}

TLibExport::TLibExport(const QString &libName, const QString &libFolder) : FLibName(libName), FLibrary(libFolder) {}

TLibExport::~TLibExport() = default;

void TLibExport::RegisterExporter(int typeCode, int subclass, TExporterFactory factory) {
  FFactories[{typeCode, subclass}] = std::move(factory);
}

void TLibExport::RegisterAlias(int typeCode, int subclass, int exporterSubclass) {
  FAliases[{typeCode, subclass}] = exporterSubclass;
}

void TLibExport::CreateExporters(bool isXml) {
  FIsXml = isXml;
  FExportersMade = true;
  FExporters.clear();
}

TLibExp *TLibExport::Exporter(const std::pair<int, int> &kind) {
  if (const auto found = FExporters.find(kind); found != FExporters.end())
    return found->second.get();
  // A kind's exporter is made when the file first needs it: most exports write few kinds.
  const auto factory = FFactories.find(kind);
  if (factory == FFactories.end())
    return nullptr;
  std::unique_ptr<TLibExp> &made = FExporters[kind];
  made = factory->second(FIsXml);
  made->SetLibrary(&FLibrary, FLibName);
  return made.get();
}

QStringList TLibExport::Notices() const {
  QStringList notices;
  for (const auto &[kind, exporter] : FExporters)
    notices << exporter->Notices();
  return notices;
}

void TLibExport::ShowOnce(const QString &text) {
  if (FShown.contains(text))
    return;
  FShown.insert(text);
  MessageBoxService().Ask({TMessageKind::Information, {}, text});
}

void TLibExport::ExportKeys(const QString &fileName, const TExport_LibKeyList &keys, TExportProgress *progress,
                            const TLibExportOptions &options) {
  const TXmlLocaleScope locale(fileName);
  // The devices' models read their stages and trip units through one opening per library,
  // which keeps its read for the whole export.
  const TLibraryReadScope libraries(true);
  TExportFile file(fileName, locale.IsXml());
  WriteFileStart(file, options);
  WriteKeys(file, keys, progress, options);
  WriteFileEnd(file);
  file.Commit();
}

void TLibExport::WriteFileStart(TExportFile &file, const TLibExportOptions &options) {
  CreateExporters(file.IsXml());
  const QString rule(39, u'=');
  const QStringList banner{rule, QStringLiteral(" Data from..."), QStringLiteral("    Library: ") + FLibName,
                           QStringLiteral("    Folder: ") + FLibrary.Folder(), rule};
  if (!FIsXml) {
    for (const QString &line : banner)
      file.Add(u'!' + line);
    const QString longRule = QStringLiteral("!") + QString(46, u'=');
    for (const QString &line : {longRule, QStringLiteral("! Header record follows, using the following format..."),
                                QStringLiteral("! Typecode,Version,Date"), longRule})
      file.Add(line);
    file.Add(DoubleQuoteStr(QStringLiteral("KAVRO LIBRARY IMPORT FILE")) + ListSeparator() +
             DoubleQuoteStr(QStringLiteral("KAVRO V") + WrittenLayoutVersion) + ListSeparator() + Today());
    return;
  }
  QString start;
  {
    QTextStream stream(&start);
    int level = 0;
    WriteXmlFileStart(1, stream, level, QStringLiteral("library_data_file"), QStringLiteral("library_data_file"));
  }
  file.AddLines(start);
  for (const QString &line : banner)
    file.Add(MarkupComment(line));
  if (options.IncludeTableInfo) {
    file.Add(MarkupOpenTag(RootLevel, QStringLiteral("table_info")));
    file.Add(MarkupOpenTag(RootLevel + 1, QStringLiteral("header_record")));
    file.Add(XmlTextElement(RootLevel + 2, QStringLiteral("title"), QStringLiteral("Header Record")));
    file.Add(MarkupEmptyTag(RootLevel + 2, QStringLiteral("lookup_lists")));
    file.Add(XmlTextElement(RootLevel + 2, QStringLiteral("col1"), QStringLiteral("Version No.")));
    file.Add(XmlTextElement(RootLevel + 2, QStringLiteral("col2"), QStringLiteral("Export Date")));
    file.Add(MarkupCloseTag(RootLevel + 1, QStringLiteral("header_record")));
    for (const std::pair<int, int> &kind : TableInfoKinds)
      if (TLibExp *exporter = Exporter(kind))
        exporter->WriteDocumentHead(file, RootLevel + 1);
    file.Add(MarkupCloseTag(RootLevel, QStringLiteral("table_info")));
  }
  file.Add(MarkupOpenTag(RootLevel, QStringLiteral("header_record")));
  file.Add(XmlTextElement(RootLevel + 1, QStringLiteral("version"), VersionText()));
  file.Add(XmlTextElement(RootLevel + 1, QStringLiteral("export_date"), Today()));
  file.Add(MarkupCloseTag(RootLevel, QStringLiteral("header_record")));
  file.Add(MarkupOpenTag(RootLevel, QStringLiteral("library_data_record")));
}

void TLibExport::WriteFileEnd(TExportFile &file) {
  if (!file.IsXml())
    return;
  file.Add(MarkupCloseTag(RootLevel, QStringLiteral("library_data_record")));
  QString end;
  QTextStream stream(&end);
  int level = RootLevel;
  WriteXmlFileEnd(1, stream, level, QStringLiteral("library_data_file"));
  stream.flush();
  file.AddLines(end);
}

TLibExp *TLibExport::ExporterFor(int typeCode, TDataSet &dataRow) {
  int subclass = dataRow.Eof() ? 0 : dataRow.FieldByName("SUBCLASS").AsInteger();
  if (const auto alias = FAliases.find({typeCode, subclass}); alias != FAliases.end())
    subclass = alias->second;
  for (const std::pair<int, int> &kind : {std::pair{typeCode, subclass}, std::pair{typeCode, int(AnySubclass)}})
    if (TLibExp *exporter = Exporter(kind))
      return exporter;
  if (typeCode == 6)
    ShowOnce(QStringLiteral("Unknown switch subclass: %1").arg(subclass));
  else if (!IsSilentKind(typeCode))
    ShowOnce(QStringLiteral("TLibExport.ExportKeys: Unknown typecode: %1").arg(typeCode));
  return nullptr;
}

// --- the rows of the export's keys ---

TLibKeyRows::TLibKeyRows(const TDatabase &library, const QString &libName, const TExport_LibKeyList &keys)
    : FLibrary(library), FLibName(libName), FKeys(keys), FKeyRow(std::make_unique<TRowBuffer>(QStringLiteral("key row"))),
      FDataRow(std::make_unique<TRowBuffer>(QStringLiteral("data row"))),
      FChildren(std::make_unique<TRowBuffer>(QStringLiteral("child rows"))),
      FOrdered(std::make_unique<TRowBuffer>(QStringLiteral("child rows"))) {}

TLibKeyRows::~TLibKeyRows() = default;

QString TLibKeyRows::Table(const char *suffix) const {
  return SqlIdentifier(FLibrary, FLibName + QLatin1String(suffix));
}

namespace {

// The pass's columns: the data row's (none where the key has no data rows), the key it was read
// for and the key row's (none where the key table lacks the key), which end in its key id.
constexpr int KeyRowColumnCount = 7;
constexpr int KeyColumnCount = KeyRowColumnCount + 1;

} // namespace

std::unique_ptr<TRowCopyingQuery> TLibKeyRows::MakePass() const {
  auto pass = std::make_unique<TRowCopyingQuery>(FLibrary);
  // The keys in the list's order, which their row ids keep (1 for the first).
  std::vector<std::vector<QVariant>> keys;
  keys.reserve(size_t(FKeys.Count()));
  for (int index = 0; index < FKeys.Count(); ++index)
    keys.push_back({FKeys.GetItem(index)->KeyId, FKeys.GetItem(index)->KeyVersion});
  pass->AddTempTable(QStringLiteral("RunKeys"), {QStringLiteral("KeyID"), QStringLiteral("KeyVersion")}, std::move(keys));
  // The run's keys go first (a left join keeps them outermost): each key's rows are found by
  // its key, in the order the result is wanted in.
  pass->SetSQL(QStringLiteral("SELECT d.*, g.KeyID AS RUNKEYID, k.KeyName AS KeyName, k.Description AS Description, "
                              "k.KeyMemo AS KeyMemo, k.DocList AS DocList, k.Start_ID AS START_ID, "
                              "k.StartDate AS STARTDATE, k.KeyID AS KEYROWID FROM RunKeys g LEFT JOIN ") +
               Table("_KT.DB") + QStringLiteral(" k ON k.KeyID = g.KeyID LEFT JOIN ") + Table("_LD.DB") +
               QStringLiteral(" d ON d.KeyID = g.KeyID AND d.KeyVersion = g.KeyVersion AND d.RecNumber >= 0 "
                              "WHERE g.rowid BETWEEN :First AND :Last ORDER BY g.rowid, d.RecNumber"));
  // One row at a time: a run can be the whole library.
  pass->SetUnidirectional(true);
  return pass;
}

void TLibKeyRows::OpenRun() {
  FPass->Close();
  FPass->ParamByName(QStringLiteral("First")).SetAsInteger(FRunStart + 1);
  FPass->ParamByName(QStringLiteral("Last")).SetAsInteger(FRunEnd);
  FPass->Open();
  FDataColumns = FPass->FieldCount() - KeyColumnCount;
  FRecNumberColumn = -1;
  const std::vector<TFieldDef> &defs = FPass->FieldDefs();
  for (int column = 0; column < FDataColumns && FRecNumberColumn < 0; ++column)
    if (defs[size_t(column)].Name.compare(QLatin1String("RECNUMBER"), Qt::CaseInsensitive) == 0)
      FRecNumberColumn = column;
  if (FRecNumberColumn < 0)
    throw std::runtime_error("TLibKeyRows: the library's data table has no RECNUMBER column");
}

void TLibKeyRows::TakeRows() {
  const TExportLibKey &key = Key();
  TRowCopyingQuery &pass = *FPass;
  const int keyRowColumn = FDataColumns + 1;
  // The buffers take the pass's fields once; the statement's columns never change.
  if (FKeyRow->FieldCount() != KeyRowColumnCount) {
    std::vector<TFieldDef> defs = pass.FieldDefsOf(keyRowColumn, KeyRowColumnCount);
    defs.back().Name = QStringLiteral("KEYID");
    FKeyRow->Reset(defs);
  } else {
    FKeyRow->Clear();
  }
  for (TRowBuffer *rows : {FDataRow.get(), FChildren.get()})
    if (rows->FieldCount() != FDataColumns)
      rows->Reset(pass.FieldDefsOf(0, FDataColumns));
    else
      rows->Clear();
  TField &runKey = pass.Fields(FDataColumns);
  TField &keyRowId = pass.Fields(keyRowColumn + KeyRowColumnCount - 1);
  // Every data row has its record number.
  TField &recNumber = pass.Fields(FRecNumberColumn);
  // The pass holds rows of the run's keys alone, in the run's order: none of an earlier key
  // is left, but the test costs nothing.
  while (!pass.Eof() && runKey.AsInteger() < key.KeyId)
    pass.Next();
  for (bool first = true; !pass.Eof() && runKey.AsInteger() == key.KeyId; pass.Next(), first = false) {
    if (first && !keyRowId.IsNull())
      pass.AppendCurrentTo(*FKeyRow, keyRowColumn, KeyRowColumnCount);
    if (!recNumber.IsNull())
      pass.AppendCurrentTo(recNumber.AsInteger() > 0 ? *FChildren : *FDataRow, 0, FDataColumns);
  }
}

bool TLibKeyRows::Next() {
  if (FIndex + 1 >= FKeys.Count()) {
    FIndex = FKeys.Count();
    return false;
  }
  ++FIndex;
  if (FIndex >= FRunEnd) {
    // A new run: the keys of the kind that follow.
    const TExportLibKey &head = Key();
    FRunStart = FIndex;
    FRunEnd = FIndex + 1;
    for (int prior = FIndex; FRunEnd < FKeys.Count(); prior = FRunEnd++) {
      const TExportLibKey &key = *FKeys.GetItem(FRunEnd);
      if (key.TypeCode != head.TypeCode || key.Subclass != head.Subclass)
        break;
      // The pass is merged with the keys by key id.
      if (key.KeyId <= FKeys.GetItem(prior)->KeyId)
        throw std::invalid_argument("TLibKeyRows: the keys of a kind go by ascending key id");
    }
    if (!FPass)
      FPass = MakePass();
    OpenRun();
  }
  TakeRows();
  return true;
}

const TExportLibKey &TLibKeyRows::Key() const {
  if (FIndex < 0 || FIndex >= FKeys.Count())
    throw std::logic_error("TLibKeyRows: no key is current");
  return *FKeys.GetItem(FIndex);
}

TDataSet &TLibKeyRows::KeyRow() {
  Key();
  return *FKeyRow;
}

TDataSet &TLibKeyRows::DataRow() {
  Key();
  return *FDataRow;
}

TRowBuffer &TLibKeyRows::ChildRows(int keyId, int keyVersion, const QString &orderColumn) {
  const TExportLibKey &key = Key();
  const bool byValue = orderColumn == QLatin1String("REALVAL1");
  if (!byValue && orderColumn != QLatin1String("RecNumber"))
    throw std::invalid_argument("TLibKeyRows: unknown order column");
  // Another key's rows (those of a data row the key does not have) are none.
  if (key.KeyId != keyId || key.KeyVersion != keyVersion) {
    if (FOrdered->FieldCount() != FChildren->FieldCount())
      FOrdered->Reset(FChildren->FieldDefs());
    FOrdered->Clear();
    FOrderedIndex = -1;
    return *FOrdered;
  }
  TRowBuffer &rows = byValue ? *FOrdered : *FChildren;
  if (byValue && FOrderedIndex != FIndex) {
    if (FOrdered->FieldCount() != FChildren->FieldCount())
      FOrdered->Reset(FChildren->FieldDefs());
    FOrdered->Clear();
    for (FChildren->First(); !FChildren->Eof(); FChildren->Next())
      FOrdered->AppendCurrentOf(*FChildren);
    FOrdered->SortBy(QStringLiteral("REALVAL1"));
    FOrderedIndex = FIndex;
  }
  rows.First();
  return rows;
}

void TLibExport::WriteKeys(TExportFile &file, const TExport_LibKeyList &keys, TExportProgress *progress,
                           const TLibExportOptions &options) {
  if (!FExportersMade || FIsXml != file.IsXml())
    CreateExporters(file.IsXml());
  // A network whose elements use no key of a library may not name one.
  if (keys.Count() == 0)
    return;
  if (progress)
    progress->SetMax(keys.Count());
  // The export only reads: its queries take the library's files once for all the keys.
  const TQuery::TReadHold hold;
  TLibKeyRows rows(FLibrary, FLibName, keys);
  for (int done = 1; rows.Next(); ++done) {
    if (TLibExp *exporter = ExporterFor(rows.Key().TypeCode, rows.DataRow())) {
      // The rows are the export's: the exporter lets go of them also when a key fails.
      struct TRowsScope {
        TLibExp &Exporter;
        ~TRowsScope() { Exporter.SetKeyRows(nullptr); }
      } scope{*exporter};
      exporter->SetKeyRows(&rows);
      exporter->LoadKeyRecord(rows.KeyRow(), rows.DataRow(), file, KeyLevel, options);
    }
    if (progress)
      progress->SetPosition(done);
  }
}
