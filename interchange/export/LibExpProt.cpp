#include "interchange/export/LibExpProt.h"

#include "foundation/ElementTypes.h"
#include "foundation/MarkupWriter.h"
#include "foundation/MessagesLookupList.h"
#include "foundation/Utils.h"
#include "harmonics/core/RelayPhaseIndicator.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/LibExpCurves.h"
#include "interchange/export/LibExpKinds.h"
#include "library/core/LibraryTables.h"
#include "library/shared/ManufacturerList.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/RowBuffer.h"
#include "protection/models/core/RelayEquation.h"

namespace {

using F = TKeyFieldFormat;

constexpr int RelayManufacturerSubclass = 4;
constexpr int TripTypeContext = 8;

QString ProtName(const char *element) {
  return QString::fromLatin1(element);
}

TField &ProtField(TDataSet &row, const char *column) {
  return row.FieldByName(column);
}

int ProtInt(TDataSet &row, const char *column) {
  return row.FieldByName(column).AsInteger();
}

} // namespace

// --- values ---

void TKeyValueWriter::Real(const char *element, const TField &field, bool on, const QString &off) {
  if (FLine)
    Add(on ? FormatKeyField(F::R7, field) : off);
  else
    FFile.Add(on ? XmlRealElement(FLevel, ProtName(element), {}, field.IsNull() ? 0.0 : field.AsFloat())
                 : MarkupEmptyTag(FLevel, ProtName(element)));
}

void TKeyValueWriter::Integer(const char *element, int value, bool on, const QString &off) {
  if (FLine)
    Add(on ? QString::number(value) : off);
  else
    FFile.Add(on ? XmlIntegerElement(FLevel, ProtName(element), value) : MarkupEmptyTag(FLevel, ProtName(element)));
}

void TKeyValueWriter::Stored(const char *element, const TField &field) {
  if (FLine)
    Add(FormatKeyField(F::T, field));
  else
    FFile.Add(field.IsNull() ? MarkupEmptyTag(FLevel, ProtName(element)) : XmlIntegerElement(FLevel, ProtName(element), field.AsInteger()));
}

void TKeyValueWriter::Text(const char *element, const QString &text) {
  if (FLine)
    Add(text);
  else
    FFile.Add(XmlTextElement(FLevel, ProtName(element), text));
}

void TKeyValueWriter::Quoted(const char *element, const QString &text) {
  if (FLine)
    Add(DoubleQuoteStr(text));
  else
    FFile.Add(XmlTextElement(FLevel, ProtName(element), text));
}

// --- the device base ---

TLibExp_Prot::TLibExp_Prot(bool isXml, int manufacturerSubclass)
    : TLibExp_MultiRec(isXml), FManufacturers(std::make_unique<TManufacturerList>()) {
  FManufacturers->Load(tcProtectionDevice, manufacturerSubclass);
}

TLibExp_Prot::~TLibExp_Prot() = default;

void TLibExp_Prot::SetColumnTail(const QString &tail) {
  FormatColumns = QStringLiteral("Manufacturer,") + tail + MemberHead;
}

void TLibExp_Prot::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                                 const TLibExportOptions &options) {
  OpenChildRecords(dataRow, QStringLiteral("REALVAL1"));
  FManufacturer.clear();
  FManufacturers->GetNameFromRecord(dataRow, FManufacturer);
  FKeyName = keyRow.FieldByName("KeyName").AsString();
  TLibExp_MultiRec::LoadKeyRecord(keyRow, dataRow, file, level, options);
  CloseChildRecords();
}

void TLibExp_Prot::WriteTextRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file) {
  TLibExp_MultiRec::WriteTextRecord(keyRow, dataRow, file);
  TKeyValueWriter out(&Line, Sep, file, 0);
  out.Quoted("manufacturer", FManufacturer);
  WriteDeviceValues(out, dataRow);
  file.Add(Line);
  WriteTextMembers(FKeyName, file);
}

