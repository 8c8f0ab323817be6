/*
 * Turns the busbars, lines, cables and series elements of a network into lines of the text network
 * file or elements of its XML. Each exporter states the columns it reads, registers the library
 * keys its rows refer to, and combines an element's row with its graphics row into fields. Lines,
 * cables and series elements share TNetExp_1, which writes their common fields and calls back into
 * the kind for the rest. The text fields have no names, so the order they are appended in has to
 * match FormatColumns. RegisterBranchAndBusbarExporters hands the factories to TNetExport.
 */
#include "interchange/export/NetExpElements.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/ArcFlashTypicalValues.h"
#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportContext.h"
#include "interchange/export/NetExportLibInfo.h"
#include "network/ViewingOptions.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"


namespace {

// The subclass busbar keys are registered under; harmonic data needs it because its kinds are told
// apart by subclass.
constexpr int DistortionKeySubclass = 1;
// The one value of ArcFlashUnits that means inches; any other value is handled as millimetres.
constexpr int InchesUnits = 1;

QString Latin(const char *text) {
  return QString::fromLatin1(text);
}

// A length with at most `decimals` decimals, trailing zeros dropped, in the locale's form.
QString MaskedNumber(double value, int decimals) {
  // QString::number writes a point in any locale, so the trimming below can look for it. With 3
  // decimals 12.5 goes from "12.500" to "12.5", and 12 from "12.000" through "12." to "12".
  QString text = QString::number(value, 'f', decimals);
  // Without this test a whole number such as "100" would lose its own zeros and become "1".
  if (decimals > 0 && text.contains(u'.')) {
    while (text.endsWith(u'0'))
      text.chop(1);
    if (text.endsWith(u'.'))
      text.chop(1);
  }
  // Must come last: the trimming above recognises only the point, not the locale's separator.
  return text.replace(u'.', DecimalSeparator());
}

QString TrueFalse(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// ---- busbars --------------------------------------------------------------------------------

TNetExp_Busbar::TNetExp_Busbar(TNetExportContext &context) : TNetExp(context) {
  Title = QStringLiteral("Busbars");
  Keyword = QStringLiteral("Busbar");
  TableTag = QStringLiteral("busbar");
  // Names the busbar's own fields in the order WriteTextSectionHead appends them; a change to one
  // needs the same change to the other.
  FormatColumns = QStringLiteral("Freq,kV,TphMVA,SphMVA,MVDKeyName,EquipType,WorkDist,CondGap,LimAppSel,Xcoord,Ycoord,"
                                 "Width,Height,IDX,IDY,IDVisible");
}

QStringList TNetExp_Busbar::ElementColumns() const {
  // Every element column read by the methods below has to be in this list or among those
  // ElementColumnsWith brings itself.
  return ElementColumnsWith({"ELEMENT_NAME", "LIBKEY1", "KEY1LIB", "KEY1CODE", "REALVAL1", "REALVAL2", "REALVAL3",
                             "REALVAL4", "REALVAL5", "REALVAL6", "INTVAL1", "INTVAL2"});
}

QStringList TNetExp_Busbar::GraphicsColumns() const {
  return UnturnedGraphicsColumnsWith({"WIDTH", "HEIGHT", "IDXCOORD", "IDYCOORD", "ID_SHOWN", "BOOLVAL1"});
}

// Gives a stored millimetre length in the user's arc flash unit: 457.2 becomes "18" in inches (at
// most 2 decimals) and "457" in whole millimetres. Without viewing options it stays in millimetres
// with up to 3 decimals.
QString TNetExp_Busbar::LengthText(double millimetres) const {
  const TViewingOptions *options = Context().ViewingOptions;
  if (!options)
    return MaskedNumber(millimetres, 3);
  if (options->ArcFlashUnits == InchesUnits)
    return MaskedNumber(ConvertMmInches(true, millimetres), 2);
  return MaskedNumber(millimetres, 0);
}

// Both output forms take their arc flash values from here, so they agree. A null conductor gap
// (REALVAL6) marks a busbar without arc flash data of its own: equipment type and approach choice
// then come from the defaults for its voltage (REALVAL1), the stored INTVAL1 and INTVAL2 are
// ignored, and the two lengths are left unset.
TNetExp_Busbar::TArcFlashFields TNetExp_Busbar::GetArcFlashFields(TDataSet &row) const {
  TArcFlashFields fields;
  const TField &gapField = row.FieldByName("REALVAL6");
  if (gapField.IsNull()) {
    const TBusbarArcFlashDefaults defaults = GetBusbarArcFlashDefaults(row.FieldByName("REALVAL1").AsFloat());
    fields.EquipType = defaults.EquipmentType;
    fields.LimAppSel = defaults.ApproachChoice;
    return fields;
  }
  float gap = float(gapField.AsFloat());
  // The marker for a gap that does not apply is written as 0, so the marker value itself never
  // reaches the file.
  if (FloatsEqual(gap, GapNotApplicable, 0))
    gap = 0;
  fields.EquipType = Integer(row, "INTVAL1");
  fields.LimAppSel = Integer(row, "INTVAL2");
  fields.WorkDist = LengthText(row.FieldByName("REALVAL5").AsFloat());
  fields.CondGap = LengthText(gap);
  return fields;
}

void TNetExp_Busbar::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcHarmonicData, DistortionKeySubclass,
                                  Integer(row, "KEY1CODE"));
}

