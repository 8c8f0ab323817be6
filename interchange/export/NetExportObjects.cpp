#include "interchange/export/NetExportObjects.h"

#include "foundation/BlobRoutines.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExportContext.h"
#include "interchange/export/NetExpText.h"
#include "network/UserDefinedFields.h"
#include "protection/settings/core/ProtDevSettingColl.h"
#include "network/ViewingOptions.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <charconv>

namespace {

constexpr int PointBytes = 8;

// The query is prepared at its first opening and stays so: an exporter of a kind the state
// does not hold, or a query it never needs, costs no preparing.
std::unique_ptr<TQuery> PreparedQuery(const TDatabase &db, const QString &sql) {
  auto query = std::make_unique<TQuery>(db);
  query->SetSQL(sql);
  return query;
}

void Bind(TQuery &query, int typeCode, int seqNo) {
  query.Close();
  query.ParamByName(QStringLiteral("TC")).SetAsInteger(typeCode);
  query.ParamByName(QStringLiteral("SN")).SetAsInteger(seqNo);
  query.Open();
}

// The kind names of elements named as parent or tripped switch; switches and machines are
// told apart by a value of their row.
QString SwitchKindName(int kind) {
  static const char *const names[] = {"CB_Air", "CB_MouldedCase", "CB_Vacuum", "CB_Oil", "CB_SF6", "CB_RingMainUnit"};
  return kind >= 1 && kind <= 6 ? QString::fromLatin1(names[kind - 1]) : QStringLiteral("CB");
}

QString FixedKindName(int typeCode) {
  static const QHash<int, QString> names = {
      {2, QStringLiteral("Line")},        {3, QStringLiteral("Cable")},        {7, QStringLiteral("IndMachine")},
      {9, QStringLiteral("Shunt")},       {10, QStringLiteral("BusSection")},  {14, QStringLiteral("Series")},
      {41, QStringLiteral("Winding1")},   {42, QStringLiteral("Winding2")},    {43, QStringLiteral("Winding3")},
      {44, QStringLiteral("Winding4")},   {2089, QStringLiteral("EmbTrfWdg1")}, {2090, QStringLiteral("EmbTrfWdg2")}};
  return names.value(typeCode, QStringLiteral("Unknown"));
}

// The number's digits appended to the line, without a string made for them.
void AppendNumber(QString &line, int value) {
  char digits[12];
  const char *const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  line += QLatin1StringView(digits, end - digits);
}

// The orientation of the segment ending at `last`: 0 when it has no length, 4 right, 2
// left, 1 down, 3 up, by its longer direction.
int EndOrientation(QPoint before, QPoint last) {
  if (before == last)
    return 0;
  const int dx = last.x() - before.x();
  const int dy = last.y() - before.y();
  if (std::abs(dy) < std::abs(dx))
    return dx > 0 ? 4 : 2;
  return dy > 0 ? 1 : 3;
}

} // namespace

TNetExp::TNetExp(TNetExportContext &context)
    : TNetExpObj(context.IsXml), Sep(ListSeparator()), FContext(context) {
  // The kind's columns are named at the first row read: a kind tells them once made.
  FGraphics = std::make_unique<TQuery>(context.Work);
  FCurrentGraphics = FGraphics.get();
  FKindQuery = PreparedQuery(context.Work,
                             QStringLiteral("SELECT INTVAL3, INTVAL4 FROM %1 WHERE TYPECODE = :TC AND SEQNO = :SN AND RECTYPE = 0")
                                 .arg(SqlIdentifier(context.Work, context.EdTempTable)));
}

TNetExp::~TNetExp() = default;

QStringList TNetExp::ElementColumns() const { return {}; }

QStringList TNetExp::GraphicsColumns() const { return {}; }

QString TNetExp::SelectList(const QString &alias, const QStringList &columns) {
  if (columns.isEmpty())
    return alias + QStringLiteral(".*");
  QStringList named;
  for (const QString &column : columns)
    named << alias + u'.' + column;
  named.removeDuplicates();
  return named.join(QStringLiteral(", "));
}