void TLibExp_Prot::WriteXmlRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level) {
  TLibExp_MultiRec::WriteXmlRecord(keyRow, dataRow, file, level);
  TKeyValueWriter out(nullptr, Sep, file, level);
  out.Quoted("manufacturer", FManufacturer);
  WriteDeviceValues(out, dataRow);
  WriteXmlMembers(file, level);
}

void TLibExp_Prot::WriteTextMembers(const QString &keyName, TExportFile &file) {
  if (MemberKeyword.isEmpty())
    return;
  TPointCurveWriter curves(Sep, FNotices);
  TDataSet &members = Children();
  for (members.First(); !members.Eof(); members.Next())
    file.Add(DoubleQuoteStr(MemberKeyword) + Sep + DoubleQuoteStr(keyName) + Sep +
             FormatKeyField(F::R7, ProtField(members, "REALVAL1")) +
             curves.PointBlobText(members, QStringLiteral("EXTRADATA1"), keyName));
  CloseChildRecords();
  file.Add(QStringLiteral("!"));
}

void TLibExp_Prot::WriteXmlMembers(TExportFile &file, int level) {
  if (MemberKeyword.isEmpty())
    return;
  TPointCurveWriter curves(Sep, FNotices);
  TDataSet &members = Children();
  file.Add(MarkupOpenTag(level, QStringLiteral("members")));
  file.Add(XmlIntegerElement(level + 1, QStringLiteral("nummembers"), members.RecordCount()));
  for (members.First(); !members.Eof(); members.Next()) {
    file.Add(MarkupOpenTag(level + 1, QStringLiteral("member")));
    file.Add(XmlRealElement(level + 2, ProtName(MemberValue), {}, ProtField(members, "REALVAL1").AsFloat()));
    curves.WriteXmlPointCurve(file, QStringLiteral("mp_generalprot"), QStringLiteral("EXTRADATA1"), level + 2, members,
                              FKeyName);
    file.Add(MarkupCloseTag(level + 1, QStringLiteral("member")));
  }
  file.Add(MarkupCloseTag(level, QStringLiteral("members")));
  CloseChildRecords();
}

void TLibExp_Prot::ConvIndLogOff(TKeyValueWriter &out, TDataSet &dataRow, const char *logOffColumn) {
  const int convInd = ProtInt(dataRow, "INTVAL2");
  out.Integer("convind", convInd);
  out.Real("logoff", ProtField(dataRow, logOffColumn), convInd == 1, KeyNoValue);
}

void TLibExp_Prot::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_MultiRec::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 3, QStringLiteral("Manufacturer"));
}

// --- rated devices ---

TLibExp_ProtGen::TLibExp_ProtGen(bool isXml, int manufacturerSubclass) : TLibExp_Prot(isXml, manufacturerSubclass) {
  MemberKeyword = QStringLiteral("MP_GeneralProt");
  MemberHead = QStringLiteral("\n!\n! Each device record is followed by a record for each of its members.\n"
                              "! Member records use the following format...\n! MP_GeneralProt,KeyName,Rating,Npoint,") +
               DoubleQuoteStr(QStringLiteral("followed by NPoint sets of (I and T)"));
}

TLibExp_Fuse::TLibExp_Fuse(bool isXml) : TLibExp_ProtGen(isXml, 11) {
  Title = QStringLiteral("Fuses");
  Keyword = QStringLiteral("Fuse");
  TableTag = QStringLiteral("fuse");
  SetColumnTail(QStringLiteral("kVRat,ConvInd,LogOff"));
}

bool TLibExp_Fuse::HasLookupLists() const {
  return false;
}

void TLibExp_Fuse::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  out.Real("kvrat", ProtField(dataRow, "REALVAL2"));
  ConvIndLogOff(out, dataRow, "REALVAL1");
}

void TLibExp_Fuse::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtGen::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 4, ExportCaption(8017, 131));
  WriteColumnCaption(file, level, 5, QStringLiteral("Ratings (A)"));
}

