/*
 * Exports transformers, their windings and the elements nested in them, as text lines or as XML. A
 * transformer walks its winding rows by sequence number and hands each to the winding exporter,
 * which then asks its cable, neutral and tap exporters for the child of that winding. The child
 * exporters share a base that looks up the owner's key in an index read once from the temporary
 * table, and then opens the child's full record with a prepared query. Transformers and embedded
 * transformers write their document head twice, ordinary and nameplate, and switch a flag and the
 * table tag in between.
 */
#include "interchange/export/NetExpTransformers.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportContext.h"
#include "interchange/export/NetExportLibInfo.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

namespace {

// Nested codes are the owner's code times 256 plus the element's own: 2089 is 8 * 256 + 41 and
// 2090 is 8 * 256 + 42, where 41 and 42 are the first two windings. The query in the TNetExp_EmbTx
// constructor repeats both numbers as literals, so they must change together.
constexpr int EmbeddedWinding1 = 2089;
constexpr int EmbeddedWinding2 = 2090;
constexpr int CableOwnCode = 3;

// The name is given without the colon that marks the parameter in the SQL text.
void BindInteger(TQuery &query, const char *name, int value) {
  query.ParamByName(QString::fromLatin1(name)).SetAsInteger(value);
}

} // namespace

// Tells whether the row's library key leads to a nameplate record. A library or code of zero or
// less counts as no key and gives false before the library number is checked, so (3, 0) is false
// while (3, 5) throws ENetLibrary. The row must have the columns KEY1LIB and KEY1CODE.
bool IsNameplateTransformerKey(TNetExportContext &context, TDataSet &row) {
  const int library = TNetExp::Integer(row, "KEY1LIB");
  const int code = TNetExp::Integer(row, "KEY1CODE");
  if (library <= 0 || code <= 0)
    return false;
  if (library != 1 && library != 2)
    throw ENetLibrary(QStringLiteral("GetDBTable: Invalid index [%1].").arg(library));
  return IsNameplateTransformerRecord(context.LibInfo->LocateKey(library, code));
}

// ---- sub-elements ----------------------------------------------------------------------------

TNetExp_2::TNetExp_2(TNetExportContext &context, const char *kindCondition, const char *firstKey,
                     const char *secondKey, bool withGraphics)
    : TNetExp(context), FKindCondition(Latin(kindCondition)), FFirstKey(firstKey), FSecondKey(secondKey),
      FWithGraphics(withGraphics) {
  NoSectionHead();
  // One query serves each owner in turn: OpenChildQuery binds the type code and sequence number it
  // found in the index and opens it again.
  FChild = PrepareElementQuery(QStringLiteral("(TYPECODE=:TC) AND (SEQNO=:SN)"));
}

TNetExp_2::~TNetExp_2() = default;

// Writes the one child that belongs to the owner row. Without a child the XML still gets an empty
// element, so the place is kept in the owner's element, while the text format gets no line. The
// query is closed on both paths, ready for the next owner.
void TNetExp_2::ExportChild(TDataSet &owner, int level) {
  if (OpenChildQuery(owner) && !FChild->Eof())
    TNetExp::ExportRecord(*FChild, level);
  else if (FIsXml)
    File().Add(MarkupEmptyTag(level, TableTag));
  FChild->Close();
}

// Sub-elements have no user-defined fields by default; the tap changer brings them back by calling
// the TNetExp method.
void TNetExp_2::WriteUserDefinedFields(TDataSet &, int) {}

