#include "foundation/KavroGlobal.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QLocale>
#include <QPoint>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

using TValues = std::vector<std::pair<const char *, QVariant>>;

void AddRow(const TDatabase &db, const QString &table, const TValues &values) {
  TTable t(db, table);
  t.Open();
  t.Append();
  for (const auto &[name, value] : values)
    t.FieldByName(name).SetValue(value);
  t.Post();
}

// A network database "MyNets" under the alias "NetDB": networks 1 to 3 with data states.
class NetworkNamesTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(Folder());
    TSession::Default().AddAlias("NetDB", Folder());
    const TDatabase db(Folder());
    db.CreateTable("MyNets_NT.DB", NetworkTableSchema(TNetworkTableKind::NT));
    const struct {
      int Net, State, RecType;
      const char *Name;
    } rows[] = {
        {1, 0, 1, "Feeder A"}, {1, 1, 2, "Base case"}, {1, 2, 2, "Summer"},
        {2, 0, 1, "O'Brien Works"}, {2, 1, 2, "Base case"}, {3, 0, 1, "Café Süd"},
    };
    for (const auto &r : rows)
      AddRow(db, "MyNets_NT.DB", {{"NETID", r.Net}, {"STATEID", r.State}, {"RECTYPE", r.RecType}, {"NAME", r.Name}});
  }
  void TearDown() override {
    TSession::Default().DeleteAlias("NetDB");
    TempEnvTest::TearDown();
  }
  QString Folder() const { return Root() + "/nets"; }
};

} // namespace

TEST_F(NetworkNamesTest, NetworkNameIsFoundInOtherNetworksWithoutRegardToCase) {
  const struct {
    int Net;
    const char *Name;
    bool Exists;
  } cases[] = {
      {5, "feeder a", true},
      {1, "Feeder A", false}, // the network's own name
      {5, "O'Brien Works", true},
      {5, "o'brien works", true},
      {5, "CAFÉ SÜD", true},
      {5, "Base case", false}, // a data state's name, not a network's
      {5, "x' OR '1'='1", false},
      {5, "%", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(NetworkNameExists(c.Net, c.Name, "NetDB", "MyNets"), c.Exists);
  }
}

TEST_F(NetworkNamesTest, DataStateNameIsFoundAmongTheOtherStatesOfTheNetwork) {
  const struct {
    int Net, State;
    const char *Name;
    bool Exists;
  } cases[] = {
      {1, 2, "BASE CASE", true}, {1, 1, "Base case", false}, // its own name
      {1, 5, "summer", true},    {2, 5, "Summer", false},    // a state of another network
      {1, 5, "Feeder A", false},                              // the network's name
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Net));
    EXPECT_EQ(DataStateNameExists(c.Net, c.State, c.Name, "NetDB", "MyNets"), c.Exists);
  }
}

TEST_F(NetworkNamesTest, TableNameThatIsNoPlainTableOfTheDatabaseIsRefused) {
  const struct {
    const char *BaseName;
    TDBErrorKind Kind;
  } cases[] = {
      {"Other", TDBErrorKind::Missing},
      {"MyNets\" WHERE 1=1 --", TDBErrorKind::UnknownName},
      {"../nets/MyNets", TDBErrorKind::UnknownName},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.BaseName);
    try {
      NetworkNameExists(5, "Feeder A", "NetDB", c.BaseName);
      ADD_FAILURE() << "no error";
    } catch (const EDBEngineError &e) {
      EXPECT_EQ(e.Kind(), c.Kind);
    }
  }
}

