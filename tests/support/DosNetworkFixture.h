#pragma once

#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/dos/DosConvert.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/records/ConvertDosLibrary.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DosLibraryFiles.h"
#include "tests/support/MainWindowFixture.h"

#include <QDir>

#include <map>
#include <vector>

// The files of an old DOS network written byte by byte: the system data file (144-byte records:
// header, network record, base values, then the element records), the graphics file (95-byte
// records: header, then the drawings) and the study files.
class TDosNetworkFiles {
public:
  TDosNetworkFiles() {
    System.push_back(TDosRecordBytes(DosNetRecordSize).Byte(12, DosNetRecordSize));
    System.push_back(TDosRecordBytes(DosNetRecordSize).Text(4, "Z*").Text(8, "Test network"));
    System.push_back(TDosRecordBytes(DosNetRecordSize).Single(4, 100.0f).Single(8, 50.0f));
    Graphics.push_back(TDosRecordBytes(DosGraphicsRecordSize).Byte(12, DosGraphicsRecordSize));
  }
  // An element record (type code and sequence number set); its record index in the file.
  TDosRecordBytes &Element(int typeCode, int seqNo) {
    System.push_back(TDosRecordBytes(DosNetRecordSize).Int16(4, int16_t(seqNo)).Int16(6, int16_t(typeCode)));
    return System.back();
  }
  int LastElementIndex() const { return int(System.size()) - 1; }
  // A graphics record of the kind for the sequence number at (x, y); its number is Graphics.size() - 1.
  TDosRecordBytes &Drawing(int kind, int seqNo, int x, int y) {
    Graphics.push_back(TDosRecordBytes(DosGraphicsRecordSize)
                           .Int16(4, int16_t(x))
                           .Int16(6, int16_t(y))
                           .Byte(8, uint8_t(kind))
                           .Int16(10, int16_t(seqNo)));
    return Graphics.back();
  }
  int LastDrawing() const { return int(Graphics.size()) - 1; }
  // A study file: its header (title, and the load-flow parameters when given), two records the
  // conversion does not read, then status records of (sequence number, type code, status bits).
  struct TStatus {
    int SeqNo, TypeCode, Bits;
  };
  static QByteArray Study(const QByteArray &title, const std::vector<TStatus> &statuses, float pmult = 0) {
    TDosRecordBytes header(DosStudyRecordSize);
    header.Text(0, title);
    if (pmult != 0)
      header.Single(80, pmult).Single(84, 0.95f).Single(88, 1e-4f).Single(92, 1.2f).Int16(96, 1).Int16(98, 40)
          .Int16(100, 1).Single(116, 0.9f).Single(120, 1.05f).Int16(126, 1);
    QByteArray bytes = header.Bytes() + QByteArray(2 * DosStudyRecordSize, '\0');
    for (const TStatus &s : statuses)
      bytes += TDosRecordBytes(DosStudyRecordSize).Int16(0, int16_t(s.SeqNo)).Int16(2, int16_t(s.TypeCode))
                   .Int16(4, int16_t(s.Bits)).Bytes();
    return bytes;
  }
  void Write(const QString &folder, const QString &name = "ABC") const {
    QDir().mkpath(folder);
    QByteArray system, graphics;
    for (const TDosRecordBytes &r : System)
      system += r.Bytes();
    for (const TDosRecordBytes &r : Graphics)
      graphics += r.Bytes();
    TDosLibraryFiles::WriteFile(folder + "/" + name + "SYS.SDF", system + SystemTail);
    TDosLibraryFiles::WriteFile(folder + "/" + name + "SYS.GDF", graphics + GraphicsTail);
    for (const auto &[file, bytes] : Studies)
      TDosLibraryFiles::WriteFile(folder + "/" + file, bytes);
  }

  std::vector<TDosRecordBytes> System;
  std::vector<TDosRecordBytes> Graphics;
  std::map<QString, QByteArray> Studies;
  // Bytes after the last whole record of each file.
  QByteArray SystemTail, GraphicsTail;
};

// Element records of a DOS network, as the DOS program laid them out.
inline TDosRecordBytes &DosBusbar(TDosNetworkFiles &net, int seqNo, float kv, const QByteArray &name = "BUS") {
  return net.Element(1, seqNo).Text(8, name).Single(16, kv);
}
// A line (type 2) or cable (3) between two busbars, with R and X and a DOS key name.
inline TDosRecordBytes &DosBranch(TDosNetworkFiles &net, int typeCode, int seqNo, int busbar1, int busbar2, float r,
                                  float x, const QByteArray &key = "    ") {
  TDosRecordBytes &record = net.Element(typeCode, seqNo).Text(16, "BR" + QByteArray::number(seqNo)).Int32(8, busbar1)
                                .Int32(12, busbar2).Single(28, 1.5f);
  if (typeCode == 2)
    record.Text(32, key).Single(44, 11.0f).Single(56, r).Single(60, x);
  else
    record.Text(36, key).Single(40, 0.4f).Single(44, 11.0f).Int32(48, 2).Single(52, r).Single(56, x);
  return record;
}
inline TDosRecordBytes &DosSwitch(TDosNetworkFiles &net, int seqNo, int parentType, int parentSeq, int busbar) {
  return net.Element(6, seqNo).Text(20, "SW" + QByteArray::number(seqNo)).Int32(8, parentSeq).Int32(12, parentType)
      .Int32(16, busbar);
}
// A graphics record of a switch symbol at a branch end, closed or open.
inline TDosRecordBytes &DosSwitchSymbol(TDosNetworkFiles &net, int seqNo, int end, bool closed, int x = 0, int y = 0) {
  return net.Drawing(6, seqNo, x, y).Int16(50, int16_t(end)).Byte(12, closed ? 1 : 0);
}
// A drawing of the branch family: sub-kind, points after the first.
inline TDosRecordBytes &DosBranchDrawing(TDosNetworkFiles &net, int subKind, int seqNo, QPoint first,
                                         const std::vector<QPoint> &points) {
  TDosRecordBytes &record = net.Drawing(2, seqNo, first.x(), first.y()).Byte(12, uint8_t(subKind))
                                .Byte(38, uint8_t(points.size()));
  for (size_t k = 0; k < points.size() && k < 7; ++k)
    record.Int16(39 + 2 * int(k), int16_t(points[k].x())).Int16(53 + 2 * int(k), int16_t(points[k].y()));
  return record;
}
// Attaches the chain of symbol records starting at `first` to point k of a drawing.
inline void DosAttach(TDosRecordBytes &drawing, int k, int count, int first) {
  drawing.Byte(74 + (k - 1), uint8_t(count)).Int16(81 + 2 * (k - 1), int16_t(first));
}

