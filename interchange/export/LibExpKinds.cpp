/*
 * Exports library keys whose values are read straight from one data row: lines, cables, series
 * elements, tap changers, shunts and two kinds of harmonic spectrum. Tables of TKeyColumn tie a
 * heading name, a row field, a number format and an XML element together, so heading, text and XML
 * follow one order. TLibExp_Columns walks the table, then calls the hooks AppendTextFields and
 * WriteXmlElements, where a kind adds values the table does not cover. Text fields gather in Line,
 * which is written once at the end, while XML elements go to the file as they are made. Captions
 * are separate code and must be kept in step by hand.
 */
#include "interchange/export/LibExpKinds.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "harmonics/core/HarmonicData.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "library/shared/ManufacturerList.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <cmath>

namespace {

using F = TKeyFieldFormat;

constexpr int MeasuredVoltageSubclass = 1;
// Written in the text record in place of a fault value that the shunt's type does not carry; the
// XML record has an empty element there.
const char *const NoValue = "Qel_none";

// Converts from Latin-1; used for titles, keywords and heading names as well as XML element names.
QString Element(const char *name) {
  return QString::fromLatin1(name);
}

// Gives no leading or trailing comma, and an empty string for no columns. A tail appended to it
// must therefore begin with a comma unless the table is empty. The tap changer's table gives
// MaxTap,MinTap,TapInc,AddTaps.
QString ColumnTail(const std::vector<TKeyColumn> &columns) {
  QStringList names;
  for (const TKeyColumn &c : columns)
    names << Element(c.Name);
  return names.join(u',');
}

// Row order is output order and differs from field order: kV comes first but is read from
// REALVAL4. Cables keep their further values in REALVAL11 to REALVAL18.
std::vector<TKeyColumn> LineOrCableColumns() {
  return {{"kV", "REALVAL4", F::R7, "kv"},       {"kA1", "REALVAL1", F::R7, "ka1"}, {"kA2", "REALVAL2", F::R7, "ka2"},
          {"kA3", "REALVAL3", F::R7, "ka3"},     {"ConvInd", "INTVAL1", F::T, "convind"},
          {"R", "REALVAL5", F::R7, "r"},         {"X", "REALVAL6", F::R7, "x"},     {"C", "REALVAL7", F::R7, "c"},
          {"R0", "REALVAL8", F::R7, "r0"},       {"X0", "REALVAL9", F::R7, "x0"},   {"C0", "REALVAL10", F::R7, "c0"}};
}

// The cable's columns after the manufacturer.
const TKeyColumn CableColumns[] = {{"csaUnits", "REALVAL12", F::I, "csaunits"},  {"Conductor", "REALVAL13", F::I, "conductor"},
                                   {"NumCores", "REALVAL15", F::I, "numcores"},  {"Sheath", "REALVAL16", F::I, "sheath"},
                                   {"Armour", "REALVAL14", F::I, "armour"},      {"puLength", "REALVAL17", F::I, "pulength"},
                                   {"Insulation", "REALVAL18", F::I, "insulation"}};

// The fault values of the shunt types that carry them.
const TKeyColumn ShuntFaultColumns[] = {{"ValZ1", "REALVAL5", F::R7, "valz1"},
                                        {"ValZ2", "REALVAL6", F::R7, "valz2"},
                                        {"MVA", "REALVAL1", F::R7, "mva"}};

// Both ends count: types 9 and 18 have fault values, 8 and 19 do not. The text and XML hooks both
// ask here, so they agree on the type.
bool HasFaultValues(int shuntType) {
  return shuntType >= 9 && shuntType <= 18;
}

// A spectrum of the data row; a blob too short to hold a count is an empty spectrum.
template <class TSpectrum>
void LoadSpectrum(TSpectrum &spectrum, TDataSet &row) {
  // With 3 bytes the spectrum stays as constructed; with 4 or more it is loaded.
  if (row.FieldByName("EXTRADATA1").AsBytes().size() >= 4)
    spectrum.LoadFromRecord(row);
}

// Captions columns 3 to 7, and the cable's own captions go on from 8. Lines and cables differ in
// columns 3 and 4 and share the rest.
void WriteLineColumns(TExportFile &file, int level, bool cable) {
  if (cable) {
    WriteColumnCaption(file, level, 3, ExportCaption(8010, 2));
    WriteCaptionGroup(QStringLiteral("col4"), QStringLiteral("Rating"),
                      {QStringLiteral("in Air (kA)"), QStringLiteral("in Ground (kA)"), QStringLiteral("in Duct (kA)")}, file,
                      level);
  } else {
    WriteColumnCaption(file, level, 3, ExportCaption(8009, 2));
    WriteCaptionGroup(QStringLiteral("col4"), QStringLiteral("Rating (kA)"),
                      {ExportCaption(8009, 3), ExportCaption(8009, 4), ExportCaption(8009, 5)}, file, level);
  }
  WriteColumnCaption(file, level, 5, ExportCaption(8009, 6));
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("+/- Sequence"), {"R", "X", "B"}, file, level);
  WriteCaptionGroup(QStringLiteral("col7"), QStringLiteral("Zero Sequence"), {"R", "X", "B"}, file, level);
}

} // namespace

