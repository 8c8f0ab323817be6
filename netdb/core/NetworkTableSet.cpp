#include "netdb/core/NetworkTableSet.h"

#include "platform/tables/TableSchema.h"

#include <cmath>

namespace {

// Builds a table's columns in table order; the key is marked where it ends.
class TSchemaBuilder {
public:
  TSchemaBuilder &Int(const QString &name, bool required = false) {
    return Add(name, TFieldType::ftInteger, 0, required);
  }
  TSchemaBuilder &Small(const QString &name, bool required = false) {
    return Add(name, TFieldType::ftSmallint, 0, required);
  }
  TSchemaBuilder &Float(const QString &name) { return Add(name, TFieldType::ftFloat); }
  TSchemaBuilder &Bool(const QString &name) { return Add(name, TFieldType::ftBoolean); }
  TSchemaBuilder &Date(const QString &name) { return Add(name, TFieldType::ftDate); }
  TSchemaBuilder &Memo(const QString &name) { return Add(name, TFieldType::ftMemo); }
  TSchemaBuilder &Blob(const QString &name) { return Add(name, TFieldType::ftBlob); }
  TSchemaBuilder &Str(const QString &name, int width) {
    return Add(name, TFieldType::ftString, width);
  }
  // name + first ... name + last, each of one type (and width, for strings).
  TSchemaBuilder &Numbered(const QString &name, int first, int last, TFieldType type, int width = 0) {
    for (int n = first; n <= last; ++n)
      FSchema.Fields.push_back({name + QString::number(n), type, width, false});
    return *this;
  }
  // The columns so far form the primary key.
  TSchemaBuilder &EndOfKey() {
    FSchema.KeyFieldCount = int(FSchema.Fields.size());
    return *this;
  }
  TSchemaBuilder &Index(const QString &name, QStringList fields, bool unique) {
    FSchema.Indexes.push_back({name, std::move(fields), unique, false, false});
    return *this;
  }
  TTableSchema Build() { return std::move(FSchema); }

private:
  TSchemaBuilder &Add(const QString &name, TFieldType type, int width = 0, bool required = false) {
    FSchema.Fields.push_back({name, type, width, required});
    return *this;
  }
  TTableSchema FSchema;
};

// Widths the table set shares.
constexpr int UserIdWidth = 12;     // START_ID, CHANGE_ID, STUDY_ID: a user's identifier
constexpr int KeyNameWidth = 12;    // LIBKEYn, ELEMENT_NAME: a library key's or element's name
constexpr int PathWidth = 255;      // library and file names
constexpr int FontNameWidth = 40;   // a diagram text's font
constexpr int DiagramTextWidth = 160;

TTableSchema HeadersSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Int("STATEID", true).Small("RECTYPE", true).EndOfKey()
      .Date("STARTDATE").Str("START_ID", UserIdWidth).Date("RECDATE").Float("VERSION")
      .Str("CHANGE_ID", UserIdWidth)
      .Str("NAME", 40).Memo("DESCRIPTION").Int("PSTATE")
      .Str("LIBRARY_1", PathWidth).Str("LIBRARY_2", PathWidth)
      .Float("BASE").Float("FREQ").Float("PMULT").Float("QMULT").Float("CONVTOL").Float("OLFLAG")
      .Int("ITERCOUNT").Float("BUSLV").Float("BUSHV").Int("AUTOTAP")
      .Numbered("PRINT_TEXT_", 1, 3, TFieldType::ftString, 30).Str("PRINT_TITLE", 80)
      .Numbered("EXVAL", 1, 5, TFieldType::ftFloat)
      .Blob("NET_IMAGE").Blob("EXTRADATA").Int("RATINGSEL").Blob("DocList")
      .Blob("UserDefinedFields")
      .Build();
}

// STYLE, WIDTH, HEIGHT and STARTDATE are read and written by the element handlers (symbol
// segment, busbar size, creation day) beside the columns every drawn element has.
TTableSchema GraphicsSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Int("TYPECODE", true).Int("SEQNO", true).Small("PHASE", true)
      .Small("RECTYPE", true).EndOfKey()
      .Int("XCOORD").Int("YCOORD").Int("IDXCOORD").Int("IDYCOORD")
      .Int("RESXCOORD").Int("RESYCOORD").Int("RES2XCOORD").Int("RES2YCOORD")
      .Int("RES3XCOORD").Int("RES3YCOORD").Small("ORIENTATION")
      .Bool("SYMBOL_SHOWN").Bool("RESULT_SHOWN").Bool("ID_SHOWN")
      .Int("LINESECTIONS").Blob("LINEARRAY")
      .Int("DocListState").Bool("ShowDocMarker").Bool("ShowWithstandSymbol").Blob("DocList")
      .Bool("BOOLVAL1").Int("STYLE").Int("WIDTH").Int("HEIGHT")
      .Small("CONTROL").Date("STARTDATE").Date("RECDATE").Float("VERSION")
      .Str("CHANGE_ID", UserIdWidth)
      .Build();
}

