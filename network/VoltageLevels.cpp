#include "network/VoltageLevels.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/KavroTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "office/foundation/KavroMonitor.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

const QString LevelsKey = QStringLiteral("SOFTWARE\\Qel Technology Ltd\\KAVRO\\VoltageLevels");
const QString VoltageValue = QStringLiteral("Voltage");
const QString ColourValue = QStringLiteral("Colour");

constexpr int32_t Rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

QString LevelKey(int n) { return LevelsKey + QStringLiteral("\\Level") + QString::number(n); }

// Orders levels by voltage; voltages equal within the float tolerance compare equal.
int CompareVoltages(double a, double b) {
  if (FloatsEqual(a, b, 0))
    return 0;
  return a < b ? -1 : 1;
}

void Trace(const QString &line) { KavroMonitor().SendString(line, 0); }

} // namespace

TVoltageLevels::TVoltageLevels() { SetDefaults(); }

const std::vector<TVoltageLevelRec> &TVoltageLevels::DefaultLevels() {
  static const std::vector<TVoltageLevelRec> defaults{
      {0.4, Rgb(0, 0, 0)},         {3.3, Rgb(128, 0, 0)},      {6.6, Rgb(255, 0, 0)},
      {11.0, Rgb(255, 128, 0)},    {33.0, Rgb(213, 213, 21)},  {66.0, Rgb(0, 255, 0)},
      {132.0, Rgb(0, 0, 255)},     {275.0, Rgb(255, 128, 192)}, {400.0, Rgb(128, 128, 128)},
      {10000.0, Rgb(216, 216, 191)}};
  return defaults;
}

void TVoltageLevels::SetDefaults() { FLevels = DefaultLevels(); }

void TVoltageLevels::InsertSorted(const TVoltageLevelRec &level) {
  const auto at = std::upper_bound(FLevels.begin(), FLevels.end(), level, [](const auto &a, const auto &b) {
    return CompareVoltages(a.Voltage, b.Voltage) < 0;
  });
  FLevels.insert(at, {level.Voltage, std::max<int32_t>(level.Colour, 0)});
}

void TVoltageLevels::AddLevel(int32_t colour, double voltage) {
  if (IndexOfVoltage(voltage) < 0)
    InsertSorted({voltage, colour});
}

void TVoltageLevels::CheckIndex(int index) const {
  if (index < 0 || index >= VoltageLevelCount || index >= Count())
    throw EVoltageLevels(QStringLiteral("TVoltageLevels.CheckIndex: Invalid item index (%1). Must be 0 to 9.")
                             .arg(index));
}

const TVoltageLevelRec &TVoltageLevels::GetLevel(int index) const {
  CheckIndex(index);
  return FLevels[size_t(index)];
}

int TVoltageLevels::IndexOfVoltage(double voltage) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareVoltages(FLevels[size_t(i)].Voltage, voltage) == 0)
      return i;
  return -1;
}

int32_t TVoltageLevels::ColourOfVoltage(double voltage) const {
  for (int i = 0; i < VoltageLevelCount - 1; ++i)
    if (FloatLessOrEqual(voltage, GetLevel(i).Voltage))
      return GetLevel(i).Colour;
  return GetLevel(VoltageLevelCount - 1).Colour;
}

void TVoltageLevels::SetLevelVoltage(int index, double voltage) {
  CheckIndex(index);
  std::vector<TVoltageLevelRec> changed = FLevels;
  if (index == VoltageLevelCount - 2)
    changed[VoltageLevelCount - 1].Voltage = 100 * voltage;
  changed[size_t(index)].Voltage = voltage;
  std::stable_sort(changed.begin(), changed.end(),
                   [](const auto &a, const auto &b) { return CompareVoltages(a.Voltage, b.Voltage) < 0; });
  // Two equal voltages would merge two levels into one and leave the list short.
  const auto same = std::adjacent_find(changed.begin(), changed.end(), [](const auto &a, const auto &b) {
    return CompareVoltages(a.Voltage, b.Voltage) == 0;
  });
  if (same != changed.end())
    throw EVoltageLevels(QStringLiteral("TVoltageLevels.SetLevelVoltage: Value already exists."));
  FLevels = std::move(changed);
}

void TVoltageLevels::SetLevelColour(int index, int32_t colour) {
  CheckIndex(index);
  FLevels[size_t(index)].Colour = std::max<int32_t>(colour, 0);
}

void TVoltageLevels::RequireComplete(const char *operation) const {
  if (Count() != VoltageLevelCount)
    throw EVoltageLevels(QStringLiteral("TVoltageLevels.%1: Invalid number of levels.").arg(QLatin1String(operation)));
}

void TVoltageLevels::Capture() {
  RequireComplete("Capture");
  FCaptured = FLevels;
}

void TVoltageLevels::Restore() {
  RequireComplete("Restore");
  if (FCaptured.size() == size_t(VoltageLevelCount))
    FLevels = FCaptured;
}

bool TVoltageLevels::IsModified() const {
  if (FCaptured.empty())
    return false;
  if (FLevels.size() != FCaptured.size())
    return true;
  for (size_t i = 0; i < FLevels.size(); ++i)
    if (CompareVoltages(FLevels[i].Voltage, FCaptured[i].Voltage) != 0 || FLevels[i].Colour != FCaptured[i].Colour)
      return true;
  return false;
}

