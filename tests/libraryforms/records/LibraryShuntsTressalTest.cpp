#include "libraryforms/records/LibraryShuntsTressal.h"

#include "foundation/ArcFurnaceBlock.h"
#include "libraryforms/records/LibraryRecordForms.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordFormFixture.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>

namespace {

// The lines of a furnace data file of `taps` taps: tap n has ratio 10 + n and Zw n / 100;
// Rbrush to Vsecondary are 0.001, 0.002, 0.003, 0.4, 0.5, 33 and 0.9.
QStringList FurnaceLines(int taps, const QString &id = "FURNACE ID Melt shop 2") {
  QStringList lines{id, QString::number(taps), "1", "0.001", "0.002", "0.003", "0.4", "0.5", "33", "0.9"};
  for (int n = 1; n <= taps; ++n)
    lines << QString("%1 %2").arg(10 + n).arg(n / 100.0);
  return lines;
}

float SingleAt(const QByteArray &bytes, int offset) { return qFromLittleEndian<float>(bytes.constData() + offset); }

} // namespace

class LibraryShuntsTressalTest : public RecordFormTest {
protected:
  QString Write(const QStringList &lines, const QString &name = "furnace.txt") {
    const QString path = Root() + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QString &line : lines)
      file.write(line.toLatin1() + "\r\n");
    return path;
  }
  // Key 2, an arc furnace of 33 kV, rating 20 MVA, power factor 0.8, with the blob and INTVAL1.
  void AddFurnace(const QByteArray &blob, int intVal1 = 0) {
    AddKey(LibFolder(), "Lib", 2, "EAF", 9, 21, 1);
    AddData(LibFolder(), "Lib", 2, 1, 0, 9, 21,
            {{"REALVAL2", 33.0}, {"REALVAL3", 20.0}, {"REALVAL4", 0.8}, {"INTVAL1", intVal1}, {"EXTRADATA1", blob}});
  }
  QByteArray StoredBlob(int version) { return DataValue(2, version, "EXTRADATA1").toByteArray(); }
  // The block of a two-tap file read by the object, as a stored blob.
  QByteArray TwoTapBlock() {
    TTressalShunt furnace;
    EXPECT_TRUE(furnace.LoadFromFile(Write(FurnaceLines(2), "two.txt")));
    return furnace.Block().ToBytes();
  }
};