// Appends the busbar's fields to the line the base class began and adds the line once, at the end.
// REALVAL2, the frequency, goes ahead of REALVAL1, the voltage, because FormatColumns has them so.
void TNetExp_Busbar::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  TDataSet &gr = Graphics();
  const TArcFlashFields arc = GetArcFlashFields(row);
  // Each field is appended to the line in place.
  for (const char *column : {"REALVAL2", "REALVAL1", "REALVAL3", "REALVAL4"})
    AppendRealField(Line, row, column);
  // A busbar without a key still takes a separator, or every later field would move one column to
  // the left. KeyNameField is appended without one here, so its text has to bring its own.
  if (row.FieldByName("LIBKEY1").AsString().isEmpty())
    Line += Sep;
  else
    Line += KeyNameField(Integer(row, "KEY1LIB"), tcHarmonicData, Integer(row, "KEY1CODE"));
  for (const QString &field : {QString::number(arc.EquipType), arc.WorkDist, arc.CondGap, QString::number(arc.LimAppSel)}) {
    Line += Sep;
    Line += field;
  }
  for (const char *column : {"XCOORD", "YCOORD", "WIDTH", "HEIGHT", "IDXCOORD", "IDYCOORD"})
    AppendIntegerField(Line, gr, column);
  Line += Sep;
  Line += TrueFalse(gr.FieldByName("ID_SHOWN").AsBoolean());
  // The text file has no canvas: the busbar's extent, which measures its name, is not needed.
  File().Add(Line);
}

