/*
 * Writes transformer keys of a library as text lines or XML elements. LoadKeyRecord drives one
 * key: it opens the key's child rows, lets LoadNameplateData choose between the classic and the
 * nameplate form, and then calls the base, which calls back into WriteTextRecord or
 * WriteXmlRecord. The choice lives in FNameplate, null for the classic form, and in Keyword and
 * TableTag, which the base writes out. The winding methods share the single cursor of the open
 * child rows, so those that loop over it rewind it first. The table descriptions and captions also
 * branch on TableTag.
 */
#include "interchange/export/LibExpTransformer.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/LibExpKinds.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "platform/tables/Field.h"
#include "platform/tables/RowBuffer.h"

#include <stdexcept>

namespace {

using F = TKeyFieldFormat;

// ClassicTag is more than output text: WriteLookupLists and WriteColumnCaptions compare TableTag
// with it to tell the two forms apart.
const QString Classic = QStringLiteral("Transformer");
const QString ClassicTag = QStringLiteral("transformer");
const QString ClassicTitle = QStringLiteral("Transformers");
constexpr int TwoWindings = 2;

// Both the text and the XML winding writers run through this table, so its order is the field
// order of a text winding line. It must agree with the "Winding" format line in the constructor:
// kV from REALVAL2 comes before MVA from REALVAL1.
const TKeyColumn WindingColumns[] = {{"WindingNum", "RECNUMBER", F::T, "windingnum"}, {"kV", "REALVAL2", F::R7, "kv"},
                                     {"MVA", "REALVAL1", F::R7, "mva"},              {"wType", "INTVAL1", F::T, "wtype"},
                                     {"Angle", "REALVAL3", F::R7, "angle"},          {"R", "REALVAL4", F::R7, "r"},
                                     {"X", "REALVAL5", F::R7, "x"},                  {"R0", "REALVAL6", F::R7, "r0"},
                                     {"X0", "REALVAL7", F::R7, "x0"}};

int TxInt(TDataSet &row, const char *column) {
  return row.FieldByName(QString::fromLatin1(column)).AsInteger();
}

QString TxR7(double value) {
  return FormatKeyValue(F::R7, value);
}

// The nameplate XML uses this format, while the nameplate text record uses R7.
QString TxR5(double value) {
  return FormatKeyValue(F::R5, value);
}

// Takes two column numbers, first and first + 1: 5 gives col5 and col6 in the classic table, 9
// gives col9 and col10 in the nameplate table.
void WriteFactorKAndCore(TExportFile &file, int level, int first) {
  WriteCaptionGroup(QStringLiteral("col%1").arg(first), QStringLiteral("Factor K"),
                    {ExportCaption(8012, 18), ExportCaption(8012, 19)}, file, level);
  WriteCaptionGroup(QStringLiteral("col%1").arg(first + 1), QStringLiteral("Core-type Information"),
                    {QStringLiteral("Pseudo Delta"), QStringLiteral("R (%)"), QStringLiteral("X (%)")}, file, level);
}

} // namespace

// --- child rows ---

TLibExp_MultiRec::TLibExp_MultiRec(bool isXml) : TLibExp(isXml) {}

TLibExp_MultiRec::~TLibExp_MultiRec() = default;

// The pointer is borrowed from the export's rows, which are refilled for the next key, so it must
// not be kept past the current one. It is cleared before the lookup: if KeyChildRows throws,
// Children() reports closed rows instead of handing out an earlier key's.
TRowBuffer &TLibExp_MultiRec::OpenChildRecords(TDataSet &dataRow, const QString &orderColumn) {
  CloseChildRecords();
  FChildren = &KeyChildRows(dataRow, orderColumn);
  return *FChildren;
}

// Forgets the pointer and frees nothing; the buffer belongs to the export's rows.
void TLibExp_MultiRec::CloseChildRecords() {
  FChildren = nullptr;
}

TRowBuffer &TLibExp_MultiRec::Children() {
  if (!FChildren)
    throw std::logic_error("TLibExp_MultiRec: the child rows are not open");
  return *FChildren;
}

// --- transformers ---

