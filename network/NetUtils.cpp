#include "network/NetUtils.h"

#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/Utils.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <array>

namespace {

TDiagramWindowLister &DiagramWindowLister() {
  static TDiagramWindowLister lister;
  return lister;
}

} // namespace

QString SubstituteHashNumber(const QString &text, int number) {
  QString result = text;
  return result.replace(QLatin1Char('#'), QString::number(number));
}

bool CopyRecordFields(TDataSet &source, TDataSet &destination) {
  try {
    for (int i = 0; i < source.FieldCount(); ++i)
      destination.Fields(i).SetValue(source.Fields(i).Value());
    return true;
  } catch (const std::exception &e) {
    int count = 0;
    ShowInfoMessage(FormatMessageText(2, 3000, 32, {MessageOf(e), source.DisplayName(), destination.DisplayName()}, count));
    return false;
  }
}

bool IsElementRecordActive(const QString &database, const QString &tableName, int32_t typecode, int32_t seqNo) {
  TQuery query(database);
  query.SetSQL(QStringList{QStringLiteral("SELECT STATEID, RECTYPE FROM %1").arg(SqlIdentifier(tableName)),
                           QStringLiteral("WHERE (TYPECODE=:Typecode)"), QStringLiteral("  AND (SEQNO=:Seqno)"),
                           QStringLiteral("ORDER BY STATEID DESC")});
  query.ParamByName(QStringLiteral("Typecode")).SetAsInteger(typecode);
  query.ParamByName(QStringLiteral("Seqno")).SetAsInteger(seqNo);
  query.Open();
  const bool active = !query.IsEmpty() && query.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == RecTypeLive;
  query.Close();
  return active;
}

QString GetProtDeviceTypeText(int32_t kind) {
  struct TKindText {
    int32_t Kind;
    int Number;
  };
  static constexpr TKindText catalogued[] = {{4, 3},  {40, 3},  {400, 3}, {4000, 3}, {11, 0},
                                             {12, 1}, {13, 4}, {14, 2},  {15, 9}};
  for (const TKindText &k : catalogued)
    if (k.Kind == kind)
      return GetMessageText(5, 8017, k.Number);
  return kind == 16 ? QStringLiteral("MCB") : QString();
}

QString GetPlainMessageText(int context, int number) { return StripAmpersands(GetMessageText(5, context, number)); }

void SetDiagramWindowLister(TDiagramWindowLister lister) { DiagramWindowLister() = std::move(lister); }

std::vector<TDiagramWindowSlot> ListDiagramWindowSlots() {
  return DiagramWindowLister() ? DiagramWindowLister()() : std::vector<TDiagramWindowSlot>{};
}

bool SetDashedConnectionInWindows(int32_t netId, int32_t stateId, int32_t typecode, int32_t seqNo, bool dashed) {
  return UpdateHeaderInWindows(netId, stateId, typecode, seqNo,
                               [dashed](TElementHeaderRec &header) { header.DashedConnection = dashed ? 1 : 0; });
}

bool UpdateHeaderInWindows(int32_t netId, int32_t stateId, int32_t typecode, int32_t seqNo,
                           const std::function<void(TElementHeaderRec &)> &change) {
  try {
    if (!DiagramWindowLister())
      return true;
    for (const TDiagramWindowSlot &slot : DiagramWindowLister()()) {
      if (slot.NetId != netId || slot.StateId != stateId || !slot.Headers)
        continue;
      if (TElementHeaderRec *header = slot.Headers->FindElement(typecode, seqNo))
        change(*header);
      if (slot.Refresh)
        slot.Refresh();
    }
    return true;
  } catch (const std::exception &) {
    return false;
  }
}
