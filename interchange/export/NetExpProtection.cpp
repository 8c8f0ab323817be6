/*
 * Exports protection devices, that is fuses, breakers, relays and trip units, to a delimited text
 * section and to XML. TNetExp_Prot writes what they share, and its subclasses add the fields of
 * the fuse-like devices, the relays and the trip units. Trip units and multi-stage relays also
 * need their settings, so AcceptRecord loads them into Device, where the text and XML methods of
 * the same row then find them. Relays keep their decoded switch list in FSwitches in the same way.
 * Library devices, the element table and the label positions are fetched once and reused, since
 * many rows ask for the same ones.
 */
#include "interchange/export/NetExpProtection.h"

#include <algorithm>
#include <iterator>

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MarkupWriter.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportContext.h"
#include "interchange/export/NetExportLibInfo.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/settings/core/ProtDevSettingColl.h"

namespace {

// Two layouts of ten entries are told apart by size alone: ten pairs of 4-byte integers make 80
// bytes, ten single integers make 40.
constexpr int SwitchListBytes = 80;
constexpr int SwitchNumbersBytes = 40;
constexpr int SwitchListEntries = 10;

// These five names must keep the order in which TNetExp_Prot::WriteTextSectionHead appends its
// fields.
const char *const CommonColumns = "KeyName,pTypecode,pID,Busbar1,Status,";
const char *const RelayColumns = "DisMarg,CTRat,CTSat,DirInd,DirAng,RedPhase,YellowPhase,BluePhase,PosSeq,NegSeq,"
                                 "ZerSeq,EthElem,";

QString StageColumns() {
  // The note on the repeated sets contains commas, so it is quoted to count as one column.
  return QStringLiteral("NumStg,") +
         DoubleQuoteStr(
             QStringLiteral("followed by NumStg sets of (Name,Cs,Ts,SelCurve,Enabled,Directional,GradientEnabled)")) +
         QStringLiteral(",");
}

// The element bits of a relay in the order its fields are written.
constexpr int ElementBits[] = {1, 2, 4, 16, 32, 64, 8};
// Runs parallel to ElementBits by index: the earth element has bit 8 but comes last in both. A new
// element needs an entry at the same place in each array and in RelayColumns.
const char *const ElementBitNames[] = {"redphase", "yellowphase", "bluephase", "posseq", "negseq", "zerseq", "ethelem"};
constexpr int EarthElementBit = 8;

} // namespace

// Decodes the switches tripped by a relay. Data of another size gives an empty list, and an unused
// slot is passed over without ending the scan, so gaps between entries do no harm.
TTrippedSwitchList ReadSwitchList(const QByteArray &extraData) {
  TTrippedSwitchList switches;
  // Data longer than 80 bytes is cut to its first 80 and read as pairs. A blob of 60 bytes fits
  // neither layout and yields no switches.
  const int bytes = std::min<int>(SwitchListBytes, extraData.size());
  if (bytes != SwitchNumbersBytes && bytes != SwitchListBytes)
    return switches;
  const bool pairs = bytes == SwitchListBytes;
  for (int k = 0; k < SwitchListEntries; ++k) {
    int32_t first = 0;
    // Entry 3 starts at byte 24 in the pair layout and at byte 12 in the single one.
    ReadIntegerFromBlob(extraData, first, pairs ? 8 * k : 4 * k);
    if (!pairs) {
      // The single layout holds sequence numbers only, so the type is taken to be a switch.
      if (first > 0)
        switches.emplace_back(tcSwitch, first);
      continue;
    }
    // In a pair the type code comes first and the sequence number 4 bytes later; a type code of 0
    // or less marks the slot as unused.
    int32_t seqNo = 0;
    ReadIntegerFromBlob(extraData, seqNo, 8 * k + 4);
    if (first > 0)
      switches.emplace_back(first, seqNo);
  }
  return switches;
}

// ---- the common part ---------------------------------------------------------------------------