QStringList TNetExp::ElementColumnsWith(std::initializer_list<const char *> kind) {
  QStringList columns{QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"), QStringLiteral("DESCRIPTION"),
                      QStringLiteral("UDFVALUES")};
  for (const char *column : kind)
    columns << Latin(column);
  return columns;
}

// The walk's key, the positions, the document marker, the line points and the symbol's place.
QStringList TNetExp::GraphicsColumnsWith(std::initializer_list<const char *> kind) {
  QStringList columns = UnturnedGraphicsColumnsWith(kind);
  for (const char *column : {"LINESECTIONS", "LINEARRAY", "ORIENTATION"})
    columns << Latin(column);
  return columns;
}

QStringList TNetExp::UnturnedGraphicsColumnsWith(std::initializer_list<const char *> kind) {
  QStringList columns;
  for (const char *column : {"SEQNO", "XCOORD", "YCOORD", "RESXCOORD", "RESYCOORD", "DocListState", "ShowDocMarker"})
    columns << Latin(column);
  for (const char *column : kind)
    columns << Latin(column);
  return columns;
}

QString TNetExp::GraphicsSql(const QString &condition) const {
  return QStringLiteral("SELECT %1 FROM %2 g WHERE g.NETID = :NI AND g.TYPECODE = :TC %3")
      .arg(SelectList(QStringLiteral("g"), GraphicsColumns()), SqlIdentifier(FContext.Work, FContext.GrTempTable),
           condition);
}

int TNetExp::Integer(TDataSet &row, const char *column) {
  return row.FieldByName(column).AsInteger();
}

QString TNetExp::LinePointsNote() {
  return DoubleQuoteStr(QStringLiteral("followed by NumSection+1 sets of (X, Y)"));
}

TExportFile &TNetExp::File() {
  return *FContext.File;
}

TDataSet &TNetExp::Graphics() {
  return *FCurrentGraphics;
}

std::unique_ptr<TQuery> TNetExp::PrepareElementQuery(const QString &conditions) const {
  return PreparedQuery(FContext.Work, QStringLiteral("SELECT * FROM %1 WHERE RECTYPE = 0 AND %2")
                                          .arg(SqlIdentifier(FContext.Work, FContext.EdTempTable), conditions));
}

void TNetExp::StartPass() {
  // Each pass walks its kind's graphics rows from the first again.
  for (auto &entry : FKindGraphics)
    entry.second->Close();
}

// The graphics rows of the element's kind are walked once a pass, in order of sequence
// number, a row at a time: the records of a pass mostly come in that order, and the row of
// each is found by walking on. An element behind the walk reads its own row.
void TNetExp::OpenGraphicsRow() {
  std::unique_ptr<TQuery> &walk = FKindGraphics[TypeCode];
  if (!walk) {
    walk = PreparedQuery(FContext.Work, GraphicsSql(QStringLiteral("ORDER BY g.SEQNO, g.PHASE")));
    walk->ParamByName(QStringLiteral("NI")).SetAsInteger(FContext.NetId);
    walk->ParamByName(QStringLiteral("TC")).SetAsInteger(TypeCode);
    walk->SetUnidirectional(true);
  }
  if (!walk->Active())
    walk->Open();
  TQuery &kind = *walk;
  if (!kind.Eof()) {
    TField &seqNo = kind.FieldByName("SEQNO");
    if (seqNo.AsInteger() <= SeqNo) {
      while (!kind.Eof() && seqNo.AsInteger() < SeqNo)
        kind.Next();
      if (!kind.Eof() && seqNo.AsInteger() == SeqNo) {
        FCurrentGraphics = &kind;
        return;
      }
    }
  }
  FGraphics->Close();
  if (!FGraphicsNamed) {
    FGraphics->SetSQL(GraphicsSql(QStringLiteral("AND g.SEQNO = :SN")));
    FGraphicsNamed = true;
  }
  FGraphics->ParamByName(QStringLiteral("NI")).SetAsInteger(FContext.NetId);
  Bind(*FGraphics, TypeCode, SeqNo);
  FCurrentGraphics = FGraphics.get();
}