// Writes the same values as the text line, plus the visibility of the key's symbol, and also works
// out how far the busbar reaches on the canvas for GetMaxX and GetMaxY.
void TNetExp_Busbar::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TExportFile &file = File();
  const TArcFlashFields arc = GetArcFlashFields(row);
  static const char *const ElementFields[] = {"REALVAL2", "REALVAL1", "REALVAL3", "REALVAL4", "LIBKEY1", "ELEMENT_NAME"};
  static const char *const GraphicsFields[] = {"XCOORD",   "YCOORD",   "WIDTH",    "HEIGHT",
                                               "IDXCOORD", "IDYCOORD", "ID_SHOWN", "BOOLVAL1"};
  static constexpr QStringView RealNames[] = {u"freq", u"kv", u"tphmva", u"sphmva"};
  static constexpr QStringView PositionNames[] = {u"xcoord", u"ycoord", u"width", u"height", u"idxcoord", u"idycoord"};
  // The fields come back in the order of the name arrays, and the code below uses fixed indexes:
  // e[4] is the key, e[5] the name, g[6] and g[7] the two flags. New names belong at the end, or
  // these indexes must move too.
  TField *const *e = row.FieldsByName(ElementFields);
  TField *const *g = Graphics().FieldsByName(GraphicsFields);
  for (int k = 0; k < 4; ++k)
    file.AddRealElement(level, RealNames[k], e[k]->AsFloat());
  const QString key = e[4]->AsString();
  file.AddTextElement(level, QStringLiteral("mvdkeyname"), key);
  file.AddIntegerElement(level, QStringLiteral("equiptype"), arc.EquipType);
  file.AddTextElement(level, QStringLiteral("workdist"), arc.WorkDist);
  file.AddTextElement(level, QStringLiteral("condgap"), arc.CondGap);
  file.AddIntegerElement(level, QStringLiteral("limappsel"), arc.LimAppSel);
  // The positions are kept as they are written because the extent below is computed from them.
  int position[6];
  for (int k = 0; k < 6; ++k) {
    position[k] = g[k]->AsInteger();
    file.AddIntegerElement(level, PositionNames[k], position[k]);
  }
  file.AddBooleanElement(level, QStringLiteral("idvisible"), g[6]->AsBoolean());
  // The symbol counts as visible only when the busbar has a key, even if its stored flag is set.
  file.AddBooleanElement(level, QStringLiteral("mvdsymbolvisible"), !key.isEmpty() && g[7]->AsBoolean());
  // The busbar's box and its identifier, measured in the result font.
  const auto [x, y, width, height, idX, idY] = position;
  // The identifier can reach beyond the box. With x 100, width 60, idX 120 and a label 55 wide,
  // the box ends at 160 but the label at 175, so FRight is 175.
  FRight = std::max(x + width, idX + LabelWidth(e[5]->AsString()));
  FBottom = std::max(y + height, idY);
}

// FRight and FBottom belong to the busbar last passed to WriteXmlFields, so the extent has to be
// asked for after that call and before the next busbar.
int TNetExp_Busbar::GetMaxX() const {
  return std::max(TNetExp::GetMaxX(), FRight);
}

int TNetExp_Busbar::GetMaxY() const {
  return std::max(TNetExp::GetMaxY(), FBottom);
}

void TNetExp_Busbar::WriteLookupLists(TExportFile &file, int level) {
  // The list goes under the same name as the equiptype element, which carries only a number for
  // each busbar.
  LookupList.WriteMessageList(10, QStringLiteral("equiptype"), file, level);
}

void TNetExp_Busbar::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  QString unit;
  // The unit is chosen by the same test as in LengthText, so captions and values agree; the two
  // must change together. Without viewing options the captions show no unit.
  if (const TViewingOptions *options = Context().ViewingOptions)
    unit = QStringLiteral(" (") + GetMessageText(5, 8003, options->ArcFlashUnits == InchesUnits ? 18 : 19) +
           QStringLiteral(")");
  file.Add(XmlTextElement(level, QStringLiteral("col3"), ExportCaption(8003, 1)));
  file.Add(XmlTextElement(level, QStringLiteral("col4"), ExportCaption(8003, 2)));
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Fault Rating (MVA)"),
                    {QStringLiteral("3-Phase"), QStringLiteral("1-Phase")}, file, level);
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("Arc Flash Data"),
                    {ExportCaption(8003, 10), ExportCaption(8003, 11) + unit, ExportCaption(8003, 12) + unit}, file,
                    level);
}

// ---- branches -------------------------------------------------------------------------------