TEST_F(NetworkNamesTest, LibrariesOfTheNetworksAreListedSortedAndOnce) {
  const TDatabase db(Folder());
  const struct {
    int Net;
    const char *Library1, *Library2;
  } libraries[] = {{1, "lib_b", ""}, {2, "/shared/Lib_A", "lib_b"}, {3, "LIB_B", "/shared/lib_a"}};
  {
    TTable t(db, "MyNets_NT.DB");
    t.Open();
    for (const auto &l : libraries) {
      ASSERT_TRUE(t.FindKey({l.Net, 0, 1}));
      t.Edit();
      t.FieldByName("LIBRARY_1").SetAsString(l.Library1);
      t.FieldByName("LIBRARY_2").SetAsString(l.Library2);
      t.Post();
    }
  }
  const QString bare = (Folder() + "/LIB_B").toUpper();
  QStringList list{"stale"};
  GetLibrariesUsedByDatabase(Folder(), "MyNets", list, false);
  QStringList expected{"/SHARED/LIB_A", bare};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(list, expected);

  GetLibrariesUsedByDatabase(Folder(), "MyNets", list, true);
  QStringList named{"/SHARED/LIB_A&DELIM;O'BRIEN WORKS", "/SHARED/LIB_A&DELIM;CAFÉ SÜD", bare + "&DELIM;FEEDER A",
                    bare + "&DELIM;O'BRIEN WORKS", bare + "&DELIM;CAFÉ SÜD"};
  std::sort(named.begin(), named.end());
  EXPECT_EQ(list, named);
}

TEST_F(NetworkNamesTest, NetworkNamingOneLibraryTwiceEndsTheListWithAReport) {
  {
    TTable t(TDatabase(Folder()), "MyNets_NT.DB");
    t.Open();
    ASSERT_TRUE(t.FindKey({1, 0, 1}));
    t.Edit();
    t.FieldByName("LIBRARY_1").SetAsString("/libs/Main");
    t.FieldByName("LIBRARY_2").SetAsString("/libs/MAIN");
    t.Post();
  }
  TRecordedMessageBoxes boxes;
  QStringList list;
  GetLibrariesUsedByDatabase(Folder(), "MyNets", list, true);
  EXPECT_EQ(list, QStringList{"/LIBS/MAIN&DELIM;FEEDER A"});
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("GetLibrariesUsedByDatabase"));
  EXPECT_TRUE(boxes.Texts()[0].contains("Error Setting Library Filenames"));
}

namespace {

class KeyNamesTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    const TDatabase db(Root());
    db.CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
    const struct {
      int Id, Status, TypeCode;
      const char *Name;
    } keys[] = {{1, 0, 4, "TX 11/0.4"}, {2, -1, 4, "Old'Unit"}, {3, 0, 6, "ACB 630"}, {4, 0, 4, "O'Neill"}};
    for (const auto &k : keys)
      AddRow(db, "Lib_KT.DB", {{"KEYID", k.Id}, {"KEYSTATUS", k.Status}, {"TYPECODE", k.TypeCode}, {"KEYNAME", k.Name}});
  }
};

} // namespace

TEST_F(KeyNamesTest, KeyNameIsUniqueUnlessAnotherLiveKeyOfTheKindHasIt) {
  const struct {
    const char *Name;
    int TypeCode, KeyId;
    bool Unique;
  } cases[] = {
      {"tx 11/0.4", 4, 9, false}, {"TX 11/0.4", 4, 1, true}, // the key itself
      {"TX 11/0.4", 6, 9, true},                             // another kind
      {"Old'Unit", 4, 9, true},                              // a deleted key
      {"o'neill", 4, 9, false},   {"' OR ''='", 4, 9, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsKeyNameUnique(Root(), "Lib_KT", c.Name, c.TypeCode, c.KeyId), c.Unique);
  }
}

namespace {

class AddFieldsTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TTableSchema shape;
    shape.Fields = {{"USERID", TFieldType::ftInteger}, {"Print_Title", TFieldType::ftString, 80}};
    shape.KeyFieldCount = 1;
    TDatabase(Root()).CreateTable("kavrouser.DB", shape);
  }
  QStringList FieldNames() const {
    QStringList names;
    for (const TFieldDef &f : TDatabase(Root()).TableSchema("kavrouser").Fields)
      names << f.Name;
    return names;
  }
};

} // namespace