TLibExp_MCB::TLibExp_MCB(bool isXml)
    : TLibExp_ProtGen(isXml, 16),
      FTripTypes(std::make_unique<TqvMessagesLookupList>(
          TqvMessagesLookupList::FromFolder(TripTypeContext, GetConfigurationFolder()))) {
  Title = QStringLiteral("Miniature Circuit Breakers");
  Keyword = QStringLiteral("PROT_CB_MCB");
  TableTag = QStringLiteral("prot_cb_mcb");
  SetColumnTail(QStringLiteral("kVRat,TripType,SymRat,PowerFactor,ConvInd,LogOff,Type"));
}

TLibExp_MCB::~TLibExp_MCB() = default;

void TLibExp_MCB::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  out.Real("kvrat", ProtField(dataRow, "REALVAL2"));
  out.Text("triptype", FTripTypes->GetTextById(ProtInt(dataRow, "INTVAL3")));
  out.Real("symrat", ProtField(dataRow, "REALVAL3"));
  out.Real("powerfactor", ProtField(dataRow, "REALVAL4"));
  ConvIndLogOff(out, dataRow, "REALVAL1");
}

void TLibExp_MCB::WriteLookupLists(TExportFile &, int) {}

void TLibExp_MCB::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtGen::WriteColumnCaptions(file, level);
  const int numbers[] = {131, 148, 161, 149};
  int column = 4;
  for (int number : numbers)
    WriteColumnCaption(file, level, column++, ExportCaption(8017, number));
  WriteColumnCaption(file, level, 8, QStringLiteral("Ratings (A)"));
}

// --- devices with switching ratings ---

TLibExp_ProtSw::TLibExp_ProtSw(bool isXml, int manufacturerSubclass) : TLibExp_ProtGen(isXml, manufacturerSubclass) {}

QString TLibExp_ProtSw::SwitchRatingsTail() {
  return QStringLiteral("kVRat,SymRat,SymMVARat,AsymRat,AsymMVARat,ConvInd,LogOff");
}

void TLibExp_ProtSw::WriteSwitchRatings(TKeyValueWriter &out, TDataSet &dataRow) {
  out.Real("kvrat", ProtField(dataRow, "REALVAL2"));
  out.Real("symrat", ProtField(dataRow, "REALVAL4"));
  out.Real("symmvarat", ProtField(dataRow, "REALVAL5"));
  out.Real("asymrat", ProtField(dataRow, "REALVAL6"));
  out.Real("asymmvarat", ProtField(dataRow, "REALVAL7"));
  ConvIndLogOff(out, dataRow, "REALVAL1");
}

void TLibExp_ProtSw::WriteFaultRatingColumns(TExportFile &file, int level, int first) {
  WriteColumnCaption(file, level, first, ExportCaption(8017, 131));
  const QStringList units{QStringLiteral("(kA)"), QStringLiteral("(MVA)")};
  WriteCaptionGroup(QStringLiteral("col%1").arg(first + 1), QStringLiteral("Symmetrical Fault Rating"), units, file, level);
  WriteCaptionGroup(QStringLiteral("col%1").arg(first + 2), QStringLiteral("Asymmetrical Fault Rating"), units, file,
                    level);
}

void TLibExp_ProtSw::WriteLookupLists(TExportFile &, int) {}

TLibExp_ARC::TLibExp_ARC(bool isXml) : TLibExp_ProtSw(isXml, 13) {
  Title = QStringLiteral("Auto Reclosers");
  Keyword = QStringLiteral("ARC");
  TableTag = QStringLiteral("arc");
  SetColumnTail(QStringLiteral("CloseTime,NumClose,") + SwitchRatingsTail());
}

void TLibExp_ARC::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  out.Real("closetime", ProtField(dataRow, "REALVAL3"));
  out.Stored("numclose", ProtField(dataRow, "INTVAL3"));
  WriteSwitchRatings(out, dataRow);
}

void TLibExp_ARC::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtSw::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 4, ExportCaption(8017, 135));
  WriteColumnCaption(file, level, 5, ExportCaption(8017, 136));
  WriteFaultRatingColumns(file, level, 6);
  WriteColumnCaption(file, level, 9, QStringLiteral("Ratings (A)"));
}