TNetExp_1::TNetExp_1(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                     const char *circuitColumn, const char *libraryColumn)
    : TNetExp(context), CircuitColumn(circuitColumn), LibraryColumn(Latin(libraryColumn)) {
  // The constructor arguments hold what differs between the kinds: the column with the number of
  // circuits, and the caption column for the library data.
  Keyword = Latin(keyword);
  Title = Latin(title);
  TableTag = Latin(tag);
}

QStringList TNetExp_1::ElementColumns() const {
  QStringList columns = ElementColumnsWith({"LIBKEY1", "KEY1LIB", "KEY1CODE", "BUSBAR1", "BUSBAR2", "REALVAL1",
                                            "INTVAL1", "INTVAL3"});
  // Series elements keep their circuit count in INTVAL2, which the list above lacks, because their
  // INTVAL1 holds the element type.
  columns << Latin(CircuitColumn);
  return columns;
}

QStringList TNetExp_1::GraphicsColumns() const {
  return GraphicsColumnsWith({"RES2XCOORD", "RES2YCOORD", "ShowWithstandSymbol", "STYLE"});
}

// Lines and cables have no subclasses, so 0 serves for both; series elements override this.
int TNetExp_1::KeySubclass(TDataSet &) const {
  return 0;
}

void TNetExp_1::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), TypeCode, KeySubclass(row), Integer(row, "KEY1CODE"));
}

// Writes the fields common to all branches in the order of FormatColumns, then the kind's own. Key
// and busbars go out as names, looked up from the stored codes and numbers.
void TNetExp_1::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  TDataSet &gr = Graphics();
  // Each field is appended to the line in place.
  AppendIntegerField(Line, gr, "RES2XCOORD");
  AppendIntegerField(Line, gr, "RES2YCOORD");
  AppendQuotedField(Line, KeyName(Integer(row, "KEY1LIB"), TypeCode, Integer(row, "KEY1CODE")));
  AppendIntegerField(Line, row, CircuitColumn);
  for (const char *busbar : {"BUSBAR1", "BUSBAR2"})
    AppendQuotedField(Line, GetElementId(tcBusbar, Integer(row, busbar)));
  // No separator is added here, so the text from KindFields has to start with one.
  Line += KindFields(row);
  File().Add(Line);
}

void TNetExp_1::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TDataSet &gr = Graphics();
  TExportFile &file = File();
  static const char *const GraphicsFields[] = {"RES2XCOORD", "RES2YCOORD"};
  static const char *const ElementFields[] = {"KEY1LIB", "KEY1CODE", "BUSBAR1", "BUSBAR2"};
  TField *const *g = gr.FieldsByName(GraphicsFields);
  TField *const *e = row.FieldsByName(ElementFields);
  // The coordinates are read as integers but written as real elements, unlike the busbar's
  // positions.
  file.AddRealElement(level, QStringLiteral("res2x"), g[0]->AsInteger());
  file.AddRealElement(level, QStringLiteral("res2y"), g[1]->AsInteger());
  file.AddTextElement(level, QStringLiteral("keyname"), KeyName(e[0]->AsInteger(), TypeCode, e[1]->AsInteger()));
  file.AddIntegerElement(level, QStringLiteral("numccts"), Integer(row, CircuitColumn));
  file.AddTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, e[2]->AsInteger()));
  file.AddTextElement(level, QStringLiteral("busbar2"), GetElementId(tcBusbar, e[3]->AsInteger()));
  WriteKindXml(row, level);
}

// The shared captions end at col4. The kind's own follow, and the library data takes the next free
// column: col6 after a line's one caption, col7 after a cable's two, col5 for series elements,
// which add none. A new kind caption therefore means changing the column given to the constructor.
void TNetExp_1::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  WriteCaptionGroup(QStringLiteral("col3"), QStringLiteral("Connected to"),
                    {QStringLiteral("Busbar 1"), QStringLiteral("Busbar 2")}, file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col4"), QStringLiteral("No. in Parallel")));
  WriteKindCaptions(file, level);
  WriteLibraryDataColumn(file, level, LibraryColumn);
}

