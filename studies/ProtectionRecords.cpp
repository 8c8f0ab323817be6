#include "studies/ProtectionRecords.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroDBTables.h"
#include "foundation/KavroGlobal.h"
#include "foundation/NetLibrary.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/MpCurveData.h"
#include "protection/models/core/RelayEquation.h"

using namespace galdric;

namespace {

constexpr int SecondCurveStage = 64; // stage flags of a relay that runs on its second curve alone
constexpr int OwnRangeKey = 1;       // a multi-point key's REALVAL5: the key gives its own range

int32_t Int(TDataSet &row, const char *column) { return row.FieldByName(QLatin1String(column)).AsInteger(); }
float Real(TDataSet &row, const char *column) { return float(row.FieldByName(QLatin1String(column)).AsFloat()); }
QString Text(TDataSet &row, const char *column) { return row.FieldByName(QLatin1String(column)).AsString(); }

template <class TRec> void SetLinks(TRec &r, std::span<TProtLinkRec> links) {
  r.LinkCount = int32_t(links.size());
  r.Links = links.empty() ? nullptr : links.data();
}

// The element row's position in the network: its number, kind, parent and busbar.
template <class TRec> void SetPlace(TRec &r, TDataSet &ed) {
  r.Seqno = Int(ed, "SEQNO");
  r.TypeCode = Int(ed, "TYPECODE");
  r.ParentSeq = Int(ed, "PARENTSEQ");
  r.ParentTc = Int(ed, "PARENTTC");
  r.Busbar1 = Int(ed, "BUSBAR1");
}

template <class TRec> void SetKeyTexts(TRec &r, TDataSet &kt) {
  SetFixedText12(Text(kt, "KEYNAME"), r.KeyName);
  SetFixedText40(Text(kt, "DESCRIPTION"), r.Description);
}

TRelayHead RelayHead(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags, std::span<TProtLinkRec> links,
                     bool keyRealVal1) {
  TRelayHead h{};
  SetPlace(h, ed);
  SetLinks(h, links);
  SetFixedText12(Text(ed, "ELEMENT_NAME"), h.ElementName);
  h.IntVal4 = Int(ed, "INTVAL4");
  h.RealVal1 = Real(ed, "REALVAL1");
  h.LibRealVal20 = Real(ld, "REALVAL20");
  h.RealVal2 = Real(ed, "REALVAL2");
  h.RealVal3 = Real(ed, "REALVAL3");
  h.LibRealVal1 = keyRealVal1 ? Real(ld, "REALVAL1") : 0.0f;
  h.RealVal4 = Real(ed, "REALVAL4");
  SetKeyTexts(h, kt);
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

TProtLinkRec BuildProtLinkRec(TDataSet &element, const TKeyDataAt &keyDataAt) {
  TProtLinkRec r{};
  SetPlace(r, element);
  if (r.TypeCode == tcBusSection) {
    r.ParentSeq = r.Seqno;
    r.ParentTc = tcBusSection;
  }
  SetFixedText12(Text(element, "ELEMENT_NAME"), r.ElementName);
  r.RealVal3 = Int(element, "INTVAL3") != 0
                   ? Real(keyDataAt(Int(element, "KEY1LIB"), Int(element, "KEY1CODE")), "REALVAL3")
                   : Real(element, "REALVAL3");
  return r;
}

TStdRelayRec BuildStdRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                              std::span<TProtLinkRec> links) {
  TStdRelayRec r{};
  r.Head = RelayHead(ed, ld, kt, stageFlags, links, true);
  r.RealVal5 = Real(ed, "REALVAL5");
  r.LibRealVal9 = Real(ld, "REALVAL9");
  r.LibRealVal8 = Real(ld, "REALVAL8");
  r.RealVal6 = Real(ed, "REALVAL6");
  r.LibRealVal12 = Real(ld, "REALVAL12");
  r.LibRealVal11 = Real(ld, "REALVAL11");
  r.RealVal7 = Real(ed, "REALVAL7");
  r.LibRealVal15 = Real(ld, "REALVAL15");
  r.LibRealVal14 = Real(ld, "REALVAL14");
  r.RealVal8 = Real(ed, "REALVAL8");
  r.LibRealVal18 = Real(ld, "REALVAL18");
  r.LibRealVal17 = Real(ld, "REALVAL17");
  r.LibIntVal2 = Int(ld, "INTVAL2");
  r.LibRealVal7 = Real(ld, "REALVAL7");
  r.LibRealVal6 = Real(ld, "REALVAL6");
  r.LibRealVal21 = Real(ld, "REALVAL21");
  r.LibRealVal2 = Real(ld, "REALVAL2");
  r.LibRealVal3 = Real(ld, "REALVAL3");
  r.LibRealVal4 = Real(ld, "REALVAL4");
  r.LibRealVal5 = Real(ld, "REALVAL5");
  return r;
}

TEquRelayRec BuildEquRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                              std::span<TProtLinkRec> links) {
  TEquRelayRec r{};
  r.Head = RelayHead(ed, ld, kt, stageFlags, links, true);
  r.RealVal5 = Real(ed, "REALVAL5");
  r.LibRealVal2 = Real(ld, "REALVAL2");
  r.LibRealVal3 = Real(ld, "REALVAL3");
  r.RealVal6 = Real(ed, "REALVAL6");
  r.LibRealVal5 = Real(ld, "REALVAL5");
  r.LibRealVal6 = Real(ld, "REALVAL6");
  r.RealVal7 = Real(ed, "REALVAL7");
  r.SecondLibRealVal2 = r.LibRealVal2;
  r.SecondLibRealVal3 = r.LibRealVal3;
  r.RealVal8 = Real(ed, "REALVAL8");
  r.SecondLibRealVal5 = r.LibRealVal5;
  r.SecondLibRealVal6 = r.LibRealVal6;
  r.LibRealVal8 = Real(ld, "REALVAL8");
  r.LibRealVal9 = Real(ld, "REALVAL9");
  SetFixedText80(TRelayEquation::ReadEquationFromBlob(ld), r.Equation);
  return r;
}

