/*
 * Exports the elements that hang on one busbar, namely synchronous and induction machines, shunts
 * and grid infeeds, to a delimited text section and to XML. A row passes through a chain of
 * overrides: the base exporter's part first, then the key, circuit count and busbar shared through
 * TNetExp_3, then the kind's own fields. The text side gathers the row in Line, which the kind's
 * override adds to the file once the line points are appended, whereas the XML side adds its
 * elements one at a time. FormatColumns and the text fields are separate lists that have to keep
 * the same order. Machines also pass their row to embedded exporters, which write one level
 * deeper.
 */
#include "interchange/export/NetExpMachines.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/NetExpTransformers.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportContext.h"
#include "interchange/export/NetExportLibInfo.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"

namespace {

// Numbers the captions upwards from firstColumn, so four captions starting at 3 become botcol3 to
// botcol6 and the caller's next group has to be botcol7. Inserting a caption shifts the ones after
// it, and the numbers written out by hand in the caller must then follow.
void WriteCaptions(TExportFile &file, int level, int firstColumn, const QStringList &captions,
                   const QString &prefix = QStringLiteral("botcol")) {
  int column = firstColumn;
  for (const QString &caption : captions)
    file.Add(XmlTextElement(level, prefix + QString::number(column++), caption));
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid for the callers that share it.
const QStringList &DescriptionValue() {
  static const QStringList captions{QStringLiteral("Description"), QStringLiteral("Value")};
  return captions;
}

} // namespace

// ---- one-busbar elements ---------------------------------------------------------------------

TNetExp_3::TNetExp_3(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                     const char *circuitColumn, const char *libraryColumn, const char *kindColumns)
    : TNetExp(context), CircuitColumn(circuitColumn), LibraryColumn(Latin(libraryColumn)) {
  // CircuitColumn keeps just the pointer it is given, so the kinds pass string literals, which
  // live as long as the program. The other names are turned into QString values.
  Keyword = Latin(keyword);
  Title = Latin(title);
  TableTag = Latin(tag);
  // The kind's columns must end in a comma, because the note on the line points is joined straight
  // on. Their order is that of the fields appended by WriteTextSectionHead here and then by the
  // kind's override.
  FormatColumns = QStringLiteral("KeyName,NumCcts,Busbar1,") + Latin(kindColumns) + LinePointsNote();
}

// Extends Line after the base call and leaves it open for the kind. Fields bring their separator
// in front, which is why a lone Sep elsewhere in these methods stands for an empty field.
void TNetExp_3::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  Line += KeyNameField(Integer(row, "KEY1LIB"), TypeCode, Integer(row, "KEY1CODE")) + IntegerField(row, CircuitColumn) +
          ElementIdField(tcBusbar, Integer(row, "BUSBAR1"));
}

void TNetExp_3::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  WriteXmlKeyName(row, level);
  // The column holding the circuit count differs by kind: INTVAL2 for the two machines, INTVAL1
  // for shunts.
  File().Add(XmlIntegerElement(level, QStringLiteral("numccts"), Integer(row, CircuitColumn)));
  File().Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
}

// Fills col3 and col4, lets the kind go on from col5 and closes with the library column whose
// number the kind gave to the constructor. The numbers have to meet: synchronous machines caption
// col5 to col12 and pass col13, induction machines col5 and col6 and pass col7, shunts col5 to
// col7 and pass col8.
void TNetExp_3::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col3"), QStringLiteral("Connected Busbar")));
  file.Add(XmlTextElement(level, QStringLiteral("col4"), QStringLiteral("No. in Parallel")));
  WriteKindCaptions(file, level);
  WriteLibraryDataColumn(file, level, LibraryColumn);
}

// ---- synchronous machines --------------------------------------------------------------------

TNetExp_Sync::TNetExp_Sync(TNetExportContext &context)
    : TNetExp_3(context, "SyncMachine", "Synchronous Machines", "synchronous_machine", "INTVAL2", "col13",
                "Model,MachType,gType,R1,R2,CtrlRemoteBus,RemoteBus,NumSection,"),
      FTransformer(std::make_unique<TNetExp_EmbTx>(context)), FCable(std::make_unique<TNetExp_EmbCab>(context)),
      FNeutral(std::make_unique<TNetExp_Neut>(context)) {}