TLibExp_Tx::TLibExp_Tx(bool isXml) : TLibExp_MultiRec(isXml) {
  Title = ClassicTitle;
  Keyword = Classic;
  TableTag = ClassicTag;
  const QString quarnel = DoubleQuoteStr(QStringLiteral("Quarnel Use"));
  // The base appends this to the common columns and splits it at the line breaks. Its first line
  // completes the "Transformer" format line; the later ones begin with "!" and so are written
  // unchanged. The field lists here must follow the order in which WriteTextRecord and
  // WriteTextWindings write.
  FormatColumns =
      QStringLiteral("ConvInd,NumWinding,q,e,CoreConstInd,CoreTertR,CoreTertX\n!\n"
                     "! Each transformer record is followed by a record for each of its windings.\n"
                     "! Winding records use the following format...\n"
                     "! Winding,KeyName,WindingNum,kV,MVA,wType,Angle,R,X,R0,X0\n!\n"
                     "! Two winding transformers that employ the ") +
      DoubleQuoteStr(QStringLiteral("Nameplate")) +
      QStringLiteral(" format are defined by a single record using the following structure...\n"
                     "! TransformerNameplate,KeyName,") +
      quarnel + u',' + quarnel +
      QStringLiteral(",Description,Memo,DocList,s2,s3,q,e,CoreConstInd,CoreTertR,CoreTertX,wTypeHV,wTypeLV,PhaseShift,"
                     "RatUnits,ApparentRat,VoltageRatHV,VoltageRatLV,Z1EntryMethod,Z1,XR1,Z0EntryMethod,Z0,XR0,Pk,P0");
}

// Defined here, where the headers of the two classes held by unique_ptr are included; the class
// header only declares them, and deleting them needs the full types.
TLibExp_Tx::~TLibExp_Tx() = default;

// Needs the child rows open. One exporter serves many keys, so the previous key's nameplate is
// dropped first; otherwise a classic key after a nameplate one would be written from the wrong
// data.
void TLibExp_Tx::LoadNameplateData(TDataSet &keyRow, TDataSet &dataRow) {
  FNameplate.reset();
  if (IsNameplateTransformerRecord(dataRow)) {
    // The two windings' rows, each on its own, out of the key's child rows.
    TRowBuffer &children = Children();
    // The child rows have one cursor and cannot stand on both windings at once, hence a separate
    // buffer for each. The buffers are created at the first nameplate key and reused.
    TDataSet *windings[2];
    for (int n = 0; n < 2; ++n) {
      if (!FWindingRows[n])
        FWindingRows[n] = std::make_unique<TRowBuffer>(QStringLiteral("winding %1").arg(n + 1));
      FWindingRows[n]->Reset(children.FieldDefs());
      // Matches by record number, not by position: n = 0 looks for RECNUMBER 1 and n = 1 for
      // RECNUMBER 2. If no row matches, nothing is appended.
      for (children.First(); !children.Eof(); children.Next())
        if (TxInt(children, "RECNUMBER") == n + 1) {
          FWindingRows[n]->AppendCurrentOf(children);
          break;
        }
      windings[n] = FWindingRows[n].get();
    }
    FNameplate = TTwoWdgTransformerLibData::CreateFromRecords(keyRow, windings, dataRow);
    FNameplate->CalculateImpedances();
  }
  // Set for both outcomes, since the values left by the preceding key may belong to the other
  // form. This must happen before the base writes the opening tag or the first field.
  Keyword = FNameplate ? QStringLiteral("TransformerNameplate") : Classic;
  TableTag = FNameplate ? QStringLiteral("transformer_nameplate") : ClassicTag;
}

// The order matters: LoadNameplateData and the record writers that the base calls all read
// Children(), which throws unless the rows are open.
void TLibExp_Tx::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                               const TLibExportOptions &options) {
  OpenChildRecords(dataRow, QStringLiteral("RecNumber"));
  LoadNameplateData(keyRow, dataRow);
  TLibExp_MultiRec::LoadKeyRecord(keyRow, dataRow, file, level, options);
  CloseChildRecords();
}

// The base calls this from WriteTextRecord just before it builds the first line. The head
// describes the classic format under Keyword, even if the first key is a nameplate one, so Keyword
// is swapped for the call and put back for the line that follows.
void TLibExp_Tx::WriteTextSectionHead(TExportFile &file) {
  const QString keyword = Keyword;
  Keyword = Classic;
  TLibExp_MultiRec::WriteTextSectionHead(file);
  Keyword = keyword;
}