TMpRelayRec BuildMpRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                            std::span<TProtLinkRec> links, TCurveSettingRange keyRange, const TCurveAt &curveAt) {
  TMpRelayRec r{};
  r.Head = RelayHead(ed, ld, kt, stageFlags, links, false);
  r.RealVal5 = Real(ed, "REALVAL5");
  r.LibRealVal1 = Real(ld, "REALVAL1");
  r.LibRealVal2 = Real(ld, "REALVAL2");
  r.FirstSetting = Real(ed, "REALVAL6");
  r.RealVal7 = Real(ed, "REALVAL7");
  r.SecondSetting = Real(ed, "REALVAL8");
  const bool ownRange = Int(ld, "REALVAL5") == OwnRangeKey;
  const TCurveSettingRange range = ownRange ? TCurveSettingRange{Real(ld, "REALVAL6"), Real(ld, "REALVAL7")} : keyRange;
  r.FirstRangeLow = range.Low;
  r.FirstRangeHigh = range.High;
  r.FirstFactor = ownRange ? r.FirstSetting : 1.0f;
  r.SecondLibRealVal1 = r.LibRealVal1;
  r.SecondLibRealVal2 = r.LibRealVal2;
  r.SecondRangeLow = r.FirstRangeLow;
  r.SecondRangeHigh = r.FirstRangeHigh;
  r.SecondFactor = ownRange ? r.SecondSetting : 1.0f;
  r.LibIntVal2 = Int(ld, "INTVAL2");
  r.LibRealVal4 = Real(ld, "REALVAL4");
  r.FirstCurve = stageFlags == SecondCurveStage ? nullptr : curveAt(r.FirstSetting);
  r.SecondCurve = stageFlags < SecondCurveStage ? nullptr : curveAt(r.SecondSetting);
  return r;
}