// Does nothing by default, which suits series elements: they have no columns between the circuit
// count and the library data.
void TNetExp_1::WriteKindCaptions(TExportFile &, int) {}

TNetExp_Line::TNetExp_Line(TNetExportContext &context)
    : TNetExp_1(context, "Line", "Transmission Lines", "line", "INTVAL1", "col6") {
  // The last part is quoted because it contains a comma, in "(X, Y)", and would otherwise read as
  // two columns.
  FormatColumns = QStringLiteral("Res2X,Res2Y,KeyName,NumCcts,Busbar1,Busbar2,Length,NumSection,") +
                  DoubleQuoteStr(QStringLiteral("followed by NumSection+1 sets of (X, Y)"));
}

QString TNetExp_Line::GetTitle() const {
  return QStringLiteral("Transmission Lines");
}

// The points come last because their number varies: 2 sections mean 3 points, so 6 coordinates
// after the count.
QString TNetExp_Line::KindFields(TDataSet &row) {
  return FormatRealField(row, "REALVAL1") + LinePointsText();
}

void TNetExp_Line::WriteKindXml(TDataSet &row, int level) {
  File().AddRealElement(level, QStringLiteral("length"), row.FieldByName("REALVAL1").AsFloat());
  WriteSectionInfo(level);
}

void TNetExp_Line::WriteKindCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col5"), ExportCaption(8009, 1)));
}

void TNetExp_Line::WriteLibraryDataCaptions(TExportFile &file, int level) {
  const QString captions[] = {ExportCaption(8009, 2), ExportCaption(8009, 6), QStringLiteral("R"), QStringLiteral("X"),
                              QStringLiteral("C")};
  // The numbering starts at botcol3, so the five captions fill botcol3 to botcol7 in array order.
  int column = 3;
  for (const QString &caption : captions)
    file.Add(XmlTextElement(level, QStringLiteral("botcol%1").arg(column++), caption));
}

void TNetExp_Line::WriteLookupLists(TExportFile &file, int level) {
  WriteLineCableLookupLists(LookupList, file, level);
}

TNetExp_Cable::TNetExp_Cable(TNetExportContext &context)
    : TNetExp_1(context, "Cable", "Cables", "cable", "INTVAL1", "col7") {
  FormatColumns = QStringLiteral("Res2X,Res2Y,KeyName,NumCcts,Busbar1,Busbar2,Length,RatSel,NumSection,") +
                  DoubleQuoteStr(QStringLiteral("followed by NumSection+1 sets of (X, Y)"));
}

// The rating selector has to stand ahead of the points, where its position is fixed whatever the
// number of sections.
QString TNetExp_Cable::KindFields(TDataSet &row) {
  return FormatRealField(row, "REALVAL1") + IntegerField(row, "INTVAL3") + LinePointsText();
}

void TNetExp_Cable::WriteKindXml(TDataSet &row, int level) {
  File().Add(XmlRealElement(level, QStringLiteral("length"), {}, row.FieldByName("REALVAL1").AsFloat()));
  File().Add(XmlIntegerElement(level, QStringLiteral("ratsel"), Integer(row, "INTVAL3")));
  WriteSectionInfo(level);
}

void TNetExp_Cable::WriteKindCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col5"), ExportCaption(8010, 1)));
  file.Add(XmlTextElement(level, QStringLiteral("col6"), QStringLiteral("Rating Selector")));
}

void TNetExp_Cable::WriteLibraryDataCaptions(TExportFile &file, int level) {
  WriteCableLibraryCaptions(file, level);
}

void TNetExp_Cable::WriteLookupLists(TExportFile &file, int level) {
  WriteLineCableLookupLists(LookupList, file, level);
  WriteRatingSelectorList(file, level);
}