// Defined here because the header only forward-declares the embedded exporters, and a unique_ptr
// needs the complete type to delete its object.
TNetExp_Sync::~TNetExp_Sync() = default;

// The owner's INTVAL1, TYPECODE and SEQNO name its embedded transformer, cable and neutral earth.
QStringList TNetExp_Sync::ElementColumns() const {
  // Covers the fields read by the methods below. LIBKEY2 and LIBKEY3 are there only to tell
  // whether the AVR and the governor have a library key.
  return ElementColumnsWith({"KEY1LIB", "KEY1CODE", "INTVAL2", "BUSBAR1", "INTVAL1", "INTVAL4", "INTVAL6", "INTVAL7",
                             "INTVAL16", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "LIBKEY2", "LIBKEY3"});
}

QStringList TNetExp_Sync::GraphicsColumns() const {
  return GraphicsColumnsWith({"BOOLVAL1"});
}

// The same four reals serve differently by gType: REALVAL1 is R1 for types 1 and 4 but R2 for type
// 2. Type 1 has no R2, and an unknown type yields two null names, so callers must test a name
// before reading the field. The r1 and r2 lists in WriteLookupLists describe the same choice and
// must change together with this one.
TSyncMachineReals TNetExp_Sync::RealsOf(int gType) {
  switch (gType) {
  case 1:
    return {"REALVAL1", nullptr};
  case 2:
    return {"REALVAL3", "REALVAL1"};
  case 3:
    return {"REALVAL3", "REALVAL4"};
  case 4:
    return {"REALVAL1", "REALVAL2"};
  default:
    return {};
  }
}

void TNetExp_Sync::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcSynchronousMachine, 0, Integer(row, "KEY1CODE"));
}

// A gType outside 1 to 4 has neither R1 nor R2: two empty fields keep the later fields in
// their places.
void TNetExp_Sync::WriteTextSectionHead(TDataSet &row) {
  TNetExp_3::WriteTextSectionHead(row);
  const int gType = Integer(row, "INTVAL4");
  const TSyncMachineReals reals = RealsOf(gType);
  // Model, machine type and gType, in the order of the constructor's column list.
  Line += IntegerField(row, "INTVAL6") + IntegerField(row, "INTVAL1") + IntegerField(row, "INTVAL4");
  Line += reals.R1 ? FormatRealField(row, reals.R1) : QString(Sep);
  Line += reals.R2 ? FormatRealField(row, reals.R2) : QString(Sep);
  const int remote = Integer(row, "INTVAL16");
  Line += YesNoField(remote);
  // The remote busbar is looked up only when the flag is exactly 1. With another value the field
  // stays empty, whatever INTVAL7 holds, and still keeps its place.
  Line += remote == 1 ? ElementIdField(tcBusbar, Integer(row, "INTVAL7")) : QString(Sep);
  Line += LinePointsText();
  File().Add(Line);
}

void TNetExp_Sync::WriteXmlFields(TDataSet &row, int level) {
  TNetExp_3::WriteXmlFields(row, level);
  TExportFile &file = File();
  const int gType = Integer(row, "INTVAL4");
  file.Add(XmlIntegerElement(level, QStringLiteral("model"), Integer(row, "INTVAL6")));
  file.Add(XmlIntegerElement(level, QStringLiteral("machtype"), Integer(row, "INTVAL1")));
  file.Add(XmlIntegerElement(level, QStringLiteral("gtype"), gType));
  const TSyncMachineReals reals = RealsOf(gType);
  // XML elements are found by name, so a gType outside 1 to 4 simply gets no r1 and r2. Type 1 has
  // R1 alone and writes r2 as an empty element.
  if (reals.R1) {
    file.Add(XmlRealElement(level, QStringLiteral("r1"), {}, row.FieldByName(reals.R1).AsFloat()));
    file.Add(reals.R2 ? XmlRealElement(level, QStringLiteral("r2"), {}, row.FieldByName(reals.R2).AsFloat())
                      : XmlTextElement(level, QStringLiteral("r2"), QString()));
  }
  const bool remote = Integer(row, "INTVAL16") == 1;
  file.Add(XmlBooleanElement(level, QStringLiteral("ctrlremotebus"), remote));
  file.Add(XmlTextElement(level, QStringLiteral("remotebus"),
                          remote ? GetElementId(tcBusbar, Integer(row, "INTVAL7")) : QString()));
  // One stored flag governs both symbols, and each also needs its own library key. With the flag
  // set, LIBKEY2 filled and LIBKEY3 empty, the AVR symbol is visible and the governor symbol is
  // not.
  const bool shown = Graphics().FieldByName("BOOLVAL1").AsBoolean();
  file.Add(XmlBooleanElement(level, QStringLiteral("avrsymbolvisible"),
                             !row.FieldByName("LIBKEY2").AsString().isEmpty() && shown));
  file.Add(XmlBooleanElement(level, QStringLiteral("governorsymbolvisible"),
                             !row.FieldByName("LIBKEY3").AsString().isEmpty() && shown));
  // Machine type 1 is drawn as a motor and any other value as a generator.
  WriteSectionAndEndSymbol(level, Integer(row, "INTVAL1") == 1 ? QStringLiteral("sync_motor")
                                                                : QStringLiteral("sync_generator"));
}

