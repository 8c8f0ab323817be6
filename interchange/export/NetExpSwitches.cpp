/*
 * Writes switch records of a network twice over, as separated text lines and as XML elements.
 * Plain circuit breakers and bus sections share one base that writes the switch state, ratings and
 * group, and each adds its own connection fields around them. Breakers with integral trip units
 * are served by one class set up from a row of a kind table. A row's INTVAL3 decides between the
 * two sorts of breaker: zero is a plain one, nonzero one with trip units. Each text writer must
 * append its fields in the order its constructor names them in FormatColumns, and may only read
 * columns that its column lists request.
 */
#include "interchange/export/NetExpSwitches.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportContext.h"
#include "interchange/export/NetExportLibInfo.h"
#include "library/core/CbTuList.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "protection/settings/core/ProtDevSettingColl.h"

namespace {

// The type code under which trip-unit keys are added to the library key list; the breaker's own
// key goes in under tcSwitch.
constexpr int TripUnitTypeCode = 11;

// Shared by the plain breaker and bus section formats. The order is that of the fields
// SwitchFieldsText appends, so a column added or moved here must be added or moved there too.
const char *const SwitchColumns = "SwState,kV,TphMVA,SphMVA,SymRat,SymMVARat,AsymRat,AsymMVARat,Time100,SwGroup";

// The breaker kinds by INTVAL3; the driver's passes write oil before vacuum.
const TNetExp_SW_Prot::TKind BreakerKinds[] = {
    {1, "TNetExp_SW_ACB", "CB_Air", "Air Circuit Breaker Records", "air_circuit_breaker", "cb_air"},
    {2, "TNetExp_SW_MCCB", "CB_MouldedCase", "Moulded Case Circuit Breaker Records", "moulded_case_circuit_breaker",
     "cb_moulded"},
    {3, "TNetExp_SW_VCB", "CB_Vacuum", "Vacuum Circuit Breaker Records", "vacuum_circuit_breaker", "cb_vacuum"},
    {4, "TNetExp_SW_OCB", "CB_Oil", "Oil Circuit Breaker Records", "oil_circuit_breaker", "cb_oil"},
    {5, "TNetExp_SW_SCB", "CB_SF6", "SF6 Circuit Breaker Records", "sf6_circuit_breaker", "cb_sf6"},
    {6, "TNetExp_SW_RMUCB", "CB_RingMainUnit", "Ring Main Unit Circuit Breaker Records",
     "ring_main_unit_circuit_breaker", "cb_rmu"},
};

} // namespace

// ---- plain switches and bus sections ---------------------------------------------------------

void TNetExp_Sw::WriteLookupLists(TExportFile &file, int level) {
  WriteSwitchStateList(file, level);
}

// One list serves both derived exporters, so some columns matter to one of them only: INTVAL3 and
// the parent pair are read for breakers, BUSBAR2 for bus sections.
QStringList TNetExp_Sw::ElementColumns() const {
  return ElementColumnsWith({"INTVAL1", "INTVAL2", "INTVAL3", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4", "REALVAL5",
                             "REALVAL6", "REALVAL7", "REALVAL8", "PARENTTC", "PARENTSEQ", "BUSBAR1", "BUSBAR2"});
}

// STYLE is what a bus section writes as its last text field, SymbolSection.
QStringList TNetExp_Sw::GraphicsColumns() const {
  return GraphicsColumnsWith({"STYLE"});
}

// Yields the ten fields of SwitchColumns: state, eight reals, group.
QString TNetExp_Sw::SwitchFieldsText(TDataSet &row) {
  QString text = IntegerField(row, "INTVAL1");
  // The order is that of the column names, not of the field numbers: kV comes from REALVAL4,
  // TphMVA from REALVAL1, and Time100, the last real, from REALVAL3.
  for (const char *column : {"REALVAL4", "REALVAL1", "REALVAL2", "REALVAL5", "REALVAL6", "REALVAL7", "REALVAL8", "REALVAL3"})
    text += FormatRealField(row, column);
  // A null group is written as the word Qel_none, which keeps it apart from a stored group 0,
  // written as 0.
  const TField &group = row.FieldByName("INTVAL2");
  return text + Sep + (group.IsNull() ? QStringLiteral("Qel_none") : QString::number(group.AsInteger()));
}

