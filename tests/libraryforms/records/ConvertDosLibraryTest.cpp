/*
 * Converts small DOS libraries written byte by byte into the library "Lib" and checks the stored
 * keys, the messages and the progress calls. A test collects index entries and data records in
 * TDosLibraryFiles, Open writes them to disk and opens both sides, and the import then lists,
 * loads or converts keys. Converted rows are held as cached updates, so they reach the tables
 * through DoImport or an explicit ApplyUpdates. Data record numbers count from 1 in the DOS files
 * and from 0 in the import.
 */
#include "libraryforms/records/ConvertDosLibrary.h"

#include "foundation/LibDBTables.h"
#include "library/core/DosLibRecords.h"
#include "libraryforms/records/DosTransformerRecords.h"
#include "libraryforms/records/LibraryAVRsAndGovernors.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DosLibraryFiles.h"
#include "tests/support/RecordFormFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A two-winding DOS library transformer: its main record and its windings.
std::vector<TDosRecordBytes> DosTransformer(float x) {
  const auto winding = [](float kv, char letter, float r, float xw) {
    return TDosRecordBytes().Single(0, 1).Single(4, kv).Int32(8, uchar(letter)).Single(16, r).Single(20, xw);
  };
  return {TDosRecordBytes().Int32(32, 2).Int32(36, 2), winding(11, 'D', 0.5f, x), winding(0.415f, 'G', 0, 0.1f)};
}

} // namespace

// The DOS library "ABC" of the folder "dos" converted into the library "Lib".
class ConvertDosLibraryTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    QDir().mkpath(DosFolder());
    QDir().mkpath(Root() + "/program");
    WriteAvrTemplates(Root() + "/program");
    SetAvrTemplateFolder(Root() + "/program");
  }
  void TearDown() override {
    // The template folder is set through a free function and would stay set for later tests.
    SetAvrTemplateFolder(QString());
    Import.reset();
    RecordFormTest::TearDown();
  }
  QString DosFolder() const { return Root() + "/dos"; }

  // The import on the written DOS library and "Lib" opened with cached updates.
  TLibraryImport &Open(const TDosLibraryFiles &dos, const QString &index = "ABCLIB.INX",
                       const QString &data = "ABCLIB.DTA") {
    dos.Write(DosFolder(), index, data);
    Import = std::make_unique<TLibraryImport>();
    Import->DosFolder = DosFolder();
    Import->DosLibName = "ABC";
    Import->LibTables = std::make_unique<TLibDBTables>();
    // SetLibrary gets a plain pointer to tables that the import itself owns, so both live until
    // Import is reset or Open is called again.
    Import->SetLibrary(Import->LibTables.get());
    // EXPECT is used because ASSERT needs a function returning void; a failed opening is reported
    // and the test goes on.
    EXPECT_TRUE(Import->LibTables->OpenLibraryTables("Lib", LibFolder(), true, false, false, false));
    EXPECT_TRUE(Import->OpenDosLibrary()) << OnlyMessage().toStdString();
    return *Import;
  }
  QStringList StoredNames() {
    // A table of its own reads what is on disk, so keys still waiting as cached updates are
    // missing from the list.
    TTable t(TDatabase(LibFolder()), "Lib_KT.DB");
    t.Open();
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
      names << t.FieldByName("KEYNAME").AsString();
    return names;
  }

  std::unique_ptr<TLibraryImport> Import;
};

TEST_F(ConvertDosLibraryTest, AKindsKeysAreReadFromItsFirstIndexRecordTenToARecord) {
  TDosLibraryFiles dos;
  const int data = dos.AddChain({DosLineRecord()});
  dos.KeysFrom(9, 2); // index record 2 holds another kind's key
  dos.Key(9, "SH01", data);
  // Kind 2 starts at index record 3, and 13 keys at ten to a record run on into another one, so
  // the reading has to cross a record border.
  dos.KeysFrom(2, 3);
  for (int n = 0; n < 13; ++n)
    dos.Key(2, "L" + QByteArray::number(n).rightJustified(3, '0'), data);
  // The literal is split because A and B are hexadecimal digits and would otherwise be read as
  // part of the \x07 escape.
  dos.Key(3,
          "C\x07"
          "AB",
          data);
  dos.Key(3, "GONE", 99); // beyond the data file: left out
  TLibraryImport &import = Open(dos);
  ASSERT_EQ(import.LoadKeyList(2), 13);
  for (int n = 0; n < 13; ++n) {
    EXPECT_EQ(import.KeyList()[n].Name, "L" + QString::number(n).rightJustified(3, '0'));
    EXPECT_EQ(import.KeyList()[n].Extra, data - 1);
  }
  ASSERT_EQ(import.LoadKeyList(3), 1);
  EXPECT_EQ(import.KeyList()[0].Name, "C AB") << "a control character becomes a blank";
  EXPECT_EQ(import.LoadKeyList(4), 0);

  int record = -1;
  TDosBytes bytes;
  // A key is found by its cleaned name, with the blank, and not by the bytes in the index.
  EXPECT_TRUE(import.LoadKey(3, "C AB", record, bytes));
  EXPECT_EQ(record, data - 1);
  EXPECT_FALSE(import.LoadKey(3, "c ab", record, bytes)) << "letter case counts";
}