// The embedded exporters take the owner's row, not one of their own, and write one level below it,
// in the order transformer, cable, neutral earth.
void TNetExp_Sync::WriteChildren(TDataSet &row) {
  FTransformer->ExportChild(row, Level + 1);
  FCable->ExportChild(row, Level + 1);
  FNeutral->ExportChild(row, Level + 1);
}

// R1 and R2 are headed by a description and a value, since the meaning of the value changes with
// the gType.
void TNetExp_Sync::WriteKindCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col5"), ExportCaption(8006, 0)));
  file.Add(XmlTextElement(level, QStringLiteral("col6"), QStringLiteral("Machine Type")));
  file.Add(XmlTextElement(level, QStringLiteral("col7"), ExportCaption(8006, 3)));
  WriteCaptionGroup(QStringLiteral("col8"), QStringLiteral("R1"), DescriptionValue(), file, level);
  WriteCaptionGroup(QStringLiteral("col9"), QStringLiteral("R2"), DescriptionValue(), file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col10"), QStringLiteral("Control Voltage at Remote Bus")));
  file.Add(XmlTextElement(level, QStringLiteral("col11"), QStringLiteral("Remote Bus")));
  WriteNeutralEarthCaptions(file, level, QStringLiteral("col12"));
}

void TNetExp_Sync::WriteLibraryDataCaptions(TExportFile &file, int level) {
  WriteCaptions(file, level, 3,
                {ExportCaption(8006, 15), ExportCaption(8006, 16), ExportCaption(8006, 17), ExportCaption(8006, 18)});
  WriteCaptionGroup(QStringLiteral("botcol7"), QStringLiteral("Positive Sequence"), {QStringLiteral("R"), QStringLiteral("X")},
                    file, level);
}

void TNetExp_Sync::WriteLookupLists(TExportFile &file, int level) {
  WriteSyncMachineLookupLists(LookupList, file, level);
  // The single LookupList is reused, so it is cleared before a list is filled and written out
  // before the next one begins. A negative caption number gives the code an empty text.
  const auto list = [&](const char *name, const std::initializer_list<std::pair<int, int>> &items) {
    LookupList.Clear();
    LookupList.SetListName(Latin(name));
    for (const auto &item : items)
      LookupList.AddInt(item.first, item.second < 0 ? QString() : ExportCaption(8006, item.second));
    LookupList.WriteTo(file, level);
  };
  list("gtype", {{1, 4}, {2, 5}, {3, 6}, {4, 7}});
  // The caption numbers follow the columns chosen by RealsOf: REALVAL1 goes with 11, REALVAL2 with
  // 14, REALVAL3 with 12 and REALVAL4 with 13. Type 2, for example, has R1 in REALVAL3 and R2 in
  // REALVAL1, hence 12 here and 11 in the next list; type 1 has no R2, hence -1 there.
  list("r1", {{1, 11}, {2, 12}, {3, 12}, {4, 11}});
  list("r2", {{1, -1}, {2, 11}, {3, 13}, {4, 14}});
}

// ---- induction machines ----------------------------------------------------------------------

