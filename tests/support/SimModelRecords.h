#pragma once

#include "blox/core/RecObj.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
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
