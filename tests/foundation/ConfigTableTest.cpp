#include "foundation/BlobRoutines.h"
#include "foundation/UserList.h"
#include "tests/support/ConfigTablesFixture.h"
#include "tests/support/Throws.h"

#include <QImage>
#include <QRandomGenerator>

namespace {

TMainWindowState SampleState() {
  TMainWindowState state;
  for (int i = 0; i < TMainWindowState::SlotCount; ++i) {
    state.LastOpenNetworks[i] = {i + 1, 100 + i, 200 + i, -i};
    state.DiagramRects[i] = {10 * i, 20 * i, 10 * i + 300, 20 * i + 200};
    state.OverviewRects[i] = {-5, -7, 45, 33};
  }
  return state;
}

qint32 IntAt(const QByteArray &blob, int offset) {
  return qint32(quint8(blob[offset]) | quint8(blob[offset + 1]) << 8 | quint8(blob[offset + 2]) << 16 |
                quint32(quint8(blob[offset + 3])) << 24);
}

QByteArray Pattern(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i)
    bytes[i] = char(i * 7 + 3);
  return bytes;
}

} // namespace

class ConfigTableTest : public ConfigTablesTest {};

TEST_F(ConfigTableTest, SystemTableVersionMustBeThirteen) {
  const struct {
    double Version;
    const char *Box; // empty: accepted
  } cases[] = {
      {12, "Fatal Error: Version numbers do not match (V1: 13, V2: 12).\n"
           "This may mean that an upgrade was not completed successfully."},
      {13.5, "Fatal Error: Version numbers do not match (V1: 13, V2:13.5)\nPlease install the latest patch."},
      {13, ""},
  };
  for (const auto &c : cases) {
    SetFatalErrorFlag(false);
    const size_t boxes = Boxes().size();
    WriteSystemRow(c.Version, {});
    if (QString(c.Box).isEmpty()) {
      EXPECT_NO_THROW(CreateConfigTable());
      EXPECT_FLOAT_EQ(ConfigVersion, 13.0f);
      EXPECT_EQ(SingleUserMode, 1);
      EXPECT_EQ(CalculationMode, 3);
      EXPECT_FALSE(FatalErrorOccurred());
      EXPECT_EQ(Boxes().size(), boxes);
      continue;
    }
    EXPECT_THROW(CreateConfigTable(), EConfigTable) << c.Version;
    EXPECT_TRUE(FatalErrorOccurred());
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().Text, c.Box);
    EXPECT_EQ(ConfigTable(), nullptr);
  }
}

TEST_F(ConfigTableTest, MissingTablesStopTheCreation) {
  Database().DeleteTable(UserTableName);
  EXPECT_THROW(CreateConfigTable(), EConfigTable);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().Text, "Fatal Error: user configuration database not found");

  // Without the system table nothing further is tried: one box only.
  Database().DeleteTable(SystemTableName);
  EXPECT_EQ(ThrownMessage<EConfigTable>([&] { CreateConfigTable(); }),
            "Configuration database not found: " + Folder() + "kavrosys.db");
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(ConfigTableTest, DamagedSystemTableIsAFatalError) {
  Database().DeleteTable(SystemTableName);
  QFile f(Folder() + "kavrosys.db");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is no table");
  f.close();
  EXPECT_THROW(CreateConfigTable(), EConfigTable);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes().back().Text.startsWith("Fatal Error: Fatal error opening system configuration: "));
}

TEST_F(ConfigTableTest, ProfileNumberOfAUserByBoundName) {
  AddProfileRow(1, "Supervisor");
  AddProfileRow(7, "O'Brien");
  AddProfileRow(9, "ann");
  TConfigTable &config = CreateConfigTable();
  const struct {
    const char *User;
    qint32 Profile;
  } cases[] = {
      {"O'BRIEN", 7}, {"Ann", 9}, {"nobody", -5}, {"x' OR '1'='1", -5}, {"supervisor", 1}, {"GUEST", 1},
  };
  for (const auto &c : cases) {
    ProgramSettings.UserName = c.User;
    EXPECT_EQ(config.GetUserProfileNumber(-5), c.Profile) << c.User;
  }
  // The built-in users need no query: their number comes without the table.
  Database().DeleteTable(UserTableName);
  ProgramSettings.UserName = "Guest";
  EXPECT_EQ(config.GetUserProfileNumber(-5), 1);
}