// A null gives an empty element for format T but a zero for the other formats. FormatKeyField
// makes the same distinction in the text record.
QString KeyColumnXml(int level, const TKeyColumn &column, const TField &field) {
  const QString name = Element(column.Element);
  switch (column.Format) {
  case F::T:
    return field.IsNull() ? MarkupEmptyTag(level, name) : XmlIntegerElement(level, name, field.AsInteger());
  case F::I:
    // These columns are read as floating point, so the value is rounded before the cast: 2.9999
    // becomes 3, where a bare cast would give 2. In the default rounding mode a half goes to the
    // even neighbour, so 2.5 becomes 2.
    return XmlIntegerElement(level, name, field.IsNull() ? 0 : int(std::nearbyint(field.AsFloat())));
  default:
    // R7, R5 and F6 all end here; the choice between them matters for the text record, not for the
    // XML.
    return XmlRealElement(level, name, {}, field.IsNull() ? 0.0 : field.AsFloat());
  }
}

QString FormatKeyValue(TKeyFieldFormat format, double value) {
  switch (format) {
  case F::R7:
    return FloatToGeneral(value, 7);
  case F::R5:
    return FloatToGeneral5(value);
  case F::F6:
    return FloatToFixed6(value);
  case F::T:
  case F::I:
    // The 64-bit type leaves room for rounded values beyond the int range.
    return QString::number(qint64(std::nearbyint(value)));
  }
  // Reached when format is none of the five cases above.
  return QString();
}

// Null is settled before any conversion. A null T field is left blank, so two separators meet and
// later fields keep their positions; a null in another format becomes "0".
QString FormatKeyField(TKeyFieldFormat format, const TField &field) {
  if (field.IsNull())
    return format == F::T ? QString() : QStringLiteral("0");
  // Read directly as an integer, so the code does not pass through the rounding in FormatKeyValue.
  if (format == F::T)
    return QString::number(field.AsInteger());
  return FormatKeyValue(format, field.AsFloat());
}

TLibExp_Columns::TLibExp_Columns(bool isXml, const char *title, const char *keyword, const char *tag,
                                 std::vector<TKeyColumn> columns, const QString &tail)
    : TLibExp(isXml), Columns(std::move(columns)) {
  Title = Element(title);
  Keyword = Element(keyword);
  TableTag = Element(tag);
  // Uses the member Columns, because the parameter of nearly the same name has been moved from by
  // now.
  FormatColumns = ColumnTail(Columns) + tail;
}

// The order has to match FormatColumns: the base call leaves the start of the record in Line, the
// table's fields follow, then the hook's. The line goes to the file after the hook, so an
// AppendTextFields override should extend Line and not write to the file itself.
void TLibExp_Columns::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  TLibExp::WriteTextRecord(keyRow, dataRow, file);
  for (const TKeyColumn &c : Columns)
    (Line += Sep) += FormatKeyField(c.Format, dataRow.FieldByName(c.Column));
  AppendTextFields(dataRow);
  file.Add(Line);
}

// Elements are added at the level passed in, the table's first and then the hook's, in the same
// order as the text fields.
void TLibExp_Columns::WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) {
  TLibExp::WriteXmlRecord(keyRow, dataRow, file, level);
  for (const TKeyColumn &c : Columns)
    file.Add(KeyColumnXml(level, c, dataRow.FieldByName(c.Column)));
  WriteXmlElements(dataRow, file, level);
}

// The hooks do nothing by default, for kinds whose table holds all their fields, such as lines and
// tap changers.
void TLibExp_Columns::AppendTextFields(TDataSet &) {}
void TLibExp_Columns::WriteXmlElements(TDataSet &, TExportFile &, int) {}

