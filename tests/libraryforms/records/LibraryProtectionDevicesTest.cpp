#include "libraryforms/records/LibraryProtectionDevices.h"

#include "components/qvGrid.h"
#include "components/dataforms/FrmToolbar.h"
#include "library/core/DosLibRecords.h"
#include "protection/models/MPCurveForm.h"
#include "protection/models/core/CurveRecords.h"
#include "tests/support/DosRecordBytes.h"
#include "tests/support/LibraryFormFixture.h"
#include "tests/support/ModalDialogs.h"

class LibraryProtectionFormTest : public LibraryFormTest {
protected:
  void SetUp() override {
    LibraryFormTest::SetUp();
    Library = OpenLibrary();
    Form = std::make_unique<TLibraryProtectionForm>();
    Form->SetLibrary(Library.get());
    Form->TypeCode = 11;
  }
  void TearDown() override {
    Form.reset();
    Library.reset();
    LibraryFormTest::TearDown();
  }
  std::unique_ptr<TLibDBTables> Library;
  std::unique_ptr<TLibraryProtectionForm> Form;
};

TEST_F(LibraryProtectionFormTest, TheSecondFuseOfANetworkTakesTheNextName) {
  TDosRecordBytes fuse(144);
  fuse.Int16(4, 7).Int16(6, 11).Int16(24, 11).Single(84, 100.0f).Int32(56, 2).Single(48, 100.0f).Single(88, 0.02f);
  ASSERT_TRUE(Form->ConvertDosDataRecord(TDosBytes(fuse.Bytes())));
  ASSERT_TRUE(Form->ConvertDosDataRecord(TDosBytes(fuse.Bytes())));
  Library->ApplyUpdates();
  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "PD_FUSE001");
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "PD_FUSE002");
  EXPECT_EQ(KeyValue(3, "SUBCLASS").toInt(), 11);
  EXPECT_EQ(KeyValue(3, "TYPECODE").toInt(), 11);
  EXPECT_TRUE(KeyValue(3, "DOSLIBNAME").toString().isEmpty());
  // The main row and the curve row, written as converted rows are.
  EXPECT_EQ(DataValue(3, 1, "REALVAL1").toDouble(), 100.0);
  EXPECT_EQ(DataValue(3, 1, "INTVAL2").toInt(), 2);
  EXPECT_EQ(DataValue(3, 1, "VERSION").toDouble(), 8.0);
  EXPECT_EQ(DataValue(3, 1, "STATUS").toInt(), 1);
  EXPECT_EQ(DataValue(3, 1, "EXTRADATA1", 1).toByteArray().size(), 416);
  EXPECT_EQ(DataValue(3, 1, "REALVAL8", 1).toDouble(), double(0.02f));
  EXPECT_EQ(Form->DosDeviceClass(), 11);
}

TEST_F(LibraryProtectionFormTest, ADosLibraryDeviceKeepsItsOriginAndADamagedOneIsSkipped) {
  TDosKeyDescriptor relay{"XI01", 11, 0};
  TDosRecordBytes record;
  record.Single(36, 0.14f).Single(40, 0.02f).Single(64, 1).Single(68, 1).Single(76, 1).Single(80, 1);
  Form->DosDescription = "Old relay";
  ASSERT_TRUE(Form->ConvertDosLibRecord(relay, TDosBytes(record.Bytes()), TDosLibFile(QByteArray()), "ABC"));
  // A fuse whose chained curve claims 51 points.
  TDosKeyDescriptor fuse{"XF02", 11, 0};
  TDosRecordBytes main;
  main.Int32(32, 1).Int32(44, 1001).Link(1);
  const TDosLibFile file(DosLibFileBytes({TDosRecordBytes().Int32(4, 51)}));
  EXPECT_FALSE(Form->ConvertDosLibRecord(fuse, TDosBytes(main.Bytes()), file, "ABC"));
  Library->ApplyUpdates();

  EXPECT_EQ(KeyValue(2, "KEYNAME").toString(), "XI01");
  EXPECT_EQ(KeyValue(2, "DOSLIBNAME").toString(), "ABC");
  EXPECT_EQ(KeyValue(2, "DOSLIBKEY").toString(), "XI01");
  EXPECT_EQ(KeyValue(2, "DESCRIPTION").toString(), "Old relay");
  EXPECT_EQ(KeyValue(2, "SUBCLASS").toInt(), 4);
  EXPECT_EQ(DataValue(2, 1, "INTVAL2").toInt(), 0);
  // Nothing of the damaged fuse was written; the user was told which key and why.
  EXPECT_FALSE(KeyValue(3, "KEYNAME").isValid());
  EXPECT_EQ(StoredRows("LD"), 1);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("XF02"));
  EXPECT_TRUE(Boxes.Texts()[0].contains("51 points"));
}

