#include "studies/ProtectionRecords.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroDBTables.h"
#include "foundation/KavroGlobal.h"
#include "foundation/NetLibrary.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/RelayEquation.h"

namespace {

constexpr int SecondCurveStage = 64; // stage flags of a relay that runs on its second curve alone
constexpr int OwnRangeKey = 1;       // a multi-point key's REALVAL5: the key gives its own range

int32_t DeviceInt(TDataSet &row, const char *column) { return row.FieldByName(QLatin1String(column)).AsInteger(); }
float DeviceReal(TDataSet &row, const char *column) { return float(row.FieldByName(QLatin1String(column)).AsFloat()); }
QString DeviceText(TDataSet &row, const char *column) { return row.FieldByName(QLatin1String(column)).AsString(); }

template <class TRec> void SetDeviceLinks(TRec &r, std::span<galdric::TProtLinkRec> links) {
  r.LinkCount = int32_t(links.size());
  r.Links = links.empty() ? nullptr : links.data();
}

// The element row's position in the network: its number, kind, parent and busbar.
template <class TRec> void SetDevicePlace(TRec &r, TDataSet &ed) {
  r.Seqno = DeviceInt(ed, "SEQNO");
  r.TypeCode = DeviceInt(ed, "TYPECODE");
  r.ParentSeq = DeviceInt(ed, "PARENTSEQ");
  r.ParentTc = DeviceInt(ed, "PARENTTC");
  r.Busbar1 = DeviceInt(ed, "BUSBAR1");
}

template <class TRec> void SetDeviceKeyTexts(TRec &r, TDataSet &kt) {
  SetFixedText12(DeviceText(kt, "KEYNAME"), r.KeyName);
  SetFixedText40(DeviceText(kt, "DESCRIPTION"), r.Description);
}

galdric::TRelayHead BuildRelayHead(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags, std::span<galdric::TProtLinkRec> links,
                     bool keyRealVal1) {
  galdric::TRelayHead h{};
  SetDevicePlace(h, ed);
  SetDeviceLinks(h, links);
  SetFixedText12(DeviceText(ed, "ELEMENT_NAME"), h.ElementName);
  h.IntVal4 = DeviceInt(ed, "INTVAL4");
  h.RealVal1 = DeviceReal(ed, "REALVAL1");
  h.LibRealVal20 = DeviceReal(ld, "REALVAL20");
  h.RealVal2 = DeviceReal(ed, "REALVAL2");
  h.RealVal3 = DeviceReal(ed, "REALVAL3");
  h.LibRealVal1 = keyRealVal1 ? DeviceReal(ld, "REALVAL1") : 0.0f;
  h.RealVal4 = DeviceReal(ed, "REALVAL4");
  SetDeviceKeyTexts(h, kt);
  h.StageFlags = stageFlags;
  return h;
}

} // namespace

TKeyDataAt KeyDataOf(TNetLibrary &libraries) {
  return [&libraries](int library, int32_t keyCode) -> TDataSet & {
    libraries.LocateKey(library, keyCode, 0);
    return *libraries.CurrentDataTable;
  };
}

galdric::TProtLinkRec BuildProtLinkRec(TDataSet &element, const TKeyDataAt &keyDataAt) {
  galdric::TProtLinkRec r{};
  SetDevicePlace(r, element);
  if (r.TypeCode == tcBusSection) {
    r.ParentSeq = r.Seqno;
    r.ParentTc = tcBusSection;
  }
  SetFixedText12(DeviceText(element, "ELEMENT_NAME"), r.ElementName);
  r.RealVal3 = DeviceInt(element, "INTVAL3") != 0
                   ? DeviceReal(keyDataAt(DeviceInt(element, "KEY1LIB"), DeviceInt(element, "KEY1CODE")), "REALVAL3")
                   : DeviceReal(element, "REALVAL3");
  return r;
}