// Writes the values of SwitchFieldsText as named elements and then the symbol, which only the XML
// carries here.
void TNetExp_Sw::WriteSwitchXml(TDataSet &row, int level) {
  TExportFile &file = File();
  const int state = Integer(row, "INTVAL1");
  file.Add(XmlIntegerElement(level, QStringLiteral("swstate"), state));
  // Pairs each element name with its source column, in the same order as the text fields; a change
  // to the mapping has to be made in both places.
  const std::pair<const char *, const char *> reals[] = {
      {"kv", "REALVAL4"},        {"tphmva", "REALVAL1"},  {"sphmva", "REALVAL2"},
      {"symrat", "REALVAL5"},    {"symmvarat", "REALVAL6"}, {"asymrat", "REALVAL7"},
      {"asymmvarat", "REALVAL8"}, {"time100", "REALVAL3"}};
  for (const auto &[name, column] : reals)
    file.Add(XmlRealElement(level, Latin(name), {}, row.FieldByName(column).AsFloat()));
  file.Add(XmlIntegerElement(level, QStringLiteral("swgroup"), Integer(row, "INTVAL2")));
  // Any nonzero state selects the closed symbol; only 0 gives the open one.
  WriteSymbolInfo(level, state != 0 ? QStringLiteral("sw_closed") : QStringLiteral("sw_open"));
}

// Fills six consecutive columns from firstColumn on, so the caller passes the first number its own
// captions leave free. With 5 these are col5 to col10, with 4 col4 to col9.
void TNetExp_Sw::WriteRatingCaptions(TExportFile &file, int level, int firstColumn) {
  const auto column = [&](int k) { return QStringLiteral("col%1").arg(firstColumn + k); };
  file.Add(XmlTextElement(level, column(0), ExportCaption(8015, 13)));
  file.Add(XmlTextElement(level, column(1), ExportCaption(8015, 6)));
  // The two ratings share one column number as sub-captions of a group, which is why eight reals
  // and the state need fewer columns than fields.
  WriteCaptionGroup(column(2), QStringLiteral("Breaking Capacity (MVA)"),
                    {QStringLiteral("3-Phase"), QStringLiteral("1-Phase")}, file, level);
  WriteCaptionGroup(column(3), QStringLiteral("Symmetrical Fault Rating"), {QStringLiteral("(kA)"), QStringLiteral("(MVA)")},
                    file, level);
  WriteCaptionGroup(column(4), QStringLiteral("Asymmetrical Fault Rating"),
                    {QStringLiteral("(kA)"), QStringLiteral("(MVA)")}, file, level);
  file.Add(XmlTextElement(level, column(5), ExportCaption(8015, 3)));
}

TNetExp_CB::TNetExp_CB(TNetExportContext &context) : TNetExp_Sw(context) {
  Keyword = QStringLiteral("CB");
  Title = QStringLiteral("Circuit Breakers");
  TableTag = QStringLiteral("circuit_breaker");
  FormatColumns = QStringLiteral("pTypecode,pID,Busbar1,") + Latin(SwitchColumns);
}

// Rows with a nonzero INTVAL3 are left to TNetExp_SW_Prot, whose test is the exact opposite, so no
// breaker passes both.
bool TNetExp_CB::AcceptRecord(TDataSet &row) {
  return Integer(row, "INTVAL3") == 0;
}

void TNetExp_CB::WriteTextSectionHead(TDataSet &row) {
  // The base call comes first because the fields below are appended to the Line it leaves; the
  // line goes to the file only once it is complete.
  TNetExp::WriteTextSectionHead(row);
  const int parentType = Integer(row, "PARENTTC");
  const int parentSeq = Integer(row, "PARENTSEQ");
  Line += KindNameField(parentType, parentSeq) + ElementIdField(parentType, parentSeq) +
          ElementIdField(tcBusbar, Integer(row, "BUSBAR1")) + SwitchFieldsText(row);
  File().Add(Line);
}