TLibExp_ProtCB::TLibExp_ProtCB(bool isXml, const char *title, const char *keyword, const char *tag)
    : TLibExp_ProtSw(isXml, 12) {
  Title = ProtName(title);
  Keyword = ProtName(keyword);
  TableTag = ProtName(tag);
  SetColumnTail(SwitchRatingsTail());
}

QString TLibExp_ProtCB::GetTitle() const {
  return QStringLiteral("Protection Devices (IR, DAR, MCCB)");
}

QString TLibExp_ProtCB::GetTableTag() const {
  return QStringLiteral("prot_cb_devices");
}

void TLibExp_ProtCB::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  WriteSwitchRatings(out, dataRow);
}

void TLibExp_ProtCB::WriteLookupLists(TExportFile &file, int level) {
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("device_type"));
  LookupList.Add(QStringLiteral("prot_cb_ir"), QStringLiteral("Circuit Breaker with Integral Relay"));
  LookupList.Add(QStringLiteral("prot_cb_dar"), QStringLiteral("Circuit Breaker with Direct Acting Release"));
  LookupList.Add(QStringLiteral("prot_cb_mccb"), QStringLiteral("Moulded Case Circuit Breaker"));
  LookupList.WriteTo(file, level);
}

void TLibExp_ProtCB::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtSw::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 4, QStringLiteral("Type of Device"));
  WriteFaultRatingColumns(file, level, 5);
  WriteColumnCaption(file, level, 8, QStringLiteral("Ratings (A)"));
}

// --- relays ---

TLibExp_ProtRelay::TLibExp_ProtRelay(bool isXml) : TLibExp_Prot(isXml, RelayManufacturerSubclass) {}

int TLibExp_ProtRelay::GetPhaseIndicator(TDataSet &dataRow) {
  return GetRelayPhaseIndicator(dataRow, ProtInt(dataRow, "SUBCLASS")) ? 1 : 0;
}

void TLibExp_ProtRelay::WriteLookupLists(TExportFile &file, int level) {
  for (const char *name : {"phaseind", "earthind", "dirind"})
    LookupList.WriteYesNoList(ProtName(name), file, level);
}

void TLibExp_ProtRelay::WriteSettingRangeColumns(const QString &prefix, TExportFile &file, bool withValues, int first,
                                                 int level) {
  QStringList range{QStringLiteral("Min."), QStringLiteral("Max."), QStringLiteral("Interval")};
  WriteCaptionGroup(prefix + QString::number(first), QStringLiteral("Plug Setting"), range, file, level);
  if (withValues)
    range << QStringLiteral("Values");
  WriteCaptionGroup(prefix + QString::number(first + 1), QStringLiteral("Time Multiplier"), range, file, level);
}

void TLibExp_ProtRelay::WriteElementValues(TKeyValueWriter &out, TDataSet &dataRow) {
  const int dirInd = ProtInt(dataRow, "INTVAL4");
  out.Integer("phaseind", GetPhaseIndicator(dataRow));
  out.Integer("earthind", ProtInt(dataRow, "INTVAL5"));
  out.Integer("numelms", ProtInt(dataRow, "INTVAL3"));
  out.Integer("dirind", dirInd);
  out.Real("voltpolar", ProtField(dataRow, "REALVAL20"), dirInd == 1);
}

namespace {

struct TRelayElementColumns {
  const char *Element;
  const char *Column;
};

const TRelayElementColumns PhaseColumns[] = {{"ph_k", "REALVAL2"},     {"ph_n", "REALVAL3"},     {"ph_minps", "REALVAL9"},
                                             {"ph_maxps", "REALVAL8"}, {"ph_psint", "REALVAL10"}, {"ph_mintm", "REALVAL12"},
                                             {"ph_maxtm", "REALVAL11"}, {"ph_tmint", "REALVAL13"}};
const TRelayElementColumns EarthColumns[] = {{"eth_k", "REALVAL4"},      {"eth_n", "REALVAL5"},
                                             {"eth_minps", "REALVAL15"}, {"eth_maxps", "REALVAL14"},
                                             {"eth_psint", "REALVAL16"}, {"eth_mintm", "REALVAL18"},
                                             {"eth_maxtm", "REALVAL17"}, {"eth_tmint", "REALVAL19"}};

} // namespace