namespace {

TMpCurveBlock TwoPointCurve(float x1, float x2) {
  TMpCurveBlock block;
  block.Count = 2;
  block.X[0] = x1;
  block.Y[0] = 10.0f;
  block.X[1] = x2;
  block.Y[1] = 0.1f;
  return block;
}

} // namespace

// A fuse key (id 2, version 1) with curves for the ratings 100 and 200 A, its currents stored
// in amperes.
class LibraryProtectionCurveTest : public LibraryFormTest {
protected:
  void SetUp() override {
    LibraryFormTest::SetUp();
    AddKey(LibFolder(), "Lib", 2, "F1", 11, 11, 1);
    AddData(LibFolder(), "Lib", 2, 1, 0, 11, 11, {{"INTVAL1", 2}, {"INTVAL2", 3}, {"REALVAL1", 100.0}});
    AddData(LibFolder(), "Lib", 2, 1, 1, 11, 11, {{"REALVAL1", 100.0}, {"EXTRADATA1", TwoPointCurve(200, 2000).ToBytes()}});
    AddData(LibFolder(), "Lib", 2, 1, 2, 11, 11, {{"REALVAL1", 200.0}, {"EXTRADATA1", TwoPointCurve(400, 4000).ToBytes()}});
  }
  std::unique_ptr<TLibraryProtectionForm> Load(int mode) {
    Library = OpenLibrary(2);
    auto form = std::make_unique<TLibraryProtectionForm>();
    form->SetLibrary(Library.get());
    form->TypeCode = 11;
    form->SubClass = 11;
    form->EditMode = mode;
    form->NewKeyId = NextKeyId;
    form->LibCode = TqvLibCode::Make(2, 2);
    EXPECT_TRUE(form->LoadWindow());
    form->CurveKeyId = 2;
    form->CurveKeyVersion = 1;
    form->LoadCurveRecords();
    return form;
  }
  // The editor's starting block, then what the answer does: accept with the first current
  // changed to `x` (0: cancel).
  struct TEditorRun {
    bool ReadOnly = false;
    float StartX = -1;
    int Runs = 0;
  };
  TModalDialogAnswerer Editor(TEditorRun &run, float x) {
    return TModalDialogAnswerer([&run, x](QDialog &dialog) {
      auto *editor = qobject_cast<TMPCurveForm *>(&dialog);
      ASSERT_NE(editor, nullptr);
      ++run.Runs;
      run.StartX = editor->EditedBlock().X[0];
      run.ReadOnly = !Control<QPushButton>(*editor, "But_OK")->isVisible();
      if (x == 0)
        return;
      editor->EditedBlock() = TwoPointCurve(x, 10 * x);
      editor->accept();
    });
  }
  std::unique_ptr<TLibDBTables> Library;
};

TEST_F(LibraryProtectionCurveTest, TheGridListsTheCurvesWithOneEmptyRowBelow) {
  auto form = Load(TLibraryForm::emEdit);
  TqvGrid grid;
  grid.SetColCount(2);
  grid.SetRowCount(6);
  for (int r = 1; r < 6; ++r)
    grid.SetCellText(0, r, "stale");
  form->FillCurveGrid(grid);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.GetCellFloat(0, 1), 100.0);
  EXPECT_EQ(grid.GetCellFloat(0, 2), 200.0);
  EXPECT_TRUE(grid.GetCellText(0, 3).isEmpty());
  form->CancelBtnClick();
}

TEST_F(LibraryProtectionCurveTest, ANewCurveStartsFromACopyAndJoinsTheCurvesWhenAccepted) {
  struct TCase {
    const char *What;
    int From;      // the curve copied (from 1); out of range: an empty block
    float Answer;  // the first current accepted; 0: cancelled
    float StartX;  // of the block the editor opened on
    int Curves;
  };
  const TCase cases[] = {{"copy of the second, accepted", 2, 500, 400, 3},
                         {"empty, accepted", 5, 600, 0, 3},
                         {"copy of the first, cancelled", 1, 0, 200, 2}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    auto form = Load(TLibraryForm::emEdit);
    TEditorRun run;
    {
      auto answerer = Editor(run, c.Answer);
      EXPECT_EQ(form->AddMultiPointCurve(1, c.From, "Current (A)", "Fuse curve", 315.0), c.Answer != 0);
    }
    EXPECT_EQ(run.Runs, 1);
    EXPECT_EQ(run.StartX, c.StartX);
    EXPECT_FALSE(run.ReadOnly);
    ASSERT_EQ(form->CurveRecords().GetCount(), c.Curves);
    if (c.Answer != 0) {
      // Rated 315 A, the new curve is the last; INTVAL1 counts the curves.
      EXPECT_EQ(form->CurveRecords().GetRecord(2)->Key, 315.0);
      EXPECT_EQ(form->CurveRecords().GetRecord(2)->Raw.X[0], c.Answer);
      EXPECT_EQ(Library->DataTable().FieldByName("INTVAL1").AsInteger(), 3);
    }
    form->CancelBtnClick();
  }
}