galdric::TStdRelayRec BuildStdRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                              std::span<galdric::TProtLinkRec> links) {
  galdric::TStdRelayRec r{};
  r.Head = BuildRelayHead(ed, ld, kt, stageFlags, links, true);
  r.RealVal5 = DeviceReal(ed, "REALVAL5");
  r.LibRealVal9 = DeviceReal(ld, "REALVAL9");
  r.LibRealVal8 = DeviceReal(ld, "REALVAL8");
  r.RealVal6 = DeviceReal(ed, "REALVAL6");
  r.LibRealVal12 = DeviceReal(ld, "REALVAL12");
  r.LibRealVal11 = DeviceReal(ld, "REALVAL11");
  r.RealVal7 = DeviceReal(ed, "REALVAL7");
  r.LibRealVal15 = DeviceReal(ld, "REALVAL15");
  r.LibRealVal14 = DeviceReal(ld, "REALVAL14");
  r.RealVal8 = DeviceReal(ed, "REALVAL8");
  r.LibRealVal18 = DeviceReal(ld, "REALVAL18");
  r.LibRealVal17 = DeviceReal(ld, "REALVAL17");
  r.LibIntVal2 = DeviceInt(ld, "INTVAL2");
  r.LibRealVal7 = DeviceReal(ld, "REALVAL7");
  r.LibRealVal6 = DeviceReal(ld, "REALVAL6");
  r.LibRealVal21 = DeviceReal(ld, "REALVAL21");
  r.LibRealVal2 = DeviceReal(ld, "REALVAL2");
  r.LibRealVal3 = DeviceReal(ld, "REALVAL3");
  r.LibRealVal4 = DeviceReal(ld, "REALVAL4");
  r.LibRealVal5 = DeviceReal(ld, "REALVAL5");
  return r;
}

galdric::TEquRelayRec BuildEquRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                              std::span<galdric::TProtLinkRec> links) {
  galdric::TEquRelayRec r{};
  r.Head = BuildRelayHead(ed, ld, kt, stageFlags, links, true);
  r.RealVal5 = DeviceReal(ed, "REALVAL5");
  r.LibRealVal2 = DeviceReal(ld, "REALVAL2");
  r.LibRealVal3 = DeviceReal(ld, "REALVAL3");
  r.RealVal6 = DeviceReal(ed, "REALVAL6");
  r.LibRealVal5 = DeviceReal(ld, "REALVAL5");
  r.LibRealVal6 = DeviceReal(ld, "REALVAL6");
  r.RealVal7 = DeviceReal(ed, "REALVAL7");
  r.SecondLibRealVal2 = r.LibRealVal2;
  r.SecondLibRealVal3 = r.LibRealVal3;
  r.RealVal8 = DeviceReal(ed, "REALVAL8");
  r.SecondLibRealVal5 = r.LibRealVal5;
  r.SecondLibRealVal6 = r.LibRealVal6;
  r.LibRealVal8 = DeviceReal(ld, "REALVAL8");
  r.LibRealVal9 = DeviceReal(ld, "REALVAL9");
  SetFixedText80(TRelayEquation::ReadEquationFromBlob(ld), r.Equation);
  return r;
}

galdric::TMpRelayRec BuildMpRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                            std::span<galdric::TProtLinkRec> links, TCurveSettingRange keyRange, const TCurveAt &curveAt) {
  galdric::TMpRelayRec r{};
  r.Head = BuildRelayHead(ed, ld, kt, stageFlags, links, false);
  r.RealVal5 = DeviceReal(ed, "REALVAL5");
  r.LibRealVal1 = DeviceReal(ld, "REALVAL1");
  r.LibRealVal2 = DeviceReal(ld, "REALVAL2");
  r.FirstSetting = DeviceReal(ed, "REALVAL6");
  r.RealVal7 = DeviceReal(ed, "REALVAL7");
  r.SecondSetting = DeviceReal(ed, "REALVAL8");
  const bool ownRange = DeviceInt(ld, "REALVAL5") == OwnRangeKey;
  const TCurveSettingRange range = ownRange ? TCurveSettingRange{DeviceReal(ld, "REALVAL6"), DeviceReal(ld, "REALVAL7")} : keyRange;
  r.FirstRangeLow = range.Low;
  r.FirstRangeHigh = range.High;
  r.FirstFactor = ownRange ? r.FirstSetting : 1.0f;
  r.SecondLibRealVal1 = r.LibRealVal1;
  r.SecondLibRealVal2 = r.LibRealVal2;
  r.SecondRangeLow = r.FirstRangeLow;
  r.SecondRangeHigh = r.FirstRangeHigh;
  r.SecondFactor = ownRange ? r.SecondSetting : 1.0f;
  r.LibIntVal2 = DeviceInt(ld, "INTVAL2");
  r.LibRealVal4 = DeviceReal(ld, "REALVAL4");
  r.FirstCurve = stageFlags == SecondCurveStage ? nullptr : curveAt(r.FirstSetting);
  r.SecondCurve = stageFlags < SecondCurveStage ? nullptr : curveAt(r.SecondSetting);
  return r;
}