void TLibExp_Tx::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  TLibExp_MultiRec::WriteTextRecord(keyRow, dataRow, file);
  if (FNameplate) {
    const TTwoWdgTransformerLibData &n = *FNameplate;
    const bool mva = n.RatingUnits() == 1;
    // The order is that of the TransformerNameplate format line, from q to P0. RatingUnits 1 gives
    // the power in MVA and the voltages in kV, any other value kVA and V; the unit code precedes
    // them so that a reader can tell.
    const QString fields[] = {TxR7(n.FactorKExponent()),
                              TxR7(n.FactorKEddyLossRatio()),
                              QString::number(n.CoreConstruction()),
                              TxR7(n.PseudoR()),
                              TxR7(n.PseudoX()),
                              QString::number(n.HVConnection()),
                              QString::number(n.LVConnection()),
                              QString::number(n.PhaseShift()),
                              QString::number(n.RatingUnits()),
                              TxR7(mva ? n.PowerRatingMVA() : n.PowerRatingKVA()),
                              TxR7(mva ? n.HVVoltageKV() : n.HVVoltageV()),
                              TxR7(mva ? n.LVVoltageKV() : n.LVVoltageV()),
                              QString::number(n.PosSeqEntryMethod()),
                              TxR7(n.PosSeqZ()),
                              TxR7(n.PosSeqXToR()),
                              QString::number(n.ZeroSeqEntryMethod()),
                              TxR7(n.ZeroSeqZ()),
                              TxR7(n.ZeroSeqXToR()),
                              TxR7(n.LoadLoss()),
                              TxR7(n.NoLoadLoss())};
    // The base's line ends with two separators after the document list, which leave s2 and s3
    // empty once a field brings its own separator: DocList,,,q.
    for (const QString &field : fields)
      (Line += Sep) += field;
    file.Add(Line);
    return;
  }
  // SUBCLASS holds the number of windings. With 3, the three core fields are each written as
  // KeyNoValue, which keeps the field count constant. The winding types are not looked at here,
  // unlike in WriteXmlCoreData.
  const bool two = TxInt(dataRow, "SUBCLASS") == TwoWindings;
  Line += Sep + FormatKeyField(F::T, dataRow.FieldByName(QStringLiteral("INTVAL1"))) + Sep +
          FormatKeyField(F::T, dataRow.FieldByName(QStringLiteral("SUBCLASS"))) + Sep +
          FormatKeyField(F::R7, dataRow.FieldByName(QStringLiteral("REALVAL1"))) + Sep +
          FormatKeyField(F::R7, dataRow.FieldByName(QStringLiteral("REALVAL2")));
  const std::pair<const char *, F> core[] = {{"INTVAL3", F::I}, {"REALVAL3", F::R7}, {"REALVAL4", F::R7}};
  for (const auto &[column, format] : core)
    (Line += Sep) += (two ? FormatKeyField(format, dataRow.FieldByName(QString::fromLatin1(column))) : KeyNoValue);
  file.Add(Line);
  WriteTextWindings(keyRow.FieldByName(QStringLiteral("KeyName")).AsString(), file);
}

// Lines come in record number order, as LoadKeyRecord opened the rows. The closing "!" line is
// written even when there are no windings.
void TLibExp_Tx::WriteTextWindings(const QString &keyName, TExportFile &file) {
  TDataSet &windings = Children();
  for (windings.First(); !windings.Eof(); windings.Next()) {
    QString line = DoubleQuoteStr(QStringLiteral("Winding")) + Sep + DoubleQuoteStr(keyName);
    for (const TKeyColumn &c : WindingColumns)
      line += Sep + FormatKeyField(c.Format, windings.FieldByName(QString::fromLatin1(c.Column)));
    file.Add(line);
  }
  file.Add(QStringLiteral("!"));
}

// Looks at the first two child rows and returns false if either is missing. WdgYN with WdgY passes
// in both orders; two windings of the same type do not. The cursor is left wherever the check
// stopped, so later loops must start with First().
bool TLibExp_Tx::IsCoreTypeDataApplicable(int windings) {
  if (windings != TwoWindings)
    return false;
  TDataSet &rows = Children();
  int types[2] = {0, 0};
  rows.First();
  for (int &type : types) {
    if (rows.Eof())
      return false;
    type = TxInt(rows, "INTVAL1");
    rows.Next();
  }
  return (types[0] == WdgYN && types[1] == WdgY) || (types[0] == WdgY && types[1] == WdgYN);
}