void TNetExp_CB::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  const int parentType = Integer(row, "PARENTTC");
  const int parentSeq = Integer(row, "PARENTSEQ");
  File().Add(XmlTextElement(level, QStringLiteral("ptypecode"), GetKindName(parentType, parentSeq)));
  File().Add(XmlTextElement(level, QStringLiteral("pid"), GetElementId(parentType, parentSeq)));
  File().Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
  WriteSwitchXml(row, level);
}

void TNetExp_CB::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  file.Add(XmlTextElement(level, QStringLiteral("col3"), QStringLiteral("Parent Identifier (Type)")));
  file.Add(XmlTextElement(level, QStringLiteral("col4"), QStringLiteral("Adjacent Busbar")));
  // Parent and busbar take col3 and col4, so the ratings start at 5.
  WriteRatingCaptions(file, level, 5);
}

TNetExp_BS::TNetExp_BS(TNetExportContext &context) : TNetExp_Sw(context) {
  Keyword = QStringLiteral("BusSection");
  Title = QStringLiteral("Bus Sections");
  TableTag = QStringLiteral("bus_section");
  // The switch columns sit in the middle: the two busbars come before them, the section points and
  // the symbol style after them.
  FormatColumns = QStringLiteral("Busbar1,Busbar2,") + Latin(SwitchColumns) + QStringLiteral(",NumSection,") +
                  LinePointsNote() + QStringLiteral(",SymbolSection");
}

void TNetExp_BS::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  // LinePointsText supplies everything between SwGroup and SymbolSection. The style comes from the
  // graphics row, not from the element row passed in.
  Line += ElementIdField(tcBusbar, Integer(row, "BUSBAR1")) + ElementIdField(tcBusbar, Integer(row, "BUSBAR2")) +
          SwitchFieldsText(row) + LinePointsText() + IntegerField(Graphics(), "STYLE");
  File().Add(Line);
}

void TNetExp_BS::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  File().Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
  File().Add(XmlTextElement(level, QStringLiteral("busbar2"), GetElementId(tcBusbar, Integer(row, "BUSBAR2"))));
  WriteSwitchXml(row, level);
  WriteSectionInfo(level);
}

void TNetExp_BS::WriteColumnCaptions(TExportFile &file, int level) {
  TNetExp::WriteColumnCaptions(file, level);
  WriteCaptionGroup(QStringLiteral("col3"), QStringLiteral("Connected to"),
                    {QStringLiteral("Busbar 1"), QStringLiteral("Busbar 2")}, file, level);
  // Both busbars share col3 as a caption group, so the ratings start one column earlier than for
  // plain breakers.
  WriteRatingCaptions(file, level, 4);
}

// ---- breakers with trip units ----------------------------------------------------------------

const TNetExp_SW_Prot::TKind *TNetExp_SW_Prot::KindOf(int breakerKind) {
  // Searches the table by code and returns null for a code that is not in it. The pointer refers
  // to a static table row, so the caller neither frees it nor has to copy it.
  for (const TKind &kind : BreakerKinds)
    if (kind.Code == breakerKind)
      return &kind;
  return nullptr;
}

// The code must be one of those in BreakerKinds, as the lookup result is used without a null test.
// RegisterSwitchExporters meets this by passing codes taken from the table itself.
TNetExp_SW_Prot::TNetExp_SW_Prot(TNetExportContext &context, int breakerKind) : TNetExp(context) {
  const TKind &kind = *KindOf(breakerKind);
  Keyword = Latin(kind.Keyword);
  Title = Latin(kind.Title);
  TableTag = Latin(kind.Tag);
  FClosedSymbol = Latin(kind.ClosedSymbol);
  FormatColumns = QStringLiteral("pTypecode,pID,Busbar1,KeyName,SwState,SwGroup,ShuntTripFitted,SensorRating");
}

// Defined here, where TCbTuList is a complete type, which destroying the lists held in FTripUnits
// requires.
TNetExp_SW_Prot::~TNetExp_SW_Prot() = default;