TLibExp_IEC::TLibExp_IEC(bool isXml) : TLibExp_ProtRelay(isXml) {
  Title = QStringLiteral("Relays to IEC255");
  Keyword = QStringLiteral("RELAY_IEC");
  TableTag = QStringLiteral("relay_iec");
  SetColumnTail(QStringLiteral("Rating,CurveInd,MinPSM,MaxPSM,ContPSM,PhaseInd,EarthInd,NumElms,"
                               "Ph_K,Ph_n,Ph_MinPS,Ph_MaxPS,Ph_PSInt,Ph_MinTM,Ph_MaxTM,Ph_TMInt,"
                               "Eth_K,Eth_n,Eth_MinPS,Eth_MaxPS,Eth_PSInt,Eth_MinTM,Eth_MaxTM,Eth_TMInt,"
                               "DirInd,VoltPolar"));
}

void TLibExp_IEC::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  const int phaseInd = GetPhaseIndicator(dataRow);
  const int earthInd = ProtInt(dataRow, "INTVAL5");
  const int dirInd = ProtInt(dataRow, "INTVAL4");
  out.Real("rating", ProtField(dataRow, "REALVAL1"));
  out.Stored("curveind", ProtField(dataRow, "INTVAL2"));
  out.Real("minpsm", ProtField(dataRow, "REALVAL7"));
  out.Real("maxpsm", ProtField(dataRow, "REALVAL6"));
  out.Real("contpsm", ProtField(dataRow, "REALVAL21"));
  out.Integer("phaseind", phaseInd);
  out.Integer("earthind", earthInd);
  out.Integer("numelms", ProtInt(dataRow, "INTVAL3"));
  for (const TRelayElementColumns &c : PhaseColumns)
    out.Real(c.Element, ProtField(dataRow, c.Column), phaseInd == 1);
  for (const TRelayElementColumns &c : EarthColumns)
    out.Real(c.Element, ProtField(dataRow, c.Column), earthInd == 1);
  out.Integer("dirind", dirInd);
  out.Real("voltpolar", ProtField(dataRow, "REALVAL20"), dirInd == 1, KeyNoValue);
}

void TLibExp_IEC::WriteLookupLists(TExportFile &file, int level) {
  TLibExp_ProtRelay::WriteLookupLists(file, level);
  LookupList.Clear();
  LookupList.SetListName(QStringLiteral("curveind"));
  const char *const curves[] = {"Standard Inverse", "Very Inverse", "Extremely Inverse", "Long Time Inverse",
                                "User Defined Values"};
  for (int key = 0; key < 5; ++key)
    LookupList.AddInt(key, ProtName(curves[key]));
  LookupList.WriteTo(file, level);
}

void TLibExp_IEC::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtRelay::WriteColumnCaptions(file, level);
  WriteColumnCaption(file, level, 4, ExportCaption(8017, 20));
  WriteColumnCaption(file, level, 5, QStringLiteral("Characteristic"));
  WriteCaptionGroup(QStringLiteral("col6"), QStringLiteral("Plug Setting Multiple"),
                    {QStringLiteral("Min."), QStringLiteral("Max."), QStringLiteral("to Continue Operation")}, file,
                    level);
  WriteElementIndicatorCaptions(QStringLiteral("col7"), file, level);
  WriteColumnCaption(file, level, 8, QStringLiteral("No. of Elements"));
  for (const auto &[column, top] : {std::pair{9, "Phase"}, std::pair{10, "Earth"}}) {
    const QString name = QStringLiteral("col%1").arg(column);
    file.Add(MarkupOpenTag(level, name));
    file.Add(XmlTextElement(level + 1, QStringLiteral("topcol"), ProtName(top) + QStringLiteral(" Element Data")));
    WriteCaptionGroup(QStringLiteral("botcol1"), QStringLiteral("Curve"),
                      {QStringLiteral("Constant"), QStringLiteral("Index")}, file, level + 1);
    WriteSettingRangeColumns(QStringLiteral("botcol"), file, false, 2, level + 1);
    file.Add(MarkupCloseTag(level, name));
  }
  WriteDirectionalCaptions(QStringLiteral("col11"), file, level);
}