TEST_F(LibraryShuntsTressalTest, AFurnaceFileIsCheckedLineByLine) {
  QStringList doubledBlanks = FurnaceLines(2, "furnace  id   Ladle\tfurnace");
  QStringList comments = FurnaceLines(3);
  comments.insert(0, "C written by the works");
  comments.insert(5, "c Rbus below");
  comments.insert(7, "");
  comments << "Comment at the end";
  QStringList equalRatios = FurnaceLines(6);
  equalRatios[10 + 5 - 1] = "14 0.05";
  QStringList oneTap = FurnaceLines(1);
  oneTap << "99 0.5";
  QStringList badReal = FurnaceLines(2);
  badReal[6] = "0.4x";
  QStringList badTap = FurnaceLines(2);
  badTap[11] = "12 zw";
  QStringList badId = FurnaceLines(2, "FURNACEID Melt");
  const QString missing = Root() + "/none.txt";
  const struct {
    const char *What;
    QStringList Lines;
    QString Reason; // empty: accepted
    QString Description;
  } cases[] = {
      {"2 taps", FurnaceLines(2), "", "Melt shop 2"},
      {"50 taps", FurnaceLines(50), "", "Melt shop 2"},
      {"lower case with doubled blanks and a tab", doubledBlanks, "", "Ladle furnace"},
      {"comment lines and an empty line", comments, "", "Melt shop 2"},
      {"1 tap", oneTap, "No of taps (1) less than permitted minimum (2)", ""},
      {"51 taps", FurnaceLines(51), "No of taps (51) greater than permitted maximum (50)", ""},
      {"51 taps, lines for 50", FurnaceLines(51).mid(0, 60), "There appears to be too few data lines (60) in file %1", ""},
      {"equal ratios at taps 4 and 5", equalRatios, "Tap Ratio decreasing at tap 5", ""},
      {"too few active lines", FurnaceLines(2).mid(0, 11), "Too few active lines 11) in file %1", ""},
      {"no id", badId, "ID line \"FURNACEID Melt\" format is incorrect - \"FURNACE ID \" expected", ""},
      {"empty", {}, "%1is empty", ""},
      {"a line break alone", {""}, "Too few active lines 0) in file %1", ""},
      {"a value that is no number", badReal,
       "Reading Fa : Exception raised in LoadTressalData : Error converting field number 0: '0.4x' is not a valid floating point value", ""},
      {"a Zw that is no number", badTap,
       "Reading Tap Ratio and Zw for tap 2 : Exception raised in LoadTressalData : Error converting field number 1: 'zw' is not a valid floating point value",
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const QString path = Write(c.Lines);
    TTressalShunt furnace;
    EXPECT_EQ(furnace.LoadFromFile(path), c.Reason.isEmpty());
    EXPECT_EQ(furnace.Valid(), c.Reason.isEmpty());
    EXPECT_EQ(OnlyMessage(), c.Reason.contains("%1") ? c.Reason.arg(path) : c.Reason) << "shown in an error box";
    if (c.Reason.isEmpty())
      EXPECT_EQ(furnace.Description(), c.Description);
  }
  TTressalShunt furnace;
  EXPECT_FALSE(furnace.LoadFromFile(missing));
  EXPECT_EQ(OnlyMessage(), " Could not find file : " + missing);
}

// The block as the load-flow engine reads it, offset by offset.
TEST_F(LibraryShuntsTressalTest, TheFileFillsTheBlockAtItsOffsets) {
  QStringList lines = FurnaceLines(3);
  lines[2] = "2";
  TTressalShunt furnace;
  ASSERT_TRUE(furnace.LoadFromFile(Write(lines)));
  const QByteArray bytes = furnace.Block().ToBytes();
  ASSERT_EQ(bytes.size(), 432);
  EXPECT_EQ(uint8_t(bytes[0]), 3);
  EXPECT_EQ(uint8_t(bytes[1]), 2);
  EXPECT_EQ(bytes.mid(2, 2), QByteArray(2, '\0'));
  const float values[] = {0.001f, 0.002f, 0.003f, 0.4f, 0.5f, 33.0f, 0.9f};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(SingleAt(bytes, 4 + 4 * i), values[i]) << "value " << i;
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(SingleAt(bytes, 32 + 4 * (n - 1)), float(10 + n));
    EXPECT_EQ(SingleAt(bytes, 232 + 4 * (n - 1)), float(n / 100.0));
  }
  EXPECT_EQ(bytes.mid(44, 232 - 44), QByteArray(232 - 44, '\0')) << "ratios beyond the last tap";
  EXPECT_EQ(TTressalFurnaceBlock::FromBytes(bytes).ToBytes(), bytes);
}

TEST_F(LibraryShuntsTressalTest, ANewKeyNeedsAFurnaceFileBeforeItIsAccepted) {
  InstallLibraryRecordForms();
  auto made = CreateLibraryForm(9, 21);
  EXPECT_NE(dynamic_cast<TLibraryShuntTressalForm *>(made.get()), nullptr);

  auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emAdd);
  ASSERT_TRUE(Loaded);
  const TEntries entries = {{"DBEdit_KeyName", "EAF"}, {"DBEdit1", "33"}, {"DBEdit2", "20"}, {"DBEdit3", "0.8"}};
  EXPECT_FALSE(Accept(*form, entries));
  EXPECT_EQ(OnlyMessage(), "Additional arc furnace data is incorrect: No data");

  const QString path = Write(FurnaceLines(2));
  TModalDialogAnswerer answer([&](QDialog &dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Select File that contains Arc Furnace Data");
    auto &open = static_cast<QFileDialog &>(dialog);
    open.setDirectory(QFileInfo(path).path());
    open.findChild<QLineEdit *>("fileNameEdit")->setText(QFileInfo(path).fileName());
    QMetaObject::invokeMethod(&open, "accept");
  });
  Click(*form, "But_Load");
  EXPECT_EQ(LabelText(*form, "Lab_BlobData"), "Melt shop 2");
  EXPECT_TRUE(StoredBlob(1).isNull()) << "the row is written at Accept only";
  ASSERT_TRUE(Accept(*form, {}));
  const QByteArray stored = DataValue(NextKeyId, 1, "EXTRADATA1").toByteArray();
  EXPECT_EQ(stored.left(432), TwoTapBlock());
  EXPECT_EQ(stored.mid(432), QByteArray("\x0C\0\0\0Melt shop 2\0", 16)) << "count, characters, zero byte";
}