TEST_F(LibraryProtectionCurveTest, AnEditedCurveReplacesItsBlockAndViewModeChangesNothing) {
  auto form = Load(TLibraryForm::emEdit);
  TEditorRun run;
  {
    auto answerer = Editor(run, 250);
    EXPECT_TRUE(form->EditMultiPointCurve(0, 1, "Current (A)", "Fuse curve"));
  }
  EXPECT_EQ(run.StartX, 200.0f);
  ASSERT_EQ(form->CurveRecords().GetCount(), 2);
  EXPECT_EQ(form->CurveRecords().GetRecord(0)->Key, 100.0);
  EXPECT_EQ(form->CurveRecords().GetRecord(0)->Raw.X[0], 250.0f);
  EXPECT_FALSE(form->EditMultiPointCurve(0, 3, "Current (A)", "Fuse curve"));
  form->CancelBtnClick();
  form.reset();

  auto viewed = Load(TLibraryForm::emView);
  TEditorRun viewRun;
  {
    auto answerer = Editor(viewRun, 250);
    EXPECT_FALSE(viewed->EditMultiPointCurve(0, 2, "Current (A)", "Fuse curve"));
  }
  EXPECT_TRUE(viewRun.ReadOnly);
  EXPECT_EQ(viewed->CurveRecords().GetRecord(1)->Raw.X[0], 400.0f);
}

TEST_F(LibraryProtectionCurveTest, ANewVersionCarriesBothCurveBlocksAndANewDeviceNone) {
  {
    TTable data(TDatabase(LibFolder()), "Lib_LD.DB");
    data.Open();
    data.FindKey({2, 1, 0});
    data.Edit();
    data.FieldByName("EXTRADATA1").SetAsBytes(TwoPointCurve(1, 2).ToBytes().left(100));
    data.FieldByName("EXTRADATA2").SetAsBytes(TwoPointCurve(3, 4).ToBytes());
    data.Post();
  }
  auto form = Load(TLibraryForm::emEdit);
  TTable &data = Library->DataTable();
  EXPECT_EQ(data.FieldByName("KEYID").AsInteger(), 2);
  EXPECT_EQ(data.FieldByName("KEYVERSION").AsInteger(), 2);
  EXPECT_EQ(data.FieldByName("REALVAL1").AsFloat(), 100.0);
  // A short blob becomes a whole block, zero beyond what it held.
  const QByteArray first = data.FieldByName("EXTRADATA1").AsBytes();
  ASSERT_EQ(first.size(), 416);
  EXPECT_EQ(first.left(100), TwoPointCurve(1, 2).ToBytes().left(100));
  EXPECT_EQ(first.mid(100), QByteArray(316, '\0'));
  EXPECT_EQ(TMpCurveBlock::FromBytes(data.FieldByName("EXTRADATA2").AsBytes()).X[0], 3.0f);
  form->CancelBtnClick();
  form.reset();

  Library = OpenLibrary();
  TLibraryProtectionForm added;
  added.SetLibrary(Library.get());
  added.TypeCode = 11;
  added.SubClass = 11;
  added.EditMode = TLibraryForm::emAdd;
  added.NewKeyId = NextKeyId;
  ASSERT_TRUE(added.LoadWindow());
  EXPECT_EQ(Library->DataTable().FieldByName("KEYID").AsInteger(), NextKeyId);
  EXPECT_EQ(Library->DataTable().FieldByName("INTVAL1").AsInteger(), 1);
  EXPECT_TRUE(Library->DataTable().FieldByName("EXTRADATA1").IsNull());
  EXPECT_EQ(added.Toolbar->HelpTopic(), "Library_Data_ProtectionDevice");
  EXPECT_EQ(added.Toolbar->ManualPage(), 11);
  added.CancelBtnClick();
}