namespace {

QString TimeMultiplierHead() {
  return QStringLiteral("\n!\n! Each relay record is followed by a record for each of its time multiplier curves.\n"
                        "! Curve records use the following format...\n! MP_TMCurve,KeyName,TM,Npoint,") +
         DoubleQuoteStr(QStringLiteral("followed by NPoint sets of (I and T)"));
}

void WriteTimeMultiplierRelay(TKeyValueWriter &out, TDataSet &dataRow, bool single) {
  out.Real("minps", ProtField(dataRow, "REALVAL1"));
  out.Real("maxps", ProtField(dataRow, "REALVAL2"));
  out.Real("psint", ProtField(dataRow, "REALVAL3"));
  if (single) {
    out.Real("mintm", ProtField(dataRow, "REALVAL6"));
    out.Real("maxtm", ProtField(dataRow, "REALVAL7"));
    out.Real("tmint", ProtField(dataRow, "REALVAL8"));
  }
}

} // namespace

TLibExp_SingleTM::TLibExp_SingleTM(bool isXml) : TLibExp_ProtRelay(isXml) {
  Title = QStringLiteral("Relays using a Single Time Multipler Curve");
  Keyword = QStringLiteral("RELAY_SingleTM");
  TableTag = QStringLiteral("relay_singletm");
  MemberKeyword = QStringLiteral("MP_TMCurve");
  MemberValue = "tm";
  MemberHead = TimeMultiplierHead();
  SetColumnTail(QStringLiteral("PhaseInd,EarthInd,NumElms,DirInd,VoltPolar,MinPS,MaxPS,PSInt,MinTM,MaxTM,TMInt,ConvInd,"
                               "LogOff"));
}

void TLibExp_SingleTM::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  WriteElementValues(out, dataRow);
  WriteTimeMultiplierRelay(out, dataRow, true);
  ConvIndLogOff(out, dataRow, "REALVAL4");
}

TLibExp_MultiTM::TLibExp_MultiTM(bool isXml) : TLibExp_ProtRelay(isXml) {
  Title = QStringLiteral("Relays using Multiple Time Multipler Curves");
  Keyword = QStringLiteral("RELAY_MultipleTM");
  TableTag = QStringLiteral("relay_multipletm");
  MemberKeyword = QStringLiteral("MP_TMCurve");
  MemberValue = "tm";
  MemberHead = TimeMultiplierHead();
  SetColumnTail(QStringLiteral("PhaseInd,EarthInd,NumElms,DirInd,VoltPolar,MinPS,MaxPS,PSInt,ConvInd,LogOff"));
}

TLibExp_MultiTM::~TLibExp_MultiTM() = default;

void TLibExp_MultiTM::LoadKeyRecord(TDataSet &keyRow, TDataSet &dataRow, TExportFile &file, int level,
                                    const TLibExportOptions &options) {
  if (IsMultiTmRelayRecord(dataRow)) {
    TLibExp_ProtRelay::LoadKeyRecord(keyRow, dataRow, file, level, options);
    return;
  }
  if (!FSingle) {
    FSingle = std::make_unique<TLibExp_SingleTM>(IsXml());
    FSingle->SetLibrary(Library, LibName);
  }
  const qsizetype before = FSingle->Notices().size();
  FSingle->SetKeyRows(KeyRows);
  FSingle->LoadKeyRecord(keyRow, dataRow, file, level, options);
  FNotices << FSingle->Notices().mid(before);
}

QString TLibExp_MultiTM::GetTitle() const {
  return QStringLiteral("Multi-Point Relays");
}

QString TLibExp_MultiTM::GetTableTag() const {
  return QStringLiteral("relay_multipoint");
}

void TLibExp_MultiTM::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  WriteElementValues(out, dataRow);
  WriteTimeMultiplierRelay(out, dataRow, false);
  ConvIndLogOff(out, dataRow, "REALVAL4");
}