bool TNetExp::ExportRecord(TDataSet &row, int level) {
  static const char *const KeyFields[] = {"TYPECODE", "SEQNO"};
  TField *const *key = row.FieldsByName(KeyFields);
  TypeCode = key[0]->AsInteger();
  SeqNo = key[1]->AsInteger();
  FNotice.clear();
  FSections = 0;
  Level = level;
  if (!AcceptRecord(row))
    return true;
  OpenGraphicsRow();
  const bool readable = !HasLinePoints() || LoadLinePoints();
  if (readable)
    WriteRecord(row, level);
  FGraphics->Close();
  FCurrentGraphics = FGraphics.get();
  FLineMaxX = 0;
  FLineMaxY = 0;
  for (int k = 0; readable && k <= FSections && HasLinePoints(); ++k) {
    FLineMaxX = std::max(FLineMaxX, FPoints[size_t(k)].x());
    FLineMaxY = std::max(FLineMaxY, FPoints[size_t(k)].y());
  }
  return readable;
}

void TNetExp::WriteRecord(TDataSet &row, int level) {
  static const char *const SymbolFields[] = {"XCOORD", "YCOORD"};
  TField *const *symbol = Graphics().FieldsByName(SymbolFields);
  ReadResultPosition(row);
  SymbolX = symbol[0]->AsInteger();
  SymbolY = symbol[1]->AsInteger();
  RegisterLibraryKeys(row);
  if (FIsXml) {
    File().AddOpenTag(level, TableTag);
    WriteXmlFields(row, level + 1);
    WriteUserDefinedFields(row, level + 1);
    WriteChildren(row);
    File().AddCloseTag(level, TableTag);
  } else {
    WriteTextSectionHead(row);
    WriteUserDefinedFieldLines(row);
    WriteChildren(row);
  }
}

bool TNetExp::LoadLinePoints() {
  static const char *const LineFields[] = {"LINESECTIONS", "LINEARRAY"};
  TField *const *line = Graphics().FieldsByName(LineFields);
  const int sections = line[0]->AsInteger();
  const QByteArray blob = line[1]->AsBytes();
  // Named only in a notice: most lines are read whole.
  const auto element = [this] { return QStringLiteral("%1 %2").arg(TypeCode).arg(SeqNo); };
  if (sections < 0 || sections > MaxLineSections) {
    FNotice = QStringLiteral("LINESECTIONS error: element %1 has %2 segments (at most %3); the element is not exported")
                  .arg(element())
                  .arg(sections)
                  .arg(MaxLineSections);
    return false;
  }
  if (blob.size() < (sections + 1) * PointBytes) {
    FNotice = QStringLiteral("LINEARRAY error: element %1 stores %2 bytes for %3 points; the element is not exported")
                  .arg(element())
                  .arg(blob.size())
                  .arg(sections + 1);
    return false;
  }
  FPoints.fill(QPoint());
  for (int k = 0; k <= sections; ++k) {
    int32_t x = 0;
    int32_t y = 0;
    ReadIntegerFromBlob(blob, x, k * PointBytes);
    ReadIntegerFromBlob(blob, y, k * PointBytes + 4);
    FPoints[size_t(k)] = QPoint(x, y);
  }
  FSections = sections;
  return true;
}

QString TNetExp::GetTextFormat() const {
  return QStringLiteral(",ID,Description,ResX,ResY,") + FormatColumns;
}

int TNetExp::GetMaxX() const {
  return std::max({ResultX, FLineMaxX, SymbolX});
}

int TNetExp::GetMaxY() const {
  return std::max({ResultY, FLineMaxY, SymbolY});
}

void TNetExp::WriteTextSectionHead(TDataSet &row) {
  TNetExpObj::WriteTextSectionHead(File());
  // The line is made in place, in the room the last record's line left.
  Line.resize(0);
  AppendDoubleQuoted(Line, Keyword);
  AppendQuotedField(Line, GetElementId(TypeCode, SeqNo));
  AppendQuotedField(Line, row.FieldByName("DESCRIPTION").AsString());
  for (const int position : {ResultX, ResultY}) {
    Line += Sep;
    AppendNumber(Line, position);
  }
}