TMsRelayRec BuildMsRelayRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, int32_t stageFlags,
                            std::span<TProtLinkRec> links) {
  TMsRelayRec r{};
  SetPlace(r, ed);
  SetLinks(r, links);
  SetFixedText12(Text(ed, "ELEMENT_NAME"), r.ElementName);
  r.IntVal4 = Int(ed, "INTVAL4");
  r.RealVal1 = Real(ed, "REALVAL1");
  r.LibRealVal2 = Real(ld, "REALVAL2");
  r.RealVal2 = Real(ed, "REALVAL2");
  r.RealVal3 = Real(ed, "REALVAL3");
  r.RealVal4 = Real(ed, "REALVAL4");
  SetKeyTexts(r, kt);
  r.StageFlags = stageFlags;
  return r;
}

TTripUnitRec BuildTripUnitRec(TDataSet &ed, TDataSet &kt, TTable_ED &breakers, const TKeyDataAt &keyDataAt) {
  TTripUnitRec r{};
  r.Seqno = Int(ed, "SEQNO");
  r.TypeCode = Int(ed, "TYPECODE");
  r.Busbar1 = Int(ed, "BUSBAR1");
  SetFixedText12(Text(ed, "ELEMENT_NAME"), r.ElementName);
  r.RealVal2 = Real(ed, "REALVAL2");
  r.RealVal4 = Real(ed, "REALVAL4");
  r.IntVal4 = Int(ed, "INTVAL4");
  SetKeyTexts(r, kt);
  const int library = Int(ed, "KEY1LIB");
  const int parentTc = Int(ed, "PARENTTC");
  const int parentSeq = Int(ed, "PARENTSEQ");
  const bool raises = breakers.RaiseErrorIfNotFound();
  breakers.SetRaiseErrorIfNotFound(false);
  breakers.LocateElement(parentTc, parentSeq);
  breakers.SetRaiseErrorIfNotFound(raises);
  if (!breakers.ElementFound())
    throw EProtectionRecord(QStringLiteral("The breaker (TC %1, SN %2) of trip unit %3 is missing.")
                                .arg(parentTc)
                                .arg(parentSeq)
                                .arg(Text(ed, "ELEMENT_NAME")));
  r.BreakerParentSeq = Int(breakers, "PARENTSEQ");
  r.BreakerParentTc = Int(breakers, "PARENTTC");
  r.BreakerIntVal3 = Int(breakers, "INTVAL3");
  r.BreakerSeqno = Int(breakers, "SEQNO");
  r.BreakerTypeCode = Int(breakers, "TYPECODE");
  SetFixedText12(breakers.GetElementName(), r.BreakerName);
  TDataSet &breakerKey = keyDataAt(library, Int(breakers, "KEY1CODE"));
  r.BreakerLibIntVal3 = Int(breakerKey, "INTVAL3");
  r.BreakerLibRealVal3 = Real(breakerKey, "REALVAL3");
  return r;
}

TNonIdmtDeviceRec BuildNonIdmtDeviceRec(TDataSet &ed, TDataSet &ld, TDataSet &kt, const TCurveAt &curveAt) {
  TNonIdmtDeviceRec r{};
  SetPlace(r, ed);
  SetFixedText12(Text(ed, "ELEMENT_NAME"), r.ElementName);
  SetKeyTexts(r, kt);
  r.Setting = Real(ed, "REALVAL1");
  r.LibIntVal2 = Int(ld, "INTVAL2");
  r.LibRealVal1 = Real(ld, "REALVAL1");
  r.RealVal2 = Real(ed, "REALVAL2");
  r.Curve = curveAt(r.Setting);
  return r;
}

TMpCurveRec MpCurveRecFromRow(const QByteArray &curveRow, const QString &deviceName) {
  const TMpCurveBlock block = TMpCurveBlock::FromBytes(curveRow);
  if (block.Count < 0 || block.Count > MpMaxPoints)
    throw EProtectionRecord(QStringLiteral("The curve of protection device %1 holds %2 points; at most %3 are allowed.")
                                .arg(deviceName)
                                .arg(block.Count)
                                .arg(MpMaxPoints));
  TMpCurveRec r{};
  r.Count = block.Count;
  for (int i = 0; i < MpMaxPoints; ++i) {
    r.X[i] = block.X[i];
    r.Y[i] = block.Y[i];
  }
  return r;
}