galdric::TMsRelayRec BuildMsRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                            std::span<galdric::TProtLinkRec> links) {
  galdric::TMsRelayRec r{};
  SetDevicePlace(r, ed);
  SetDeviceLinks(r, links);
  SetFixedText12(DeviceText(ed, "ELEMENT_NAME"), r.ElementName);
  r.IntVal4 = DeviceInt(ed, "INTVAL4");
  r.RealVal1 = DeviceReal(ed, "REALVAL1");
  r.LibRealVal2 = DeviceReal(ld, "REALVAL2");
  r.RealVal2 = DeviceReal(ed, "REALVAL2");
  r.RealVal3 = DeviceReal(ed, "REALVAL3");
  r.RealVal4 = DeviceReal(ed, "REALVAL4");
  SetDeviceKeyTexts(r, kt);
  r.StageFlags = stageFlags;
  return r;
}

galdric::TTripUnitRec BuildTripUnitRec(TDataSet &ed, TDataSet &kt, TTable_ED &breakers, const TKeyDataAt &keyDataAt) {
  galdric::TTripUnitRec r{};
  r.Seqno = DeviceInt(ed, "SEQNO");
  r.TypeCode = DeviceInt(ed, "TYPECODE");
  r.Busbar1 = DeviceInt(ed, "BUSBAR1");
  SetFixedText12(DeviceText(ed, "ELEMENT_NAME"), r.ElementName);
  r.RealVal2 = DeviceReal(ed, "REALVAL2");
  r.RealVal4 = DeviceReal(ed, "REALVAL4");
  r.IntVal4 = DeviceInt(ed, "INTVAL4");
  SetDeviceKeyTexts(r, kt);
  const int library = DeviceInt(ed, "KEY1LIB");
  const int parentTc = DeviceInt(ed, "PARENTTC");
  const int parentSeq = DeviceInt(ed, "PARENTSEQ");
  const bool raises = breakers.RaiseErrorIfNotFound();
  breakers.SetRaiseErrorIfNotFound(false);
  breakers.LocateElement(parentTc, parentSeq);
  breakers.SetRaiseErrorIfNotFound(raises);
  if (!breakers.ElementFound())
    throw EProtectionRecord(QStringLiteral("The breaker (TC %1, SN %2) of trip unit %3 is missing.")
                                .arg(parentTc)
                                .arg(parentSeq)
                                .arg(DeviceText(ed, "ELEMENT_NAME")));
  r.BreakerParentSeq = DeviceInt(breakers, "PARENTSEQ");
  r.BreakerParentTc = DeviceInt(breakers, "PARENTTC");
  r.BreakerIntVal3 = DeviceInt(breakers, "INTVAL3");
  r.BreakerSeqno = DeviceInt(breakers, "SEQNO");
  r.BreakerTypeCode = DeviceInt(breakers, "TYPECODE");
  SetFixedText12(breakers.GetElementName(), r.BreakerName);
  TDataSet &breakerKey = keyDataAt(library, DeviceInt(breakers, "KEY1CODE"));
  r.BreakerLibIntVal3 = DeviceInt(breakerKey, "INTVAL3");
  r.BreakerLibRealVal3 = DeviceReal(breakerKey, "REALVAL3");
  return r;
}

galdric::TNonIdmtDeviceRec BuildNonIdmtDeviceRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, const TCurveAt &curveAt) {
  galdric::TNonIdmtDeviceRec r{};
  SetDevicePlace(r, ed);
  SetFixedText12(DeviceText(ed, "ELEMENT_NAME"), r.ElementName);
  SetDeviceKeyTexts(r, kt);
  r.Setting = DeviceReal(ed, "REALVAL1");
  r.LibIntVal2 = DeviceInt(ld, "INTVAL2");
  r.LibRealVal1 = DeviceReal(ld, "REALVAL1");
  r.RealVal2 = DeviceReal(ed, "REALVAL2");
  r.Curve = curveAt(r.Setting);
  return r;
}