TNetExp_Prot::TNetExp_Prot(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                           const char *symbol, const QString &kindColumns)
    : TNetExp(context), Symbol(Latin(symbol)) {
  Keyword = Latin(keyword);
  Title = Latin(title);
  TableTag = Latin(tag);
  // The kind's columns follow the common ones, just as the kind's override appends to Line after
  // calling the base method.
  FormatColumns = Latin(CommonColumns) + kindColumns;
}

TNetExp_Prot::~TNetExp_Prot() = default;

// Gives one common heading, while Title keeps the heading of the single kind.
QString TNetExp_Prot::GetTitle() const {
  return QStringLiteral("Protection Devices");
}

// Widens the base extent by the right edge of the device's label, so that a long name is not left
// outside. FLabelRight is 0 until WriteXmlFields measures the label, and then the base value
// stands.
int TNetExp_Prot::GetMaxX() const {
  return std::max(TNetExp::GetMaxX(), FLabelRight);
}

QStringList TNetExp_Prot::GraphicsColumns() const {
  return GraphicsColumnsWith({"ID_SHOWN"});
}

// Joins the columns read by the common methods with those of the kind. A kind that reads a further
// field of the row names its column in its own ElementColumns.
QStringList TNetExp_Prot::DeviceColumnsWith(std::initializer_list<const char *> kind) {
  QStringList columns = ElementColumnsWith({"PARENTTC", "PARENTSEQ", "BUSBAR1", "KEY1LIB", "KEY1CODE", "LIBKEY1",
                                            "ELEMENT_NAME", "INTVAL1", "INTVAL2"});
  for (const char *column : kind)
    columns << Latin(column);
  return columns;
}

// The label position of the first device at the place; (0, 0) on a switch or an unlisted place.
void TNetExp_Prot::ReadResultPosition(TDataSet &row) {
  TNetExportContext &context = Context();
  // The positions are read on the first request and kept in the context, so other exporters using
  // that context share them. The map is created before the query runs, which means an empty result
  // is remembered too and not asked for again.
  if (!context.ProtDevLabels) {
    auto &labels = context.ProtDevLabels.emplace();
    TQuery query(context.Work);
    query.SetSQL(QStringLiteral("SELECT e.PARENTTC, e.PARENTSEQ, e.BUSBAR1, g.IDXCOORD, g.IDYCOORD FROM %1 e JOIN %2 g "
                                "ON g.NETID = :NI AND g.TYPECODE = e.TYPECODE AND g.SEQNO = e.SEQNO WHERE e.TYPECODE = 11 AND "
                                "e.PARENTTC <> 6 AND e.RECTYPE = 0 ORDER BY e.SEQNO")
                     .arg(SqlIdentifier(context.Work, context.EdTempTable),
                          SqlIdentifier(context.Work, context.GrTempTable)));
    query.ParamByName(QStringLiteral("NI")).SetAsInteger(context.NetId);
    // Rows arrive by ascending SEQNO and try_emplace keeps the first entry for a place. If devices
    // 4 and 9 sit on the same parent and busbar, both take the label position of device 4.
    for (query.Open(); !query.Eof(); query.Next())
      labels.try_emplace({Integer(query, "PARENTTC"), Integer(query, "PARENTSEQ"), Integer(query, "BUSBAR1")},
                         Integer(query, "IDXCOORD"), Integer(query, "IDYCOORD"));
  }
  // The lookup key repeats the order parent type, parent number, busbar used when the map was
  // filled.
  const auto found =
      context.ProtDevLabels->find({Integer(row, "PARENTTC"), Integer(row, "PARENTSEQ"), Integer(row, "BUSBAR1")});
  const QPoint label = found == context.ProtDevLabels->end() ? QPoint() : found->second;
  ResultX = label.x();
  ResultY = label.y();
  // Clears the previous device's label edge. This method therefore has to run before
  // WriteXmlFields, which adds the label width to ResultX.
  FLabelRight = 0;
}

