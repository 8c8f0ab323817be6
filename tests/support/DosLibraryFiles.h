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

// A DOS library record of a line: 33 kV, ratings 0.4/0.35/0.3 kA, ohms, R as given, X 0.35,
// B 2.5, R0 0.3, X0 1.05, B0 1.2.
inline TDosRecordBytes DosLineRecord(float r = 0.12f) {
  TDosRecordBytes record;
  record.Single(32, 0.4f).Single(36, 0.35f).Single(40, 0.3f).Single(44, 33.0f).Int32(48, 2);
  record.Single(52, r).Single(56, 0.35f).Single(60, 2.5f).Single(64, 0.3f).Single(68, 1.05f).Single(72, 1.2f);
  return record;
}

// A DOS library record of a shunt of the type (1 to 20 convert) with six values.
inline TDosRecordBytes DosShuntRecord(int type) {
  TDosRecordBytes record;
  record.Int32(32, type);
  for (int n = 0; n < 6; ++n)
    record.Single(36 + 4 * n, 0.5f + float(n));
  return record;
}

// The template models of the fixed AVR and governor types, written into a program folder:
// AS21 and the governors' SSG1 and SSG5 with the blocks (numbered 1, 2, ...) of the kinds their
// fill rules write; AS22 cut short after record 2. Each model's first record starts with
// "<name> template". Signals: one of AS21, two of SSG5 (the second refers to the first and
// to AS21's). The block-name list names block k "Block k".
inline void WriteAvrTemplates(const QString &folder) {
  const auto model = [](const QByteArray &name, const std::vector<int> &kinds) {
    std::vector<TDosRecordBytes> records{TDosRecordBytes().Text(0, name + " template")};
    for (std::size_t i = 0; i < kinds.size(); ++i)
      records.push_back(DosModelBlock(int(i) + 1, kinds[i]));
    return records;
  };
  const std::vector<int> governor{4, 1, 5, 7, 1, 2, 14, 2, 9};
  TDosLibraryFiles templates;
  templates.Key(12, "AS21", templates.AddChain(model("AS21", {4, 1, 5, 7, 3, 1, 24, 5, 3, 9})));
  templates.Key(12, "AS22", templates.AddChain(model("AS22", {4, 1})));
  templates.Key(13, "SSG1", templates.AddChain(model("SSG1", governor)));
  templates.Key(13, "SSG5", templates.AddChain(model("SSG5", governor)));
  templates.Write(folder, "AVRLIB.INX", "AVRLIB.DTA");
  TDosLibraryFiles::WriteFile(folder + "/AVRLIB.SGF",
                              DosSignalFile({{0, 1, "AS21", 0}, {0, 1, "SSG5", 0}, {0, 2, "SSG5", 2, 1}}));
  TDosLibraryFiles::WriteFile(folder + "/EP2.MN0", BlockNameListFile());
}

// A DOS AVR key of the fixed type: its description and parameters (r36 0.04, r88 5, r96 0.2,
// r100 0.1) and, in its second record, the type number.
inline std::vector<TDosRecordBytes> DosAvrKey(int typeNumber) {
  TDosRecordBytes first;
  first.Text(0, "Exciter of unit 1").Single(36, 0.04f).Single(88, 5.0f).Single(96, 0.2f).Single(100, 0.1f);
  return {first, TDosRecordBytes().Int32(0, typeNumber)};
}
// A DOS governor key of the fixed type: r36 as given, r40 0.5, r44 0.25, and r48 to r88 each
// its offset / 8.
inline std::vector<TDosRecordBytes> DosGovernorKey(int typeNumber, float r36) {
  TDosRecordBytes first;
  first.Text(0, "Governor of unit 1").Int32(32, typeNumber).Single(36, r36).Single(40, 0.5f).Single(44, 0.25f);
  for (int offset = 48; offset <= 88; offset += 4)
    first.Single(offset, float(offset) / 8.0f);
  return {first};
}
// A user-built DOS simulation: its first record marked, then blocks 3, 12, 3, 3, 12, ...
inline std::vector<TDosRecordBytes> DosSimulation(int blocks = 3) {
  std::vector<TDosRecordBytes> chain{TDosRecordBytes().Text(0, "Own exciter").Text(56, "This is a simulation----")};
  for (int n = 0; n < blocks; ++n)
    chain.push_back(DosModelBlock(n % 3 == 1 ? 12 : 3, 1));
  return chain;
}