// Needs both the drawing's own flag and a true entry for the cable's key in the context's
// withstand table; a key that is not in the table hides the symbol.
bool TNetExp_Cable::IsWithstandSymbolVisible(TDataSet &row) {
  if (!Graphics().FieldByName("ShowWithstandSymbol").AsBoolean())
    return false;
  const auto &table = Context().CableWithstand;
  // The name is cut to 12 characters and put in upper case, so "xlpe 3c 185mm2" is looked up as
  // "XLPE 3C 185M". Whatever fills the table has to form its keys the same way, or nothing is
  // found.
  const auto found = table.find({row.FieldByName("LIBKEY1").AsString().left(12).toUpper(), Integer(row, "KEY1LIB"),
                                 Integer(row, "KEY1CODE")});
  return found != table.end() && found->second;
}

TNetExp_Series::TNetExp_Series(TNetExportContext &context)
    : TNetExp_1(context, "Series", "Series Elements", "series_element", "INTVAL2", "col5") {
  FormatColumns = QStringLiteral("Res2X,Res2Y,KeyName,NumCcts,Busbar1,Busbar2,NumSection,") +
                  DoubleQuoteStr(QStringLiteral("followed by NumSection+1 sets of (X, Y)")) +
                  QStringLiteral(",SymbolSection");
}

// Any type other than 0 and 1 is drawn as a resistor, so an unexpected value still gets a symbol.
QString TNetExp_Series::SymbolOf(int seriesType) {
  switch (seriesType) {
  case 0:
    return QStringLiteral("inductor");
  case 1:
    return QStringLiteral("capacitor");
  default:
    return QStringLiteral("resistor");
  }
}

// INTVAL1 serves twice: as the subclass the key is registered under and, in WriteKindXml, as the
// choice of symbol.
int TNetExp_Series::KeySubclass(TDataSet &row) const {
  return Integer(row, "INTVAL1");
}

QString TNetExp_Series::KindFields(TDataSet &) {
  // The symbol's section comes after the points, so a reader must use the section count to find
  // it. It is taken from the graphics row, not the element's.
  return LinePointsText() + IntegerField(Graphics(), "STYLE");
}

void TNetExp_Series::WriteKindXml(TDataSet &row, int level) {
  WriteSectionInfo(level);
  WriteSymbolInfo(level, SymbolOf(Integer(row, "INTVAL1")));
}

void TNetExp_Series::WriteLibraryDataCaptions(TExportFile &file, int level) {
  const QString captions[] = {ExportCaption(8011, 3), ExportCaption(8011, 2), QStringLiteral("Type"),
                              ExportCaption(8011, 4), QStringLiteral("R"),    QStringLiteral("X")};
  int column = 3;
  for (const QString &caption : captions)
    file.Add(XmlTextElement(level, QStringLiteral("botcol%1").arg(column++), caption));
}

void TNetExp_Series::WriteLookupLists(TExportFile &file, int level) {
  WriteSeriesElementLookupLists(LookupList, file, level);
}

void RegisterBranchAndBusbarExporters(TNetExport &exporter) {
  const auto kind = [&](const char *name, auto make) {
    // The maker is captured by value because the exporter keeps the factory after this function
    // has returned. The stated return type turns each kind's pointer into one to the base class.
    exporter.RegisterExporter(Latin(name), [make](TNetExportContext &c) -> std::unique_ptr<TNetExp> { return make(c); });
  };
  kind("busbar", [](TNetExportContext &c) { return std::make_unique<TNetExp_Busbar>(c); });
  kind("line", [](TNetExportContext &c) { return std::make_unique<TNetExp_Line>(c); });
  kind("cable", [](TNetExportContext &c) { return std::make_unique<TNetExp_Cable>(c); });
  // The registered name has a space, whereas the XML tag given to the constructor is
  // "series_element"; the two are not interchangeable.
  kind("series element", [](TNetExportContext &c) { return std::make_unique<TNetExp_Series>(c); });
}