// INTVAL1 is passed as the subclass of the library key, since protection devices of different
// sorts share one type code.
void TNetExp_Prot::RegisterLibraryKeys(TDataSet &row) {
  Context().LibInfo->AddKeyToList(Integer(row, "KEY1LIB"), tcProtectionDevice, Integer(row, "INTVAL1"),
                                  Integer(row, "KEY1CODE"));
}

// The parent is written as two fields, its kind name and its identifier, because a sequence number
// is only meaningful together with its type code.
void TNetExp_Prot::WriteTextSectionHead(TDataSet &row) {
  TNetExp::WriteTextSectionHead(row);
  const int parentType = Integer(row, "PARENTTC");
  const int parentSeq = Integer(row, "PARENTSEQ");
  Line += KeyNameField(Integer(row, "KEY1LIB"), tcProtectionDevice, Integer(row, "KEY1CODE")) +
          KindNameField(parentType, parentSeq) + ElementIdField(parentType, parentSeq) +
          ElementIdField(tcBusbar, Integer(row, "BUSBAR1")) + IntegerField(row, "INTVAL2");
}

void TNetExp_Prot::WriteXmlFields(TDataSet &row, int level) {
  TNetExp::WriteXmlFields(row, level);
  TExportFile &file = File();
  const int parentType = Integer(row, "PARENTTC");
  const int parentSeq = Integer(row, "PARENTSEQ");
  file.Add(XmlTextElement(level, QStringLiteral("keyname"), row.FieldByName("LIBKEY1").AsString()));
  file.Add(XmlTextElement(level, QStringLiteral("ptypecode"), GetKindName(parentType, parentSeq)));
  file.Add(XmlTextElement(level, QStringLiteral("pid"), GetElementId(parentType, parentSeq)));
  file.Add(XmlTextElement(level, QStringLiteral("busbar1"), GetElementId(tcBusbar, Integer(row, "BUSBAR1"))));
  file.Add(XmlIntegerElement(level, QStringLiteral("status"), Integer(row, "INTVAL2")));
  // Kinds that clear MeasureLabel write no idvisible element and leave the label edge at 0. For
  // the others, a label at 100 that is 40 wide sets the edge to 140, which GetMaxX then takes into
  // account.
  if (MeasureLabel) {
    file.Add(XmlBooleanElement(level, QStringLiteral("idvisible"), Graphics().FieldByName("ID_SHOWN").AsBoolean()));
    FLabelRight = ResultX + LabelWidth(row.FieldByName("ELEMENT_NAME").AsString());
  }
  WriteSymbolInfo(level, Symbol);
}

// The key and element rows are found by their keys: no table is named by a stored text.
void TNetExp_Prot::LoadDevice(TDataSet &row) {
  const int libraryNumber = Integer(row, "KEY1LIB");
  const int code = Integer(row, "KEY1CODE");
  // KEY1CODE packs the key's id and its version into one number, and the two library tables are
  // searched by the separate parts.
  const int keyId = TExport_LibKeyList::KeyIdOf(code);
  const int version = TExport_LibKeyList::KeyVersionOf(code);
  // Many devices share a few keys: each key's library device is loaded once an export.
  std::unique_ptr<TMsDevice> &libraryDevice = FLibraryDevices[{libraryNumber, keyId, version}];
  // Indexing the map has just created an empty slot if the key was new. Should a search below
  // throw, the slot stays empty and a later device with the same key tries again.
  if (!libraryDevice) {
    // The key table is searched by id and the data table by id and version. Both have to stand on
    // the right record before LoadLibraryDevice, which is handed the tables and no key.
    TLibDBTables &library = Context().LibInfo->Tables(libraryNumber);
    if (!library.KeyTable().FindKey({keyId}))
      throw ENetExp(QStringLiteral("Unable to locate KT record (%1).").arg(keyId));
    if (!library.DataTable().FindKey({keyId, version, 0}))
      throw ENetExp(QStringLiteral("Unable to locate LD record (%1, %2).").arg(keyId).arg(version));
    libraryDevice = TMsNetDevice::LoadLibraryDevice(library.KeyTable(), library.DataTable());
  }
  // Opened by the first device that needs settings and kept for the following ones, so a project
  // without such devices never opens it here.
  if (!FElements) {
    FElements = std::make_unique<TTable>(Context().Work, Context().EdTempTable);
    FElements->SetReadOnly(true);
    FElements->SetIndexName(Latin(ElementIndexName));
    // The device reads a few of the row's many fields.
    FElements->SetReadFieldsOnDemand(true);
    FElements->Open();
    // The export reads the table, never writes it: the file is taken once, not at each search.
    FElements->StartTransaction(true);
  }
  // Uses SeqNo, not a field of the row, so SeqNo must already belong to this row when AcceptRecord
  // calls LoadDevice.
  if (!FElements->FindKey({tcProtectionDevice, SeqNo, 0, 0}))
    throw ENetExp(QStringLiteral("Unable to locate ED record (%1).").arg(SeqNo));
  // The export writes settings, never the characteristic.
  Device->LoadSettingsFromRecords(*FElements, *libraryDevice);
}

