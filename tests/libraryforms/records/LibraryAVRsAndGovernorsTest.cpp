/*
 * Converts AVR, governor and simulation keys of a DOS library into a new library and checks the
 * stored rows byte by byte. Each test builds a chain of 128-byte records, and Convert puts it in a
 * file image, runs the form on it and keeps the resulting code, from which the key and data rows
 * are then read back. Numbered AVR and governor types are poured into template models found in a
 * program folder, while a simulation brings its own blocks and signals. Failures are told apart by
 * message number and by the rows left in the tables.
 */
#include "libraryforms/records/LibraryAVRsAndGovernors.h"

#include "foundation/LibDBTables.h"
#include "library/core/DosLibRecords.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DosLibraryFiles.h"
#include "tests/support/RecordFormFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

constexpr int Avr = 12;
constexpr int Governor = 13;

// Records count from 0 and words from 1, four bytes each: word 4 of record 2 is at byte 2 x 128 +
// 12 = 268.
float Word(const QByteArray &blob, int record, int word) {
  return TDosBytes(blob.mid(record * 128, 128)).Single((word - 1) * 4);
}
int Int(const QByteArray &bytes, int offset) { return TDosBytes(bytes).Int32(offset); }

} // namespace

// Gives each test its own template folder and an open target library. Code carries the result of
// the last Convert to Blob, so Blob must follow a conversion that stored a key.
class LibraryAVRsAndGovernorsTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    QDir().mkpath(ProgramFolder());
    // The templates are written before the folder is made known to the converter.
    WriteAvrTemplates(ProgramFolder());
    SetAvrTemplateFolder(ProgramFolder());
    Library = OpenForConversion();
  }
  void TearDown() override {
    // The folder setting is not part of the fixture object, so it is reset here to keep it from
    // reaching the next test. The library is then released before the base class takes down what
    // lies beneath it.
    SetAvrTemplateFolder(QString());
    Library.reset();
    RecordFormTest::TearDown();
  }
  QString ProgramFolder() const { return Root() + "/program"; }

  // Converts the key whose chain of records is given into "Lib" as the DOS library "ABC".
  bool Convert(int typeCode, const QByteArray &name, const std::vector<TDosRecordBytes> &chain,
               const QString &dataPath = QString()) {
    TDosLibraryFiles dos;
    // AddChain returns a record number counted from 1, while the key entry handed to the form
    // wants an index counted from 0, hence first - 1 below.
    const int first = dos.AddChain(chain);
    // The path goes with the image so that files lying beside the data file, such as its signals,
    // can be found. Without a path nothing is written to disk.
    const TDosLibFile file(dos.Data(), dataPath);
    if (!dataPath.isEmpty())
      TDosLibraryFiles::WriteFile(dataPath, dos.Data());
    TLibraryAVRForm form;
    form.SetLibrary(Library.get());
    form.TypeCode = typeCode;
    // Read afresh on each call, so names added by an earlier conversion in the same test are
    // included.
    form.KeyNames = KeyNames(*Library);
    const bool done =
        form.ConvertDosLibRecord({name, typeCode, first - 1}, TDosBytes(dos.Record(first).Bytes()), file, "ABC");
    // Taken after a failure too, which lets a test check that it stayed 0.
    Code = form.LibCode;
    return done;
  }
  QByteArray Blob(const char *column) { return DataValue(TqvLibCode::GetKeyId(Code), 1, column).toByteArray(); }
  // Some messages run over several lines, and only the first is compared.
  static QString StartOf(const QString &text) { return text.section('\n', 0, 0); }

  std::unique_ptr<TLibDBTables> Library;
  int32_t Code = 0;
};