void TNetExp::WriteXmlFields(TDataSet &row, int level) {
  static const char *const BookmarkFields[] = {"DocListState", "ShowDocMarker"};
  TField *const *marker = Graphics().FieldsByName(BookmarkFields);
  const bool bookmark = marker[0]->AsInteger() >= 1 && marker[1]->AsBoolean();
  File().AddTextElement(level, QStringLiteral("id"), GetElementId(TypeCode, SeqNo));
  File().AddTextElement(level, QStringLiteral("description"), row.FieldByName("DESCRIPTION").AsString());
  File().AddIntegerElement(level, QStringLiteral("resx"), ResultX);
  File().AddIntegerElement(level, QStringLiteral("resy"), ResultY);
  File().AddBooleanElement(level, QStringLiteral("bookmarksymbolvisible"), bookmark);
  File().AddBooleanElement(level, QStringLiteral("withstandsymbolvisible"), IsWithstandSymbolVisible(row));
}

void TNetExp::ReadResultPosition(TDataSet &) {
  static const char *const ResultFields[] = {"RESXCOORD", "RESYCOORD"};
  TField *const *result = Graphics().FieldsByName(ResultFields);
  ResultX = std::max(0, result[0]->AsInteger());
  ResultY = std::max(0, result[1]->AsInteger());
}

// The values themselves come with the user-defined fields of the kinds.
int TNetExp::GetUdfTypeCode() const {
  static const QHash<QString, int> codes = {
      {QStringLiteral("Busbar"), 1},         {QStringLiteral("Line"), 2},
      {QStringLiteral("Cable"), 3},          {QStringLiteral("Series"), 14},
      {QStringLiteral("Transformer"), 4},    {QStringLiteral("Tap"), 5},
      {QStringLiteral("CB"), 6},             {QStringLiteral("BusSection"), 10},
      {QStringLiteral("CB_Air"), 6},         {QStringLiteral("CB_MouldedCase"), 6},
      {QStringLiteral("CB_Vacuum"), 6},      {QStringLiteral("CB_Oil"), 6},
      {QStringLiteral("CB_SF6"), 6},         {QStringLiteral("CB_RingMainUnit"), 6},
      {QStringLiteral("Fuse"), 11},          {QStringLiteral("Prot_CB_MCB"), 11},
      {QStringLiteral("Prot_CB_IR"), 11},    {QStringLiteral("Prot_CB_DAR"), 11},
      {QStringLiteral("Prot_CB_MCCB"), 11},  {QStringLiteral("ARC"), 11},
      {QStringLiteral("CurrentRelayStd"), 11}, {QStringLiteral("CurrentRelayMs"), 11},
      {QStringLiteral("Grid"), 22},          {QStringLiteral("SyncMachine"), 8},
      {QStringLiteral("IndMachine"), 7},     {QStringLiteral("Shunt"), 9}};
  return codes.value(Keyword, -1);
}

TUserDefinedFieldColl *TNetExp::LoadUserFieldValues(TDataSet &row) {
  if (!FUserFieldsMade) {
    FUserFieldsMade = true;
    const int code = GetUdfTypeCode();
    if (code > 0 && FContext.UdfManager) {
      FUserFields = std::make_unique<TUserDefinedFieldColl>();
      FUserFields->Assign(FContext.UdfManager->GetFieldsOfType(code));
    }
  }
  if (!FUserFields || FUserFields->Count() == 0)
    return nullptr;
  FUserFields->LoadValues(row);
  for (int i = 0; i < FUserFields->Count(); ++i)
    if (!FUserFields->GetItem(i)->GetValueText().isEmpty())
      return FUserFields.get();
  return nullptr;
}

void TNetExp::WriteUserDefinedFields(TDataSet &row, int level) {
  TUserDefinedFieldColl *fields = LoadUserFieldValues(row);
  if (!fields) {
    File().AddEmptyTag(level, QStringLiteral("user_defined_field_values"));
    return;
  }
  File().AddOpenTag(level, QStringLiteral("user_defined_field_values"));
  for (int i = 0; i < fields->Count(); ++i) {
    const TUserDefinedField &field = *fields->GetItem(i);
    File().AddTextElement(level + 1, XmlTagName(field.Caption), field.GetValueText());
  }
  File().AddCloseTag(level, QStringLiteral("user_defined_field_values"));
}