TEST_F(AddFieldsTest, MissingFieldsAreAddedWithTheirTypes) {
  AddFieldsToTable(Root(), "kavrouser", {"PRINT_TITLE", "PRINT_TEXT_1", "COMPANY_LOGO", "NOTES", "SHEETS"},
                   {"CHARACTER(80)", "CHARACTER(80)", "BLOB(0,2)", "BLOB(0,1)", "SMALLINT"});
  const TTableSchema shape = TDatabase(Root()).TableSchema("kavrouser");
  ASSERT_EQ(shape.Fields.size(), 6u);
  const struct {
    const char *Name;
    TFieldType Type;
    int Width;
  } expected[] = {
      {"USERID", TFieldType::ftInteger, 0},      {"Print_Title", TFieldType::ftString, 80},
      {"PRINT_TEXT_1", TFieldType::ftString, 80}, {"COMPANY_LOGO", TFieldType::ftBlob, 0},
      {"NOTES", TFieldType::ftMemo, 0},          {"SHEETS", TFieldType::ftSmallint, 0},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(shape.Fields[i].Name, expected[i].Name);
    EXPECT_EQ(shape.Fields[i].Type, expected[i].Type);
    EXPECT_EQ(shape.Fields[i].Width, expected[i].Width);
  }
}

TEST_F(AddFieldsTest, BadListsAreRefusedBeforeTheTableChanges) {
  const struct {
    QStringList Names, Types;
    const char *Message;
  } cases[] = {
      {{"A", "B"}, {"INTEGER"}, "AddFieldsToTable: FieldNames does not match FieldTypes"},
      {{"OK_FIELD", "X INTEGER, Y"}, {"INTEGER", "INTEGER"}, "AddFieldsToTable: invalid field name 'X INTEGER, Y'"},
      {{"OK_FIELD", "B"}, {"INTEGER", "INTEGER DEFAULT 1"},
       "AddFieldsToTable: invalid field type 'INTEGER DEFAULT 1' of field B"},
      {{"OK_FIELD"}, {"CHARACTER(0)"}, "AddFieldsToTable: invalid field type 'CHARACTER(0)' of field OK_FIELD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Message);
    try {
      AddFieldsToTable(Root(), "kavrouser", c.Names, c.Types);
      ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(FieldNames(), (QStringList{"USERID", "Print_Title"}));
  }
}

namespace {

class WorkingRowsTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    QDir().mkpath(WorkDir());
    TSession::Default().AddAlias(QString(WorkingDBAlias), WorkDir());
    TTableSchema shape;
    shape.Fields = {{"SEQNO", TFieldType::ftInteger}, {"RECTYPE", TFieldType::ftInteger},
                    {"CONTROL", TFieldType::ftInteger}};
    shape.KeyFieldCount = 1;
    TDatabase(WorkDir()).CreateTable("ED000001000001.DB", shape);
  }
  void TearDown() override {
    TSession::Default().DeleteAlias(QString(WorkingDBAlias));
    TempEnvTest::TearDown();
  }
};

} // namespace

TEST_F(WorkingRowsTest, RowIsDeletedWhenRecTypeOrControlIsNegative) {
  const struct {
    int RecType, Control;
    bool Deleted;
  } cases[] = {{0, 0, false}, {0, 1, false}, {-1, 0, true}, {0, -1, true}, {-1, -1, true}};
  {
    TTable t(TDatabase(WorkDir()), "ED000001000001.DB");
    t.Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
      t.Append();
      t.FieldByName("SEQNO").SetAsInteger(int(i));
      t.FieldByName("RECTYPE").SetAsInteger(cases[i].RecType);
      t.FieldByName("CONTROL").SetAsInteger(cases[i].Control);
      t.Post();
    }
  }
  std::unique_ptr<TTable> table = CreateWorkingTable("ED000001000001.DB", true);
  ASSERT_TRUE(table->Active());
  table->First();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.RecType) + "/" + std::to_string(c.Control));
    EXPECT_EQ(IsRecordDeleted(*table), c.Deleted);
    table->Next();
  }
  CloseAndFreeTable(table);
  EXPECT_EQ(table, nullptr);
  CloseAndFreeTable(table); // nothing left to free
}