// The settings are single precision, whereas the XML helper is given a double.
void TNetExp_Prot::WriteSingle(int level, const char *name, float value) {
  File().Add(XmlRealElement(level, Latin(name), {}, double(value)));
}

// Writes the stages held in Device, so it may only be called for kinds that have one, and after
// LoadDevice for the same row. The numstg element precedes the stage elements and equals their
// number.
void TNetExp_Prot::WriteStagesXml(int level) {
  TExportFile &file = File();
  file.Add(XmlBooleanElement(level, QStringLiteral("isinterlocked"), Device->StagesInterlocked));
  file.Add(XmlIntegerElement(level, QStringLiteral("numstg"), Device->StageCount()));
  for (int k = 0; k < Device->StageCount(); ++k) {
    // The reference points into Device and is good only until the settings of the next row are
    // loaded.
    const TMsNetStage &stage = *Device->GetStage(k);
    file.Add(MarkupOpenTag(level, QStringLiteral("stage")));
    file.Add(XmlTextElement(level + 1, QStringLiteral("name"), stage.GetStageName()));
    WriteSingle(level + 1, "cs", stage.Cs());
    WriteSingle(level + 1, "ts", stage.Ts());
    file.Add(XmlTextElement(level + 1, QStringLiteral("selcurve"), stage.GetCurveName()));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("enabled"), stage.On()));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("directional"), stage.Directional));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("gradientenabled"), stage.GetGradientOn()));
    file.Add(MarkupCloseTag(level, QStringLiteral("stage")));
  }
}

// ---- trip units --------------------------------------------------------------------------------

TNetExp_TripUnit::TNetExp_TripUnit(TNetExportContext &context)
    : TNetExp_Prot(context, "CB_TripUnit", "Circuit Breaker Trip Units", "trip_unit", "",
                   QStringLiteral("DisMarg,ElemInd,BCM,IsInterlocked,") + StageColumns()) {
  // WriteXmlFields casts Device back to this type, so the two must be changed together.
  Device = std::make_unique<TMsNetDevice_TripUnit>();
  // A trip unit has no symbol name and no label of its own on the diagram, so the label step in
  // the base class is switched off.
  MeasureLabel = false;
}

QStringList TNetExp_TripUnit::ElementColumns() const {
  return DeviceColumnsWith({"INTVAL4"});
}

// A trip unit without a library key is left out.
bool TNetExp_TripUnit::AcceptRecord(TDataSet &row) {
  // Tested before LoadDevice, which throws when it cannot find the library record; a missing key
  // skips the trip unit instead of stopping the export.
  if (Integer(row, "KEY1LIB") <= 0 || Integer(row, "KEY1CODE") <= 0)
    return false;
  LoadDevice(row);
  return true;
}