void TLibExp_LorC::WriteLookupLists(TExportFile &file, int level) {
  WriteLineCableLookupLists(LookupList, file, level);
}

TLibExp_Line::TLibExp_Line(bool isXml) : TLibExp_LorC(isXml, "Lines", "Line", "line", LineOrCableColumns()) {}

// Differs from the "Lines" that the constructor stores in Title.
QString TLibExp_Line::GetTitle() const {
  return QStringLiteral("Transmission Lines");
}

void TLibExp_Line::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteLineColumns(file, level, false);
}

// The tail begins with a comma because it continues the table's names. It must list the fields in
// the order AppendTextFields writes them: manufacturer, csa, then the rows of CableColumns.
TLibExp_Cable::TLibExp_Cable(bool isXml)
    : TLibExp_LorC(isXml, "Cables", "Cable", "cable", LineOrCableColumns(),
                   QStringLiteral(",Manufacturer,csa,csaUnits,Conductor,NumCores,Sheath,Armour,puLength,Insulation")) {}

// The manufacturer's name is looked up before the base call because the text and XML hooks just
// read FManufacturer. The list is loaded anew for each key.
void TLibExp_Cable::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                                  const TLibExportOptions &options) {
  TManufacturerList manufacturers;
  manufacturers.Load(tcCable, 0);
  // Cleared so that the previous cable's name cannot remain if the lookup sets nothing.
  FManufacturer.clear();
  manufacturers.GetNameFromRecord(dataRow, FManufacturer);
  TLibExp_LorC::LoadKeyRecord(keyRow, dataRow, file, level, options);
}

void TLibExp_Cable::AppendTextFields(TDataSet &dataRow) {
  // csa is handled apart from CableColumns because a null must stay blank here, while
  // FormatKeyField would turn a null R7 value into "0".
  const TField &csa = dataRow.FieldByName("REALVAL11");
  Line += Sep + DoubleQuoteStr(FManufacturer) + Sep + (csa.IsNull() ? QString() : FormatKeyField(F::R7, csa));
  for (const TKeyColumn &c : CableColumns)
    (Line += Sep) += FormatKeyField(c.Format, dataRow.FieldByName(c.Column));
}

void TLibExp_Cable::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  const TField &csa = dataRow.FieldByName("REALVAL11");
  // The name goes in without the double quotes that the text record puts around it.
  file.Add(XmlTextElement(level, QStringLiteral("manufacturer"), FManufacturer));
  // A null csa gives an empty element, matching the blank in the text record; KeyColumnXml would
  // write a zero.
  file.Add(csa.IsNull() ? MarkupEmptyTag(level, QStringLiteral("csa"))
                        : XmlRealElement(level, QStringLiteral("csa"), {}, csa.AsFloat()));
  for (const TKeyColumn &c : CableColumns)
    file.Add(KeyColumnXml(level, c, dataRow.FieldByName(c.Column)));
}

void TLibExp_Cable::WriteLookupLists(TExportFile &file, int level) {
  TLibExp_LorC::WriteLookupLists(file, level);
  // Each pair is a message context and a list name, and the name equals the XML element that holds
  // the code. numcores has no entry, so its number is exported without a list.
  static const std::pair<int, const char *> lists[] = {{7, "csaunits"}, {1, "conductor"}, {4, "sheath"},
                                                       {3, "armour"},   {5, "pulength"},  {6, "insulation"}};
  for (const auto &[context, name] : lists)
    LookupList.WriteMessageList(context, Element(name), file, level);
}

void TLibExp_Cable::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteLineColumns(file, level, true);
  WriteColumnCaption(file, level, 8, QStringLiteral("Manufacturer"));
  // Listed in display order, not numeric order. The seven numbers fill columns 9 to 15, so 86
  // lands in column 9 and 93 in column 15; inserting one shifts those after it.
  static const int numbers[] = {86, 90, 89, 92, 91, 88, 93};
  int column = 9;
  for (int number : numbers)
    WriteColumnCaption(file, level, column++, ExportCaption(8010, number));
}

// One exporter serves every subclass of series element, so the type is exported as a field of its
// own, read from SUBCLASS.
TLibExp_Series::TLibExp_Series(bool isXml)
    : TLibExp_Columns(isXml, "Series Elements", "Series", "series_element",
                      {{"kV", "REALVAL2", F::R7, "kv"},
                       {"MVA", "REALVAL1", F::R7, "mva"},
                       {"seType", "SUBCLASS", F::T, "setype"},
                       {"ConvInd", "INTVAL1", F::T, "convind"},
                       {"R", "REALVAL3", F::R7, "r"},
                       {"X", "REALVAL4", F::R7, "x"}}) {}

