#include "library/shared/DocList.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/QelAppRegistry.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

void WriteDocFile(const QString &path, const QByteArray &content = "%PDF-1.4\n") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

QByteArray Int32Le(qint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
  return b;
}

QByteArray StoredDoc(const QByteArray &name, qint32 importance) {
  return Int32Le(qint32(name.size() + 1)) + name + QByteArray(1, '\0') + Int32Le(importance);
}

} // namespace

class DocListTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Data = Root() + "/Data/";
    Other = Root() + "/Other/";
    WriteDocFile(Data + "cable.pdf");
    WriteDocFile(Data + "Sub/cable.pdf");
    WriteDocFile(Root() + "/secret.pdf");
  }
  std::unique_ptr<TDocPathList> Folders(const QStringList &paths) { return std::make_unique<TDocPathList>(paths); }
  QString Data, Other;
  TRecordedMessageBoxes Boxes;
};

TEST_F(DocListTest, ADocumentIsStoredRelativeToTheFirstFolderHoldingIt) {
  struct {
    QStringList Folders;
    QString File;
    QString Stored;
    int PathIndex;
  } cases[] = {{{Data}, Data + "cable.pdf", "cable.pdf", 1},
               {{}, Data + "cable.pdf", Data + "cable.pdf", -1},
               {{Data}, Data + "Sub/cable.pdf", "Sub/cable.pdf", 1},
               {{Other, Data}, Data + "cable.pdf", "cable.pdf", 2}};
  for (const auto &c : cases) {
    TDocList list(Folders(c.Folders));
    TDoc *doc = list.AddFile(c.File);
    ASSERT_NE(doc, nullptr) << c.File;
    EXPECT_EQ(doc->StoredName(), c.Stored);
    EXPECT_EQ(doc->PathIndex(), c.PathIndex);
    EXPECT_EQ(doc->GetFullName(), c.File);
    EXPECT_TRUE(doc->Exists());
  }
}