QStringList TNetExp_SW_Prot::ElementColumns() const {
  return ElementColumnsWith({"INTVAL1", "INTVAL2", "INTVAL3", "INTVAL4", "REALVAL1", "PARENTTC", "PARENTSEQ", "BUSBAR1",
                             "LIBKEY1", "KEY1LIB", "KEY1CODE"});
}

QStringList TNetExp_SW_Prot::GraphicsColumns() const {
  return GraphicsColumnsWith({});
}

// The same for every kind, as is the title below, unlike the TableTag and Title set by the
// constructor. The device_type lookup list has an entry for each kind's own tag.
QString TNetExp_SW_Prot::GetTableTag() const {
  return QStringLiteral("prot_switch");
}

QString TNetExp_SW_Prot::GetTitle() const {
  return QStringLiteral("Circuit Breakers with Integral Trip Units");
}

// Any nonzero kind passes; the code the exporter was constructed with is not compared here.
bool TNetExp_SW_Prot::AcceptRecord(TDataSet &row) {
  return Integer(row, "INTVAL3") != 0;
}

// The breaker's key, then the trip-unit keys its library data name, at their current versions.
void TNetExp_SW_Prot::RegisterLibraryKeys(TDataSet &row) {
  const int library = Integer(row, "KEY1LIB");
  const int code = Integer(row, "KEY1CODE");
  TNetExport_LibInfo &info = *Context().LibInfo;
  // Done for each row, before the test below, which limits only the walk through the trip units.
  // INTVAL3 goes along as the subclass of the key.
  info.AddKeyToList(library, tcSwitch, Integer(row, "INTVAL3"), code);
  // The trip units of a breaker key are listed with the first breaker of the key.
  if (library <= 0 || code <= 0 || !FListedKeys.insert({library, code}).second)
    return;
  // One list object is kept per library and reused for its further keys. If three breakers have
  // codes 500, 500 and 700 in library 2, one list is created and opened twice: the second 500 is
  // already in FListedKeys and has returned above.
  auto &list = FTripUnits[library];
  if (!list)
    list = std::make_unique<TCbTuList>(info.GetPath(library), info.GetName(library));
  // The packed code is split into key id and version to select the breaker's trip units. The list
  // is closed after the walk because the same object is opened again for the next key of this
  // library.
  list->Open(TExport_LibKeyList::KeyIdOf(code), TExport_LibKeyList::KeyVersionOf(code));
  for (; !list->Eof(); list->Next())
    info.AddKeyToList(library, TripUnitTypeCode, list->GetSubclass(), list->GetPackedCode());
  list->Close();
}

void TNetExp_SW_Prot::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  const int parentType = Integer(row, "PARENTTC");
  const int parentSeq = Integer(row, "PARENTSEQ");
  // The shunt trip field is True only for exactly 1 and False for any other value, whereas the XML
  // writes the number itself. The key name is looked up from library and code here, while the XML
  // takes the stored LIBKEY1.
  Line += KindNameField(parentType, parentSeq) + ElementIdField(parentType, parentSeq) +
          ElementIdField(tcBusbar, Integer(row, "BUSBAR1")) +
          KeyNameField(Integer(row, "KEY1LIB"), tcSwitch, Integer(row, "KEY1CODE")) + IntegerField(row, "INTVAL1") +
          IntegerField(row, "INTVAL2") + Sep +
          (Integer(row, "INTVAL4") == 1 ? QStringLiteral("True") : QStringLiteral("False")) +
          FormatRealField(row, "REALVAL1");
  File().Add(Line);
}