void TNetExp_TripUnit::WriteTextSectionHead(TDataSet &row) {
  TNetExp_Prot::WriteTextSectionHead(row);
  // Only DisMarg and ElemInd are written here. The columns from BCM onwards come from the loaded
  // device's own text, which has to match the end of the column list given in the constructor.
  Line += Sep + FloatToGeneral5(Device->DiscriminationMargin) + IntegerField(row, "INTVAL4") + Sep +
          Device->WriteToText();
  File().Add(Line);
}

void TNetExp_TripUnit::WriteXmlFields(TDataSet &row, int level) {
  TNetExp_Prot::WriteXmlFields(row, level);
  // The constructor creates a TMsNetDevice_TripUnit and nothing else here replaces it, which is
  // what makes the unchecked cast valid.
  const auto &tripUnit = static_cast<const TMsNetDevice_TripUnit &>(*Device);
  WriteSingle(level, "dismarg", Device->DiscriminationMargin);
  File().Add(XmlIntegerElement(level, QStringLiteral("elemind"), Integer(row, "INTVAL4")));
  // A trip unit without a BCM setting is written with the value 1.
  WriteSingle(level, "bcm", tripUnit.BCM() ? tripUnit.BCM()->Value : 1.0f);
  WriteStagesXml(level);
}

// Deliberately empty: trip units write no user-defined fields.
void TNetExp_TripUnit::WriteUserDefinedFields(TDataSet &, int) {}

// ---- fuse-like devices -------------------------------------------------------------------------

TNetExp_Prot1::TNetExp_Prot1(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                             const char *symbol, bool breaking)
    : TNetExp_Prot(context, keyword, title, tag, symbol,
                   QStringLiteral("Recovery,Rating") + (breaking ? QStringLiteral(",TphMVA,SphMVA") : QString())),
      FBreaking(breaking) {}

// The fuse-like kinds go under one common table tag; the device_type list in WriteLookupLists has
// an entry for each kind's own TableTag.
QString TNetExp_Prot1::GetTableTag() const {
  return QStringLiteral("prot_device");
}

void TNetExp_Prot1::WriteTextSectionHead(TDataSet &row) {
  TNetExp_Prot::WriteTextSectionHead(row);
  // Recovery comes before rating although its column number is higher, because the column list
  // names them in that order.
  Line += FormatRealField(row, "REALVAL2") + FormatRealField(row, "REALVAL1");
  // FBreaking also decides whether the constructor lists TphMVA and SphMVA, so the header and the
  // rows always agree on the number of columns.
  if (FBreaking)
    Line += FormatRealField(row, "REALVAL3") + FormatRealField(row, "REALVAL4");
  File().Add(Line);
}

void TNetExp_Prot1::WriteXmlFields(TDataSet &row, int level) {
  TNetExp_Prot::WriteXmlFields(row, level);
  // The pairs repeat the text section's order and its choice of columns, including the two extra
  // reals for breaking devices.
  std::vector<std::pair<const char *, const char *>> reals{{"recovery", "REALVAL2"}, {"rating", "REALVAL1"}};
  if (FBreaking)
    reals.insert(reals.end(), {{"tphmva", "REALVAL3"}, {"sphmva", "REALVAL4"}});
  for (const auto &[name, column] : reals)
    File().Add(XmlRealElement(level, Latin(name), {}, row.FieldByName(column).AsFloat()));
}

void TNetExp_Prot1::WriteColumnCaptions(TExportFile &file, int level) {
  WriteDeviceColumnCaptions(file, level,
                            {QStringLiteral("Device Type"), QStringLiteral("Identifier"), QStringLiteral("Description"),
                             QStringLiteral("Parent Identifier (Type)"), QStringLiteral("Adjacent Busbar"),
                             QStringLiteral("Status"), QStringLiteral("Rating (A)"), QStringLiteral("CT Ratio")});
}

void TNetExp_Prot1::WriteLibraryDataCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("botcol3"), QStringLiteral("Manufacturer")));
}