TEST_F(ConvertDosLibraryTest, LowerCaseFileNamesAreFoundAndMissingOnesReported) {
  TDosLibraryFiles dos;
  dos.Key(2, "L001", dos.AddChain({DosLineRecord()}));
  TLibraryImport &import = Open(dos, "abclib.inx", "AbcLib.dta");
  EXPECT_EQ(import.LoadKeyList(2), 1);
  QFile::remove(DosFolder() + "/AbcLib.dta");
  // The library was open before; the failing second opening must leave it closed and not on the
  // old data.
  EXPECT_FALSE(import.OpenDosLibrary());
  EXPECT_TRUE(OnlyMessage().contains("Error opening DOS library files"));
  EXPECT_FALSE(import.DosLibraryOpen());
}

TEST_F(ConvertDosLibraryTest, TakenNamesGetNumbersAndTheProgressCountsEveryKey) {
  AddLineKey(2, "LN01");
  TDosLibraryFiles dos;
  // Both clash with the stored LN01, so neither keeps its name and they become LN01001 and
  // LN01002.
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord(0.1f)}));
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord(0.2f)}));
  dos.Key(9, "SH01", dos.AddChain({DosShuntRecord(1)}));
  dos.Key(1, "OLD1", dos.AddChain({DosLineRecord()})); // a kind the conversion leaves alone
  TLibraryImport &import = Open(dos);
  QStringList progress;
  import.Progress.Begin = [&](const QString &text, int steps) { progress << text + " / " + QString::number(steps);
};
import.Progress.Step = [&] { progress << "step";
}
;
import.Progress.End = [&] { progress << "end";
}
;
ASSERT_TRUE(import.DoImport()) << OnlyMessage().toStdString();
// Two lines and one shunt make 3 steps; the kind 1 key is neither announced nor stepped.
EXPECT_EQ(progress, (QStringList{"Converting library ABC / 3", "step", "step", "step", "end"}));
const QStringList names = StoredNames();
EXPECT_TRUE(names.contains("LN01001")) << names.join(",").toStdString();
EXPECT_TRUE(names.contains("LN01002")) << names.join(",").toStdString();
EXPECT_TRUE(names.contains("SH01"));
EXPECT_FALSE(names.contains("OLD1"));
}

TEST_F(ConvertDosLibraryTest, AFailingKeyLeavesTheLibraryAsItWas) {
  const int keys = StoredRows("KT"), rows = StoredRows("LD");
  const struct {
    const char *What;
    std::function<void(TDosLibraryFiles &)> Failing;
    QString Message; // the start of the failing key's message
  } cases[] = {
      {"a shunt of no type after 40 lines, cables and transformers",
       [](TDosLibraryFiles &dos) { dos.Key(9, "SH99", dos.AddChain({DosShuntRecord(99)})); },
       "Error filling shunt data record"},
      {"a simulation whose two records link to each other",
       [](TDosLibraryFiles &dos) {
         // The second record is linked back to the first, so following the links without a check
         // would not end.
         const int first = dos.AddChain(DosSimulation(1));
         dos.Record(first + 1).Link(first);
         dos.Key(12, "SIM1", first);
       },
       Message(14012, 7, {"SIM1"})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // 15 lines, 15 cables and 10 transformers are converted before the failing key, whose kind is
    // 9 or 12. Hence 40 steps, none for the failing key, and the unchanged row counts show that
    // the finished keys are given up as well.
    TDosLibraryFiles dos;
    for (int n = 0; n < 15; ++n) {
      dos.Key(2, "L" + QByteArray::number(n).rightJustified(3, '0'), dos.AddChain({DosLineRecord(0.1f + n)}));
      dos.Key(3, "C" + QByteArray::number(n).rightJustified(3, '0'), dos.AddChain({DosLineRecord(0.2f + n)}));
    }
    for (int n = 0; n < 10; ++n)
      dos.Key(4, "T" + QByteArray::number(n).rightJustified(3, '0'), dos.AddChain(DosTransformer(3.0f + n)));
    c.Failing(dos);
    TDosLibraryFiles::WriteFile(DosFolder() + "/ABCLIB.SGF", DosSignalFile({}));
    int steps = 0;
    TLibraryImport &import = Open(dos);
    import.Progress.Step = [&] { ++steps;
  };
  EXPECT_FALSE(import.DoImport());
  EXPECT_EQ(steps, 40);
  EXPECT_TRUE(OnlyMessage().contains(c.Message));
  EXPECT_EQ(StoredRows("KT"), keys);
  EXPECT_EQ(StoredRows("LD"), rows);
  // Drops this case's tables and pending changes before the next case opens the same library.
  Import.reset();
}
}

TEST_F(ConvertDosLibraryTest, OnlyAvrsOfType1ConvertNothingWithoutError) {
  TDosLibraryFiles dos;
  dos.Key(12, "AVR1", dos.AddChain(DosAvrKey(1)));
  dos.Key(12, "AVR2", dos.AddChain(DosAvrKey(1)));
  const int keys = StoredRows("KT");
  TLibraryImport &import = Open(dos);
  // A skipped key is not a failure: there is one message for each key and the result stays true.
  EXPECT_TRUE(import.DoImport());
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{Message(14012, 14, {"AVR1"}), Message(14012, 14, {"AVR2"})}));
  EXPECT_EQ(StoredRows("KT"), keys);
}