// The elements are written in every case, empty where they do not apply. For a suitable winding
// pair with INTVAL3 = 0, coreconstind is 0 and the two tertiary elements are empty; with 1 all
// three have values; for an unsuitable pair all three are empty.
void TLibExp_Tx::WriteXmlCoreData(TDataSet &dataRow, TExportFile &file, int level) {
  file.Add(XmlRealElement(level, QStringLiteral("q"), {}, dataRow.FieldByName(QStringLiteral("REALVAL1")).AsFloat()));
  file.Add(XmlRealElement(level, QStringLiteral("e"), {}, dataRow.FieldByName(QStringLiteral("REALVAL2")).AsFloat()));
  const bool applicable = IsCoreTypeDataApplicable(TxInt(dataRow, "SUBCLASS"));
  const int indicator = TxInt(dataRow, "INTVAL3");
  file.Add(applicable ? XmlIntegerElement(level, QStringLiteral("coreconstind"), indicator)
                      : MarkupEmptyTag(level, QStringLiteral("coreconstind")));
  for (const auto &[element, column] : {std::pair{"coretertr", "REALVAL3"}, std::pair{"coretertx", "REALVAL4"}}) {
    const QString name = QString::fromLatin1(element);
    file.Add(applicable && indicator == 1
                 ? XmlRealElement(level, name, {}, dataRow.FieldByName(QString::fromLatin1(column)).AsFloat())
                 : MarkupEmptyTag(level, name));
  }
}

void TLibExp_Tx::WriteXmlWindings(const QString &keyName, TExportFile &file, int level) {
  TDataSet &windings = Children();
  // The rewind is essential: WriteXmlCoreData has just run and may have left the cursor beyond the
  // first windings.
  for (windings.First(); !windings.Eof(); windings.Next()) {
    file.Add(MarkupOpenTag(level, QStringLiteral("winding")));
    file.Add(XmlTextElement(level + 1, QStringLiteral("keyname"), keyName));
    for (const TKeyColumn &c : WindingColumns)
      file.Add(KeyColumnXml(level + 1, c, windings.FieldByName(QString::fromLatin1(c.Column))));
    file.Add(MarkupCloseTag(level, QStringLiteral("winding")));
  }
}

// The enclosing tag was already written from TableTag, so the branch on FNameplate agrees with it.
// A classic key is written from its rows, a nameplate key from the calculated model except for its
// core data.
void TLibExp_Tx::WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) {
  TLibExp_MultiRec::WriteXmlRecord(keyRow, dataRow, file, level);
  if (!FNameplate) {
    file.Add(XmlIntegerElement(level, QStringLiteral("convind"), TxInt(dataRow, "INTVAL1")));
    file.Add(XmlIntegerElement(level, QStringLiteral("numwinding"), TxInt(dataRow, "SUBCLASS")));
    WriteXmlCoreData(dataRow, file, level);
    WriteXmlWindings(keyRow.FieldByName(QStringLiteral("KeyName")).AsString(), file, level);
    return;
  }
  const TTwoWdgTransformerLibData &n = *FNameplate;
  const bool mva = n.RatingUnits() == 1;
  const auto integer = [&](const char *name, int value) {
    file.Add(XmlIntegerElement(level, QString::fromLatin1(name), value));
  };
  const auto text = [&](const char *name, double value) {
    file.Add(XmlTextElement(level, QString::fromLatin1(name), TxR5(value)));
  };
  // A loss equal to TransformerBlank becomes an empty element, so that the marker number does not
  // appear as a loss. The comparison is exact.
  const auto loss = [&](const char *name, double value) {
    file.Add(value == TransformerBlank ? MarkupEmptyTag(level, QString::fromLatin1(name))
                                       : XmlTextElement(level, QString::fromLatin1(name), TxR5(value)));
  };
  integer("wtypehv", n.HVConnection());
  integer("wtypelv", n.LVConnection());
  integer("phaseshift", n.PhaseShift());
  // The vector group, and r1, x1, r0 and x0 below, appear in the XML alone; the text record has no
  // fields for them.
  file.Add(XmlTextElement(level, QStringLiteral("vectorgroup"), n.GetVectorGroup()));
  integer("ratunits", n.RatingUnits());
  text("apparentrat", mva ? n.PowerRatingMVA() : n.PowerRatingKVA());
  text("voltagerathv", mva ? n.HVVoltageKV() : n.HVVoltageV());
  text("voltageratlv", mva ? n.LVVoltageKV() : n.LVVoltageV());
  integer("z1entrymethod", n.PosSeqEntryMethod());
  text("z1", n.PosSeqZ());
  text("r1", n.PosSeqR());
  text("x1", n.PosSeqX());
  text("xr1", n.PosSeqXToR());
  integer("z0entrymethod", n.ZeroSeqEntryMethod());
  text("z0", n.ZeroSeqZ());
  text("r0", n.ZeroSeqR());
  text("x0", n.ZeroSeqX());
  text("xr0", n.ZeroSeqXToR());
  loss("pk", n.LoadLoss());
  loss("p0", n.NoLoadLoss());
  WriteXmlCoreData(dataRow, file, level);
}