// Finds the owner's child and leaves FChild open on it, or returns false with FChild closed. The
// index maps the two key columns to the child's type code and sequence number, so an owner without
// a child costs a map lookup and no query.
bool TNetExp_2::OpenChildQuery(TDataSet &owner) {
  FChild->Close();
  // The index is filled for the first owner and then kept as long as the exporter, so rows added
  // to the temporary table afterwards are not seen.
  if (!FChildren) {
    auto &children = FChildren.emplace();
    TNetExportContext &context = Context();
    const QString ed = SqlIdentifier(context.Work, context.EdTempTable);
    TQuery rows(context.Work);
    // The arg overload with several strings replaces the markers in one pass, so a percent sign
    // inside an inserted name or condition is not taken for another marker.
    rows.SetSQL(QStringLiteral("SELECT TYPECODE, SEQNO, %1, %2 FROM %3 WHERE RECTYPE = 0 AND %4%5 ORDER BY SEQNO")
                    .arg(Latin(FFirstKey), Latin(FSecondKey), ed, FKindCondition,
                         FWithGraphics ? QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 g WHERE g.NETID = :NI AND "
                                                        "g.TYPECODE = %2.TYPECODE AND g.SEQNO = %2.SEQNO)")
                                             .arg(SqlIdentifier(context.Work, context.GrTempTable), ed)
                                       : QString()));
    // The parameter NI is part of the SQL only when the graphics clause is, so it is bound under
    // the same condition.
    if (FWithGraphics)
      BindInteger(rows, "NI", context.NetId);
    // The rows come by rising SEQNO and try_emplace keeps the first entry of a key, so the lowest
    // number wins: of two children 3 and 9 under the same key, 3 is exported.
    for (rows.Open(); !rows.Eof(); rows.Next())
      children.try_emplace({Integer(rows, FFirstKey), Integer(rows, FSecondKey)},
                           std::pair{Integer(rows, "TYPECODE"), Integer(rows, "SEQNO")});
  }
  // ChildKey must give its pair in the order of FFirstKey and FSecondKey, as the index was built
  // with them.
  const auto found = FChildren->find(ChildKey(owner));
  if (found == FChildren->end())
    return false;
  BindInteger(*FChild, "TC", found->second.first);
  BindInteger(*FChild, "SN", found->second.second);
  FChild->Open();
  return true;
}

// Neutrals are indexed by the parent they name, since their own type code is 17 under any owner.
TNetExp_Neut::TNetExp_Neut(TNetExportContext &context)
    : TNetExp_2(context, "TYPECODE = 17", "PARENTTC", "PARENTSEQ", false) {
  Keyword = QStringLiteral("Neutral");
  TableTag = QStringLiteral("neutral_earth");
}

// Gives the type code under which to look for the neutral. A winding whose connection is not 0, 1
// or 5 gets -1, so a neutral row still stored under its real type is passed over: winding 41 with
// connection 3, drawn as a delta, gives -1, and with connection 1 it stays 41. Owners that are not
// windings keep their code whatever the connection.
int TNetExp_Neut::OwnerTypeCode(int ownerTypeCode, int connection) {
  if (IsWinding(ownerTypeCode) && connection != 0 && connection != 1 && connection != 5)
    return -1;
  return ownerTypeCode;
}

// INTVAL1 is read as the connection, so an owner row must carry it along with TYPECODE and SEQNO.
std::pair<int, int> TNetExp_Neut::ChildKey(TDataSet &owner) {
  return {OwnerTypeCode(Integer(owner, "TYPECODE"), Integer(owner, "INTVAL1")), Integer(owner, "SEQNO")};
}

void TNetExp_Neut::WriteTextSectionHead(TDataSet &row) {
  const int ownerType = Integer(row, "PARENTTC");
  const int ownerSeq = Integer(row, "PARENTSEQ");
  // The neutral is tied to its owner by the kind name and the element id. The two reals are those
  // the XML calls re and xe.
  Line = DoubleQuoteStr(Keyword) + KindNameField(ownerType, ownerSeq) + ElementIdField(ownerType, ownerSeq) +
         FormatRealField(row, "REALVAL1") + FormatRealField(row, "REALVAL2");
  File().Add(Line);
}

void TNetExp_Neut::WriteXmlFields(TDataSet &row, int level) {
  File().Add(XmlRealElement(level, QStringLiteral("re"), {}, row.FieldByName("REALVAL1").AsFloat()));
  File().Add(XmlRealElement(level, QStringLiteral("xe"), {}, row.FieldByName("REALVAL2").AsFloat()));
}

// The listed codes are those of owners times 256 plus 3, for example 10499 = 41 * 256 + 3 up to
// 11267 = 44 * 256 + 3 for the four windings. As the code already tells the owner's type, the
// index uses the cable's own TYPECODE and SEQNO and not the parent columns.
TNetExp_EmbCab::TNetExp_EmbCab(TNetExportContext &context)
    : TNetExp_2(context, "TYPECODE IN (1795, 2051, 10499, 10755, 11011, 11267)", "TYPECODE", "SEQNO", false) {
  Keyword = QStringLiteral("EmbCable");
  Title = QStringLiteral("Embedded Cables");
  TableTag = QStringLiteral("embedded_cable");
}