TEST_F(LibraryShuntsTressalTest, TheDefaultDescriptionIsNeverWritten) {
  AddFurnace(TwoTapBlock());
  {
    auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(form->Furnace().Description(), TTressalShunt::DefaultDescription);
    EXPECT_EQ(LabelText(*form, "Lab_BlobData"), TTressalShunt::DefaultDescription);
    ASSERT_TRUE(Accept(*form, {{"DBEdit1", "34.5"}}));
  }
  EXPECT_EQ(StoredBlob(2), TwoTapBlock()) << "432 bytes, no string";

  // A titled version followed by a default one leaves no title behind.
  auto titled = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emEdit, 2);
  QByteArray blob = TwoTapBlock();
  ASSERT_TRUE(titled->LoadFurnaceFile(Write(FurnaceLines(2, "FURNACE ID Additional data was entered by QEL"))));
  ASSERT_TRUE(Accept(*titled, {{"DBEdit1", "35"}}));
  EXPECT_EQ(StoredBlob(3), blob) << "the default text in another case is the default";
}

TEST_F(LibraryShuntsTressalTest, AFailedLoadKeepsTheFurnaceDataLoadedBefore) {
  AddFurnace(QByteArray());
  auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  QStringList three = FurnaceLines(3, "FURNACE ID First");
  ASSERT_TRUE(form->LoadFurnaceFile(Write(three, "first.txt")));
  const QByteArray first = form->Furnace().Block().ToBytes();
  Boxes.Clear();
  QStringList failing = FurnaceLines(6, "FURNACE ID Second");
  failing[10 + 5 - 1] = "14 0.05";
  EXPECT_FALSE(form->LoadFurnaceFile(Write(failing, "second.txt")));
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{"Tap Ratio decreasing at tap 5", "Tap Ratio decreasing at tap 5"}))
      << "the loader's error box, then the form's";
  Boxes.Clear();
  EXPECT_EQ(form->Furnace().Block().ToBytes(), first);
  EXPECT_EQ(form->Furnace().Description(), "First");
  EXPECT_EQ(LabelText(*form, "Lab_BlobData"), "First");
  ASSERT_TRUE(Accept(*form, {}));
  EXPECT_EQ(StoredBlob(2).left(432), first);
}

TEST_F(LibraryShuntsTressalTest, AFailedFirstLoadShowsADataError) {
  auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emAdd);
  ASSERT_TRUE(Loaded);
  EXPECT_FALSE(form->LoadFurnaceFile(Write(FurnaceLines(51))));
  EXPECT_EQ(LabelText(*form, "Lab_BlobData"), "DATA ERROR");
  Boxes.Clear();
  EXPECT_FALSE(Accept(*form, {{"DBEdit_KeyName", "EAF"}, {"DBEdit1", "33"}, {"DBEdit2", "20"}, {"DBEdit3", "0.8"}}));
  EXPECT_EQ(OnlyMessage(), "Additional arc furnace data is incorrect: No of taps (51) greater than permitted maximum (50)");
}

TEST_F(LibraryShuntsTressalTest, AFurnaceDrivenByATargetPowerNeedsNoFirstValue) {
  const struct {
    const char *What;
    int IntVal1;
    bool Saved;
  } cases[] = {{"target power", ArcFurnaceDataMarker, true}, {"rated furnace", 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddFurnace(TwoTapBlock(), c.IntVal1);
    Boxes.Clear();
    auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    form->show();
    EXPECT_EQ(form->DBEdit2->isVisible(), c.IntVal1 == 0);
    EXPECT_FALSE(form->DBEdit4->isVisible()) << "no rating";
    EXPECT_FALSE(Control<QTabWidget>(*form, "PageControl1")->isTabVisible(1)) << "no zero sequence";
    EXPECT_EQ(Accept(*form, {{"DBEdit2", "0"}}), c.Saved);
    EXPECT_EQ(OnlyMessage(), c.Saved ? QString() : Message(8001, 17, {GetMessageText(5, 8014, 94), "0"}));
  }
}

TEST_F(LibraryShuntsTressalTest, NewFurnaceDataAloneMakeANewVersionAndTheViewShowsThem) {
  AddFurnace(TwoTapBlock());
  {
    auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Accept(*form, {}));
    EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1) << "nothing changed";
  }
  {
    auto form = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(form->LoadFurnaceFile(Write(FurnaceLines(4, "FURNACE ID Four"))));
    ASSERT_TRUE(Accept(*form, {}));
  }
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
  EXPECT_EQ(uint8_t(StoredBlob(2)[0]), 4);
  auto view = Load<TLibraryShuntTressalForm>(9, 21, TLibraryForm::emView, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(LabelText(*view, "Lab_BlobData"), "Four");
  EXPECT_FALSE(view->But_Load->isEnabled());
}
