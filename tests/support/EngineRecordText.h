#pragma once

#include "engines/tessik/TessikRecords.h"
#include "engines/vostrel/Vostrel.h"
#include "tests/support/RecordingIEC909Engine.h"
#include "tests/support/RecordingLoadflowEngine.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The records an engine received, written as text a line each: the entry, then the record's
// bytes in hexadecimal; each record it references on its own line below, named as the
// recording engine names it. The addresses a record holds belong to one run and are written
// as zeros, so two runs that packed the same records give the same text.
namespace enginerecordtext {

template <class T> std::vector<uint8_t> Cleared(const std::vector<uint8_t> &bytes, const std::function<void(T &)> &clear) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  clear(value);
  std::vector<uint8_t> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

inline std::vector<uint8_t> AsBytes(const std::vector<char> &bytes) { return {bytes.begin(), bytes.end()}; }

inline QString Hex(const std::vector<uint8_t> &bytes) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex());
}

// The name of a referenced record's kind, from the last step of its name.
inline std::string PartKind(const std::string &name) {
  const size_t dot = name.rfind('.');
  std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
  while (!last.empty() && std::isdigit(static_cast<unsigned char>(last.back())))
    last.pop_back();
  return last;
}

// --- The load-flow engine's records ---

inline std::vector<uint8_t> LfEntryBytes(const std::string &entry, const std::vector<uint8_t> &bytes) {
  if (entry == "LoadTxData")
    return Cleared<TLfTxData>(bytes, [](TLfTxData &r) { std::fill(std::begin(r.Windings), std::end(r.Windings), nullptr); });
  if (entry == "LoadIndMachineData")
    return Cleared<TLfIndMachineData>(bytes, [](TLfIndMachineData &r) { r.Cable = nullptr, r.Curve1 = r.Curve2 = nullptr; });
  if (entry == "LoadSyncMachineData")
    return Cleared<TLfSyncMachineData>(bytes, [](TLfSyncMachineData &r) {
      r.NeutralEarth = nullptr, r.Cable = nullptr, r.Transformer = nullptr;
    });
  if (entry == "LoadShuntData")
    return Cleared<TLfShuntData>(bytes, [](TLfShuntData &r) { r.Reserved = nullptr, r.FurnaceBlock = nullptr, r.Models = nullptr; });
  if (entry == "LoadWtgData")
    return Cleared<TLfWtgData>(bytes, [](TLfWtgData &r) {
      r.WindCurve = nullptr, r.Machine = nullptr, r.Models = nullptr, r.ExtParams = nullptr;
    });
  return bytes;
}

inline std::vector<uint8_t> LfPartBytes(const std::string &name, const std::vector<uint8_t> &bytes) {
  const std::string kind = PartKind(name);
  if (kind == "winding")
    return Cleared<TLfWindingData>(bytes, [](TLfWindingData &r) { r.NeutralEarth = nullptr, r.Cable = nullptr; });
  if (kind == "transformer")
    return LfEntryBytes("LoadTxData", bytes);
  if (kind == "machine")
    return LfEntryBytes("LoadIndMachineData", bytes);
  return bytes;
}

// The element records of a load-flow run, from the set-up to the solve.
inline QStringList LfRecordLines(const std::vector<TLfRecordedCall> &calls) {
  QStringList lines;
  for (const TLfRecordedCall &call : calls) {
    if (call.Entry == "SolveCalculation")
      break;
    lines << QString::fromStdString(call.Entry) + ' ' + Hex(LfEntryBytes(call.Entry, call.Record));
    for (const auto &[name, bytes] : call.Parts)
      lines << QStringLiteral("  ") + QString::fromStdString(name) + ' ' + Hex(LfPartBytes(name, bytes));
  }
  return lines;
}

// --- The IEC 60909 engine's records ---

inline std::vector<uint8_t> IecEntryBytes(const QString &entry, const std::vector<uint8_t> &bytes) {
  if (entry == QLatin1String("LoadTxData"))
    return Cleared<TTkTxData>(bytes, [](TTkTxData &r) {
      for (int w = 0; w < 4; ++w)
        r.Windings[w] = nullptr;
    });
  if (entry == QLatin1String("LoadIndMachineData"))
    return Cleared<TTkIndMachineData>(bytes, [](TTkIndMachineData &r) { r.Cable = nullptr; });
  if (entry == QLatin1String("LoadSyncMachineData"))
    return Cleared<TTkSyncMachineData>(bytes, [](TTkSyncMachineData &r) {
      r.NeutralEarth = nullptr, r.Cable = nullptr, r.Transformer = nullptr;
    });
  if (entry == QLatin1String("LoadShuntData"))
    return Cleared<TTkShuntData>(bytes, [](TTkShuntData &r) { r.Reserved = nullptr; });
  return bytes;
}

inline std::vector<uint8_t> IecPartBytes(const std::string &name, const std::vector<uint8_t> &bytes) {
  const std::string kind = PartKind(name);
  if (kind == "winding")
    return Cleared<TTkWindingData>(bytes, [](TTkWindingData &r) { r.NeutralEarth = nullptr, r.Cable = nullptr; });
  if (kind == "transformer")
    return IecEntryBytes(QStringLiteral("LoadTxData"), bytes);
  return bytes;
}

inline QStringList IecRecordLines(const TRecordedIEC909Run &run) {
  QStringList lines{QStringLiteral("SetupCalculation ") +
                    Hex(std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(&run.Setup),
                                             reinterpret_cast<const uint8_t *>(&run.Setup) + sizeof run.Setup))};
  for (const TIecRecordedCall &call : run.Records) {
    lines << call.Entry + ' ' + Hex(IecEntryBytes(call.Entry, AsBytes(call.Bytes)));
    for (const auto &[name, bytes] : call.Parts)
      lines << QStringLiteral("  ") + QString::fromStdString(name) + ' ' + Hex(IecPartBytes(name, AsBytes(bytes)));
  }
  return lines;
}

// --- The captured texts beside the tests ---

inline QStringList ReadLines(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Writes the lines as the captured text of a case: only when the capture is asked for by
// KAVRO_CAPTURE_RECORDS, before a change to how records are packed.
inline void CaptureWhenAsked(const QString &path, const QStringList &lines) {
  if (qEnvironmentVariableIsEmpty("KAVRO_CAPTURE_RECORDS"))
    return;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    file.write((lines.join('\n') + '\n').toLatin1());
}

} // namespace enginerecordtext