TEST_F(LibraryAVRsAndGovernorsTest, AvrOfType2FillsTheAS21TemplateAndBecomesAKey) {
  ASSERT_TRUE(Convert(Avr, "EXC1", DosAvrKey(2))) << StartOf(OnlyMessage()).toStdString();
  const int id = TqvLibCode::GetKeyId(Code);
  EXPECT_EQ(KeyValue(id, "KEYNAME").toString(), "EXC1");
  EXPECT_EQ(KeyValue(id, "DESCRIPTION").toString(), "Exciter of unit 1");
  EXPECT_DOUBLE_EQ(KeyValue(id, "VERSION").toDouble(), 8.0);
  EXPECT_DOUBLE_EQ(DataValue(id, 1, "VERSION").toDouble(), 8.0);
  // Eleven records are numbered 0 to 10 in the model, so the block names that follow start at byte
  // 11 x 128 = 1408.
  EXPECT_EQ(DataValue(id, 1, "INTVAL1").toInt(), 11) << "the template's first record and its ten blocks";
  const QByteArray model = Blob("EXTRADATA1");
  EXPECT_EQ(model.left(13), "AS21 template") << "record 0 is the template key's own";
  EXPECT_EQ(Word(model, 2, 4), 1.0f);
  EXPECT_EQ(Word(model, 2, 5), 0.04f);
  EXPECT_EQ(Word(model, 2, 6), 999.9f);
  EXPECT_EQ(Word(model, 2, 7), -999.9f);
  // E(5, 0.2, 0.1) on record 7: 0.75 x 5 x 1.2, 0.75 x 5, 1.1 x 5, 5.
  EXPECT_FLOAT_EQ(Word(model, 7, 4), 4.5f);
  EXPECT_FLOAT_EQ(Word(model, 7, 5), 3.75f);
  EXPECT_FLOAT_EQ(Word(model, 7, 6), 5.5f);
  EXPECT_FLOAT_EQ(Word(model, 7, 7), 5.0f);
  // Links are renumbered to places within the model, counted from 1: record 0 holds 2 and record 9
  // holds 11.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Int(model.mid(i * 128, 128), 124), i + 2) << "record " << i << " links to its successor's place";
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 10) << "blocks 1 to 10 are named";
  // A name entry starts with the block number in four bytes and a length byte, 2E for 46
  // characters. The literal is split because the B of Block would otherwise be read as another hex
  // digit, and the explicit length of 10 keeps the zero bytes from ending the array early.
  EXPECT_EQ(model.mid(11 * 128, 10), QByteArray("\x01\0\0\0\x2E"
                                                "Block",
                                                10));
  EXPECT_EQ(DataValue(id, 1, "INTVAL3").toInt(), 1);
  // The signal's name lies at offset 5 as a length byte, 4, and its characters.
  EXPECT_EQ(Blob("EXTRADATA2").mid(5, 5), "\x04"
                                          "AWIN");
}

TEST_F(LibraryAVRsAndGovernorsTest, GovernorOfType5IsFilledAsType1FromTheSSG5Template) {
  // The 4.0f is r36, so the word holding 100 / r36 must come out as 25.
  ASSERT_TRUE(Convert(Governor, "GOV5", DosGovernorKey(5, 4.0f))) << StartOf(OnlyMessage()).toStdString();
  const QByteArray model = Blob("EXTRADATA1");
  EXPECT_EQ(model.left(13), "SSG5 template");
  EXPECT_EQ(Word(model, 2, 4), 0.5f);  // r40
  EXPECT_EQ(Word(model, 2, 5), 0.25f); // r44
  EXPECT_EQ(Word(model, 5, 4), 25.0f); // 100 / r36
  EXPECT_EQ(Word(model, 5, 5), 6.0f);  // r48
  EXPECT_EQ(Word(model, 6, 5), 7.0f);  // r56
  EXPECT_EQ(Word(model, 6, 6), 6.5f);  // r52
  EXPECT_EQ(Word(model, 6, 8), -999.9f);
  EXPECT_EQ(Word(model, 7, 4), 1.1f);
  EXPECT_EQ(Word(model, 7, 9), 11.0f); // r88
  EXPECT_EQ(Word(model, 8, 6), 7.5f);  // r60
  // The SSG5 signals become SWIN's; the second refers to the first (position 1) and to AS21's (0).
  EXPECT_EQ(DataValue(TqvLibCode::GetKeyId(Code), 1, "INTVAL3").toInt(), 2);
  // Signal records are 96 bytes long, so the second starts at byte 96; its two references are the
  // 16-bit values at offsets 52 and 54 of that record.
  const QByteArray signalRecords = Blob("EXTRADATA2");
  EXPECT_EQ(signalRecords.mid(96 + 5, 5), "\x04"
                                          "SWIN");
  EXPECT_EQ(TDosBytes(signalRecords.mid(96, 96)).Int16(52), 1);
  EXPECT_EQ(TDosBytes(signalRecords.mid(96, 96)).Int16(54), 0);
}