// The cable of an owner has the owner's sequence number and its type code times 256 plus 3.
std::pair<int, int> TNetExp_EmbCab::ChildKey(TDataSet &owner) {
  // Winding 41 with sequence number 12 looks for (10499, 12).
  return {NestedTypecode(Integer(owner, "TYPECODE"), CableOwnCode), Integer(owner, "SEQNO")};
}

// The cable's key joins the library's export key list, so the library record can be exported along
// with the element that uses it.
void TNetExp_EmbCab::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcCable, 0, Integer(row, "KEY1CODE"));
}

void TNetExp_EmbCab::WriteTextSectionHead(TDataSet &row) {
  const int ownerType = Integer(row, "PARENTTC");
  const int ownerSeq = Integer(row, "PARENTSEQ");
  // INTVAL1 is the number of parallel circuits, REALVAL1 the length and INTVAL3 the rating
  // selector, as the XML elements name them. The parent is written between them, so the order
  // differs from that of the XML.
  Line = DoubleQuoteStr(Keyword) + KeyNameField(Integer(row, "KEY1LIB"), tcCable, Integer(row, "KEY1CODE")) +
         IntegerField(row, "INTVAL1") + KindNameField(ownerType, ownerSeq) + ElementIdField(ownerType, ownerSeq) +
         FormatRealField(row, "REALVAL1") + IntegerField(row, "INTVAL3");
  File().Add(Line);
}

void TNetExp_EmbCab::WriteXmlFields(TDataSet &row, int level) {
  WriteXmlKeyName(row, level);
  File().Add(XmlIntegerElement(level, QStringLiteral("numccts"), Integer(row, "INTVAL1")));
  File().Add(XmlRealElement(level, QStringLiteral("length"), {}, row.FieldByName("REALVAL1").AsFloat()));
  File().Add(XmlIntegerElement(level, QStringLiteral("ratsel"), Integer(row, "INTVAL3")));
}

void TNetExp_EmbCab::WriteColumnCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col1"), QStringLiteral("Parent Identifier (Type)")));
  file.Add(XmlTextElement(level, QStringLiteral("col2"), QStringLiteral("No. in Parallel")));
  file.Add(XmlTextElement(level, QStringLiteral("col3"), QStringLiteral("Length")));
  file.Add(XmlTextElement(level, QStringLiteral("col4"), QStringLiteral("Rating Selector")));
  WriteLibraryDataColumn(file, level, QStringLiteral("col5"));
}

void TNetExp_EmbCab::WriteLibraryDataCaptions(TExportFile &file, int level) {
  WriteCableLibraryCaptions(file, level);
}

void TNetExp_EmbCab::WriteLookupLists(TExportFile &file, int level) {
  WriteLineCableLookupLists(LookupList, file, level);
  WriteRatingSelectorList(file, level);
}

TNetExp_EmbTx::TNetExp_EmbTx(TNetExportContext &context)
    : TNetExp_2(context, "TYPECODE = 2052", "TYPECODE", "SEQNO", false),
      FNeutral(std::make_unique<TNetExp_Neut>(context)) {
  Keyword = QStringLiteral("EmbTrf");
  TableTag = QStringLiteral("embedded_transformer");
  // The windings share the sequence number of their embedded transformer, and the order by type
  // code puts the first winding ahead of the second.
  FWindings = PrepareElementQuery(QStringLiteral("(SEQNO=:SN) AND TYPECODE IN (2089, 2090) ORDER BY TYPECODE"));
}

TNetExp_EmbTx::~TNetExp_EmbTx() = default;

// The owner's type code plays no part: 2052 is the one type in this exporter's index, so the
// sequence number alone decides.
std::pair<int, int> TNetExp_EmbTx::ChildKey(TDataSet &owner) {
  return {2052, Integer(owner, "SEQNO")};
}

void TNetExp_EmbTx::RegisterLibraryKeys(TDataSet &row) {
  // The count of windings is the constant 2 here, where TNetExp_Tx passes the count from its row.
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcTransformer, 2, Integer(row, "KEY1CODE"));
}