void TNetExp::WriteSettingTexts(int level, const TProtDevSettingInfo_OCEF *settings) {
  const std::pair<const char *, QString> texts[] = {
      {"ctratio", settings ? settings->CTRatio : QString()},
      {"verboseocsetting", settings ? settings->OverCurrentLines : QString()},
      {"verboseefsetting", settings ? settings->EarthFaultLines : QString()}};
  for (const auto &[name, text] : texts)
    File().Add(XmlTextElement(level, Latin(name), text));
}

void TNetExp::WriteUserDefinedFieldLines(TDataSet &row) {
  TUserDefinedFieldColl *fields = LoadUserFieldValues(row);
  if (!fields)
    return;
  const QString head = DoubleQuoteStr(QStringLiteral("UDF_VALUE")) + Sep + DoubleQuoteStr(Keyword) +
                       ElementIdField(TypeCode, SeqNo) + Sep;
  for (int i = 0; i < fields->Count(); ++i) {
    const TUserDefinedField &field = *fields->GetItem(i);
    File().Add(head + DoubleQuoteStr(field.Caption) + Sep + DoubleQuoteStr(field.GetValueText()));
  }
}

bool TNetExp::AcceptRecord(TDataSet &) { return true; }
void TNetExp::RegisterLibraryKeys(TDataSet &) {}
void TNetExp::WriteChildren(TDataSet &) {}
bool TNetExp::IsWithstandSymbolVisible(TDataSet &) { return false; }
bool TNetExp::HasLinePoints() const { return false; }

int TNetExp::LabelWidth(const QString &text) {
  if (!FResultFont) {
    FResultFont.emplace();
    if (const TViewingOptions *options = FContext.ViewingOptions) {
      if (!options->ResultFontName.isEmpty())
        FResultFont->setFamily(options->ResultFontName);
      if (options->ResultFontSize > 0)
        FResultFont->setPointSize(options->ResultFontSize);
    }
  }
  // Shaping a label is most of its export's cost; many elements share a name.
  const auto known = FLabelWidths.constFind(text);
  if (known != FLabelWidths.cend())
    return *known;
  const int width = MeasureExportTextWidth(*FResultFont, text);
  FLabelWidths.insert(text, width);
  return width;
}

QString TNetExp::FormatRealField(TDataSet &row, const char *column) const {
  QString field;
  AppendRealField(field, row, column);
  return field;
}

QString TNetExp::IntegerField(TDataSet &row, const char *column) const {
  QString field;
  AppendIntegerField(field, row, column);
  return field;
}

void TNetExp::AppendRealField(QString &line, TDataSet &row, const char *column) const {
  const TField &field = row.FieldByName(column);
  line += Sep;
  if (field.IsNull())
    line += u'0';
  else
    line += FloatToGeneral5(double(float(field.AsFloat())));
}

void TNetExp::AppendIntegerField(QString &line, TDataSet &row, const char *column) const {
  const TField &field = row.FieldByName(column);
  line += Sep;
  if (!field.IsNull())
    AppendNumber(line, field.AsInteger());
}

QString TNetExp::YesNoField(int value) const {
  return Sep + ExportYesNo(value >= 1);
}

QString TNetExp::QuotedField(const QString &text) const {
  QString field;
  AppendQuotedField(field, text);
  return field;
}

void TNetExp::AppendQuotedField(QString &line, QStringView text) const {
  line += Sep;
  AppendDoubleQuoted(line, text);
}

QString TNetExp::GetElementId(int typeCode, int seqNo) const {
  return FContext.Ids.Find(typeCode, seqNo);
}

QString TNetExp::ElementIdField(int typeCode, int seqNo) const {
  return QuotedField(GetElementId(typeCode, seqNo));
}