TNetExp_Ind::TNetExp_Ind(TNetExportContext &context)
    : TNetExp_3(context, "IndMachine", "Induction Machines", "induction_machine", "INTVAL2", "col7",
                "MachType,P,MechKeyName,NumSection,"),
      FCable(std::make_unique<TNetExp_EmbCab>(context)) {}

// Defined where the type held by FCable is complete, as for the synchronous machine.
TNetExp_Ind::~TNetExp_Ind() = default;

QStringList TNetExp_Ind::ElementColumns() const {
  return ElementColumnsWith({"KEY1LIB", "KEY1CODE", "INTVAL2", "BUSBAR1", "KEY2LIB", "KEY2CODE", "INTVAL1", "REALVAL1",
                             "LIBKEY2"});
}

QStringList TNetExp_Ind::GraphicsColumns() const {
  return GraphicsColumnsWith({"BOOLVAL1"});
}

// An induction machine refers to two library entries, its own and that of its mechanical load, and
// they are registered under different type codes.
void TNetExp_Ind::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcInductionMachine, 0, Integer(row, "KEY1CODE"));
  Context().LibInfo->AddKeyToList(Integer(row, "KEY2LIB"), tcMechanicalLoad, 0, Integer(row, "KEY2CODE"));
}

void TNetExp_Ind::WriteTextSectionHead(TDataSet &row) {
  TNetExp_3::WriteTextSectionHead(row);
  Line += IntegerField(row, "INTVAL1") + FormatRealField(row, "REALVAL1");
  // LIBKEY2 decides whether there is a mechanical load; without one the field is left empty and
  // the KEY2 numbers are not looked up.
  Line += row.FieldByName("LIBKEY2").AsString().isEmpty()
              ? QString(Sep)
              : KeyNameField(Integer(row, "KEY2LIB"), tcMechanicalLoad, Integer(row, "KEY2CODE"));
  Line += LinePointsText();
  File().Add(Line);
}

void TNetExp_Ind::WriteXmlFields(TDataSet &row, int level) {
  TNetExp_3::WriteXmlFields(row, level);
  TExportFile &file = File();
  // The XML takes the key name as stored in the row, while the text section builds it from KEY2LIB
  // and KEY2CODE. An empty name also hides the symbol, whatever the stored flag says.
  const QString mechanicalKey = row.FieldByName("LIBKEY2").AsString();
  file.Add(XmlIntegerElement(level, QStringLiteral("machtype"), Integer(row, "INTVAL1")));
  file.Add(XmlRealElement(level, QStringLiteral("p"), {}, row.FieldByName("REALVAL1").AsFloat()));
  file.Add(XmlTextElement(level, QStringLiteral("mechkeyname"), mechanicalKey));
  file.Add(XmlBooleanElement(level, QStringLiteral("mechsymbolvisible"),
                             !mechanicalKey.isEmpty() && Graphics().FieldByName("BOOLVAL1").AsBoolean()));
  // As for synchronous machines, type 1 is the motor and the rest are generators.
  WriteSectionAndEndSymbol(level, Integer(row, "INTVAL1") == 1 ? QStringLiteral("ind_motor")
                                                                : QStringLiteral("ind_generator"));
}

// A cable is the only embedded part of an induction machine; it is written from the owner's row,
// one level down.
void TNetExp_Ind::WriteChildren(TDataSet &row) {
  FCable->ExportChild(row, Level + 1);
}

void TNetExp_Ind::WriteKindCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col5"), QStringLiteral("Machine Type")));
  file.Add(XmlTextElement(level, QStringLiteral("col6"), ExportCaption(8007, 1)));
}

void TNetExp_Ind::WriteLibraryDataCaptions(TExportFile &file, int level) {
  // These four take botcol3 to botcol6, so the groups and captions below carry on by hand from
  // botcol7 to botcol11.
  WriteCaptions(file, level, 3,
                {ExportCaption(8007, 2), ExportCaption(8007, 3), ExportCaption(8007, 4), ExportCaption(8007, 5)});
  WriteCaptionGroup(QStringLiteral("botcol7"), QStringLiteral("Inertia"), {QStringLiteral("Units"), QStringLiteral("Value")},
                    file, level);
  file.Add(XmlTextElement(level, QStringLiteral("botcol8"), ExportCaption(8007, 6)));
  WriteCaptionGroup(QStringLiteral("botcol9"), QStringLiteral("Stator"), {QStringLiteral("R"), QStringLiteral("X")}, file,
                    level);
  file.Add(XmlTextElement(level, QStringLiteral("botcol10"), QStringLiteral("Magnetising X")));
  WriteCaptionGroup(QStringLiteral("botcol11"), QStringLiteral("Rotor"),
                    {QStringLiteral("Rrs"), QStringLiteral("Xrs"), QStringLiteral("Rrr"), QStringLiteral("Xrr")}, file,
                    level);
}