// One exporter describes two tables, so the base runs twice with different tags and titles. The
// classic values are set at the start too, because LoadNameplateData leaves TableTag as the last
// key needed it, and are restored at the end.
void TLibExp_Tx::WriteDocumentHead(TExportFile &file, int level) {
  TableTag = ClassicTag;
  Title = ClassicTitle;
  TLibExp_MultiRec::WriteDocumentHead(file, level);
  TableTag = QStringLiteral("transformer_nameplate");
  Title = QStringLiteral("Transformers (Nameplate)");
  TLibExp_MultiRec::WriteDocumentHead(file, level);
  TableTag = ClassicTag;
  Title = ClassicTitle;
}

// The nameplate table gets just the coreconstind list; the classic one has the transformer lists
// before it. LookupList is reused, so it is cleared before the new name and entries go in.
void TLibExp_Tx::WriteLookupLists(TExportFile &file, int level) {
  if (TableTag == ClassicTag)
    WriteTransformerLookupLists(LookupList, file, level);
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("coreconstind"));
  LookupList.Add(QString(), QString());
  LookupList.AddInt(0, QStringLiteral("No"));
  LookupList.AddInt(1, QStringLiteral("Yes"));
  LookupList.WriteTo(file, level);
}

// The base writes col1 and col2, so both tables continue at col3: the classic one up to col6, the
// nameplate one up to col10.
void TLibExp_Tx::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_MultiRec::WriteColumnCaptions(file, level);
  if (TableTag == ClassicTag) {
    WriteColumnCaption(file, level, 3, ExportCaption(8012, 2));
    file.Add(MarkupOpenTag(level, QStringLiteral("col4")));
    file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QStringLiteral("Winding")));
    const QString bottoms[] = {QStringLiteral("Number"), ExportCaption(8012, 13), ExportCaption(8012, 12),
                               QStringLiteral("Connection"), ExportCaption(8012, 15)};
    // The five captions take botcol1 to botcol5, and the impedance groups follow with fixed
    // numbers 6 and 7. Another caption in the array would collide with them unless they are
    // renumbered.
    int column = 1;
    for (const QString &caption : bottoms)
      file.Add(XmlTextElement(level + 1, QStringLiteral("botcol%1").arg(column++), caption));
    WriteCaptionGroup(QStringLiteral("botcol6"), QStringLiteral("+/- Sequence Impedance"), {"R", "X"}, file, level + 1);
    WriteCaptionGroup(QStringLiteral("botcol7"), QStringLiteral("Zero Sequence Impedance"), {"R", "X"}, file, level + 1);
    file.Add(MarkupCloseTag(level, QStringLiteral("col4")));
    WriteFactorKAndCore(file, level, 5);
    return;
  }
  const QStringList impedance{QStringLiteral("Z (%)"), QStringLiteral("R (%)"), QStringLiteral("X (%)"),
                              QStringLiteral("X/R Ratio")};
  WriteColumnCaption(file, level, 3, QStringLiteral("Vector Group"));
  WriteColumnCaption(file, level, 4, QStringLiteral("Power Rating"));
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Voltage Rating"), {"HV", "LV"}, file, level);
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("+/- Sequence"), impedance, file, level);
  WriteCaptionGroup(QStringLiteral("col7"), QStringLiteral("Zero Sequence"), impedance, file, level);
  WriteCaptionGroup(QStringLiteral("col8"), QStringLiteral("Losses (W)"), {"Load", "No Load"}, file, level);
  WriteFactorKAndCore(file, level, 9);
}

// The subclass of a transformer is its number of windings, so one registration under AnySubclass
// covers them all; ExporterFor falls back to it when no exporter exists for the exact subclass.
// The factory runs when a kind is first needed, and its exporter is then kept for later keys.
void RegisterTransformerKeyExporter(TLibExport &exporter) {
  exporter.RegisterExporter(tcTransformer, TLibExport::AnySubclass,
                            [](bool x) { return std::make_unique<TLibExp_Tx>(x); });
}