void TVoltageLevels::Assign(const TVoltageLevels &source) {
  source.RequireComplete("Assign");
  FLevels = source.FLevels;
}

void TVoltageLevels::LoadFromRegistry() {
  Clear();
  TqvRegistry reg(pkCurrentUser, raRead);
  if (!reg.KeyExists(LevelsKey)) {
    SetDefaults();
    return;
  }
  for (int n = 0; n < VoltageLevelCount; ++n) {
    try {
      if (!reg.OpenKeyReadOnly(LevelKey(n)))
        continue;
      if (reg.ValueExists(VoltageValue) && reg.ValueExists(ColourValue))
        AddLevel(reg.ReadInteger(ColourValue), reg.ReadFloat(VoltageValue));
    } catch (const Exception &e) {
      Trace(QStringLiteral("TVoltageLevels.LoadFromRegistry: Level%1: %2").arg(n).arg(e.Message()));
    }
    reg.CloseKey();
  }
  for (const TVoltageLevelRec &level : DefaultLevels()) {
    if (Count() >= VoltageLevelCount)
      break;
    AddLevel(level.Colour, level.Voltage);
  }
}

void TVoltageLevels::SaveToRegistry() const {
  RequireComplete("SaveToRegistry");
  TqvRegistry reg(pkCurrentUser, raAll);
  for (int n = 0; n < VoltageLevelCount; ++n) {
    if (!reg.OpenKey(LevelKey(n), true))
      throw EVoltageLevels(QStringLiteral("TVoltageLevels.SaveToRegistry: Unable to open Level%1.").arg(n));
    reg.WriteFloat(VoltageValue, FLevels[size_t(n)].Voltage);
    reg.WriteInteger(ColourValue, FLevels[size_t(n)].Colour);
    reg.CloseKey();
  }
}

bool TVoltageLevels::LoadFromNetworkBlob(const QByteArray &blob, QString &reason) {
  if (blob.size() < 5) {
    reason = QStringLiteral("no levels stored (%1 bytes)").arg(blob.size());
    return false;
  }
  int32_t count = 0;
  ReadIntegerFromBlob(blob, count, 0);
  if (count != VoltageLevelCount || blob.size() != 4 + VoltageLevelBlobItemSize * VoltageLevelCount) {
    reason = QStringLiteral("%1 bytes holding a count of %2, where exactly %3 levels are expected")
                 .arg(blob.size())
                 .arg(count)
                 .arg(VoltageLevelCount);
    return false;
  }
  std::vector<TVoltageLevelRec> read;
  for (int k = 0; k < VoltageLevelCount; ++k) {
    const char *item = blob.constData() + 4 + VoltageLevelBlobItemSize * k;
    const double voltage = qFromLittleEndian<double>(item);
    if (!std::isfinite(voltage)) {
      reason = QStringLiteral("level %1 has no valid voltage").arg(k);
      return false;
    }
    read.push_back({voltage, qFromLittleEndian<int32_t>(item + 8)});
  }
  Clear();
  for (const TVoltageLevelRec &level : read)
    InsertSorted(level);
  return true;
}

QByteArray TVoltageLevels::SaveToNetworkBlob() const {
  RequireComplete("SaveToNetwork");
  QByteArray blob;
  int offset = WriteIntegerToBlob(blob, Count(), 0);
  for (const TVoltageLevelRec &level : FLevels) {
    char item[VoltageLevelBlobItemSize] = {};
    qToLittleEndian(level.Voltage, item);
    qToLittleEndian(level.Colour, item + 8);
    WriteBlobBytesAdvance(blob, item, VoltageLevelBlobItemSize, offset);
  }
  return blob;
}

void TVoltageLevels::LoadForNetwork(int netId) { LoadFromNetworkTable(WorkingTableName(TNetworkTableKind::NT, netId)); }

void TVoltageLevels::LoadFromTable(const QString &tableName) { LoadFromNetworkTable(tableName); }

void TVoltageLevels::LoadFromNetworkTable(const QString &tableName) { LoadFromNetworkTable(tableName, WorkingDBAlias); }

void TVoltageLevels::LoadFromNetworkTable(const QString &tableName, const QString &databaseName) {
  Clear();
  QString reason;
  try {
    TQuery query{databaseName};
    query.SetSQL(QStringList{QStringLiteral("SELECT * FROM %1").arg(SqlIdentifier(tableName)), QStringLiteral("WHERE RECTYPE=1")});
    query.Open();
    if (query.IsEmpty())
      reason = QStringLiteral("no network record");
    else if (LoadFromNetworkBlob(query.FieldByName(QStringLiteral("NET_IMAGE")).AsBytes(), reason))
      return;
  } catch (const Exception &e) {
    reason = e.Message();
  }
  Trace(QStringLiteral("TVoltageLevels.LoadFromNetworkTable: %1: %2; the user's levels are used.").arg(tableName, reason));
  LoadFromRegistry();
}

void TVoltageLevels::SaveToNetwork(int netId) const {
  const QByteArray blob = SaveToNetworkBlob();
  KavroTable::TTable_NT table(netId);
  if (!table.FindKey({netId, 0, 1}))
    throw EVoltageLevels(QStringLiteral("TVoltageLevels.SaveToNetwork: Unable to locate NT record."));
  table.Edit();
  table.FieldByName(QStringLiteral("NET_IMAGE")).SetAsBytes(blob);
  table.Post();
}