QString TNetExp::GetKindName(int typeCode, int seqNo) {
  if (typeCode != 6 && typeCode != 8)
    return FixedKindName(typeCode);
  Bind(*FKindQuery, typeCode, seqNo);
  const bool found = !FKindQuery->Eof();
  const int intval3 = found ? FKindQuery->FieldByName("INTVAL3").AsInteger() : 0;
  const int intval4 = found ? FKindQuery->FieldByName("INTVAL4").AsInteger() : 0;
  FKindQuery->Close();
  if (typeCode == 6)
    return SwitchKindName(intval3);
  return intval4 == 10 ? QStringLiteral("Grid") : QStringLiteral("SyncMachine");
}

QString TNetExp::KindNameField(int typeCode, int seqNo) {
  return Sep + DoubleQuoteStr(GetKindName(typeCode, seqNo));
}

QString TNetExp::KeyName(int libraryNumber, int typeCode, int keyCode) const {
  // An element without a key (key code 0) has no name to look up: it is written empty, as the
  // import reads an element that names no key.
  if (keyCode <= 0)
    return QString();
  const TExport_LibKeyList *keys =
      libraryNumber == 1 || libraryNumber == 2 ? FContext.LibKeys[libraryNumber - 1] : nullptr;
  return keys ? keys->GetKeyName(typeCode, keyCode) : QStringLiteral("Key Not Found");
}

QString TNetExp::KeyNameField(int libraryNumber, int typeCode, int keyCode) const {
  return QuotedField(KeyName(libraryNumber, typeCode, keyCode));
}

void TNetExp::WriteColumnCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col1"), ExportCaption(8001, 0)));
  file.Add(XmlTextElement(level, QStringLiteral("col2"), ExportCaption(8001, 1)));
}

void TNetExp::WriteLibraryDataColumn(TExportFile &file, int level, const QString &column) {
  file.Add(MarkupOpenTag(level, column));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QStringLiteral("Library Data")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol1"), ExportCaption(8001, 0)));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol2"), ExportCaption(8001, 1)));
  WriteLibraryDataCaptions(file, level + 1);
  file.Add(MarkupCloseTag(level, column));
}

void TNetExp::WriteLibraryDataCaptions(TExportFile &, int) {}

void TNetExp::WriteCableLibraryCaptions(TExportFile &file, int level) {
  const QString captions[] = {ExportCaption(8010, 2), QStringLiteral("Rating (kA)"), ExportCaption(8010, 6),
                              QStringLiteral("R"), QStringLiteral("X"), QStringLiteral("C")};
  int column = 3;
  for (const QString &caption : captions)
    file.Add(XmlTextElement(level, QStringLiteral("botcol%1").arg(column++), caption));
}

void TNetExp::WriteTransformerLibraryCaptions(TExportFile &file, int level) {
  const QString captions[] = {ExportCaption(8012, 13), ExportCaption(8012, 12), QStringLiteral("Connection"),
                              ExportCaption(8012, 15), ExportCaption(8012, 2),  QStringLiteral("R"),
                              QStringLiteral("X")};
  int column = 3;
  for (const QString &caption : captions)
    file.Add(XmlTextElement(level, QStringLiteral("botcol%1").arg(column++), caption));
}

void TNetExp::WriteDeviceColumnCaptions(TExportFile &file, int level, const QStringList &captions) {
  int column = 1;
  for (const QString &caption : captions)
    file.Add(XmlTextElement(level, QStringLiteral("col%1").arg(column++), caption));
  WriteCaptionGroup(QStringLiteral("col9"), QStringLiteral("Setting"),
                    {QStringLiteral("Overcurrent"), QStringLiteral("Earth Fault")}, file, level);
  WriteLibraryDataColumn(file, level, QStringLiteral("col10"));
}

void TNetExp::WriteSwitchStateList(TExportFile &file, int level) {
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("swstate"));
  LookupList.AddInt(0, QStringLiteral("Open"));
  LookupList.AddInt(1, QStringLiteral("Closed"));
  LookupList.WriteTo(file, level);
}