TEST_F(ConfigTableTest, NextProfileNumberSkipsTheBuiltInUsersProfile) {
  TConfigTable &config = CreateConfigTable();
  EXPECT_EQ(config.GetNextProfileNumber(), 0);
  AddProfileRow(0, "Zero");
  EXPECT_EQ(config.GetNextProfileNumber(), 2);
  AddProfileRow(1, "Supervisor");
  AddProfileRow(5, "Five");
  EXPECT_EQ(config.GetNextProfileNumber(), 6);
}

TEST_F(ConfigTableTest, BuiltInUsersKeepOneProfileRow) {
  TConfigTable &config = CreateConfigTable();
  for (const char *user : {"Guest", "Supervisor", "GUEST"}) {
    ProgramSettings.UserName = user;
    config.SaveUserProfile();
  }
  ASSERT_EQ(ProfileRowCount(), 1);
  TTable table(Database(), UserTableName);
  table.Open();
  EXPECT_TRUE(table.FindKey({1}));
}

TEST_F(ConfigTableTest, ProfileRoundTrip) {
  AddProfileRow(1, "Supervisor");
  TConfigTable &config = CreateConfigTable();
  ProgramSettings.UserName = "Alice";
  ProgramSettings.FullName = "Alice Example";
  ProgramSettings.Company = "Example Grid Ltd";
  ProgramSettings.Address1 = "1 Cable Street";
  ProgramSettings.Postcode = "AB1 2CD";
  ProgramSettings.Country = "Nowhere";
  ProgramSettings.Telephone = "0123";
  ProgramSettings.EMail = "alice@example.com";
  ProgramSettings.NetworkDB = "MyNets";
  ProgramSettings.NetDBPath = Root() + "/nets";
  ProgramSettings.LastLibName = "Lib";
  ProgramSettings.LastLibPath = Root() + "/libs/";
  ProgramSettings.WindowColour = 16777215;
  ProgramSettings.OverloadColour = 255;
  ProgramSettings.GreyOutColour = 8421504;
  ProgramSettings.CableStyle = 2;
  ProgramSettings.DirectionArrows = 1;
  ProgramSettings.ResultsFontName = "Sans";
  ProgramSettings.ResultsFontSize = 8;
  ProgramSettings.TextFontName = "Serif";
  ProgramSettings.TextFontSize = 11;
  ProgramSettings.TextFontStyle = 1;
  ProgramSettings.TextFontColour = 65280;
  ProgramSettings.DrawnBy = "AE";
  ProgramSettings.PrintTitle = "Main substation";
  ProgramSettings.PrintText5 = "Issue 3";
  ProgramSettings.DrawingNumber = "DWG-001";
  ProgramSettings.WindowPositions = Pattern(800);
  ProgramSettings.CompanyLogo = std::make_unique<QImage>(4, 3, QImage::Format_RGB32);
  ProgramSettings.CompanyLogo->fill(QColor(10, 200, 30));
  MainWindowState = SampleState();
  config.SaveUserProfile();
  ASSERT_EQ(ProfileRowCount(), 2);
  EXPECT_EQ(config.GetUserProfileNumber(-1), 2);
  config.SaveUserProfile(); // the row is found again, not appended
  ASSERT_EQ(ProfileRowCount(), 2);

  ProgramSettings = TProgramSettings();
  ProgramSettings.ConfigDBFolder = Folder();
  ProgramSettings.UserFolder = Folder();
  ProgramSettings.UserName = "alice";
  MainWindowState = TMainWindowState();
  EXPECT_TRUE(config.LoadUserSettings().isEmpty());
  const TProgramSettings &s = ProgramSettings;
  EXPECT_EQ(s.ProfileNumber, 2);
  EXPECT_EQ(s.FullName.Text(), "Alice Example");
  EXPECT_EQ(s.Company.Text(), "Example Grid Ltd");
  EXPECT_EQ(s.Address1.Text(), "1 Cable Street");
  EXPECT_EQ(s.Postcode.Text(), "AB1 2CD");
  EXPECT_EQ(s.EMail.Text(), "alice@example.com");
  EXPECT_EQ(s.NetworkDBFile.Text(), Root() + "/nets/MyNets");
  EXPECT_EQ(s.LastLibPath.Text(), Root() + "/libs/");
  EXPECT_EQ(s.GreyOutColour, 8421504);
  EXPECT_EQ(s.CableStyle, 2);
  EXPECT_EQ(s.TextFontName.Text(), "Serif");
  EXPECT_EQ(s.TextFontColour, 65280);
  EXPECT_EQ(s.DrawnBy.Text(), "AE");
  EXPECT_EQ(s.PrintTitle.Text(), "Main substation");
  EXPECT_EQ(s.PrintText5.Text(), "Issue 3");
  EXPECT_EQ(s.DrawingNumber.Text(), "DWG-001");
  EXPECT_EQ(s.WindowPositions, Pattern(800));
  ASSERT_TRUE(s.CompanyLogo);
  EXPECT_EQ(s.CompanyLogo->size(), QSize(4, 3));
  EXPECT_EQ(QColor(s.CompanyLogo->pixel(1, 1)), QColor(10, 200, 30));
  const TMainWindowState expected = SampleState();
  EXPECT_EQ(MainWindowState.DiagramRects, expected.DiagramRects);
  EXPECT_EQ(MainWindowState.OverviewRects, expected.OverviewRects);
  for (int i = 0; i < TMainWindowState::SlotCount; ++i)
    EXPECT_EQ(MainWindowState.LastOpenNetworks[i].StateID, expected.LastOpenNetworks[i].StateID);
}