void TNetExp_EmbTx::WriteTextSectionHead(TDataSet &row) {
  // The parent is written as a synchronous machine whatever the row's PARENTTC says; only
  // PARENTSEQ is read.
  Line = DoubleQuoteStr(Keyword) + KeyNameField(Integer(row, "KEY1LIB"), tcTransformer, Integer(row, "KEY1CODE")) +
         IntegerField(row, "INTVAL1") + ElementIdField(tcSynchronousMachine, Integer(row, "PARENTSEQ"));
  File().Add(Line);
}

void TNetExp_EmbTx::WriteXmlFields(TDataSet &row, int level) {
  File().Add(XmlTextElement(level, QStringLiteral("keyname"),
                            KeyName(Integer(row, "KEY1LIB"), tcTransformer, Integer(row, "KEY1CODE"))));
  // This lookup throws for a library number above 2 when the code is positive; the text line does
  // not make it.
  File().Add(XmlBooleanElement(level, QStringLiteral("isnameplate"), IsNameplateTransformerKey(Context(), row)));
  File().Add(XmlIntegerElement(level, QStringLiteral("numccts"), Integer(row, "INTVAL1")));
}

// The neutral earths of the two windings, in that order.
void TNetExp_EmbTx::WriteChildren(TDataSet &) {
  FWindings->Close();
  // SeqNo is that of the embedded transformer being exported. The query is closed first so that it
  // opens again with the new value and does not go on with the rows of the one before.
  BindInteger(*FWindings, "SN", SeqNo);
  for (FWindings->Open(); !FWindings->Eof(); FWindings->Next()) {
    const int code = Integer(*FWindings, "TYPECODE");
    if (code == EmbeddedWinding1 || code == EmbeddedWinding2)
      FNeutral->ExportChild(*FWindings, Level + 1);
  }
  FWindings->Close();
}

// Writes two heads, one for the ordinary and one for the nameplate table. GetTitle and the caption
// methods read FNameplate, so the flag and the tag must be switched together, and both must be put
// back because the records written later use TableTag. The base method is named outright, as a
// virtual call would end up here again.
void TNetExp_EmbTx::WriteDocumentHead(TExportFile &file, int level) {
  TExpObj::WriteDocumentHead(file, level);
  FNameplate = true;
  TableTag = QStringLiteral("embedded_transformer_nameplate");
  TExpObj::WriteDocumentHead(file, level);
  FNameplate = false;
  TableTag = QStringLiteral("embedded_transformer");
}

QString TNetExp_EmbTx::GetTitle() const {
  return FNameplate ? QStringLiteral("Embedded Transformers (Nameplate)") : QStringLiteral("Embedded Transformers");
}

void TNetExp_EmbTx::WriteLookupLists(TExportFile &file, int level) {
  WriteTransformerLookupLists(LookupList, file, level);
}

void TNetExp_EmbTx::WriteColumnCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col1"), QStringLiteral("Parent Identifier (Type)")));
  file.Add(XmlTextElement(level, QStringLiteral("col2"), QStringLiteral("No. in Parallel")));
  if (FNameplate) {
    // The nameplate table is flat, with no row per winding: the HV side takes col3, the LV side
    // col4 and the library data col5.
    for (const char *side : {"HV", "LV"})
      WriteCaptionGroup(QStringLiteral("col%1").arg(side[0] == 'H' ? 3 : 4), QString::fromLatin1(side),
                        {QStringLiteral("Neutral R (ohms)"), QStringLiteral("Neutral X (ohms)")}, file, level);
    WriteLibraryDataColumn(file, level, QStringLiteral("col5"));
    return;
  }
  // The ordinary table groups the winding's number, neutral and library data under col3, so their
  // captions go one level deeper and are numbered as botcol within the group.
  file.Add(MarkupOpenTag(level, QStringLiteral("col3")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QStringLiteral("Winding")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol1"), QStringLiteral("Number")));
  WriteNeutralEarthCaptions(file, level + 1, QStringLiteral("botcol2"));
  WriteLibraryDataColumn(file, level + 1, QStringLiteral("botcol3"));
  file.Add(MarkupCloseTag(level, QStringLiteral("col3")));
}

void TNetExp_EmbTx::WriteLibraryDataCaptions(TExportFile &file, int level) {
  if (FNameplate)
    WriteNameplateLibraryCaptions(file, level);
  else
    WriteTransformerLibraryCaptions(file, level);
}

// Tap changers are indexed by the parent winding they name. The last argument limits the index to
// those that have a row for this network in the graphics table, so an undrawn one counts as
// missing.
TNetExp_Tap::TNetExp_Tap(TNetExportContext &context)
    : TNetExp_2(context, "TYPECODE = 5", "PARENTTC", "PARENTSEQ", true) {
  Keyword = QStringLiteral("Tap");
  Title = QStringLiteral("Tap Changers");
  TableTag = QStringLiteral("tap_changer");
  FormatColumns = QStringLiteral("KeyName,pTypecode,pID,CtrlBus,HiTargetV,LoTargetV,CompInd,CompR,CompX");
}

// The first tap changer of the winding that has a graphics row.
std::pair<int, int> TNetExp_Tap::ChildKey(TDataSet &owner) {
  // A tap with PARENTTC 42 and PARENTSEQ 7 belongs to the second winding of transformer 7.
  return {Integer(owner, "TYPECODE"), Integer(owner, "SEQNO")};
}

void TNetExp_Tap::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcTapChanger, 0, Integer(row, "KEY1CODE"));
}