void TNetExp_Ind::WriteLookupLists(TExportFile &file, int level) {
  WriteInductionMachineLookupLists(LookupList, file, level);
}

// ---- shunts ----------------------------------------------------------------------------------

TNetExp_Shunt::TNetExp_Shunt(TNetExportContext &context)
    : TNetExp_3(context, "Shunt", "Shunts", "shunt", "INTVAL1", "col8", "R1,R2,NumSection,") {}

// The integer columns are used differently from those of the machines: INTVAL1 is the circuit
// count, INTVAL2 the style that picks the symbol and INTVAL3 the shunt type.
QStringList TNetExp_Shunt::ElementColumns() const {
  return ElementColumnsWith({"KEY1LIB", "KEY1CODE", "INTVAL1", "BUSBAR1", "INTVAL2", "INTVAL3", "REALVAL1", "REALVAL2"});
}

QStringList TNetExp_Shunt::GraphicsColumns() const {
  return GraphicsColumnsWith({});
}

// Shared by the text and the XML side, so that both leave out REALVAL2 for the same types. Type 4
// writes it, type 3 does not.
bool TNetExp_Shunt::HasSecondValue(int shuntType) {
  return shuntType == 1 || shuntType == 4 || shuntType == 5 || shuntType == 8;
}

// Takes the style from INTVAL2, not the shunt type from INTVAL3. Styles outside 1 to 5, including
// 0, fall back to the shn_pq symbol.
QString TNetExp_Shunt::SymbolOf(int style) {
  switch (style) {
  case 1:
    return QStringLiteral("inductor");
  case 2:
    return QStringLiteral("capacitor");
  case 3:
    return QStringLiteral("resistor");
  case 4:
    return QStringLiteral("shn_impedance");
  case 5:
    return QStringLiteral("shn_arrowhead");
  default:
    return QStringLiteral("shn_pq");
  }
}

void TNetExp_Shunt::RegisterLibraryKeys(TDataSet &row) {
  // The shunt type goes along as the subclass of the key, where the machines pass 0.
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcShunt, Integer(row, "INTVAL3"), Integer(row, "KEY1CODE"));
}

void TNetExp_Shunt::WriteTextSectionHead(TDataSet &row) {
  TNetExp_3::WriteTextSectionHead(row);
  Line += FormatRealField(row, "REALVAL1");
  // The empty field keeps the section count and line points in their columns for types with one
  // value.
  Line += HasSecondValue(Integer(row, "INTVAL3")) ? FormatRealField(row, "REALVAL2") : QString(Sep);
  Line += LinePointsText();
  File().Add(Line);
}

void TNetExp_Shunt::WriteXmlFields(TDataSet &row, int level) {
  TNetExp_3::WriteXmlFields(row, level);
  TExportFile &file = File();
  const int type = Integer(row, "INTVAL3");
  file.Add(XmlIntegerElement(level, QStringLiteral("shunttype"), type));
  file.Add(XmlRealElement(level, QStringLiteral("r1"), {}, row.FieldByName("REALVAL1").AsFloat()));
  // The r2 element is present for every type, empty where the type has no second value.
  file.Add(HasSecondValue(type) ? XmlRealElement(level, QStringLiteral("r2"), {}, row.FieldByName("REALVAL2").AsFloat())
                                : XmlTextElement(level, QStringLiteral("r2"), QString()));
  WriteSectionAndEndSymbol(level, SymbolOf(Integer(row, "INTVAL2")));
}

void TNetExp_Shunt::WriteKindCaptions(TExportFile &file, int level) {
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("R1"), DescriptionValue(), file, level);
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("R2"), DescriptionValue(), file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col7"), ExportCaption(8014, 2)));
}