TEST_F(ConfigTableTest, LogoWeCannotDecodeIsSavedAsItWasRead) {
  // A metafile logo (kind 3) reads as an empty image; saving the profile must keep it.
  QByteArray logo;
  int offset = 0;
  WriteBlobTag(logo, "Image", 1, offset);
  offset += WriteIntegerToBlob(logo, 3, offset);
  offset += WriteIntegerToBlob(logo, 5, offset);
  WriteBlobBytes(logo, "\x01\x02\x03\x04\x05", 5, offset);
  AddProfileRow(1, "Supervisor");
  {
    TTable table(Database(), UserTableName);
    table.Open();
    ASSERT_TRUE(table.FindKey({1}));
    table.Edit();
    table.FieldByName("COMPANY_LOGO").SetAsBytes(logo);
    table.Post();
  }
  TConfigTable &config = CreateConfigTable();
  ProgramSettings.UserName = "Supervisor";
  config.LoadUserSettings();
  ASSERT_TRUE(ProgramSettings.CompanyLogo);
  EXPECT_TRUE(ProgramSettings.CompanyLogo->isNull());
  config.SaveUserProfile();
  TTable table(Database(), UserTableName);
  table.Open();
  ASSERT_TRUE(table.FindKey({1}));
  EXPECT_EQ(table.FieldByName("COMPANY_LOGO").AsBytes(), logo);
}

TEST_F(ConfigTableTest, UserDetailsComeFromTheUserList) {
  WriteSystemRow(13, QString(TUserList::CurrentLayoutMarker) +
                         "\n4,\"Bea\",8,\"Beatrice Example\",\"555\",\"556\",\"bea@example.com\",\"pw\"");
  AddProfileRow(1, "Supervisor");
  TConfigTable &config = CreateConfigTable();
  ProgramSettings.UserName = "BEA";
  config.LoadUserSettings();
  EXPECT_EQ(ProgramSettings.ProfileNumber, 1); // no row of her own yet
  EXPECT_EQ(ProgramSettings.FullName.Text(), "Beatrice Example");
  EXPECT_EQ(ProgramSettings.Telephone.Text(), "555");
  EXPECT_EQ(ProgramSettings.Fax.Text(), "556");
  EXPECT_EQ(ProgramSettings.EMail.Text(), "bea@example.com");
}