void TNetExp_Tap::WriteTextSectionHead(TDataSet &row) {
  // The base method starts Line, so it must run before the fields are appended; the line goes to
  // the file once it is complete.
  TNetExp::WriteTextSectionHead(row);
  // The kind name tells which winding is meant and the element id which transformer, since a
  // winding has the transformer's sequence number.
  Line += KeyNameField(Integer(row, "KEY1LIB"), tcTapChanger, Integer(row, "KEY1CODE")) +
          KindNameField(Integer(row, "PARENTTC"), Integer(row, "PARENTSEQ")) +
          ElementIdField(tcTransformer, Integer(row, "PARENTSEQ")) + ElementIdField(tcBusbar, Integer(row, "BUSBAR2")) +
          FormatRealField(row, "REALVAL1") + FormatRealField(row, "REALVAL2") + IntegerField(row, "INTVAL3");
  // Without compounding the factors R and X are replaced by two placeholders, so the line has the
  // same number of fields either way.
  if (Integer(row, "INTVAL3") != 0)
    Line += FormatRealField(row, "REALVAL3") + FormatRealField(row, "REALVAL4");
  else
    Line += Sep + QStringLiteral("Qel_none") + Sep + QStringLiteral("Qel_none");
  File().Add(Line);
}

void TNetExp_Tap::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TExportFile &file = File();
  WriteXmlKeyName(row, level);
  file.Add(XmlTextElement(level, QStringLiteral("ctrlbus"), GetElementId(tcBusbar, Integer(row, "BUSBAR2"))));
  file.Add(XmlRealElement(level, QStringLiteral("hitargetv"), {}, row.FieldByName("REALVAL1").AsFloat()));
  file.Add(XmlRealElement(level, QStringLiteral("lotargetv"), {}, row.FieldByName("REALVAL2").AsFloat()));
  const int compounding = Integer(row, "INTVAL3");
  file.Add(XmlIntegerElement(level, QStringLiteral("compind"), compounding));
  // The XML leaves both factors out when there is no compounding; elements go by name, so no
  // placeholder is needed as in the text line.
  if (compounding != 0) {
    file.Add(XmlRealElement(level, QStringLiteral("compr"), {}, row.FieldByName("REALVAL3").AsFloat()));
    file.Add(XmlRealElement(level, QStringLiteral("compx"), {}, row.FieldByName("REALVAL4").AsFloat()));
  }
}

// TNetExp_2 overrides this with an empty body, so without this method tap changers would lose
// their user-defined fields.
void TNetExp_Tap::WriteUserDefinedFields(TDataSet &row, int level) {
  TNetExp::WriteUserDefinedFields(row, level);
}