void TLibExp_Series::WriteLookupLists(TExportFile &file, int level) {
  WriteSeriesElementLookupLists(LookupList, file, level);
}

// The six fields share four caption columns: kV and MVA are grouped in col3, R and X in col6. A
// caption number is therefore not a field position.
void TLibExp_Series::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteCaptionGroup(QStringLiteral("col3"), QStringLiteral("Rating"), {"kV", "MVA"}, file, level);
  WriteColumnCaption(file, level, 4, QStringLiteral("Type"));
  WriteColumnCaption(file, level, 5, ExportCaption(8011, 4));
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("Pos, Neg and Zero Sequence"), {"R", "X"}, file, level);
}

// MaxTap precedes MinTap although its field number is higher, and the "Max." and "Min." captions
// rely on that order. AddTaps has format I, so it is rounded to a whole number.
TLibExp_Tap::TLibExp_Tap(bool isXml)
    : TLibExp_Columns(isXml, "Tap Changers", "Tap", "tap_changer",
                      {{"MaxTap", "REALVAL2", F::R7, "maxtap"},
                       {"MinTap", "REALVAL1", F::R7, "mintap"},
                       {"TapInc", "REALVAL3", F::R7, "tapinc"},
                       {"AddTaps", "REALVAL4", F::I, "addtaps"}}) {}

// The tap table has no column of format T, and there is no list to write.
bool TLibExp_Tap::HasLookupLists() const {
  return false;
}

void TLibExp_Tap::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteCaptionGroup(QStringLiteral("col3"), QStringLiteral("Tapping Range (%)"), {"Max.", "Min."}, file, level);
  WriteColumnCaption(file, level, 4, ExportCaption(8013, 6));
  WriteColumnCaption(file, level, 5, ExportCaption(8013, 7));
}

// The last three names are outside the table because their values depend on the shunt type. Their
// order is that of ShuntFaultColumns.
TLibExp_Shunt::TLibExp_Shunt(bool isXml)
    : TLibExp_Columns(isXml, "Shunts", "Shunt", "shunt",
                      {{"kV", "REALVAL2", F::R7, "kv"},
                       {"sType", "SUBCLASS", F::T, "stype"},
                       {"ValP1", "REALVAL3", F::R7, "valp1"},
                       {"ValP2", "REALVAL4", F::R7, "valp2"}},
                      QStringLiteral(",ValZ1,ValZ2,MVA")) {}

// Adds three fields in either case, so the record's length does not depend on the type. Type 8
// gets NoValue three times; type 9 gets its stored values, with a null written as "0" and not as
// NoValue.
void TLibExp_Shunt::AppendTextFields(TDataSet &dataRow) {
  const bool fault = HasFaultValues(dataRow.FieldByName("SUBCLASS").AsInteger());
  for (const TKeyColumn &c : ShuntFaultColumns)
    (Line += Sep) += (fault ? FormatKeyField(c.Format, dataRow.FieldByName(c.Column)) : Element(NoValue));
}

// An empty element here means that the type has no such value; a null in a type that does, such as
// 12, is written as zero.
void TLibExp_Shunt::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  const bool fault = HasFaultValues(dataRow.FieldByName("SUBCLASS").AsInteger());
  for (const TKeyColumn &c : ShuntFaultColumns)
    file.Add(fault ? KeyColumnXml(level, c, dataRow.FieldByName(c.Column)) : MarkupEmptyTag(level, Element(c.Element)));
}

void TLibExp_Shunt::WriteLookupLists(TExportFile &file, int level) {
  WriteShuntLookupLists(LookupList, file, level, false);
}

void TLibExp_Shunt::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, ExportCaption(8014, 3));
  WriteColumnCaption(file, level, 4, ExportCaption(8014, 2));
  // The load flow and fault groups have the same four sub-captions, so one list serves both.
  const QStringList pairs{"Description", "Value", "Description", "Value"};
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Loadflow Data"), pairs, file, level);
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("Fault Data"), pairs, file, level);
  WriteColumnCaption(file, level, 7, ExportCaption(8014, 31));
}