TEST_F(ConfigTableTest, OlderUserTableIsBroughtUpToDate) {
  TTableSchema older = UserTableSchema();
  std::erase_if(older.Fields, [](const TFieldDef &f) {
    return f.Name.startsWith("PRINT_") || f.Name == "COMPANY_LOGO" || f.Name == "DRAWING_NUMBER";
  });
  for (TFieldDef &f : older.Fields)
    if (f.Name == "NETWORK_DB")
      f.Width = 30;
  Database().CreateTable(UserTableName, older, true);
  AddProfileRow(1, "Supervisor");
  TConfigTable &config = CreateConfigTable();
  ProgramSettings.UserName = "Supervisor";
  config.LoadUserSettings();
  const TTableSchema now = Database().TableSchema(UserTableName);
  for (const TFieldDef &wanted : UserTableSchema().Fields) {
    const auto it = std::find_if(now.Fields.begin(), now.Fields.end(),
                                 [&](const TFieldDef &f) { return f.Name.compare(wanted.Name, Qt::CaseInsensitive) == 0; });
    ASSERT_NE(it, now.Fields.end()) << wanted.Name;
    EXPECT_EQ(it->Width, wanted.Width) << wanted.Name;
  }
  EXPECT_EQ(ProgramSettings.Company.Text(), "");
  EXPECT_EQ(ProgramSettings.FullName.Text(), "Supervisor"); // from the user list
}

TEST_F(ConfigTableTest, TitleBlockIsSavedIntoAnExistingProfileOnly) {
  AddProfileRow(4, "Cy");
  ProgramSettings.CheckedBy = "LONGER-THAN-8";
  ProgramSettings.PrintText1 = "Line one";
  SaveTitleBlockToProfile(4);
  SaveTitleBlockToProfile(5); // no such row: nothing written
  EXPECT_EQ(ProfileRowCount(), 1);
  ProgramSettings = TProgramSettings();
  ProgramSettings.UserFolder = Folder();
  LoadTitleBlockFromProfile(4);
  EXPECT_EQ(ProgramSettings.CheckedBy.Text(), "LONGER-T");
  EXPECT_EQ(ProgramSettings.PrintText1.Text(), "Line one");
}

TEST_F(ConfigTableTest, UsersLoggedOnAndModes) {
  TConfigTable &config = CreateConfigTable();
  EXPECT_TRUE(config.WriteUsersLoggedOn({"Alice", "Bob"}));
  QStringList list;
  EXPECT_TRUE(config.ReadUsersLoggedOn(list));
  EXPECT_EQ(list, QStringList({"Alice", "Bob"}));
  SingleUserMode = 0;
  CalculationMode = 7;
  config.SaveModes();
  FreeConfigTable();
  CreateConfigTable();
  EXPECT_EQ(SingleUserMode, 0);
  EXPECT_EQ(CalculationMode, 7);
  EXPECT_TRUE(Boxes().empty());

  Database().DeleteTable(SystemTableName);
  EXPECT_FALSE(ConfigTable()->ReadUsersLoggedOn(list));
  EXPECT_FALSE(ConfigTable()->WriteUsersLoggedOn(list));
  ConfigTable()->SaveModes();
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_TRUE(Boxes()[0].Text.startsWith("Unable to read the users logged on: ")) << Boxes()[0].Text;
  EXPECT_TRUE(Boxes()[1].Text.startsWith("Unable to record the users logged on: "));
  EXPECT_TRUE(Boxes()[2].Text.startsWith("Unable to save the user options: "));
}