// Writes two lists through the same LookupList: the first must be written out before the second
// Clear.
void TNetExp_Prot1::WriteLookupLists(TExportFile &file, int level) {
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("status"));
  LookupList.AddInt(0, QStringLiteral("Off"));
  LookupList.AddInt(1, QStringLiteral("On"));
  LookupList.WriteTo(file, level);
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("device_type"));
  // The keys are the table tags given to the exporters' constructors, so a changed tag has to be
  // changed here too. Several tags share a text: both sorts of relay show as Relay.
  const std::pair<const char *, const char *> types[] = {
      {"fuse", "Fuse"},
      {"protection_miniature_circuit_breaker", "MCB"},
      {"protection_circuit_breaker_integral_relay", "Protection CB"},
      {"protection_circuit_breaker_direct_acting_release", "Protection CB"},
      {"protection_moulded_case_circuit_breaker", "MCCB"},
      {"auto_recloser", "Auto recloser"},
      {"standard_current_operated_protection_relay", "Relay"},
      {"multi_stage_current_operated_protection_relay", "Relay"}};
  for (const auto &[key, value] : types)
    LookupList.Add(Latin(key), Latin(value));
  LookupList.WriteTo(file, level);
}

// ---- relays ------------------------------------------------------------------------------------

TNetExp_Prot2::TNetExp_Prot2(TNetExportContext &context, const char *keyword, const char *title, const char *tag,
                             bool multiStage)
    : TNetExp_Prot(context, keyword, title, tag, "pd_relay",
                   Latin(RelayColumns) +
                       (multiStage ? QStringLiteral("NumSw,") +
                                         DoubleQuoteStr(QStringLiteral("followed by NumSw sets of (swTypecode,swID)")) +
                                         QStringLiteral(",IsInterlocked,") + StageColumns()
                                   : QStringLiteral("PhPS,PhTM,EthPS,EthTM,NumSw,") +
                                         DoubleQuoteStr(QStringLiteral("followed by NumSw sets of (swTypecode, swID)")))),
      FMultiStage(multiStage) {
  // Only multi-stage relays get a Device. For standard relays it is never set up by this class, so
  // each use of it here stands behind FMultiStage.
  if (multiStage)
    Device = std::make_unique<TMsNetDevice_Relay>();
}

QStringList TNetExp_Prot2::ElementColumns() const {
  return DeviceColumnsWith({"EXTRADATA", "INTVAL4", "INTVAL5", "REALVAL1", "REALVAL2", "REALVAL3", "REALVAL4",
                            "REALVAL5", "REALVAL6", "REALVAL7", "REALVAL8"});
}

// Prepares the state that the writing methods rely on: the switch list for every relay and the
// loaded settings for multi-stage ones. No relay is refused, but LoadDevice throws if a record is
// not found.
bool TNetExp_Prot2::AcceptRecord(TDataSet &row) {
  FSwitches = ReadSwitchList(row.FieldByName("EXTRADATA").AsBytes());
  if (FMultiStage)
    LoadDevice(row);
  return true;
}

// Writes the count first, since a reader needs it to know how many pairs follow. An empty list
// gives just 0.
QString TNetExp_Prot2::SwitchListText() {
  QString text = Sep + QString::number(FSwitches.size());
  for (const auto &[typeCode, seqNo] : FSwitches)
    text += KindNameField(typeCode, seqNo) + ElementIdField(typeCode, seqNo);
  return text;
}

// Repeats the same two element names for each switch without a wrapping tag, so the pairs are held
// together by their order alone.
void TNetExp_Prot2::WriteSwitchListXml(int level) {
  File().Add(XmlIntegerElement(level, QStringLiteral("numsw"), int(FSwitches.size())));
  for (const auto &[typeCode, seqNo] : FSwitches) {
    File().Add(XmlTextElement(level, QStringLiteral("swtypecode"), GetKindName(typeCode, seqNo)));
    File().Add(XmlTextElement(level, QStringLiteral("swid"), GetElementId(typeCode, seqNo)));
  }
}

