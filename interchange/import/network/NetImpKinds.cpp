#include "interchange/import/network/NetImpKinds.h"

#include "interchange/import/network/NetImpBranches.h"
#include "interchange/import/network/NetImpMachines.h"
#include "interchange/import/network/NetImpProtection.h"
#include "interchange/import/network/NetImpTransformers.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

namespace {

template <typename T> TNetImpFactory Reader() {
  return [](TNetImpContext &context, int seqNo, int fieldCount, int typeCode) -> std::unique_ptr<TNetImp> {
    return std::make_unique<T>(context, seqNo, fieldCount, typeCode);
  };
}

// A protection device's reader: a device that names no key is of its record's class.
template <typename T> TNetImpFactory ProtectionReader(int subclass) {
  return [subclass](TNetImpContext &context, int seqNo, int fieldCount, int typeCode) -> std::unique_ptr<TNetImp> {
    auto device = std::make_unique<T>(context, seqNo, fieldCount, typeCode);
    device->KindSubclass = subclass;
    return device;
  };
}

TNetImpFactory BreakerReader(int kind, const char *keyword) {
  return [kind, keyword](TNetImpContext &context, int seqNo, int fieldCount, int typeCode) -> std::unique_ptr<TNetImp> {
    return std::make_unique<TNetImpElm_SW_CB>(context, seqNo, fieldCount, typeCode, kind, QString::fromLatin1(keyword));
  };
}

} // namespace

void SetElementColumn(TTable &table, const char *column, const QVariant &value) {
  table.FieldByName(QLatin1String(column)).SetValue(value);
}

bool SameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

int EmbeddedTypecode(int ownerTypecode, int embeddedKind) {
  return ownerTypecode * 256 + embeddedKind;
}

double BusbarRatedKV(const TNetImpBusbar &busbar) {
  const auto *element = dynamic_cast<const TNetImpElm_Busbar *>(busbar.Busbar());
  return element ? element->KV : 0;
}

void CheckKeyVoltageAtBusbar(TImpObj &owner, const TNetImpBusbar &busbar, double keyKV, const QString &name) {
  if (busbar.Busbar())
    owner.CheckRealAtLeast(keyKV, BusbarRatedKV(busbar), name, QStringLiteral("Busbar nominal voltage"));
}

std::vector<std::pair<QString, TNetImpFactory>> NetImpElementReaders() {
  std::vector<std::pair<QString, TNetImpFactory>> readers{
      {QStringLiteral("Busbar"), Reader<TNetImpElm_Busbar>()},
      {QStringLiteral("Grid"), Reader<TNetImpElm_Grid>()},
      {QStringLiteral("IndMachine"), Reader<TNetImpElm_Ind>()},
      {QStringLiteral("SyncMachine"), Reader<TNetImpElm_Sync>()},
      {QStringLiteral("Line"), Reader<TNetImpElm_Line>()},
      {QStringLiteral("Cable"), Reader<TNetImpElm_Cable>()},
      {QStringLiteral("Series"), Reader<TNetImpElm_Series>()},
      {QStringLiteral("Shunt"), Reader<TNetImpElm_Shunt>()},
      {QStringLiteral("BusSection"), Reader<TNetImpElm_BusSection>()},
      {QStringLiteral("Transformer"), Reader<TNetImpElm_Tx>()},
      {QStringLiteral("CB"), Reader<TNetImpElm_SW_Switch>()},
      {QStringLiteral("Tap"), Reader<TNetImpElm_Tap>()},
      {QStringLiteral("Neutral"), Reader<TNetImpElm_Neut>()},
      {QStringLiteral("CurrentRelayStd"), ProtectionReader<TNetImpElm_CRelayStd>(4)},
      {QStringLiteral("CurrentRelayMs"), ProtectionReader<TNetImpElm_CRelayMs>(40)},
      {QStringLiteral("EmbCable"), Reader<TNetImpElm_EmbCable>()},
      {QStringLiteral("EmbTrf"), Reader<TNetImpElm_EmbTx>()},
      {QStringLiteral("CB_TripUnit"), Reader<TNetImpElm_TripUnit>()}};
  for (const char *winding : {"Winding1", "Winding2", "Winding3", "Winding4"})
    readers.emplace_back(QString::fromLatin1(winding), Reader<TNetImpElm_Wdg>());
  const std::pair<int, const char *> fuses[] = {{11, "Fuse"}, {16, "Prot_CB_MCB"}};
  for (const auto &[subclass, keyword] : fuses)
    readers.emplace_back(QString::fromLatin1(keyword), ProtectionReader<TNetImpElm_Prot1>(subclass));
  const std::pair<int, const char *> breaking[] = {{12, "Prot_CB_IR"}, {14, "Prot_CB_DAR"}, {15, "Prot_CB_MCCB"}, {13, "ARC"}};
  for (const auto &[subclass, keyword] : breaking)
    readers.emplace_back(QString::fromLatin1(keyword), ProtectionReader<TNetImpElm_ProtSw>(subclass));
  const std::pair<int, const char *> breakers[] = {{1, "CB_Air"}, {2, "CB_MouldedCase"}, {3, "CB_Vacuum"},
                                                   {4, "CB_Oil"}, {5, "CB_SF6"},         {6, "CB_RingMainUnit"}};
  for (const auto &[kind, keyword] : breakers)
    readers.emplace_back(QString::fromLatin1(keyword), BreakerReader(kind, keyword));
  return readers;
}