void TNetExp::WriteNameplateLibraryCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("botcol3"), QStringLiteral("Vector Group")));
  file.Add(XmlTextElement(level, QStringLiteral("botcol4"), QStringLiteral("Power Rating")));
  WriteCaptionGroup(QStringLiteral("botcol5"), QStringLiteral("Voltage Rating"), {QStringLiteral("HV"), QStringLiteral("LV")},
                    file, level);
  WriteCaptionGroup(QStringLiteral("botcol6"), QStringLiteral("+/- Sequence"),
                    {QStringLiteral("Z (%)"), QStringLiteral("X/R Ratio")}, file, level);
  WriteCaptionGroup(QStringLiteral("botcol7"), QStringLiteral("Zero Sequence"),
                    {QStringLiteral("Z (%)"), QStringLiteral("X/R Ratio")}, file, level);
}

void TNetExp::WriteNeutralEarthCaptions(TExportFile &file, int level, const QString &column) {
  WriteCaptionGroup(column, QStringLiteral("Neutral Earth"), {QStringLiteral("R (ohms)"), QStringLiteral("X (ohms)")}, file,
                    level);
}

void TNetExp::WriteXmlKeyName(TDataSet &row, int level) {
  File().Add(XmlTextElement(level, QStringLiteral("keyname"),
                            KeyName(row.FieldByName("KEY1LIB").AsInteger(), row.FieldByName("TYPECODE").AsInteger(),
                                    row.FieldByName("KEY1CODE").AsInteger())));
}

void TNetExp::WriteRatingSelectorList(TExportFile &file, int level) {
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("ratsel"));
  for (int k = 1; k <= 3; ++k)
    LookupList.AddInt(k, ExportCaption(8010, 73 + k));
  LookupList.WriteTo(file, level);
}

QString TNetExp::LinePointsText() const {
  QString text;
  text.reserve(4 + 14 * (FSections + 1));
  const auto add = [&text, this](int value) {
    text += Sep;
    AppendNumber(text, value);
  };
  add(FSections);
  for (int k = 0; k <= FSections; ++k) {
    add(FPoints[size_t(k)].x());
    add(FPoints[size_t(k)].y());
  }
  return text;
}

void TNetExp::WriteSectionInfo(int level) {
  File().AddOpenTag(level, QStringLiteral("section_info"));
  File().AddIntegerElement(level + 1, QStringLiteral("numsection"), FSections);
  for (int k = 0; k <= FSections; ++k) {
    File().AddOpenTag(level + 1, QStringLiteral("section"));
    File().AddIntegerElement(level + 2, QStringLiteral("x"), FPoints[size_t(k)].x());
    File().AddIntegerElement(level + 2, QStringLiteral("y"), FPoints[size_t(k)].y());
    File().AddCloseTag(level + 1, QStringLiteral("section"));
  }
  File().AddCloseTag(level, QStringLiteral("section_info"));
}

void TNetExp::WriteSymbolInfoAt(int level, int x, int y, int orientation, const QString &symbol) {
  if (symbol.isEmpty()) {
    File().AddEmptyTag(level, QStringLiteral("symbol_info"));
    return;
  }
  File().AddOpenTag(level, QStringLiteral("symbol_info"));
  File().AddTextElement(level + 1, QStringLiteral("id"), symbol);
  File().AddIntegerElement(level + 1, QStringLiteral("x"), x);
  File().AddIntegerElement(level + 1, QStringLiteral("y"), y);
  File().AddIntegerElement(level + 1, QStringLiteral("orientation"), orientation);
  File().AddCloseTag(level, QStringLiteral("symbol_info"));
  SymbolX = x;
  SymbolY = y;
}

void TNetExp::WriteSymbolInfo(int level, const QString &symbol) {
  TDataSet &gr = Graphics();
  WriteSymbolInfoAt(level, gr.FieldByName("XCOORD").AsInteger(), gr.FieldByName("YCOORD").AsInteger(),
                    gr.FieldByName("ORIENTATION").AsInteger(), symbol);
}

void TNetExp::WriteSectionAndEndSymbol(int level, const QString &symbol) {
  WriteSectionInfo(level);
  const QPoint last = FPoints[size_t(FSections)];
  // A line of one point has no last segment: it keeps orientation 0.
  const QPoint before = FSections > 0 ? FPoints[size_t(FSections - 1)] : last;
  WriteSymbolInfoAt(level, last.x(), last.y(), EndOrientation(before, last), symbol);
}