void TNetExp_Prot2::WriteTextSectionHead(TDataSet &row) {
  TNetExp_Prot::WriteTextSectionHead(row);
  // Discrimination margin, CT ratio and CT saturation, which the row stores in the order 4, 2, 3.
  Line += FormatRealField(row, "REALVAL4") + FormatRealField(row, "REALVAL2") + FormatRealField(row, "REALVAL3");
  // The angle has a meaning only with a direction set. With INTVAL4 at 0 the row gets a 0 and an
  // empty field, so the later columns stay in place.
  if (Integer(row, "INTVAL4") != 0)
    Line += IntegerField(row, "INTVAL4") + FormatRealField(row, "REALVAL1");
  else
    Line += Sep + QStringLiteral("0") + Sep;
  const int elements = Integer(row, "INTVAL5");
  // One yes or no field per element. With INTVAL5 at 9, which is 1 + 8, RedPhase and EthElem are
  // yes and the other five are no.
  for (const int bit : ElementBits)
    Line += YesNoField((elements & bit) != 0 ? 1 : 0);
  if (FMultiStage) {
    Line += SwitchListText() + Sep + Device->WriteToText();
  } else {
    // The phase settings are left empty only if the earth element is the sole one, and the earth
    // settings whenever bit 8 is missing. A value of 8 gives earth settings alone, 9 gives both
    // pairs and 7 gives phase settings alone.
    Line += elements == EarthElementBit ? QString(Sep) + Sep : FormatRealField(row, "REALVAL5") + FormatRealField(row, "REALVAL6");
    Line += (elements & EarthElementBit) != 0 ? FormatRealField(row, "REALVAL7") + FormatRealField(row, "REALVAL8")
                                              : QString(Sep) + Sep;
    Line += SwitchListText();
  }
  File().Add(Line);
}

// The CT ratio and setting texts are those of the relay's setting information; a relay
// without one writes them empty.
void TNetExp_Prot2::WriteXmlFields(TDataSet &row, int level) {
  TNetExp_Prot::WriteXmlFields(row, level);
  TExportFile &file = File();
  const auto real = [&](const char *name, const char *column) {
    file.Add(XmlRealElement(level, Latin(name), {}, row.FieldByName(column).AsFloat()));
  };
  const auto empty = [&](const char *name) { file.Add(XmlTextElement(level, Latin(name), QString())); };
  real("dismarg", "REALVAL4");
  real("ctrat", "REALVAL2");
  real("ctsat", "REALVAL3");
  file.Add(XmlIntegerElement(level, QStringLiteral("dirind"), Integer(row, "INTVAL4")));
  real("dirang", "REALVAL1");
  const int elements = Integer(row, "INTVAL5");
  // Walks both arrays by index, so the names and bits have to stay aligned.
  for (size_t k = 0; k < std::size(ElementBits); ++k)
    file.Add(XmlBooleanElement(level, Latin(ElementBitNames[k]), (elements & ElementBits[k]) != 0));
  // May be null, in which case the setting texts are written without any information to draw on.
  TProtDevSettingColl *settings = Context().ProtDevSettings;
  WriteSettingTexts(level, !settings ? nullptr
                             : FMultiStage ? static_cast<TProtDevSettingInfo_OCEF *>(settings->GetMultiStageRelay(SeqNo))
                                           : settings->GetSimpleRelay(SeqNo));
  // The settings of a multi-stage relay are in its stages, so the flat phase and earth elements
  // below are for standard relays only.
  if (FMultiStage) {
    WriteSwitchListXml(level);
    WriteStagesXml(level);
    return;
  }
  // The same rule as in the text section: with the earth element alone the phase elements are
  // present but empty.
  if (elements == EarthElementBit) {
    empty("phps");
    empty("phtm");
  } else {
    real("phps", "REALVAL5");
    real("phtm", "REALVAL6");
  }
  if ((elements & EarthElementBit) != 0) {
    real("ethps", "REALVAL7");
    real("ethtm", "REALVAL8");
  } else {
    empty("ethps");
    empty("ethtm");
  }
  WriteSwitchListXml(level);
}