galdric::TMpCurveRec MpCurveRecFromRow(const QByteArray &curveRow, const QString &deviceName) {
  const TMpCurveBlock block = TMpCurveBlock::FromBytes(curveRow);
  if (block.Count < 0 || block.Count > MpMaxPoints)
    throw EProtectionRecord(QStringLiteral("The curve of protection device %1 holds %2 points; at most %3 are allowed.")
                                .arg(deviceName)
                                .arg(block.Count)
                                .arg(MpMaxPoints));
  galdric::TMpCurveRec r{};
  r.Count = block.Count;
  for (int i = 0; i < MpMaxPoints; ++i) {
    r.X[i] = block.X[i];
    r.Y[i] = block.Y[i];
  }
  return r;
}

namespace {

// The engine's stage flag of each stage bit of a device row, in the engine's order.
struct TStageBit {
  int32_t RowBit;
  int32_t EngineFlag;
};
constexpr TStageBit StageBits[] = {{1, 1}, {4, 2}, {2, 4}, {16, 8}, {32, 16}, {64, 32}, {8, 64}};

constexpr int DeletedRow = -1;
constexpr int InfeedMachine = 10;     // a synchronous machine's INTVAL4: the grid infeed
constexpr int DetailedMachineModel = 4;
constexpr int MarkedForReactances = 2; // a machine's INTVAL6
constexpr int SingleCurveSubclass = 4000;

} // namespace

TProtectionDeviceRow ReadProtectionDeviceRow(TDataSet &ed) {
  TProtectionDeviceRow row;
  row.SeqNo = DeviceInt(ed, "SEQNO");
  row.Kind = DeviceInt(ed, "INTVAL1");
  row.Deleted = DeviceInt(ed, "RECTYPE") == DeletedRow;
  row.InService = DeviceInt(ed, "INTVAL2") != 0;
  row.Name = DeviceText(ed, "ELEMENT_NAME");
  row.Library = DeviceInt(ed, "KEY1LIB");
  row.KeyCode = DeviceInt(ed, "KEY1CODE");
  row.ParentSeq = DeviceInt(ed, "PARENTSEQ");
  return row;
}

int32_t ReadStageBits(TDataSet &ed) { return DeviceInt(ed, "INTVAL5"); }

int32_t ReadStageFlags(TDataSet &ed) {
  const int32_t bits = ReadStageBits(ed);
  int32_t flags = 0;
  for (const TStageBit &b : StageBits)
    if (bits & b.RowBit)
      flags |= b.EngineFlag;
  return flags;
}

bool ReadTripUnitSingleElement(TDataSet &ed) { return DeviceInt(ed, "INTVAL4") != 0; }

bool ReadLiveCircuitBreaker(TDataSet &ed) { return DeviceInt(ed, "RECTYPE") > DeletedRow && DeviceInt(ed, "INTVAL3") > 0; }

bool ReadBreakerHasTripUnit(TDataSet &ed) { return DeviceInt(ed, "INTVAL5") > 0; }

int32_t ReadWindingCount(TDataSet &tx) { return DeviceInt(tx, "INTVAL2"); }

bool IsInfeedMachineRow(TDataSet &machine) { return DeviceInt(machine, "INTVAL4") == InfeedMachine; }

std::optional<TMachineReactances> ReadMachineReactances(TDataSet &machine, TDataSet &data, int option,
                                                        bool applyToSimpleModel) {
  if (DeviceInt(data, "INTVAL3") != DetailedMachineModel)
    return std::nullopt;
  if (DeviceInt(machine, "INTVAL6") != MarkedForReactances && !applyToSimpleModel)
    return std::nullopt;
  TMachineReactances r;
  r.SeqNo = DeviceInt(machine, "SEQNO");
  r.First = DeviceReal(data, "REALVAL11");
  r.Second = DeviceReal(data, option == 2 ? "REALVAL14" : "REALVAL13");
  return r;
}

float ReadCurveSetting(TDataSet &ld) { return DeviceReal(ld, "REALVAL1"); }

bool ReadSingleCurveKey(TDataSet &ld) {
  return DeviceInt(ld, "SUBCLASS") == SingleCurveSubclass && DeviceInt(ld, "REALVAL5") == OwnRangeKey;
}

QByteArray ReadCurveRow(TDataSet &ld) { return ld.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(); }