// The setting texts are those of the breaker's setting information; a breaker without one
// writes them empty.
void TNetExp_SW_Prot::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TExportFile &file = File();
  const int parentType = Integer(row, "PARENTTC");
  const int parentSeq = Integer(row, "PARENTSEQ");
  const int state = Integer(row, "INTVAL1");
  const TField &group = row.FieldByName("INTVAL2");
  file.Add(XmlTextElement(level, QStringLiteral("ptypecode"), GetKindName(parentType, parentSeq)));
  file.Add(XmlTextElement(level, QStringLiteral("pid"), GetElementId(parentType, parentSeq)));
  file.Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
  file.Add(XmlTextElement(level, QStringLiteral("keyname"), row.FieldByName("LIBKEY1").AsString()));
  file.Add(XmlIntegerElement(level, QStringLiteral("swstate"), state));
  // Written as text, not as an integer element, so that a null group can stay empty and differ
  // from group 0.
  file.Add(XmlTextElement(level, QStringLiteral("swgroup"), group.IsNull() ? QString() : QString::number(group.AsInteger())));
  file.Add(XmlIntegerElement(level, QStringLiteral("shunttripfitted"), Integer(row, "INTVAL4")));
  file.Add(XmlRealElement(level, QStringLiteral("sensorrating"), {}, row.FieldByName("REALVAL1").AsFloat()));
  TProtDevSettingColl *settings = Context().ProtDevSettings;
  // The settings collection may be absent; null is then passed on, as for a breaker without
  // settings. The lookup goes by SeqNo, the number of the current record.
  WriteSettingTexts(level, settings ? settings->GetCircuitBreaker(SeqNo) : nullptr);
  // Only the closed symbol depends on the kind: a closed vacuum breaker gets cb_vacuum, an open
  // one sw_open like any other.
  WriteSymbolInfo(level, state != 0 ? FClosedSymbol : QStringLiteral("sw_open"));
}

void TNetExp_SW_Prot::WriteColumnCaptions(TExportFile &file, int level) {
  WriteDeviceColumnCaptions(file, level,
                            {QStringLiteral("Type of Circuit Breaker"), QStringLiteral("Identifier"),
                             QStringLiteral("Description"), QStringLiteral("Parent Identifier (Type)"),
                             QStringLiteral("Adjacent Busbar"), QStringLiteral("Switch State"), QStringLiteral("Rating"),
                             QStringLiteral("CT Ratio")});
}

void TNetExp_SW_Prot::WriteLibraryDataCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("botcol3"), QStringLiteral("Manufacturer")));
}

void TNetExp_SW_Prot::WriteLookupLists(TExportFile &file, int level) {
  WriteSwitchStateList(file, level);
  // LookupList is a member that is reused, so it is emptied and renamed before the device types
  // are added.
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("device_type"));
  // The keys must match the tags in BreakerKinds, so a new breaker kind needs an entry here as
  // well as a row there.
  const std::pair<const char *, const char *> types[] = {
      {"air_circuit_breaker", "Air"},       {"moulded_case_circuit_breaker", "Moulded Case"},
      {"oil_circuit_breaker", "Oil"},       {"sf6_circuit_breaker", "SF6"},
      {"ring_main_unit_circuit_breaker", "Ring Main Unit"},
      // The caption as the data files have always had it.
      {"vacuum_circuit_breaker", "Vacuumn"}};
  for (const auto &[key, value] : types)
    LookupList.Add(Latin(key), Latin(value));
  LookupList.WriteTo(file, level);
}

void RegisterSwitchExporters(TNetExport &exporter) {
  exporter.RegisterExporter(QStringLiteral("switch"),
                            [](TNetExportContext &c) -> std::unique_ptr<TNetExp> { return std::make_unique<TNetExp_CB>(c); });
  exporter.RegisterExporter(QStringLiteral("bus section"),
                            [](TNetExportContext &c) -> std::unique_ptr<TNetExp> { return std::make_unique<TNetExp_BS>(c); });
  // Each table row becomes an exporter registered under its Class text, all built from the same
  // C++ class and told apart by the code.
  for (const TNetExp_SW_Prot::TKind &kind : BreakerKinds) {
    // Copied into the lambda by value, since the factory is called after this loop variable is
    // gone.
    const int code = kind.Code;
    exporter.RegisterExporter(TNetExp::Latin(kind.Class), [code](TNetExportContext &c) -> std::unique_ptr<TNetExp> {
      return std::make_unique<TNetExp_SW_Prot>(c, code);
    });
  }
}