TEST_F(DocListTest, ProgramsMissingFilesAndRepeatsAreNotAdded) {
  WriteDocFile(Data + "setup.exe", "MZ");
  WriteDocFile(Data + "run.sh", "#!/bin/sh\necho hi\n");
  WriteDocFile(Data + "tool", "data");
  QFile::setPermissions(Data + "tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TDocList list(Folders({Data}));
  for (const QString &name : {Data + "setup.exe", Data + "run.sh", Data + "tool", Data + "missing.pdf"})
    EXPECT_EQ(list.AddFile(name), nullptr) << name;
  EXPECT_NE(list.AddFile(Data + "cable.pdf"), nullptr);
  EXPECT_EQ(list.AddFile(Data + "Sub/../cable.pdf"), nullptr); // the same file
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(TDocList::IsExecutable("LIBRARY.DLL"));
}

TEST_F(DocListTest, TheBlobRoundTripsByteExactAndRelocates) {
  TDocList list(Folders({Data}));
  list.AddFile(Data + "Sub/cable.pdf")->SetImportance(1);
  list.AddFile(Root() + "/secret.pdf");
  EXPECT_EQ(list.GetImportanceLevel(), 2);
  const QByteArray blob = list.SaveToBlob();
  EXPECT_EQ(blob, Int32Le(2) + StoredDoc("Sub/cable.pdf", 1) + StoredDoc((Root() + "/secret.pdf").toUtf8(), 0));

  // Another installation keeps the documents under another folder: the relative name is
  // found there, the absolute one where it is.
  const QString moved = Root() + "/Moved/";
  WriteDocFile(moved + "Sub/cable.pdf");
  TDocList elsewhere(Folders({Other, moved}));
  elsewhere.LoadFromBlob(blob);
  ASSERT_EQ(elsewhere.Count(), 2);
  EXPECT_EQ(elsewhere.GetItem(0).GetFullName(), moved + "Sub/cable.pdf");
  EXPECT_EQ(elsewhere.GetItem(0).PathIndex(), 2);
  EXPECT_TRUE(elsewhere.GetItem(1).Exists());
  EXPECT_FALSE(list.Differs(list));
  EXPECT_TRUE(list.Differs(elsewhere));
}

TEST_F(DocListTest, StoredNamesFromOtherSystemsAndDamagedBlobs) {
  WriteDocFile(Data + "Sub/sheet.pdf");
  struct {
    QByteArray Name;
    bool Exists;
    QString FullName;
  } cases[] = {{"Sub\\sheet.pdf", true, Data + "Sub/sheet.pdf"},  // "\" reads as "/"
               {"C:\\Data\\cable.pdf", false, "C:\\Data\\cable.pdf"}, // another system's folder
               {"../secret.pdf", false, "../secret.pdf"},             // climbs out of the folder
               {"Sub/../../secret.pdf", false, "Sub/../../secret.pdf"},
               {"nothere.pdf", false, "nothere.pdf"}};
  for (const auto &c : cases) {
    TDocList list(Folders({Data}));
    list.LoadFromBlob(Int32Le(1) + StoredDoc(c.Name, 0));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0).Exists(), c.Exists) << c.Name.constData();
    EXPECT_EQ(list.GetItem(0).GetFullName(), c.FullName) << c.Name.constData();
  }
  const QByteArray good = Int32Le(1) + StoredDoc("cable.pdf", 0);
  const QByteArray damaged[] = {good.left(good.size() - 1), Int32Le(100000) + StoredDoc("cable.pdf", 0),
                                Int32Le(1) + Int32Le(5000) + QByteArray(20, 'a'), Int32Le(1) + Int32Le(0),
                                Int32Le(-1)};
  for (const QByteArray &blob : damaged) {
    TDocList list(Folders({Data}));
    EXPECT_THROW(list.LoadFromBlob(blob), EDocList) << blob.toHex().constData();
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST_F(DocListTest, RowsWithAndWithoutADocListColumn) {
  TSession::Default().SetLockTimeoutMs(0);
  const TDatabase db(Root());
  db.CreateTable("Lib_KT.DB", LibraryKeyTableSchema());
  db.CreateTable("Lib_LD.DB", LibraryDataTableSchema());
  TTable keys(db, "Lib_KT.DB");
  keys.Open();
  keys.Append();
  keys.FieldByName("KEYID").SetAsInteger(2);
  keys.Post();

  TDocList list(Folders({Data}));
  list.LoadFromRecord(keys);
  EXPECT_TRUE(list.Loaded());
  EXPECT_EQ(list.Count(), 0);
  list.AddFile(Data + "cable.pdf");
  list.SaveToRecord(keys);
  keys.Post();
  TDocList back(Folders({Data}));
  back.LoadFromRecord(keys);
  EXPECT_EQ(back.GetFileNames(), Data + "cable.pdf");

  TTable data(db, "Lib_LD.DB");
  data.Open();
  list.LoadFromRecord(data);
  EXPECT_FALSE(list.Loaded());
  list.SaveToRecord(data);
  EXPECT_EQ(data.State(), TDataSetState::dsBrowse);
}

TEST_F(DocListTest, TextNamesLongNamesAndImportance) {
  TDocList list(Folders({Data}));
  list.SetFromText(Data + "cable.pdf;" + Data + "gone.pdf");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.GetItem(1).Exists());
  EXPECT_EQ(list.GetImportanceLevel(), 1);
  const QString tooLong = "/" + QString(274, 'a');
  EXPECT_THROW(list.SetFromText(tooLong), EDocList);
  list.Clear();
  EXPECT_EQ(list.GetImportanceLevel(), 0);
}

TEST_F(DocListTest, FolderListKeepsEntryZeroAndTheRegistry) {
  {
    // An installed product key holding the user's folders.
    TqvRegistry machine(pkLocalMachine, raAll);
    machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
    machine.WriteString("DocPathList", Data + ";" + Other + ";" + Data);
  }
  TDocPathList folders;
  ASSERT_EQ(folders.Count(), 3); // the program's folder, then each path once
  EXPECT_TRUE(folders.GetItem(0).Path.endsWith("/Documents/"));
  EXPECT_EQ(folders.GetItem(1).Path, Data);
  EXPECT_FALSE(folders.GetItem(2).Existed);
  folders.MoveUp(1);
  EXPECT_EQ(folders.GetItem(1).Path, Data);
  folders.MoveDown(2);
  EXPECT_EQ(folders.GetItem(2).Path, Other);
  folders.MoveUp(2);
  EXPECT_EQ(folders.GetItem(1).Path, Other);
  EXPECT_FALSE(folders.AddPath("   "));
  EXPECT_FALSE(folders.AddPath("/" + QString(210, 'x')));
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  folders.SaveToRegistry();
  TKavroRegistry reg;
  EXPECT_EQ(reg.ReadString("DocPathList", QString()), Other + ";" + Data);
}

TEST(DocListKeyInfoCollTest, FindsByLibraryAndCode) {
  TDocListKeyInfoColl coll;
  coll.Add(2, 65537, 1);
  coll.Add(1, 131073, 2);
  coll.Add(1, 65537, 0);
  int level = 0;
  EXPECT_TRUE(coll.Find(1, 131073, level));
  EXPECT_EQ(level, 2);
  EXPECT_TRUE(coll.Find(2, 65537, level));
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(coll.Find(2, 131073, level));
  EXPECT_EQ(level, -1);
}
