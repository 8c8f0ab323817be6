#pragma once

#include "blox/core/RecObj.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

// Dynamic models written record by record, as a library key's model blob holds them.

// Block type codes of inputs, outputs and external parameters, and the signals of a sensed
// busbar's voltage, a sensed branch's current, a sensed machine's speed and a synchronising
// switch, that the tests' models are made of.
inline constexpr int32_t InputBlock = 100, OutputBlock = 101, ParameterBlock = 104;
inline constexpr int32_t SensedVoltage = 69, BranchCurrent = 72, MachineSpeed = 113, SyncSwitchClosed = 96;

// A block's head record: its type code, and the signal of an input (word 2) or output
// (word 3) block.
inline TRecObj Head(int32_t typeCode, int32_t word2 = 0, int32_t word3 = 0) {
  TRecObj r;
  r.WriteI4(RecObjTypeOffset, typeCode);
  r.WriteI4(8, word2);
  r.WriteI4(12, word3);
  return r;
}
inline TRecObj Body() { return Head(RecObjBodyType); }
inline TRecObj Connection() { return Head(RecObjConnectionType, 1, 2); }
inline TRecObj End(const QString &label) {
  TRecObj r;
  r.WriteI4(RecObjTypeOffset, RecObjEndType);
  r.AddTitle(label);
  return r;
}
// A whole block: head, end.
inline std::vector<TRecObj> Block(int32_t typeCode, const QString &label, int32_t word2 = 0, int32_t word3 = 0) {
  return {Head(typeCode, word2, word3), End(label)};
}
inline std::vector<TRecObj> Join(std::initializer_list<std::vector<TRecObj>> parts) {
  std::vector<TRecObj> all;
  for (const auto &p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The blocks among the records: one a block end.
inline int BlockCount(const std::vector<TRecObj> &records) {
  int count = 0;
  for (const TRecObj &r : records)
    count += r.ReadI4(RecObjTypeOffset) == RecObjEndType ? 1 : 0;
  return count;
}
// The header announcing the blocks, then the records, as the model's library blob of a
// current row (the header carries the record count).
inline QByteArray ModelBlob(int announcedBlocks, const std::vector<TRecObj> &records, int format = 4) {
  TRecObj header;
  header.WriteI4(32, announcedBlocks);
  header.WriteI4(48, format);
  header.WriteI4(52, 1);
  header.WriteI4(92, int32_t(records.size()) + 1);
  QByteArray blob(reinterpret_cast<const char *>(header.Data()), RecObjSize);
  for (const TRecObj &r : records)
    blob.append(reinterpret_cast<const char *>(r.Data()), RecObjSize);
  return blob;
}

// Models as Blox writes them: the first record, each block's head and end records, the
// connection records; and the old layout's chained block records and graphics records.

inline void PutI2(TRecObj &r, int offset, int value) { qToLittleEndian<int16_t>(int16_t(value), r.Data() + offset); }

// The first record: description, version, the constant 1, the signature, Mode, key, model
// type and the number of the record that follows.
inline TRecObj BloxFirstRecord(int32_t mode = 1, int32_t version = 4, const QString &key = "KEY1",
                               const QString &description = "A model", int32_t simType = 0, int32_t next = 2,
                               const QString &signature = "This is a simulation----") {
  TRecObj r;
  r.AddChars(description, 32);
  r.WriteI4(48, version);
  r.WriteI4(52, 1);
  std::memcpy(r.Data() + 56, signature.toLatin1().leftJustified(24, '\0', true).constData(), 24);
  r.WriteI4(88, mode);
  std::memcpy(r.Data() + 96, key.toLatin1().leftJustified(12, '\0', true).constData(), 12);
  r.WriteI4(108, simType);
  r.WriteI4(252, next);
  return r;
}
// A block's end record: its label, place, label offset and output.
inline TRecObj BloxEnd(const QString &label, int x, int y, int labelX, int labelY, double output = -3030.3) {
  TRecObj r;
  r.AddType(RecObjEndType);
  r.AddTitle(label);
  for (int v : {x, y, labelX, labelY})
    r.AddI4(v);
  r.AddR4(output);
  return r;
}
// A section count taken from the points.
inline constexpr int SectionsOfPoints = std::numeric_limits<int>::min();
// A connection record; the section count is the points' less one unless given.
inline TRecObj BloxConnection(int seqNo, int start, int end, std::vector<std::pair<int, int>> points,
                              int parent = -80808, int sections = SectionsOfPoints) {
  TRecObj r;
  r.AddType(RecObjConnectionType);
  for (int v : {seqNo, start, end, 0, sections == SectionsOfPoints ? int(points.size()) - 1 : sections, 0, parent})
    r.AddI4(v);
  for (const auto &[x, y] : points) {
    r.AddI4(x);
    r.AddI4(y);
  }
  return r;
}
// A block record of the old layout's chain: the tag of its title, its kind and the next record.
inline TRecObj LegacyBlock(int32_t typeCode, int titleIndex, int32_t next) {
  TRecObj r;
  r.AddBase(QStringLiteral("B%1").arg(titleIndex, 3, 10, QLatin1Char('0')), typeCode);
  r.WriteI4(252, next);
  return r;
}
inline void MarkGraphics(TRecObj &r) { std::memcpy(r.Data() + 248, "GDF", 4); }
// The first graphics record: the number of records that follow it and the version digits.
inline TRecObj LegacyGraphicsHeader(int following, int firstDigit = 96) {
  TRecObj r;
  r.WriteI4(0, -1);
  r.WriteI4(8, following);
  r.WriteI4(12, firstDigit);
  r.WriteI4(16, 1);
  MarkGraphics(r);
  return r;
}
inline TRecObj LegacyBlockGraphics(int blockNo, int typeCode, int x, int y) {
  TRecObj r;
  r.Data()[4] = 1;
  PutI2(r, 10, x);
  PutI2(r, 12, y);
  PutI2(r, 18, blockNo);
  r.Data()[35] = uint8_t(typeCode);
  MarkGraphics(r);
  return r;
}
inline TRecObj LegacyConnectionGraphics(int start, int end, std::vector<std::pair<int, int>> points,
                                        int sections = SectionsOfPoints) {
  TRecObj r;
  r.Data()[4] = 2;
  PutI2(r, 50, sections == SectionsOfPoints ? int(points.size()) - 1 : sections);
  PutI2(r, 56, start);
  PutI2(r, 58, end);
  for (size_t i = 0; i < points.size() && i < 8; ++i) {
    PutI2(r, 10 + 4 * int(i), points[i].first);
    PutI2(r, 12 + 4 * int(i), points[i].second);
  }
  MarkGraphics(r);
  return r;
}