// Together with the table's names the heading reads FundMag,Units,NumHarm and then a quoted
// remark, because the number of fields after NumHarm varies from key to key.
TLibExp_HSource::TLibExp_HSource(bool isXml)
    : TLibExp_Columns(isXml, "Harmonic Current Injection", "HarmCurrent", "harmcurrent",
                      {{"FundMag", "REALVAL2", F::R7, "fundmag"}, {"Units", "INTVAL1", F::T, "units"}},
                      QStringLiteral(",NumHarm,") +
                          DoubleQuoteStr(QStringLiteral("followed by NumHarm sets of (N, Mag and Angle)"))) {}

// Appends the count and then three fields per harmonic: two harmonics give 1 + 2 x 3 = 7 fields,
// and an empty spectrum gives just the count.
void TLibExp_HSource::AppendTextFields(TDataSet &dataRow) {
  THarmonicData_CI spectrum;
  LoadSpectrum(spectrum, dataRow);
  Line += Sep + QString::number(spectrum.Count());
  // The double() casts give the braced list one element type, without which it could not be looped
  // over. This spectrum is read at index 0, with no loop over phases.
  for (int k = 0; k < spectrum.Count(); ++k)
    for (double value : {spectrum.Harmonic(k), double(spectrum.Magnitude(k, 0)), double(spectrum.Angle(k, 0))})
      Line += Sep + FormatKeyValue(F::R5, value);
}

// Loads the spectrum for itself, as the text hook keeps nothing. The count is written even for an
// empty spectrum, leaving a block that holds numharmonics alone.
void TLibExp_HSource::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  THarmonicData_CI spectrum;
  LoadSpectrum(spectrum, dataRow);
  file.Add(MarkupOpenTag(level, QStringLiteral("harmcurrent_harm_info")));
  file.Add(XmlIntegerElement(level + 1, QStringLiteral("numharmonics"), spectrum.Count()));
  for (int k = 0; k < spectrum.Count(); ++k) {
    file.Add(MarkupOpenTag(level + 1, QStringLiteral("harmcurrent_harm")));
    file.Add(XmlRealElement(level + 2, QStringLiteral("n"), {}, spectrum.Harmonic(k)));
    file.Add(XmlRealElement(level + 2, QStringLiteral("mag"), {}, spectrum.Magnitude(k, 0)));
    file.Add(XmlRealElement(level + 2, QStringLiteral("angle"), {}, spectrum.Angle(k, 0)));
    file.Add(MarkupCloseTag(level + 1, QStringLiteral("harmcurrent_harm")));
  }
  file.Add(MarkupCloseTag(level, QStringLiteral("harmcurrent_harm_info")));
}

void TLibExp_HSource::WriteLookupLists(TExportFile &file, int level) {
  // Emptied first, since the same LookupList member may still hold an earlier list. The codes 0
  // and 1 added below belong to the Units column, which is read from INTVAL1.
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("units"));
  LookupList.AddInt(0, QStringLiteral("Absolute (A)"));
  LookupList.AddInt(1, QStringLiteral("Relative (pu)"));
  LookupList.WriteTo(file, level);
}

void TLibExp_HSource::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Fundamental Mag."));
  WriteColumnCaption(file, level, 4, QStringLiteral("Units"));
  // One set of sub-captions covers the repeating values, however many harmonics a key has.
  WriteCaptionGroup(QStringLiteral("col5"), QStringLiteral("Harmonic Data"),
                    {QStringLiteral("No."), QStringLiteral("Mag."), QStringLiteral("Angle (°)")}, file, level);
}

// The table is empty, so the tail supplies the entire column list and starts without a comma. The
// loops over Columns then do nothing, and the two hooks write the spectrum.
TLibExp_HVoltage::TLibExp_HVoltage(bool isXml)
    : TLibExp_Columns(isXml, "Harmonic Measured Voltage Distortion", "HarmVoltage", "harmvoltage", {},
                      QStringLiteral("NumHarm,") +
                          DoubleQuoteStr(QStringLiteral(
                              "followed by NumHarm sets of (N, A_Mag, A_Angle, B_Mag, B_Angle, C_Mag and C_Angle)"))) {}

bool TLibExp_HVoltage::HasLookupLists() const {
  return false;
}