TTableSchema TextSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Int("SEQNO", true).Int("STATEID", true).Small("RECTYPE", true)
      .Small("STUDYTYPE", true).Small("STUDYSEQ", true).Small("STUDYSTAGE", true).EndOfKey()
      .Int("XCOORD").Int("YCOORD").Str("TEXT", DiagramTextWidth).Str("TEXTFONT", FontNameWidth)
      .Int("TEXTSIZE").Int("TEXTSTYLE").Int("TEXTCOLOUR").Int("ROTATION").Int("BGCOLOUR")
      .Numbered("INTVAL", 1, 8, TFieldType::ftInteger)
      .Small("CONTROL").Date("RECDATE").Float("VERSION").Str("CHANGE_ID", UserIdWidth)
      .Build();
}

// The numbered values: REALVAL1 to REALVAL30, as many as an equipment library's data
// record carries, which is the most any element kind reads or writes.
TTableSchema ElementDataSchema() {
  TSchemaBuilder b;
  b.Int("NETID", true).Int("STATEID", true).Int("TYPECODE", true).Int("SEQNO", true)
      .Small("PHASE", true).Small("RECTYPE", true).EndOfKey()
      .Date("STARTDATE").Date("RECDATE").Float("VERSION").Str("CHANGE_ID", UserIdWidth)
      .Str("ELEMENT_NAME", KeyNameWidth).Str("DESCRIPTION", 40).Memo("MEMO")
      .Int("PARENTTC").Int("PARENTSEQ").Int("CHILDTC").Int("CHILDSEQ").Int("BUSBAR1")
      .Int("BUSBAR2");
  for (int n = 1; n <= 4; ++n)
    b.Str(QStringLiteral("LIBKEY%1").arg(n), KeyNameWidth)
        .Int(QStringLiteral("KEY%1LIB").arg(n))
        .Int(QStringLiteral("KEY%1CODE").arg(n));
  return b.Numbered("REALVAL", 1, 30, TFieldType::ftFloat)
      .Numbered("INTVAL", 1, 20, TFieldType::ftInteger)
      .Numbered("TEXTVAL", 1, 2, TFieldType::ftString, 12)
      .Blob("EXTRADATA").Blob("UDFVALUES").Small("CONTROL")
      .Index(ElementIndexName, {"Typecode", "Seqno", "Phase", "RecType"}, false)
      .Build();
}

// The study forms write DESCRIPTION, STUDY_ID and the numbered set-up values REALVAL1 to
// REALVAL10 and INTVAL1 to INTVAL10 beside the columns every set-up row has.
TTableSchema StudySetupSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Int("STATEID", true).Small("STUDYTYPE", true).Small("STUDYSEQ", true)
      .Small("RECTYPE", true).EndOfKey()
      .Str("STUDY_TITLE", 80).Bool("SAVERESULTS").Memo("DESCRIPTION").Str("STUDY_ID", UserIdWidth)
      .Numbered("INTVAL", 1, 10, TFieldType::ftInteger)
      .Numbered("REALVAL", 1, 10, TFieldType::ftFloat)
      .Blob("EXTRADATA1").Blob("EXTRADATA2")
      .Small("CONTROL").Date("RECDATE").Float("VERSION").Str("CHANGE_ID", UserIdWidth)
      .Build();
}

// The engines' three listings and three CSV outputs, EXTRADATA2 and the numbered summary
// values (REALVAL1 to REALVAL20, INTVAL1 to INTVAL10, TEXTVAL1 to TEXTVAL4) are what the
// study forms and result loaders write and read beside the columns every summary row has.
TTableSchema StudyResultsSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Int("STATEID", true).Small("STUDYTYPE", true).Small("STUDYSEQ", true)
      .Small("STUDYSTAGE", true).Small("RECTYPE", true).EndOfKey()
      .Int("STATUSCODE").Blob("TDFDATA")
      .Numbered("Listing_", 1, 3, TFieldType::ftBlob).Numbered("CSVList_", 1, 3, TFieldType::ftBlob)
      .Str("FILENAME", PathWidth).Blob("EXTRADATA1").Blob("EXTRADATA2")
      .Numbered("INTVAL", 1, 10, TFieldType::ftInteger)
      .Numbered("REALVAL", 1, 20, TFieldType::ftFloat)
      .Numbered("TEXTVAL", 1, 4, TFieldType::ftString, 12)
      .Int("SUMMARYBOX_X").Int("SUMMARYBOX_Y").Bool("SUMMARYBOX_HIDE")
      .Small("CONTROL").Date("RECDATE").Float("VERSION")
      .Build();
}