TEST_F(LibraryAVRsAndGovernorsTest, GovernorWithR36Of0FailsWithoutAMessage) {
  // With r36 at 0 the quotient 100 / r36 has no usable value, and the conversion gives up.
  EXPECT_FALSE(Convert(Governor, "GOV1", DosGovernorKey(1, 0.0f)));
  EXPECT_TRUE(Boxes.Texts().empty());
  // One row is what KT holds before a key is added: the last test finds two after a single stored
  // key. So neither a key nor a data row was left behind.
  EXPECT_EQ(StoredRows("KT"), 1);
  EXPECT_EQ(StoredRows("LD"), 0);
}

TEST_F(LibraryAVRsAndGovernorsTest, TypesWithoutATemplateAreSkippedOrRefusedWithTheirMessage) {
  // A result of true here does not mean that a key was stored. Types 1, 3 and 9 are passed over
  // with a message and count as done, while 8, 0 and 6 fail; in all six cases the code stays 0 and
  // no data row appears.
  const struct {
    int TypeCode;
    int TypeNumber;
    bool Converted;
    int Message;
  } cases[] = {{Avr, 1, true, 14},      {Avr, 8, false, 15},     {Avr, 0, false, 15},
               {Governor, 3, true, 16}, {Governor, 9, true, 17}, {Governor, 6, false, 18}};
  for (const auto &c : cases) {
    const auto chain = c.TypeCode == Avr ? DosAvrKey(c.TypeNumber) : DosGovernorKey(c.TypeNumber, 4.0f);
    EXPECT_EQ(Convert(c.TypeCode, "KEY1", chain), c.Converted) << c.TypeCode << "/" << c.TypeNumber;
    EXPECT_EQ(OnlyMessage(), Message(14012, c.Message, {"KEY1"})) << c.TypeCode << "/" << c.TypeNumber;
    EXPECT_EQ(Code, 0);
  }
  EXPECT_EQ(StoredRows("LD"), 0);
}

TEST_F(LibraryAVRsAndGovernorsTest, AvrWithoutItsTypeRecordFails) {
  // Only the first record of the chain is kept, so the type number cannot be read.
  EXPECT_FALSE(Convert(Avr, "EXC1", {DosAvrKey(2)[0]}));
  EXPECT_EQ(OnlyMessage(), Message(14012, 13, {"EXC1"}));
}

TEST_F(LibraryAVRsAndGovernorsTest, ARecordPastTheTemplateIsOfKind0AndStopsTheFill) {
  // AVR type 3 fills records 2, 5, ...: the AS22 template ends after record 2.
  EXPECT_FALSE(Convert(Avr, "EXC3", DosAvrKey(3)));
  // The 0 in the message is the kind found at the missing record.
  EXPECT_EQ(OnlyMessage().trimmed(), Message(14012, 10, {"0"}));
  EXPECT_EQ(StoredRows("LD"), 0);
}

TEST_F(LibraryAVRsAndGovernorsTest, MissingTemplateFilesAreNamed) {
  for (const char *name : {"AVRLIB.DTA", "AVRLIB.INX", "AVRLIB.SGF"}) {
    const QString path = ProgramFolder() + "/" + name;
    // One file is away at a time and is put back at the end of the round, so the name in the
    // message can only be that of the current file.
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    EXPECT_FALSE(Convert(Avr, "EXC1", DosAvrKey(2)));
    EXPECT_EQ(OnlyMessage(), Message(14012, 19, {name}));
    QFile::rename(path + ".away", path);
  }
}