TNetExp_Fuse::TNetExp_Fuse(TNetExportContext &context)
    : TNetExp_Prot1(context, "Fuse", "Fuses", "fuse", "pd_fuse", false) {}

TNetExp_MCB::TNetExp_MCB(TNetExportContext &context)
    : TNetExp_Prot1(context, "Prot_CB_MCB", "Miniature Circuit Breakers", "protection_miniature_circuit_breaker", "pd_mcb",
                    false) {}

// Passes true for breaking, so the kinds built on this class also write TphMVA and SphMVA from
// REALVAL3 and REALVAL4; fuses and miniature breakers do not.
TNetExp_ProtSw::TNetExp_ProtSw(TNetExportContext &context, const char *keyword, const char *title, const char *tag)
    : TNetExp_Prot1(context, keyword, title, tag, "pd_legacy", true) {}

TNetExp_IR::TNetExp_IR(TNetExportContext &context)
    : TNetExp_ProtSw(context, "Prot_CB_IR", "Circuit Breakers (Integral Relay)",
                     "protection_circuit_breaker_integral_relay") {}

TNetExp_DAR::TNetExp_DAR(TNetExportContext &context)
    : TNetExp_ProtSw(context, "Prot_CB_DAR", "Circuit Breakers (Direct Acting Release)",
                     "protection_circuit_breaker_direct_acting_release") {}

TNetExp_MCCB::TNetExp_MCCB(TNetExportContext &context)
    : TNetExp_ProtSw(context, "Prot_CB_MCCB", "Moulded Case Circuit Breakers", "protection_moulded_case_circuit_breaker") {}

TNetExp_ARC::TNetExp_ARC(TNetExportContext &context)
    : TNetExp_ProtSw(context, "ARC", "Auto Reclosers", "auto_recloser") {}

// The false selects the flat phase and earth settings and leaves the exporter without a Device.
TNetExp_CRelayStd::TNetExp_CRelayStd(TNetExportContext &context)
    : TNetExp_Prot2(context, "CurrentRelayStd", "Standard Current Operated Protection Relays",
                    "standard_current_operated_protection_relay", false) {}

// The true selects the stage layout, for which the settings are loaded from the records.
TNetExp_CRelayMs::TNetExp_CRelayMs(TNetExportContext &context)
    : TNetExp_Prot2(context, "CurrentRelayMs", "Multi-Stage Current Operated Protection Relays",
                    "multi_stage_current_operated_protection_relay", true) {}

namespace {

// Registers a factory, not an object, so an exporter comes into being only when the factory is
// called, bound to the context it is given then.
template <class TExporter> void RegisterProtectionKind(TNetExport &exporter, const char *kind) {
  exporter.RegisterExporter(TNetExp::Latin(kind), [](TNetExportContext &c) -> std::unique_ptr<TNetExp> {
    return std::make_unique<TExporter>(c);
  });
}

} // namespace

// The kinds as the driver's passes name them.
void RegisterProtectionExporters(TNetExport &exporter) {
  RegisterProtectionKind<TNetExp_Fuse>(exporter, "fuse");
  RegisterProtectionKind<TNetExp_MCB>(exporter, "TNetExp_MCB");
  RegisterProtectionKind<TNetExp_IR>(exporter, "TNetExp_IR");
  RegisterProtectionKind<TNetExp_DAR>(exporter, "TNetExp_DAR");
  RegisterProtectionKind<TNetExp_MCCB>(exporter, "TNetExp_MCCB");
  RegisterProtectionKind<TNetExp_ARC>(exporter, "TNetExp_ARC");
  RegisterProtectionKind<TNetExp_CRelayStd>(exporter, "TNetExp_CRelayStd");
  RegisterProtectionKind<TNetExp_CRelayMs>(exporter, "TNetExp_CRelayMs");
  RegisterProtectionKind<TNetExp_TripUnit>(exporter, "TNetExp_TripUnit");
}