void TNetExp_Tap::WriteColumnCaptions(TExportFile &file, int level) {
  // The base writes its captions first, and the tap changer's own columns go on from col3.
  TNetExp::WriteColumnCaptions(file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col3"), QStringLiteral("Parent Identifier (Type)")));
  file.Add(XmlTextElement(level, QStringLiteral("col4"), ExportCaption(8013, 1)));
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Target Voltage (pu)"),
                    {QStringLiteral("Lower"), QStringLiteral("Upper")}, file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col6"), ExportCaption(8013, 8)));
  WriteCaptionGroup(QStringLiteral("col7"), QStringLiteral("Compounding Factor"), {QStringLiteral("R"), QStringLiteral("X")},
                    file, level);
  WriteLibraryDataColumn(file, level, QStringLiteral("col8"));
}

void TNetExp_Tap::WriteLibraryDataCaptions(TExportFile &file, int level) {
  WriteCaptionGroup(QStringLiteral("botcol3"), QStringLiteral("Tapping Range from Nominal (%)"),
                    {QStringLiteral("Min."), QStringLiteral("Max.")}, file, level);
  file.Add(XmlTextElement(level, QStringLiteral("botcol4"), ExportCaption(8013, 6)));
  file.Add(XmlTextElement(level, QStringLiteral("botcol5"), ExportCaption(8013, 7)));
}

void TNetExp_Tap::WriteLookupLists(TExportFile &file, int level) {
  // The list object is used again for other lists, so old entries are cleared before the name is
  // set.
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("compind"));
  // The indicator values 0 to 3 take the captions 20 to 23, so value 2 shows caption 22.
  for (int k = 0; k <= 3; ++k)
    LookupList.AddInt(k, ExportCaption(8013, 20 + k));
  LookupList.WriteTo(file, level);
}

// ---- windings ------------------------------------------------------------------------------

TNetExp_Wdg::TNetExp_Wdg(TNetExportContext &context)
    : TNetExp(context), FCable(std::make_unique<TNetExp_EmbCab>(context)),
      FNeutral(std::make_unique<TNetExp_Neut>(context)), FTap(std::make_unique<TNetExp_Tap>(context)) {
  // The three child exporters live as long as this one, so each reads its index once and uses it
  // for the windings that follow.
  TableTag = QStringLiteral("winding");
  NoSectionHead();
}

TNetExp_Wdg::~TNetExp_Wdg() = default;

// Gives the orientation of the winding's symbol, counted from 1 to 4. The first winding takes that
// of the transformer and the others are turned two steps round: 1 becomes 3, 2 becomes 4, 3
// becomes 1 and 4 becomes 2.
int TNetExp_Wdg::SymbolOrientation(int typeCode, int transformerOrientation) {
  if (typeCode == tcWinding1)
    return transformerOrientation;
  return transformerOrientation < 3 ? transformerOrientation + 2 : transformerOrientation - 2;
}

namespace {

QString WindingName(int typeCode) {
  switch (typeCode) {
  case 41:
    return QStringLiteral("Winding1");
  case 42:
    return QStringLiteral("Winding2");
  case 43:
    return QStringLiteral("Winding3");
  // Code 44 ends up here, as would any code outside 41 to 43; the transformer's query supplies
  // just 41 to 44.
  default:
    return QStringLiteral("Winding4");
  }
}

// Picks the symbol by the connection in INTVAL1. Several connections share a symbol, 1 and 2 the
// star and 4 and 5 the zigzag, and a value outside 1 to 5, such as 0, gets the plain winding.
QString WindingSymbol(int connection) {
  switch (connection) {
  case 1:
  case 2:
    return QStringLiteral("wdg_star");
  case 3:
    return QStringLiteral("wdg_delta");
  case 4:
  case 5:
    return QStringLiteral("wdg_zigzag");
  default:
    return QStringLiteral("wdg");
  }
}

} // namespace

// A winding's result position is written as stored, negative values too.
void TNetExp_Wdg::WriteTextSectionHead(TDataSet &row) {
  TDataSet &gr = Graphics();
  // The line starts with the winding's name as its keyword. The transformer's id comes from
  // PARENTSEQ, and the line points close the line after the single fields.
  Line = DoubleQuoteStr(WindingName(TypeCode)) + IntegerField(gr, "RESXCOORD") + IntegerField(gr, "RESYCOORD") +
         ElementIdField(tcTransformer, Integer(row, "PARENTSEQ")) + ElementIdField(tcBusbar, Integer(row, "BUSBAR1")) +
         FormatRealField(row, "REALVAL1") + LinePointsText();
  File().Add(Line);
}