TEST_F(WorkingRowsTest, FileNameCheckRefusesOnlyNamesTheFileSystemCannotHold) {
  TRecordedMessageBoxes boxes;
  EXPECT_FALSE(CheckParadoxFileNameLength(WorkDir(), "ED000001000001.DB"));
  EXPECT_FALSE(CheckParadoxFileNameLength(WorkDir(), QString(200, 'N') + ".DB"));
  EXPECT_TRUE(boxes.Texts().empty());
  const QString tooLong = QString(300, 'N') + ".DB";
  EXPECT_TRUE(CheckParadoxFileNameLength(WorkDir(), tooLong));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "File name is too long for a Paradox version 5.0 table.\r\nFile: " + WorkDir() + "/" +
                                  tooLong + ".\r\nPlease select another.");
  const QString deepFolder = WorkDir() + QString("/" + QString(200, 'd')).repeated(21);
  EXPECT_TRUE(CheckParadoxFileNameLength(deepFolder, "ED000001000001.DB"));
}

TEST_F(WorkingRowsTest, FreeSpaceIsKnownForAnExistingFolderOnly) {
  EXPECT_GT(DriveFreeSpace(WorkDir()), 0);
  EXPECT_EQ(DriveFreeSpace(WorkDir() + "/no/such/folder"), 0);
}

TEST(KavroGlobalTest, NewNameLengthLeavesRoomInThePath) {
  EXPECT_EQ(MaxNewNameLength(QString(230, 'a')), 19);
  EXPECT_EQ(MaxNewNameLength(QString(229, 'a') + "/"), 20);
  EXPECT_EQ(MaxNewNameLength("/home/user/nets"), 50);
}

TEST(KavroGlobalTest, FixedTextIsCutOrFilledWithBlanks) {
  const struct {
    QString Text;
    const char *Field;
  } cases[] = {
      {"Feeder Busbar 20", "Feeder Busba"},
      {"T1", "T1          "},
      {QString("A") + QChar(0) + "B", "A B         "},
      {"", "            "},
      {"Café", "Caf\xe9        "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Field);
    char field[12];
    std::memset(field, 'x', sizeof field);
    SetFixedText12(c.Text, field);
    EXPECT_EQ(std::string(field, sizeof field), std::string(c.Field));
  }
  char wide[80];
  SetFixedText80("Case", wide);
  EXPECT_EQ(std::string(wide, 80), "Case" + std::string(76, ' '));
}

TEST(KavroGlobalTest, OrdinalsTakeTheirEnglishSuffix) {
  const struct {
    int N;
    const char *Text;
  } cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},      {11, "11th"},
               {12, "12th"},   {13, "13th"},   {21, "21st"},   {101, "101st"},  {111, "111th"},
               {112, "112th"}, {1013, "1013th"}, {0, "0th"},   {22, "22nd"},    {100, "100th"}};
  for (const auto &c : cases)
    EXPECT_EQ(IntToOrdinal(c.N), c.Text);
}

TEST(KavroGlobalTest, DecadesBoundALogarithmicAxis) {
  const struct {
    double X, Below, Above;
  } cases[] = {{15, 10, 100}, {10, 1, 100}, {10.1, 1, 100}, {0.5, 0.1, 1}, {0.05, 0.01, 1}, {250, 100, 1000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.X);
    EXPECT_DOUBLE_EQ(DecadeBelow(c.X), c.Below);
    EXPECT_DOUBLE_EQ(DecadeAbove(c.X), c.Above);
  }
}

TEST(KavroGlobalTest, ReversedAngleStaysWithinHalfATurn) {
  const struct {
    float Angle, Reversed;
  } cases[] = {{30, -150}, {-30, 150}, {180, 0}, {-90, 90}, {0, 0}, {1e-7f, 0}};
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(ReverseAngle180(c.Angle), c.Reversed) << c.Angle;
}

TEST(KavroGlobalTest, IntegersWithinTwo) {
  EXPECT_TRUE(IntsWithinTwo(5, 7));
  EXPECT_TRUE(IntsWithinTwo(7, 5));
  EXPECT_FALSE(IntsWithinTwo(5, 8));
  EXPECT_FALSE(IntsWithinTwo(INT_MIN, INT_MAX));
}