TTableSchema ElementResultsSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Int("STATEID", true).Small("STUDYTYPE", true).Small("STUDYSEQ", true)
      .Small("STUDYSTAGE", true).Int("TYPECODE", true).Int("SEQNO", true).Small("PHASE", true)
      .Small("RECTYPE", true).EndOfKey()
      .Int("CONNECTION").Date("RECDATE").Float("VERSION")
      .Numbered("REALVAL", 1, 36, TFieldType::ftFloat)
      .Numbered("INTVAL", 1, 10, TFieldType::ftInteger)
      .Blob("EXTRADATA").Small("CONTROL")
      .Build();
}

TTableSchema ViewingOptionsSchema() {
  return TSchemaBuilder()
      .Int("NETID", true).Small("RECTYPE", true).EndOfKey()
      .Int("GREYSTATE").Int("CABLESTYLE").Int("GridX").Int("GridY")
      .Str("ResultFontName", 80).Int("ResultFontSize").Int("ResultFontStyle")
      .Int("DefBusThickness").Int("DefBusLength")
      .Numbered("INTVAL", 1, 5, TFieldType::ftInteger)
      .Numbered("REALVAL", 1, 3, TFieldType::ftFloat)
      .Blob("RES_SELECTION").Date("RECDATE").Float("VERSION").Str("CHANGE_ID", UserIdWidth)
      .Build();
}

TTableSchema KindSchema(TNetworkTableKind kind) {
  switch (kind) {
  case TNetworkTableKind::NT: return HeadersSchema();
  case TNetworkTableKind::GR: return GraphicsSchema();
  case TNetworkTableKind::TX: return TextSchema();
  case TNetworkTableKind::ED: return ElementDataSchema();
  case TNetworkTableKind::SS: return StudySetupSchema();
  case TNetworkTableKind::SR: return StudyResultsSchema();
  case TNetworkTableKind::ER: return ElementResultsSchema();
  case TNetworkTableKind::VO: return ViewingOptionsSchema();
  }
  throw ENetworkTableSet(QStringLiteral("Unknown network table kind %1").arg(int(kind)));
}

using TSchemaSet = std::array<TTableSchema, NetworkTableKinds.size()>;

TSchemaSet BuildSchemas(bool working) {
  TSchemaSet set;
  for (size_t i = 0; i < NetworkTableKinds.size(); ++i) {
    set[i] = KindSchema(NetworkTableKinds[i]);
    for (TIndexDef &index : set[i].Indexes)
      if (index.Name == ElementIndexName)
        index.Unique = working;
  }
  return set;
}

size_t Position(TNetworkTableKind kind) {
  for (size_t i = 0; i < NetworkTableKinds.size(); ++i)
    if (NetworkTableKinds[i] == kind)
      return i;
  throw ENetworkTableSet(QStringLiteral("Unknown network table kind %1").arg(int(kind)));
}

} // namespace

const TTableSchema &NetworkTableSchema(TNetworkTableKind kind) {
  static const TSchemaSet schemas = BuildSchemas(false);
  return schemas[Position(kind)];
}

const TTableSchema &WorkingTableSchema(TNetworkTableKind kind) {
  static const TSchemaSet schemas = BuildSchemas(true);
  return schemas[Position(kind)];
}

// Grey-out off and the protection text lines and marker on, as a network without options
// shows them; every other option follows the user's own setting.
std::vector<TTemplateRow> NetworkTableTemplateRows(TNetworkTableKind kind) {
  if (kind != TNetworkTableKind::VO)
    return {};
  return {{{"NETID", 0}, {"RECTYPE", 0}, {"GREYSTATE", 0}, {"INTVAL4", 1}, {"INTVAL5", 1}}};
}

double DataStateBaseOr(double stored, double fallback) { return std::isfinite(stored) && stored > 0 ? stored : fallback; }