TEST_F(LibraryAVRsAndGovernorsTest, SimulationStoresItsChainTheNamesOfItsBlocksAndItsSignals) {
  // Signals 1 to 5 of the file: SIM1's refer to another model's (0 then), to each other, and
  // one is not a model's (owner 7).
  QDir().mkpath(Root() + "/dos");
  // The name is in lower case although the data path is in upper case, so the signal file has to
  // be found whatever its case. Signals 2, 4 and 5 are kept and become 1, 2 and 3. Signal 4 refers
  // to 2 and 5, stored as 1 and 3; signal 5 refers to 4, stored as 2; signal 2 refers to the
  // dropped signal 1, stored as 0.
  TDosLibraryFiles::WriteFile(
      Root() + "/dos/abclib.sgf",
      DosSignalFile(
          {{0, 1, "OTHR", 0}, {0, 1, "SIM1", 1}, {7, 1, "SIM1", 0}, {0, 2, "SIM1", 2, 5}, {0, 1, "SIM1", 4}}));
  ASSERT_TRUE(Convert(Avr, "SIM1", DosSimulation(), Root() + "/dos/ABCLIB.DTA"))
      << StartOf(OnlyMessage()).toStdString();
  const int id = TqvLibCode::GetKeyId(Code);
  EXPECT_EQ(KeyValue(id, "DESCRIPTION").toString(), "Own exciter");
  EXPECT_EQ(DataValue(id, 1, "INTVAL1").toInt(), 4);
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 2);
  const QByteArray model = Blob("EXTRADATA1");
  // Four records of 128 bytes and two name entries of 52 make 616 bytes. An entry is 4 bytes of
  // number, 1 of length, 46 of padded name and a closing zero.
  ASSERT_EQ(model.size(), 4 * 128 + 2 * 52);
  EXPECT_EQ(Int(model.mid(3 * 128, 128), 124), 0) << "the last record keeps its own end of chain";
  EXPECT_EQ(model.mid(4 * 128, 52),
            QByteArray("\x03\0\0\0\x2E", 5) + QByteArray("Block 3").leftJustified(46, ' ') + QByteArray(1, '\0'));
  EXPECT_EQ(Int(model, 4 * 128 + 52), 12);
  EXPECT_EQ(DataValue(id, 1, "INTVAL3").toInt(), 3);
  const QByteArray signalRecords = Blob("EXTRADATA2");
  ASSERT_EQ(signalRecords.size(), 3 * 96);
  // The signal argument counts from 0, but the references stored in the records count from 1. A
  // signal with one reference keeps it at offset 24, one with two keeps them at 52 and 54.
  const auto reference = [&](int signal, int offset) {
    return TDosBytes(signalRecords.mid(signal * 96, 96)).Int16(offset);
  };
  EXPECT_EQ(reference(0, 24), 0) << "a signal of another model";
  EXPECT_EQ(reference(1, 52), 1);
  EXPECT_EQ(reference(1, 54), 3);
  EXPECT_EQ(reference(2, 24), 2);
}

TEST_F(LibraryAVRsAndGovernorsTest, DamagedChainsAndBlockNameListsFailTheKeyNamed) {
  const QString sgf = Root() + "/dos/ABCLIB.SGF";
  QDir().mkpath(Root() + "/dos");
  // An empty but present signal file keeps a missing one from being the reason for the failures
  // below.
  TDosLibraryFiles::WriteFile(sgf, DosSignalFile({}));
  const QString data = Root() + "/dos/ABCLIB.DTA";
  // The argument leaves out the leading record: 50 gives 51 records, the most a model takes, and
  // 51 gives 52, which is refused.
  EXPECT_TRUE(Convert(Avr, "SIM1", DosSimulation(50), data)) << "51 records fill the model";
  EXPECT_FALSE(Convert(Avr, "SIM2", DosSimulation(51), data));
  EXPECT_TRUE(StartOf(OnlyMessage()).startsWith(Message(14012, 7, {"SIM2"})));

  std::vector<TDosRecordBytes> loop = DosSimulation(1);
  // The second record now points back to record 1, so a walk that waited for an end of chain would
  // not finish.
  loop[1].Link(1);
  EXPECT_FALSE(Convert(Avr, "SIM3", loop, data));
  EXPECT_EQ(StartOf(OnlyMessage()), Message(14012, 7, {"SIM3"}));

  // Each of these lists must be rejected with message 3. The left() row cuts the file short, and
  // the replace() row makes it one byte longer, shifting whatever follows.
  const struct {
    QByteArray List;
    int Message;
  } lists[] = {{BlockNameListFile(3, 101, 104), 3},
               {BlockNameListFile(4, 100, 102), 3},
               {BlockNameListFile(3, 100).left(6425), 3},
               {BlockNameListFile(3, 0), 3},
               {BlockNameListFile(3, 100).replace("Simulation", "Simulations"), 3}};
  for (const auto &l : lists) {
    // Overwrites the list in the program folder, so each round sees only its own damage.
    TDosLibraryFiles::WriteFile(ProgramFolder() + "/EP2.MN0", l.List);
    EXPECT_FALSE(Convert(Avr, "SIM4", DosSimulation(), data));
    EXPECT_EQ(StartOf(OnlyMessage()), Message(14012, l.Message));
  }
  // A list that is absent has its own message, 2, distinct from the 3 for a damaged one.
  QFile::remove(ProgramFolder() + "/EP2.MN0");
  EXPECT_FALSE(Convert(Avr, "SIM5", DosSimulation(), data));
  EXPECT_EQ(StartOf(OnlyMessage()), Message(14012, 2));
  EXPECT_EQ(StoredRows("KT"), 2) << "only the first simulation was written";
}