void TNetExp_Shunt::WriteLibraryDataCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("botcol3"), ExportCaption(8014, 3)));
  file.Add(XmlTextElement(level, QStringLiteral("botcol4"), ExportCaption(8014, 31)));
  // The four groups take botcol5 to botcol8, following the two single captions above.
  int column = 5;
  for (const char *top : {"ValP1", "ValP2", "ValZ1", "ValZ2"})
    WriteCaptionGroup(QStringLiteral("botcol%1").arg(column++), Latin(top), DescriptionValue(), file, level);
}

void TNetExp_Shunt::WriteLookupLists(TExportFile &file, int level) {
  WriteShuntLookupLists(LookupList, file, level, true);
}

// ---- grid infeeds ----------------------------------------------------------------------------

TNetExp_Grid::TNetExp_Grid(TNetExportContext &context) : TNetExp(context) {
  // Grid infeeds have neither a library key nor a circuit count, so they build directly on TNetExp
  // and set here what the other kinds pass to the TNetExp_3 constructor.
  Keyword = QStringLiteral("Grid");
  Title = QStringLiteral("Grid Infeeds");
  TableTag = QStringLiteral("grid_infeed");
  FormatColumns = QStringLiteral("Busbar1,Vpu,TphMVA,TphX2R,SphMVA,SphX2R,NumSection,") + LinePointsNote();
}

QStringList TNetExp_Grid::ElementColumns() const {
  return ElementColumnsWith({"BUSBAR1", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5"});
}

QStringList TNetExp_Grid::GraphicsColumns() const {
  return GraphicsColumnsWith({});
}

void TNetExp_Grid::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  Line += ElementIdField(tcBusbar, Integer(row, "BUSBAR1"));
  // The five reals are written in column order, which is also the order of Vpu to SphX2R in
  // FormatColumns; REALVAL2, for instance, lands under TphMVA.
  for (const char *column : {"REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5"})
    Line += FormatRealField(row, column);
  Line += LinePointsText();
  File().Add(Line);
}

void TNetExp_Grid::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TExportFile &file = File();
  file.Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
  // Pairs an element name with its column. The order matches the text section, so a change in one
  // belongs in the other as well.
  const std::pair<const char *, const char *> reals[] = {{"vpu", "REALVAL1"},
                                                         {"tphmva", "REALVAL2"},
                                                         {"tphx2r", "REALVAL3"},
                                                         {"sphmva", "REALVAL4"},
                                                         {"sphx2r", "REALVAL5"}};
  for (const auto &[name, column] : reals)
    file.Add(XmlRealElement(level, Latin(name), {}, row.FieldByName(column).AsFloat()));
  WriteSectionAndEndSymbol(level, QStringLiteral("grid"));
}

void TNetExp_Grid::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col3"), QStringLiteral("Connected Busbar")));
  file.Add(XmlTextElement(level, QStringLiteral("col4"), ExportCaption(8005, 1)));
  // Both groups share these two captions, so one single column and two groups of two stand for the
  // five reals of a row.
  const QStringList levels{ExportCaption(8005, 2), ExportCaption(8005, 3)};
  WriteCaptionGroup(QStringLiteral("col5"), ExportCaption(8005, 4), levels, file, level);
  WriteCaptionGroup(QStringLiteral("col6"), ExportCaption(8005, 5), levels, file, level);
}

void RegisterMachineExporters(TNetExport &exporter) {
  // The factory captures make by value because it is called after this function has returned. The
  // stated return type converts the pointer to the concrete exporter into one to TNetExp.
  const auto kind = [&](const char *name, auto make) {
    exporter.RegisterExporter(TNetExp::Latin(name), [make](TNetExportContext &c) -> std::unique_ptr<TNetExp> { return make(c); });
  };
  kind("synchronous machine", [](TNetExportContext &c) { return std::make_unique<TNetExp_Sync>(c); });
  kind("induction machine", [](TNetExportContext &c) { return std::make_unique<TNetExp_Ind>(c); });
  kind("shunt", [](TNetExportContext &c) { return std::make_unique<TNetExp_Shunt>(c); });
  kind("grid infeed", [](TNetExportContext &c) { return std::make_unique<TNetExp_Grid>(c); });
}
