#pragma once

#include "tests/support/DosRecordBytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <map>
#include <utility>
#include <vector>

// The files of an old DOS library written byte by byte: the 128-byte data records in order
// (record 1 first) and the index of 80-byte records, whose header gives for each type code the
// first index record of its keys and their count, the keys lying ten to a record.
class TDosLibraryFiles {
public:
  // Appends the records as one chain, each linking to the next; the first one's number (from 1).
  int AddChain(std::vector<TDosRecordBytes> records) {
    const int first = int(FData.size()) + 1;
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
      records[i].Link(first + int(i) + 1);
    for (const TDosRecordBytes &record : records)
      FData.push_back(record);
    return first;
  }
  TDosRecordBytes &Record(int number) { return FData.at(std::size_t(number - 1)); }
  // A key of the type code: its 4 name bytes and its first data record (from 1).
  void Key(int typeCode, const QByteArray &name, int dataRecord) {
    FKeys[typeCode].push_back({name.leftJustified(4, '\0', true), dataRecord});
  }
  // The index record the type code's keys start at (from 1); by default each kind's keys
  // follow those of the kinds before it.
  void KeysFrom(int typeCode, int indexRecord) { FFirst[typeCode] = indexRecord; }
  // A header count other than the number of keys listed.
  void Count(int typeCode, int count) { FCount[typeCode] = count; }

  QByteArray Index() const {
    QByteArray index(80, '\0');
    int next = 2;
    for (const auto &[typeCode, keys] : FKeys) {
      const auto first = FFirst.find(typeCode);
      const int at = first == FFirst.end() ? next : first->second;
      const auto count = FCount.find(typeCode);
      Put(index, (typeCode - 1) * 4, at, 2);
      Put(index, (typeCode - 1) * 4 + 2, count == FCount.end() ? int(keys.size()) : count->second, 2);
      for (std::size_t n = 0; n < keys.size(); ++n) {
        const int record = at - 1 + int(n / 10);
        const int offset = record * 80 + int(n % 10) * 8;
        if (index.size() < (record + 1) * 80)
          index.append(QByteArray((record + 1) * 80 - index.size(), '\0'));
        index.replace(offset, 4, keys[n].first);
        Put(index, offset + 4, keys[n].second, 4);
      }
      next = int(index.size() / 80) + 1;
    }
    return index;
  }
  QByteArray Data() const { return DosLibFileBytes(FData); }

  // Writes "<prefix>LIB.INX" and "<prefix>LIB.DTA" (names as given) into the folder.
  void Write(const QString &folder, const QString &indexName, const QString &dataName) const {
    WriteFile(folder + "/" + indexName, Index());
    WriteFile(folder + "/" + dataName, Data());
  }
  static void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      file.write(bytes);
  }

private:
  static void Put(QByteArray &bytes, int offset, int value, int size) {
    for (int i = 0; i < size; ++i)
      bytes[offset + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
  }

  std::vector<TDosRecordBytes> FData;
  std::map<int, std::vector<std::pair<QByteArray, int>>> FKeys;
  std::map<int, int> FFirst;
  std::map<int, int> FCount;
};

// A block record of a DOS dynamic model: its block number at bytes 1 to 3 and its kind.
inline TDosRecordBytes DosModelBlock(int number, int kind) {
  return TDosRecordBytes().Byte(0, 3).Text(1, QByteArray::number(number).rightJustified(3, '0')).Int32(4, kind);
}

// A signal record of a DOS model's signal file: its owner value (0 for a model's), kind, model
// name and the record numbers it refers to.
struct TDosSignal {
  int Owner = 0;
  int Kind = 1;
  QByteArray Model;
  int First = 0;  // kind 1: byte 24; kind 2: byte 52
  int Second = 0; // kind 2: byte 54
};
inline TDosRecordBytes DosSignalRecord(const TDosSignal &s) {
  TDosRecordBytes record(96);
  record.Int32(0, s.Owner).Byte(4, uint8_t(s.Kind)).Byte(5, uint8_t(s.Model.size())).Text(6, s.Model);
  if (s.Kind == 1)
    record.Int16(24, int16_t(s.First));
  else
    record.Int16(52, int16_t(s.First)).Int16(54, int16_t(s.Second));
  return record;
}
// Record 0 is the file's header.
inline QByteArray DosSignalFile(const std::vector<TDosSignal> &list) {
  QByteArray file(96, '\0');
  for (const TDosSignal &s : list)
    file += DosSignalRecord(s).Bytes();
  return file;
}

// A block-name list of lines of 63 characters without line ends: the line that says where the
// list starts and how many names it holds, and line k of the list naming block k.
inline QByteArray BlockNameListFile(int first = 3, int count = 100, int lines = 102) {
  QByteArray bytes;
  for (int line = 1; line <= lines; ++line) {
    QByteArray text;
    if (line == 2)
      text = "Simulation block list =" + QByteArray::number(first) + "," + QByteArray::number(count);
    else if (line >= first)
      text = "Block " + QByteArray::number(line - first + 1);
    bytes += text.leftJustified(63, ' ', true);
  }
  return bytes;
}