TEST_F(ConvertDosLibraryTest, SingleKeysElementsAndGeneratorTransformersBecomeKeys) {
  TDosLibraryFiles dos;
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord()}));
  TLibraryImport &import = Open(dos);
  import.LoadKeyNames();
  int record = -1;
  TDosBytes bytes;
  ASSERT_TRUE(import.LoadKey(2, "LN01", record, bytes));
  // The odd starting values show that the call clears the second key when the record gives just
  // one.
  QString second = "x", name;
  int32_t secondCode = -1, code = 0;
  ASSERT_TRUE(import.ImportSingleKey({"LN01", 2, record}, bytes, second, name, secondCode, code));
  EXPECT_EQ(name, "LN01");
  EXPECT_TRUE(second.isEmpty());
  EXPECT_EQ(secondCode, 0);

  TDosRecordBytes element(DosNetRecordSize);
  element.Int16(6, 3).Single(40, 0.5f).Single(44, 11.0f).Int32(48, 2).Single(64, 0.4f);
  const TDosNetFile network(element.Bytes());
  ASSERT_TRUE(import.ImportDosRec(TDosBytes(element.Bytes()), 0, network, second, name, secondCode, code));
  EXPECT_EQ(name, "Cable001");

  // A generator transformer comes as three network records, the main one and two windings. The
  // winding fields lie 40 bytes further on than in a library record: the voltage at 44 and not 4,
  // the letter at 48 and not 8.
  std::vector<TDosRecordBytes> gt(3, TDosRecordBytes(DosNetRecordSize));
  gt[0].Int16(6, 4).Int32(20, 2).Int32(28, 2);
  gt[1].Single(40, 1).Single(44, 11).Int32(48, 'D').Single(56, 0.5f).Single(60, 3);
  gt[2].Single(40, 1).Single(44, 0.4f).Int32(48, 'G').Single(56, 0.5f).Single(60, 3);
  int32_t gtCode = 0;
  ASSERT_TRUE(
      import.ImportGTDosRec(TDosBytes(gt[0].Bytes()), TDosBytes(gt[1].Bytes()), TDosBytes(gt[2].Bytes()), gtCode, name))
      << OnlyMessage().toStdString();
  EXPECT_EQ(name, "Transform001");
  import.LibTables->ApplyUpdates();
  // The key is looked up in the stored table, which is why ApplyUpdates has to come first.
  EXPECT_EQ(KeyValue(TqvLibCode::GetKeyId(gtCode), "TYPECODE").toInt(), 4);
  EXPECT_TRUE(StoredNames().contains("LN01"));
  EXPECT_TRUE(StoredNames().contains("Cable001"));

  TDosRecordBytes unknown(DosNetRecordSize);
  // Byte 6 holds the type code: 3 gave a cable and 4 a transformer above, while 30 has no
  // conversion.
  unknown.Int16(6, 30);
  EXPECT_FALSE(import.ImportDosRec(TDosBytes(unknown.Bytes()), 0, network, second, name, secondCode, code));
  EXPECT_TRUE(OnlyMessage().contains("Error adding library entry for typecode 30"));
}