// A DOS network converted, in a folder of its own, into a new network of the working database
// with its keys in the library "Target".
class DosNetworkTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    WriteLibraryTemplates(Root() + "/templates");
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.WorkFolder = WorkDir();
    ProgramSettings.UserName = "tester";
    SetCurrentDataVersion(13);
    QDir().mkpath(LibrariesFolder());
    QDir().mkpath(DosFolder());
    CreateLibraryDatabase("Target", LibrariesFolder() + "/", "Converted keys", 13);
    KeysBefore = KeyNames();
  }
  void TearDown() override {
    SetCurrentDataVersion(0);
    ProgramSettings.TemplateFolder = QString();
    ProgramSettings.WorkFolder = QString();
    MainAppWinTest::TearDown();
  }
  QString DosFolder() const { return Root() + "/dos"; }
  QString LibrariesFolder() const { return Root() + "/libs"; }

  // Writes and converts the network: the step code; NetworkId holds the new id on success.
  int Convert(const TDosNetworkFiles &net, const QString &name = "ABC") {
    net.Write(DosFolder(), name);
    return ConvertFolder(name);
  }
  // Converts the network of the name whose files lie in the DOS folder already.
  int ConvertFolder(const QString &name) {
    TLibraryImport import;
    import.LibTables = std::make_unique<TLibDBTables>();
    import.SetLibrary(import.LibTables.get());
    EXPECT_TRUE(import.LibTables->OpenLibraryTables("Target", LibrariesFolder(), true, false, false, false));
    import.TargetName = "Target";
    import.TargetFolder = LibrariesFolder();
    NetworkId = 0;
    return ConvertDosNetwork(DosFolder(), name, import, {19, 17}, {}, NetworkId);
  }
  // The row of a working table by its key, column by column; empty when there is none.
  std::map<QString, QVariant> Row(const QString &table, const QVariantList &key) {
    TTable t(WorkingDatabase(), table);
    t.Open();
    std::map<QString, QVariant> row;
    if (t.FindKey(key))
      for (const TFieldDef &field : t.Schema().Fields)
        row[field.Name.toUpper()] = t.FieldByName(field.Name).Value();
    return row;
  }
  std::map<QString, QVariant> Element(int typeCode, int seqNo, int stateId = 0) {
    return Row(WorkingTableName(TNetworkTableKind::ED, NetworkId, stateId), {NetworkId, stateId, typeCode, seqNo, 0, 0});
  }
  std::map<QString, QVariant> Graphic(int typeCode, int seqNo) {
    return Row(WorkingTableName(TNetworkTableKind::GR, NetworkId), {NetworkId, typeCode, seqNo, 0, 0});
  }
  int ElementCount(int stateId = 0) {
    TTable t(WorkingDatabase(), WorkingTableName(TNetworkTableKind::ED, NetworkId, stateId));
    t.Open();
    return t.RecordCount();
  }
  // The points of a drawing's LINEARRAY.
  static std::vector<QPoint> Points(const QVariant &array) {
    const QByteArray bytes = array.toByteArray();
    std::vector<QPoint> points;
    for (int i = 0; i + 8 <= bytes.size(); i += 8) {
      const TDosBytes p(bytes.mid(i, 8));
      points.emplace_back(p.Int32(0), p.Int32(4));
    }
    return points;
  }
  // The working tables left of networks made from 900000 up.
  QStringList ConvertedTables() const {
    QStringList left;
    for (const QString &file : QDir(WorkDir()).entryList(QDir::Files))
      if (file.mid(2, 6).toInt() >= TMainAppWin::FirstUnsavedId)
        left << file;
    return left;
  }
  // The names of the library's keys.
  QStringList KeyNames() {
    TTable keys(TDatabase(LibrariesFolder()), "Target_KT.DB");
    keys.Open();
    QStringList names;
    for (keys.First(); !keys.Eof(); keys.Next())
      names << keys.FieldByName("KEYNAME").AsString();
    return names;
  }

  int NetworkId = 0;
  // The keys a new library starts with.
  QStringList KeysBefore;
};