void TLibExp_MultiTM::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtRelay::WriteColumnCaptions(file, level);
  WriteElementIndicatorCaptions(QStringLiteral("col4"), file, level);
  WriteColumnCaption(file, level, 5, QStringLiteral("No. of Elements"));
  WriteDirectionalCaptions(QStringLiteral("col6"), file, level);
  WriteSettingRangeColumns(QStringLiteral("col"), file, true, 7, level);
}

TLibExp_Equ::TLibExp_Equ(bool isXml) : TLibExp_ProtRelay(isXml) {
  Title = QStringLiteral("Relays using an equation");
  Keyword = QStringLiteral("RELAY_EQU");
  TableTag = QStringLiteral("relay_equ");
  SetColumnTail(QStringLiteral("MinMS,MaxMS,PhaseInd,EarthInd,NumElms,DirInd,VoltPolar,MinPS,MaxPS,PSInt,MinTM,MaxTM,"
                               "TMInt,Equation"));
}

void TLibExp_Equ::WriteDeviceValues(TKeyValueWriter &out, TDataSet &dataRow) {
  out.Real("minms", ProtField(dataRow, "REALVAL8"));
  out.Real("maxms", ProtField(dataRow, "REALVAL9"));
  WriteElementValues(out, dataRow);
  const char *const ranges[][2] = {{"minps", "REALVAL2"}, {"maxps", "REALVAL3"}, {"psint", "REALVAL4"},
                                   {"mintm", "REALVAL5"}, {"maxtm", "REALVAL6"}, {"tmint", "REALVAL7"}};
  for (const auto &range : ranges)
    out.Real(range[0], ProtField(dataRow, range[1]));
  // Inner quotes doubled, so that a quote in the equation cannot end the field.
  out.Quoted("equation", TRelayEquation::ReadEquationFromBlob(dataRow));
}

void TLibExp_Equ::WriteColumnCaptions(TExportFile &file, int level) {
  TLibExp_ProtRelay::WriteColumnCaptions(file, level);
  WriteCaptionGroup(QStringLiteral("col4"), QStringLiteral("Multiple of Setting"),
                    {QStringLiteral("Min."), QStringLiteral("Max.")}, file, level);
  WriteElementIndicatorCaptions(QStringLiteral("col5"), file, level);
  WriteColumnCaption(file, level, 6, QStringLiteral("No. of Elements"));
  WriteDirectionalCaptions(QStringLiteral("col7"), file, level);
  WriteSettingRangeColumns(QStringLiteral("col"), file, false, 8, level);
  WriteColumnCaption(file, level, 10, QStringLiteral("Equation"));
}

void RegisterProtectionKeyExporters(TLibExport &exporter) {
  const auto kind = [&](int subclass, auto make) {
    exporter.RegisterExporter(tcProtectionDevice, subclass,
                              [make](bool isXml) -> std::unique_ptr<TLibExp> { return make(isXml); });
  };
  kind(4, [](bool x) { return std::make_unique<TLibExp_IEC>(x); });
  kind(11, [](bool x) { return std::make_unique<TLibExp_Fuse>(x); });
  kind(12, [](bool x) { return std::make_unique<TLibExp_ProtCB>(x, "Circuit Breaker (Integral Relay)", "PROT_CB_IR",
                                                                  "prot_cb_ir"); });
  kind(13, [](bool x) { return std::make_unique<TLibExp_ARC>(x); });
  kind(14, [](bool x) {
    return std::make_unique<TLibExp_ProtCB>(x, "Circuit Breaker (Direct Acting Release)", "PROT_CB_DAR", "prot_cb_dar");
  });
  kind(15, [](bool x) {
    return std::make_unique<TLibExp_ProtCB>(x, "Moulded Case Circuit Breaker", "PROT_CB_MCCB", "prot_cb_mccb");
  });
  kind(16, [](bool x) { return std::make_unique<TLibExp_MCB>(x); });
  kind(400, [](bool x) { return std::make_unique<TLibExp_Equ>(x); });
  kind(4000, [](bool x) { return std::make_unique<TLibExp_MultiTM>(x); });
}