void TNetExp_Wdg::WriteXmlFields(TDataSet &row, int level) {
  TDataSet &gr = Graphics();
  TExportFile &file = File();
  file.Add(XmlIntegerElement(level, QStringLiteral("resx"), Integer(gr, "RESXCOORD")));
  file.Add(XmlIntegerElement(level, QStringLiteral("resy"), Integer(gr, "RESYCOORD")));
  file.Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
  file.Add(XmlRealElement(level, QStringLiteral("tapPos"), {}, row.FieldByName("REALVAL1").AsFloat()));
  WriteSectionInfo(level);
  // The symbol sits at the first point of the winding's line. TransformerOrientation must already
  // hold the value of the owning transformer, which TNetExp_Tx sets before each export of a
  // winding.
  const QPoint first = LinePoint(0);
  WriteSymbolInfoAt(level, first.x(), first.y(), SymbolOrientation(TypeCode, TransformerOrientation),
                    WindingSymbol(Integer(row, "INTVAL1")));
}

void TNetExp_Wdg::WriteChildren(TDataSet &row) {
  // The winding row is the owner for all three lookups. In XML each call yields an element, empty
  // when there is no such child, so a winding has the same three parts in the same order.
  FCable->ExportChild(row, Level + 1);
  FNeutral->ExportChild(row, Level + 1);
  FTap->ExportChild(row, Level + 1);
}

// Windings write no user-defined fields of their own in either format.
void TNetExp_Wdg::WriteUserDefinedFields(TDataSet &, int) {}

// ---- transformers ----------------------------------------------------------------------------

TNetExp_Tx::TNetExp_Tx(TNetExportContext &context)
    : TNetExp(context), FWinding(std::make_unique<TNetExp_Wdg>(context)) {
  Keyword = QStringLiteral("Transformer");
  Title = QStringLiteral("Transformer Master Records");
  TableTag = QStringLiteral("transformer");
  FormatColumns = QStringLiteral("KeyName,NumCcts,NumWindings,Orientation");
  // The windings have the transformer's sequence number, and sorting by type code writes them from
  // the first to the fourth.
  FWindings = PrepareElementQuery(QStringLiteral("(SEQNO=:SN) AND TYPECODE IN (41, 42, 43, 44) ORDER BY TYPECODE"));
}

TNetExp_Tx::~TNetExp_Tx() = default;

QStringList TNetExp_Tx::ElementColumns() const {
  // The methods below read these columns by name, so a further field needs its column here too.
  return ElementColumnsWith({"KEY1LIB", "KEY1CODE", "INTVAL1", "INTVAL2", "INTVAL3"});
}

QStringList TNetExp_Tx::GraphicsColumns() const {
  return GraphicsColumnsWith({});
}

QString TNetExp_Tx::GetTitle() const {
  return FNameplate ? QStringLiteral("Transformers (Nameplate)") : QStringLiteral("Transformers");
}

void TNetExp_Tx::RegisterLibraryKeys(TDataSet &row) {
  // INTVAL2 is the number of windings, which goes into the list along with the key.
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcTransformer, Integer(row, "INTVAL2"),
                                  Integer(row, "KEY1CODE"));
}

void TNetExp_Tx::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  // The orientation is written as stored here, while the XML counts it from 1.
  Line += KeyNameField(Integer(row, "KEY1LIB"), tcTransformer, Integer(row, "KEY1CODE")) +
          IntegerField(row, "INTVAL1") + IntegerField(row, "INTVAL2") + IntegerField(Graphics(), "ORIENTATION");
  File().Add(Line);
}

void TNetExp_Tx::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TExportFile &file = File();
  file.Add(XmlTextElement(level, QStringLiteral("keyname"),
                          KeyName(Integer(row, "KEY1LIB"), tcTransformer, Integer(row, "KEY1CODE"))));
  file.Add(XmlBooleanElement(level, QStringLiteral("isnameplate"), IsNameplateTransformerKey(Context(), row)));
  file.Add(XmlIntegerElement(level, QStringLiteral("numccts"), Integer(row, "INTVAL1")));
  file.Add(XmlIntegerElement(level, QStringLiteral("numwindings"), Integer(row, "INTVAL2")));
  // The tank is drawn only if INTVAL3 is 1 and the program's highlight setting is on, so the same
  // record can give different XML under other settings.
  file.Add(XmlBooleanElement(level, QStringLiteral("drawtank"),
                             Integer(row, "INTVAL3") == 1 && ProgramSettings.HighlightCoreTypeTx));
  // A stored 0 is written as 1 and a stored 3 as 4.
  file.Add(XmlIntegerElement(level, QStringLiteral("orientation"), Integer(Graphics(), "ORIENTATION") + 1));
}