TEST(KavroGlobalTest, TextToFloatUsesTheLocaleSeparator) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_DOUBLE_EQ(StrToFloatOrZero(""), 0);
  EXPECT_DOUBLE_EQ(StrToFloatOrZero("7,5"), 7.5);
  EXPECT_DOUBLE_EQ(StrToFloatOrZero("-1,25E2"), -125);
  for (const char *bad : {"7.5", "abc", " ", "1,2,3"})
    EXPECT_THROW(StrToFloatOrZero(bad), EConvertError) << bad;
  QLocale::setDefault(QLocale::c());
  EXPECT_DOUBLE_EQ(StrToFloatOrZero("7.5"), 7.5);
  EXPECT_THROW(StrToFloatOrZero("7,5"), EConvertError);
  QLocale::setDefault(saved);
}

TEST(KavroGlobalTest, PointRectSpansAPixelEachSide) {
  const QRect r = PointRect(QPoint(10, 20));
  EXPECT_EQ(r.left(), 9);
  EXPECT_EQ(r.top(), 19);
  EXPECT_EQ(r.left() + r.width(), 11);
  EXPECT_EQ(r.top() + r.height(), 21);
}

TEST(KavroGlobalTest, PointIsNearASegmentWithinAPixel) {
  const struct {
    QPoint P, A, B;
    bool Near;
  } cases[] = {
      {{5, 5}, {0, 0}, {10, 10}, true},
      {{5, 8}, {0, 0}, {10, 10}, false},
      {{0, 0}, {0, 0}, {10, 10}, true},    // on an end
      {{11, 11}, {0, 0}, {10, 10}, false}, // the right and bottom edges are outside
      {{6, 3}, {0, 3}, {20, 3}, true},     // along a horizontal segment
      {{6, 5}, {0, 3}, {20, 3}, false},
      {{25, 3}, {0, 3}, {20, 3}, false},
      {{4, 2}, {0, 0}, {10, 5}, true},     // y = 0.5 x
      {{4, 5}, {0, 0}, {10, 5}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QString("(%1,%2)").arg(c.P.x()).arg(c.P.y()).toStdString());
    EXPECT_EQ(PointNearSegment(c.P, c.A, c.B), c.Near);
  }
}

TEST(KavroGlobalTest, BusbarSizesOutsideTheirRangeBecomeFour) {
  const struct {
    int Value, Thickness, Length;
  } cases[] = {{1, 4, 4}, {2, 2, 2}, {22, 22, 22}, {23, 4, 23}, {-5, 4, 4}};
  for (const auto &c : cases) {
    int thickness = c.Value, length = c.Value;
    ClampBusbarThickness(thickness);
    ClampBusbarLength(length);
    EXPECT_EQ(thickness, c.Thickness) << c.Value;
    EXPECT_EQ(length, c.Length) << c.Value;
  }
}

TEST(KavroGlobalTest, FileExtensionIsRemovedFromTheNameOnly) {
  const struct {
    const char *Name, *Without;
  } cases[] = {{"net.xml", "net"}, {"/a.b/net", "/a.b/net"}, {"/a/net.tar.gz", "/a/net.tar"}, {"net", "net"}};
  for (const auto &c : cases)
    EXPECT_EQ(RemoveFileExt(c.Name), c.Without);
}

namespace {

class ArcFlashCalculatorTest : public TempEnvTest {
protected:
  void Install(const QString &mainDirectory) {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\Drevant");
    reg.WriteString("Main Directory", mainDirectory);
  }
};

} // namespace

TEST_F(ArcFlashCalculatorTest, NotInstalledWithoutItsProductKey) {
  EXPECT_EQ(GetArcFlashCalculatorFolder(), "! Not Installed");
  EXPECT_FALSE(IsArcFlashCalculatorInstalled());
}

TEST_F(ArcFlashCalculatorTest, InstalledWhenItsFolderExists) {
  const struct {
    QString Folder;
    bool Installed;
  } cases[] = {{Root() + "/drevant", true}, {Root() + "/gone", false}, {"", false}};
  QDir().mkpath(Root() + "/drevant");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Folder.toStdString());
    Install(c.Folder);
    EXPECT_EQ(IsArcFlashCalculatorInstalled(), c.Installed);
  }
  Install(Root() + "/drevant");
  EXPECT_EQ(GetArcFlashCalculatorFolder(), Root() + "/drevant/");
}