TEST(WinPositionsBlob, LayoutByteForByte) {
  const TMainWindowState state = SampleState();
  const QByteArray blob = WriteWinPositions(state, Pattern(800));
  ASSERT_EQ(blob.size(), 1184);
  // Slot 2's network entry, its diagram rectangle and its overview rectangle.
  EXPECT_EQ(IntAt(blob, 2 * 16 + 0), 3);
  EXPECT_EQ(IntAt(blob, 2 * 16 + 4), 102);
  EXPECT_EQ(IntAt(blob, 2 * 16 + 8), 202);
  EXPECT_EQ(IntAt(blob, 2 * 16 + 12), -2);
  EXPECT_EQ(IntAt(blob, 128 + 2 * 16 + 0), 20);  // left
  EXPECT_EQ(IntAt(blob, 128 + 2 * 16 + 4), 40);  // top
  EXPECT_EQ(IntAt(blob, 128 + 2 * 16 + 8), 320); // right
  EXPECT_EQ(IntAt(blob, 128 + 2 * 16 + 12), 240); // bottom
  EXPECT_EQ(IntAt(blob, 256 + 0), -5);
  EXPECT_EQ(IntAt(blob, 256 + 8), 45);
  EXPECT_EQ(blob.mid(384), Pattern(800));
}

TEST(WinPositionsBlob, AnyBlobReadsBackByteForByte) {
  QByteArray blob(1184, '\0');
  for (char &c : blob)
    c = char(QRandomGenerator::global()->bounded(256));
  TMainWindowState state;
  QByteArray positions;
  ReadWinPositions(blob, state, positions);
  EXPECT_EQ(WriteWinPositions(state, positions), blob);
}

TEST(WinPositionsBlob, ShortBlobLeavesTheMissingPartsAlone) {
  TMainWindowState fresh;
  const QByteArray full = WriteWinPositions(SampleState(), Pattern(800));
  const struct {
    int Size;
    bool Networks, Diagrams, Overviews;
    int PositionBytes;
  } cases[] = {
      {128, true, false, false, 0}, {256, true, true, false, 0}, {400, true, true, true, 16}, {0, false, false, false, 0},
  };
  for (const auto &c : cases) {
    TMainWindowState state = fresh;
    state.DiagramRects[0] = {1, 2, 3, 4};
    QByteArray positions(800, 'k');
    ReadWinPositions(full.left(c.Size), state, positions);
    const TMainWindowState sample = SampleState();
    EXPECT_EQ(state.LastOpenNetworks[7].NetID, c.Networks ? 8 : 0) << c.Size;
    EXPECT_EQ(state.DiagramRects[0], (c.Diagrams ? sample.DiagramRects[0] : TWinRect{1, 2, 3, 4})) << c.Size;
    EXPECT_EQ(state.OverviewRects[7], (c.Overviews ? sample.OverviewRects[7] : TWinRect{})) << c.Size;
    EXPECT_EQ(positions.left(c.PositionBytes), Pattern(800).left(c.PositionBytes)) << c.Size;
    EXPECT_EQ(positions.mid(c.PositionBytes), QByteArray(800 - c.PositionBytes, 'k')) << c.Size;
  }
}

TEST(WindowColour, FollowsTheScreenDepth) {
  const struct {
    qint32 Colour;
    int Depth;
    qint32 Shown;
  } cases[] = {
      {12632256, 16, 0}, {65535, 16, 65535}, {16777215, 16, 16777215}, {12632256, 32, 12632256},
      {12632256, 24, 12632256}, {255, 8, 0}, {16777215, 8, 16777215}, {0, 8, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(WindowColourForDepth(c.Colour, c.Depth), c.Shown) << c.Colour << " at " << c.Depth;
}

TEST_F(ConfigTableTest, BuildStepWritesOneRowFromItsSource) {
  QFile source(Root() + "/sys.txt");
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("# comment\nVersion\t13\nSingleUserMode\t1\nUsersLoggedOn\tA\\nB\n");
  source.close();
  WriteConfigurationTable(source.fileName(), Root() + "/out/kavrosys.db", SystemTableSchema());
  {
    TTable table(TDatabase(Root() + "/out"), "kavrosys.db");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName("Version").AsFloat(), 13.0);
    EXPECT_EQ(table.FieldByName("UsersLoggedOn").AsString(), "A\nB");
  }

  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("Version\t13\nNoSuchField\t1\n");
  source.close();
  const QString thrown = ThrownMessage<EConfigTable>(
      [&] { WriteConfigurationTable(source.fileName(), Root() + "/out/kavrosys.db", SystemTableSchema()); });
  EXPECT_TRUE(thrown.contains("line 2")) << thrown;
}
