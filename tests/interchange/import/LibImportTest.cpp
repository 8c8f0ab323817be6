// The library import driver: the file's header and records, key ids and names, the decisions
// about keys the library holds, and the all-or-nothing write.
#include "interchange/import/LibImport.h"

#include "protection/models/core/MpCurveData.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/LibImportFixture.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

namespace {

const QString TapValues = QStringLiteral("10,-10,2.5,0");
const QString LineValues = QStringLiteral("11,0.4,0.35,0.3,1,0.1,0.2,0.01,0.3,0.6,0.005");

struct TLoadCase {
  const char *Name;
  QStringList Lines; // the whole file
  QString Expected;  // a memo line
};

class LibImportLoadTest : public LibImportTest, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LibImportLoadTest, FailsWithTheLineError) {
  const TLoadCase &c = GetParam();
  EXPECT_FALSE(Import(WriteFile(c.Lines)).Loaded);
  EXPECT_TRUE(MemoHas(c.Expected)) << Memo.join('\n').toStdString();
  EXPECT_EQ(KeyRows().size(), 1);
}

const QString HeaderLine = QString::fromLatin1(LibImportTest::Header);

INSTANTIATE_TEST_SUITE_P(
    Records, LibImportLoadTest,
    ::testing::Values(
        TLoadCase{"FirstOtherLineNotHeader",
                  {"! a comment", "", LibImportTest::Key("Tap", "T1", TapValues), HeaderLine},
                  "Error on line (2): Header record expected"},
        TLoadCase{"NameAgainInOtherCase",
                  {HeaderLine, LibImportTest::Key("Tap", "Tap1", TapValues), LibImportTest::Key("Tap", "TAP1", TapValues)},
                  "Error on line (2): Duplicate library key."},
        TLoadCase{"OneNameAsHarmCurrentAndHarmVoltage",
                  {HeaderLine, LibImportTest::Key("HarmCurrent", "H1", "1,0,1,5,0.2,0"),
                   LibImportTest::Key("HarmVoltage", "h1", "1,5,1,0,1,0,1,0")},
                  "Error on line (2): Duplicate library key."},
        TLoadCase{"TwoFieldKeyLine", {HeaderLine, "Tap,T1"}, "Error on line (1): unknown type of element."},
        TLoadCase{"UnknownKeyword", {HeaderLine, "Tapping,T1,1"}, "Error on line (1): unknown type of element."},
        TLoadCase{"NoKeyword", {HeaderLine, ",T1,1"}, "Error on line (1): Typecode is not specified."},
        TLoadCase{"ChildWithoutParent",
                  {HeaderLine, LibImportTest::Key("TVF", "W1", "0,0"), "MP_TVF,W2,3,0,1,1,1,2,1"},
                  "Error on line (2): Unable to locate parent record."},
        TLoadCase{"KeyIdBeyondAKeyCode",
                  {HeaderLine, LibImportTest::Key("Tap", "T1", TapValues, 65536, 1)},
                  "Error on line (1): KeyID (65536) must be between 1 and 65535"},
        TLoadCase{"KeyVersionBeyondAKeyCode",
                  {HeaderLine, LibImportTest::Key("Tap", "T1", TapValues, 5, 70000)},
                  "Error on line (1): KeyVersion (70000) must be between 1 and 65535"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(LibImportTest, FileOfCommentsOnlyHasNoHeader) {
  const QString file = WriteFile({"! one", "", "!two"});
  try {
    Import(file);
    FAIL() << "no header";
  } catch (const ELibImport &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The library data file does not contain a valid header record."));
  }
}

TEST_F(LibImportTest, VersionOfTheHeader) {
  const std::pair<const char *, const char *> cases[] = {
      {"KAVRO V3.9", "0.0.0"}, {"KAVRO V3.9.2", "3.9.2"}, {"kavro v3.9.2", "0.0.0"}, {"", "0.0.0"}};
  for (const auto &[title, version] : cases) {
    Import(WriteFile({QStringLiteral("KAVRO LIBRARY IMPORT FILE,\"%1\",x").arg(title)}), false);
    EXPECT_EQ(Importer->ImportFileVersion(), QString::fromLatin1(version)) << title;
  }
}

TEST_F(LibImportTest, ChildBeforeItsParentFindsIt) {
  ASSERT_TRUE(ImportRecords({"MP_TVF,W1,3,0,1,0.5,1,1,0.5", Key("TVF", "W1", "0,0")}).Written)
      << Memo.join('\n').toStdString();
  EXPECT_EQ(TMPCurveData::CreateFromDataSet(*DataRow(KeyIdOf(19, "W1")), "EXTRADATA1")->GetCount(), 3);
}

// New keys take the ids after the largest of the library's and the file's, in the order of
// type code and then name.
TEST_F(LibImportTest, NewKeyIdsFollowTheLargestInCollectionOrder) {
  AddKey(LibFolder, "Lib", 7, "SEVEN", 9, 1, 1);
  ASSERT_TRUE(ImportRecords({Key("Tap", "C", TapValues), Key("Tap", "T9", TapValues, 9, 1), Key("Line", "B", LineValues),
                             Key("Tap", "T5", TapValues, 5, 1), Key("Line", "A", LineValues)})
                  .Written)
      << Memo.join('\n').toStdString();
  EXPECT_EQ(KeyIdOf(2, "A"), 10);
  EXPECT_EQ(KeyIdOf(2, "B"), 11);
  EXPECT_EQ(KeyIdOf(5, "C"), 12);
  EXPECT_EQ(KeyIdOf(5, "T5"), 5);
  EXPECT_EQ(KeyIdOf(5, "T9"), 9);
}

TEST_F(LibImportTest, NoKeyIdLeftIsALineError) {
  AddKey(LibFolder, "Lib", 65535, "LAST", 5, 0, 1);
  EXPECT_FALSE(ImportRecords({Key("Tap", "T1", TapValues)}).Loaded);
  EXPECT_TRUE(MemoHas("Error on line (1): No key id is left for this key: the library's key ids end at 65535."))
      << Memo.join('\n').toStdString();
}

TEST_F(LibImportTest, TwoKeysOfOneKeyId) {
  EXPECT_FALSE(ImportRecords({Key("Tap", "X", TapValues, 42, 1), Key("Line", "Y", LineValues, 42, 1)}).Validated);
  EXPECT_TRUE(MemoHas("Error on line (1): KeyID is already defined by library key named Y on line number 2"))
      << Memo.join('\n').toStdString();
}

TEST_F(LibImportTest, KeyIdOfAnotherKindInTheLibraryEndsTheValidation) {
  AddKey(LibFolder, "Lib", 20, "L20", 2, 0, 1);
  EXPECT_FALSE(ImportRecords({Key("Tap", "T1", TapValues, 20, 1), Key("Tap", "T2", TapValues, 21, 1)}).Validated)
      << Memo.join('\n').toStdString();
  EXPECT_TRUE(MemoHas("Error on line (1): Type of key in the destination library does not match this one."));
  EXPECT_EQ(Memo.count("..OK"), 1) << "the load's alone";
}

TEST_F(LibImportTest, NewKeyNames) {
  for (const char *name : {"TRAFO1", "TRAFO1_1", "ABCDEFGHIJ_1"})
    AddKey(LibFolder, "Lib", KeyRows().size() + 1, name, 5, 0, 1);
  for (int n = 2; n <= 99; ++n)
    AddKey(LibFolder, "Lib", KeyRows().size() + 1, QStringLiteral("ABCDEFGHIJKL").left(10 - (n > 9)) + "_" + QString::number(n), 5, 0, 1);
  Import(WriteImport({}), true);
  EXPECT_EQ(Importer->NewKeyName("TRAFO1", 5), QStringLiteral("TRAFO1_2"));
  EXPECT_EQ(Importer->NewKeyName("TRAFO1", 5), QStringLiteral("TRAFO1_3")) << "a name given is in use";
  EXPECT_EQ(Importer->NewKeyName("TRAFO1", 2), QStringLiteral("TRAFO1_1")) << "names are per kind";
  EXPECT_EQ(Importer->NewKeyName("ABCDEFGHIJKL", 5), QStringLiteral("ABCDEFGH_100"));
  try {
    Importer->NewKeyName("ABCDEFGHIJKL", 5);
    FAIL() << "all 100 in use";
  } catch (const ELibImport &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("NewKeyName: Unable to generate a new keyname."));
  }
}

// The keys of a first import, unchanged and changed.
class LibImportDecisionTest : public LibImportTest {
protected:
  void SetUp() override {
    LibImportTest::SetUp();
    ASSERT_TRUE(ImportRecords({Key("Tap", "ABCDEFGHIJK1", TapValues), Key("Tap", "ABCDEFGHIJK2", TapValues),
                               Key("Tap", "T20", TapValues, 20, 1), Key("Tap", "T21", TapValues, 21, 1)})
                    .Written);
    KeysBefore = KeyRows();
    DataBefore = DataRows();
  }
  QStringList Changed() const {
    const QString fields = QStringLiteral("10,-10,5,0");
    return {Key("Tap", "ABCDEFGHIJK1", fields), Key("Tap", "ABCDEFGHIJK2", fields), Key("Tap", "T20", fields, 20, 1),
            Key("Tap", "T21", fields, 21, 1)};
  }
  double Increment(int keyId) const { return DataRow(keyId)->FieldByName("REALVAL3").AsFloat(); }
  QStringList KeysBefore, DataBefore;
};

TEST_F(LibImportDecisionTest, IdenticalKeysTakeTheLibrarysIdsUnwritten) {
  const int id = KeyIdOf(5, "ABCDEFGHIJK1");
  ASSERT_TRUE(ImportRecords({Key("Tap", "abcdefghijk1", TapValues), Key("Tap", "T20", TapValues, 20, 1)}).Written);
  EXPECT_TRUE(Asked.isEmpty());
  EXPECT_EQ(Importer->Key(0).KeyID(), id);
  EXPECT_EQ(Importer->Key(0).KeyVersion(), 1);
  EXPECT_FALSE(Importer->Key(0).ToBeWritten);
  EXPECT_FALSE(Importer->Key(1).ToBeWritten);
  EXPECT_EQ(KeyRows(), KeysBefore);
  EXPECT_EQ(DataRows(), DataBefore);
}

TEST_F(LibImportDecisionTest, YesToAllAndRenameAllAskOnce) {
  ExistingAnswers = {TReplaceExistingAnswer::YesToAll};
  NewAnswers = {TReplaceNewAnswer::RenameAll};
  ASSERT_TRUE(ImportRecords(Changed()).Written) << Memo.join('\n').toStdString();
  EXPECT_EQ(Asked, (QStringList{"ABCDEFGHIJK1", "T20"}));
  EXPECT_EQ(Increment(20), 5.0);
  EXPECT_EQ(Increment(21), 5.0);
  // Both new keys are cut to one name; the second rename sees the first.
  EXPECT_EQ(Increment(KeyIdOf(5, "ABCDEFGHIJ_1")), 5.0);
  EXPECT_EQ(Increment(KeyIdOf(5, "ABCDEFGHIJ_2")), 5.0);
  EXPECT_EQ(Increment(KeyIdOf(5, "ABCDEFGHIJK1")), 2.5);
  EXPECT_TRUE(MemoHas("Key with name ABCDEFGHIJK2 was renamed: ABCDEFGHIJ_2"));
}

TEST_F(LibImportDecisionTest, ReplaceWritesOverTheLibrarysVersion) {
  const int id = KeyIdOf(5, "ABCDEFGHIJK1");
  NewAnswers = {TReplaceNewAnswer::Replace, TReplaceNewAnswer::Skip};
  ExistingAnswers = {TReplaceExistingAnswer::No, TReplaceExistingAnswer::Yes};
  ASSERT_TRUE(ImportRecords(Changed()).Written);
  EXPECT_EQ(Increment(id), 5.0);
  EXPECT_EQ(Increment(KeyIdOf(5, "ABCDEFGHIJK2")), 2.5);
  EXPECT_EQ(Increment(20), 2.5);
  EXPECT_EQ(Increment(21), 5.0);
  EXPECT_EQ(KeyRows().size(), KeysBefore.size());
}

TEST_F(LibImportDecisionTest, CancelAbandonsAndWritesNothing) {
  const std::pair<std::deque<TReplaceExistingAnswer>, std::deque<TReplaceNewAnswer>> cases[] = {
      {{}, {TReplaceNewAnswer::Cancel}}, {{TReplaceExistingAnswer::Cancel}, {TReplaceNewAnswer::Rename}}};
  for (const auto &[existing, fresh] : cases) {
    ExistingAnswers = existing;
    NewAnswers = fresh;
    EXPECT_FALSE(ImportRecords(Changed()).Validated);
    EXPECT_TRUE(MemoHas("Import process abandoned by user."));
    EXPECT_EQ(KeyRows(), KeysBefore);
    EXPECT_EQ(DataRows(), DataBefore);
  }
}

TEST_F(LibImportDecisionTest, OneBadRecordWritesNothing) {
  QStringList records = Changed();
  records << Key("Tap", "BAD", "10,-10,2,3");
  ExistingAnswers = {TReplaceExistingAnswer::YesToAll};
  EXPECT_FALSE(ImportRecords(records).Validated);
  EXPECT_EQ(KeyRows(), KeysBefore);
  EXPECT_EQ(DataRows(), DataBefore);
}

// A failure at any step of the one commit leaves the library as it was.
// A failure at any step of the one commit leaves the library as it was, or, where the disk took
// the commit all the same, as the import wrote it whole.
TEST_F(LibImportDecisionTest, FailureAtEachCommitStepLeavesTheLibraryOrAllOfTheImport) {
  const QString file = WriteImport(Changed());
  Importer.reset();
  const QStringList tables{"Lib_KT.DB", "Lib_LD.DB"};
  for (const QString &table : tables)
    ASSERT_TRUE(QFile::copy(LibFolder + "/" + table, Root() + "/saved_" + table));
  const auto restore = [&] {
    for (const QString &table : tables) {
      QFile::remove(LibFolder + "/" + table + "-journal");
      QFile::remove(LibFolder + "/" + table);
      QFile::copy(Root() + "/saved_" + table, LibFolder + "/" + table);
    }
  };
  int failed = 0;
  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE(step);
    restore();
    ExistingAnswers = {TReplaceExistingAnswer::YesToAll};
    NewAnswers = {TReplaceNewAnswer::RenameAll};
    bool reached = false;
    bool threw = false;
    {
      TFailingTableWrites disk;
      disk.WithoutFlushing();
      disk.FailAt(step);
      try {
        Import(file);
      } catch (const Exception &) {
        threw = true;
      }
      Importer.reset();
      reached = disk.Failed();
    }
    if (!reached)
      break;
    if (threw) {
      ++failed;
      ASSERT_EQ(KeyRows(), KeysBefore);
      ASSERT_EQ(DataRows(), DataBefore);
    } else {
      ASSERT_EQ(Increment(20), 5.0);
      ASSERT_EQ(Increment(KeyIdOf(5, "ABCDEFGHIJ_2")), 5.0);
    }
  }
  EXPECT_GT(failed, 0) << "some step's failure reaches the import";
  EXPECT_EQ(Increment(20), 5.0) << "the run that met no failure wrote";
  EXPECT_EQ(Increment(KeyIdOf(5, "ABCDEFGHIJ_2")), 5.0);
}

// Every kind of this import in one file: a second library gets the same rows but for the
// dates and writers, and a second import into the same library writes nothing.
TEST_F(LibImportTest, ImportAgainWritesNothingAndAnotherLibraryGetsTheSameRows) {
  const QString file = WriteFile({}, "all.csv");
  QFile::remove(file);
  ASSERT_TRUE(QFile::copy(QString::fromLatin1(sourcepaths::ImportData()) + "/library_kinds.csv", file));
  ASSERT_TRUE(Import(file).Written) << Memo.join('\n').toStdString();
  const QStringList dated{"STARTDATE", "RECDATE", "CHANGE_ID", "START_ID"};
  const QStringList keys = Rows("Lib_KT.DB", dated);
  const QStringList data = Rows("Lib_LD.DB", dated);
  ASSERT_GT(keys.size(), 12);
  const QStringList allKeys = KeyRows(), allData = DataRows();
  ASSERT_TRUE(Import(file).Written) << Memo.join('\n').toStdString();
  EXPECT_TRUE(Asked.isEmpty()) << Asked.join(' ').toStdString();
  for (int i = 0; i < Importer->KeyCount(); ++i)
    EXPECT_FALSE(Importer->Key(i).ToBeWritten)
        << Importer->Key(i).KeyName().toStdString() << "\n"
        << Importer->Key(i).Differences().join('\n').toStdString();
  EXPECT_EQ(KeyRows(), allKeys);
  EXPECT_EQ(DataRows(), allData);

  const QString first = LibFolder;
  LibFolder = Root() + "/second";
  CreateLib("Lib", LibFolder);
  ASSERT_TRUE(Import(file).Written);
  EXPECT_EQ(Rows("Lib_KT.DB", dated), keys);
  EXPECT_EQ(Rows("Lib_LD.DB", dated), data);
  LibFolder = first;
}

TEST_F(LibImportTest, ConfigureRefusals) {
  const QString file = WriteImport({});
  const std::pair<std::function<void(TLibImportOutput &, int &, int &)>, const char *> cases[] = {
      {[](TLibImportOutput &o, int &, int &) { o.SetMax = nullptr; }, "LibImport.Configure: Progress bar must be assigned."},
      {[](TLibImportOutput &o, int &, int &) { o.SetCaption = nullptr; },
       "LibImport.Configure: Progress label must be assigned."},
      {[](TLibImportOutput &o, int &, int &) { o.AddLine = nullptr; }, "LibImport.Configure: Output memo must be assigned."},
      {[](TLibImportOutput &, int &existing, int &) { existing = 2; },
       "LibImport.Configure: Invalid replace method for existing keys."},
      {[](TLibImportOutput &, int &, int &fresh) { fresh = 3; }, "LibImport.Configure: Invalid replace method for new keys."}};
  for (const auto &[change, message] : cases) {
    TLibImportOutput output = Output;
    int existing = 0, fresh = 0;
    change(output, existing, fresh);
    TLibImport importer;
    try {
      importer.Configure(file, "Lib", LibFolder, &output, existing, fresh, true);
      ADD_FAILURE() << message;
    } catch (const ELibImport &e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(message));
    }
  }
  TLibImport importer;
  EXPECT_THROW(importer.Configure(Root() + "/none", "Lib", LibFolder, &Output, 0, 0, true), ELibImport);
  EXPECT_THROW(importer.Configure(file, "Other", LibFolder, &Output, 0, 0, true), ELibImport);
  importer.Configure(file, "Lib", LibFolder, &Output, 0, 0, false);
  ASSERT_TRUE(importer.LoadData());
  try {
    importer.WriteData();
    FAIL();
  } catch (const ELibImport &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TLibImport.WriteData: Not configured to write data."));
  }
}

} // namespace

namespace {

// A child record may name a parent of a kind that shares the type code of its parent kind but
// reads no such records: the file is wrong, and says where.
TEST_F(LibImportTest, ChildOfAKindThatReadsNoneIsALineError) {
  RegisterLibImpChildKind(QStringLiteral("MP_Spectrum"), {1, 102});
  EXPECT_FALSE(ImportRecords({Key("HarmCurrent", "H1", "1,0,1,5,0.2,0"), "MP_Spectrum,H1,1"}).Loaded);
  EXPECT_TRUE(MemoHas("Error on line (2): A key of this kind (H1) takes no \"MP_Spectrum\" records."))
      << Memo.join('\n').toStdString();
  EXPECT_EQ(KeyRows().size(), 1);
}

} // namespace