void TNetExp_Tx::WriteChildren(TDataSet &) {
  // One is added as in the XML field, because SymbolOrientation works on the range 1 to 4.
  const int orientation = Integer(Graphics(), "ORIENTATION") + 1;
  FWindings->Close();
  // Closing and binding anew for each transformer makes the query return the windings of the one
  // being exported.
  BindInteger(*FWindings, "SN", SeqNo);
  for (FWindings->Open(); !FWindings->Eof(); FWindings->Next()) {
    // The winding exporter is shared by the windings, so the orientation must be in place before
    // ExportRecord uses it for the symbol.
    FWinding->TransformerOrientation = orientation;
    FWinding->ExportRecord(*FWindings, Level + 1);
  }
  FWindings->Close();
}

// Works like the embedded transformer's document head: the flag and the tag change together for
// the second head and are put back, so that later records carry the ordinary tag.
void TNetExp_Tx::WriteDocumentHead(TExportFile &file, int level) {
  TExpObj::WriteDocumentHead(file, level);
  FNameplate = true;
  TableTag = QStringLiteral("transformer_nameplate");
  TExpObj::WriteDocumentHead(file, level);
  FNameplate = false;
  TableTag = QStringLiteral("transformer");
}

void TNetExp_Tx::WriteLookupLists(TExportFile &file, int level) {
  WriteTransformerLookupLists(LookupList, file, level);
}

void TNetExp_Tx::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col3"), QStringLiteral("No. in Parallel")));
  if (FNameplate) {
    // In the nameplate table HV takes col4 and LV col5, each with its busbar, tap and neutral
    // captions, and the library data follows in col6.
    for (const char *side : {"HV", "LV"})
      WriteCaptionGroup(QStringLiteral("col%1").arg(side[0] == 'H' ? 4 : 5), QString::fromLatin1(side),
                        {QStringLiteral("Busbar"), QStringLiteral("Off-load Tap (%)"), QStringLiteral("Neutral R (ohms)"),
                         QStringLiteral("Neutral X (ohms)")},
                        file, level);
    WriteLibraryDataColumn(file, level, QStringLiteral("col6"));
    return;
  }
  // In the ordinary table the captions of a winding are grouped under col4, with the library data
  // as the last column inside the group.
  file.Add(MarkupOpenTag(level, QStringLiteral("col4")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QStringLiteral("Winding")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol1"), QStringLiteral("Number")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol2"), QStringLiteral("Busbar")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol3"), QStringLiteral("Off-load Tap (%)")));
  WriteNeutralEarthCaptions(file, level + 1, QStringLiteral("botcol4"));
  WriteLibraryDataColumn(file, level + 1, QStringLiteral("botcol5"));
  file.Add(MarkupCloseTag(level, QStringLiteral("col4")));
}

void TNetExp_Tx::WriteLibraryDataCaptions(TExportFile &file, int level) {
  if (FNameplate)
    WriteNameplateLibraryCaptions(file, level);
  else
    WriteTransformerLibraryCaptions(file, level);
}

// Pairs each name with a factory that builds a new exporter for the context it is given. Windings
// and neutral earths are not registered, as their owners create and drive them. A tap changer or
// embedded cable exporter made by these factories is separate from the one a winding holds, with
// its own query and index.
void RegisterTransformerExporters(TNetExport &exporter) {
  exporter.RegisterExporter(QStringLiteral("transformer"),
                            [](TNetExportContext &c) -> std::unique_ptr<TNetExp> { return std::make_unique<TNetExp_Tx>(c); });
  exporter.RegisterExporter(QStringLiteral("tap changer"),
                            [](TNetExportContext &c) -> std::unique_ptr<TNetExp> { return std::make_unique<TNetExp_Tap>(c); });
  exporter.RegisterExporter(QStringLiteral("embedded cable"), [](TNetExportContext &c) -> std::unique_ptr<TNetExp> {
    return std::make_unique<TNetExp_EmbCab>(c);
  });
  exporter.RegisterExporter(QStringLiteral("embedded transformer"), [](TNetExportContext &c) -> std::unique_ptr<TNetExp> {
    return std::make_unique<TNetExp_EmbTx>(c);
  });
}