// Appends the count, then seven fields per harmonic: its number and a magnitude and angle for each
// of three phases. Two harmonics give 1 + 2 x 7 = 15 fields.
void TLibExp_HVoltage::AppendTextFields(TDataSet &dataRow) {
  THarmonicData_MV spectrum;
  LoadSpectrum(spectrum, dataRow);
  Line += Sep + QString::number(spectrum.Count());
  for (int k = 0; k < spectrum.Count(); ++k) {
    // Written as a whole number, with any fraction cut off, here and in the XML; TLibExp_HSource
    // writes the harmonic as a real value.
    Line += Sep + QString::number(int(spectrum.Harmonic(k)));
    for (int phase = 0; phase < 3; ++phase)
      Line += Sep + FormatKeyValue(F::R5, spectrum.Magnitude(k, phase)) + Sep +
              FormatKeyValue(F::R5, spectrum.Angle(k, phase));
  }
}

void TLibExp_HVoltage::WriteXmlElements(TDataSet &dataRow, TExportFile &file, int level) {
  // The first index is the phase and the second picks magnitude or angle, so the names line up
  // with the calls in the phase loop below.
  static const char *const names[3][2] = {{"a_mag", "a_angle"}, {"b_mag", "b_angle"}, {"c_mag", "c_angle"}};
  THarmonicData_MV spectrum;
  LoadSpectrum(spectrum, dataRow);
  file.Add(MarkupOpenTag(level, QStringLiteral("harmvoltage_harm_info")));
  file.Add(XmlIntegerElement(level + 1, QStringLiteral("numharmonics"), spectrum.Count()));
  for (int k = 0; k < spectrum.Count(); ++k) {
    file.Add(MarkupOpenTag(level + 1, QStringLiteral("harmvoltage_harm")));
    file.Add(XmlIntegerElement(level + 2, QStringLiteral("n"), int(spectrum.Harmonic(k))));
    for (int phase = 0; phase < 3; ++phase) {
      file.Add(XmlRealElement(level + 2, Element(names[phase][0]), {}, spectrum.Magnitude(k, phase)));
      file.Add(XmlRealElement(level + 2, Element(names[phase][1]), {}, spectrum.Angle(k, phase)));
    }
    file.Add(MarkupCloseTag(level + 1, QStringLiteral("harmvoltage_harm")));
  }
  file.Add(MarkupCloseTag(level, QStringLiteral("harmvoltage_harm_info")));
}

void TLibExp_HVoltage::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp::WriteColumnCaptions(file, level);
  const QString phases[] = {QStringLiteral("VL1"), QStringLiteral("VL2"), QStringLiteral("VL3")};
  // The outer tags are written directly because this column combines two plain captions with three
  // nested groups.
  file.Add(MarkupOpenTag(level, QStringLiteral("col3")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), QStringLiteral("Harmonic")));
  file.Add(XmlTextElement(level + 1, QStringLiteral("botcol1"), QStringLiteral("No.")));
  // botcol1 is taken by the harmonic number, so phases 0, 1 and 2 become botcol2, botcol3 and
  // botcol4.
  for (int phase = 0; phase < 3; ++phase)
    WriteCaptionGroup(QStringLiteral("botcol%1").arg(phase + 2), phases[phase],
                      {QStringLiteral("Mag. (%)"), QStringLiteral("Angle (°)")}, file, level + 1);
  file.Add(MarkupCloseTag(level, QStringLiteral("col3")));
}

void RegisterSimpleKeyExporters(TLibExport &exporter) {
  // Wraps a factory for a derived class in one that returns the base pointer type. make is
  // captured by value because the registered function may run after this one has returned;
  // exporter can be captured by reference because kind is used during this call alone.
  const auto kind = [&](int typeCode, int subclass, auto make) {
    exporter.RegisterExporter(typeCode, subclass, [make](bool isXml) -> std::unique_ptr<TLibExp> { return make(isXml); });
  };
  constexpr int any = TLibExport::AnySubclass;
  kind(tcLine, any, [](bool x) { return std::make_unique<TLibExp_Line>(x); });
  kind(tcCable, any, [](bool x) { return std::make_unique<TLibExp_Cable>(x); });
  kind(tcSeriesElement, any, [](bool x) { return std::make_unique<TLibExp_Series>(x); });
  kind(tcTapChanger, any, [](bool x) { return std::make_unique<TLibExp_Tap>(x); });
  kind(tcShunt, any, [](bool x) { return std::make_unique<TLibExp_Shunt>(x); });
  // Harmonic data is registered by subclass because the two spectra have different record layouts:
  // three values per harmonic for subclass 0, seven for measured voltages.
  kind(tcHarmonicData, 0, [](bool x) { return std::make_unique<TLibExp_HSource>(x); });
  kind(tcHarmonicData, MeasuredVoltageSubclass, [](bool x) { return std::make_unique<TLibExp_HVoltage>(x); });
}
