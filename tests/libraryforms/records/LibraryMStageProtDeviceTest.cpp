/*
 * Drives the multi-stage protection device window through a relay form and checks what reaches the
 * device model, the library tables and the clipboard. Entries made on a page are checked against
 * the model after another tree node has been selected, so many tests step to the root or to a
 * neighbouring node before they read the device. Stages and curves are addressed by their place in
 * the tree, counted from 1, while the collections behind them count from 0. The setting editor
 * tests extend the same fixture and keep one relay open on its first stage for the whole test.
 */
#include "libraryforms/records/LibraryMStageProtDevice.h"

#include "components/qvGrid.h"
#include "components/qvUpDown.h"
#include "foundation/Utils.h"
#include "libraryforms/records/LibraryMStageCurvePage.h"
#include "libraryforms/records/LibraryMStageRelay.h"
#include "libraryforms/records/MsDevicePictures.h"
#include "libraryforms/records/MsSettingEditor.h"
#include "network/core/ClipboardFormats.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/MsDeviceFormFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

namespace {

// Subclass the forms are opened with; the key, stage and curve rows of a saved relay are expected
// to carry the same number in SUBCLASS.
constexpr int Relay = 40;

// Helpers shared by the tests below. They look nodes and stages up afresh at each call, so after a
// move or a deletion a number means the new position, not the stage that held it before.
class LibraryMStageProtDeviceTest : public MsDeviceFormTest {
protected:
  // Fixes the form type and the subclass of the base fixture's Open; keyId stays 0 when a new
  // relay is added.
  std::unique_ptr<TLibraryMStageRelayForm> Open(int mode, int keyId = 0) {
    return MsDeviceFormTest::Open<TLibraryMStageRelayForm>(Relay, mode, keyId);
  }
  // A new relay with a phase element and the stages given (each with one curve), shown on its
  // root node.
  std::unique_ptr<TLibraryMStageRelayForm> NewRelay(int stages = 1) {
    auto form = Open(TLibraryForm::emAdd);
    form->Chk_Phase->setChecked(true);
    // The loop starts at 1 because a new device already has one stage: NewRelay(3) triggers the
    // action twice.
    for (int s = 1; s < stages; ++s)
      form->actAddStage->trigger();
    // Adding stages may leave another node selected, so the root is chosen to give the tests one
    // common start.
    form->SelectNode(form->RootNode());
    return form;
  }
  // A relay saved under the name, with the stages given.
  int SavedRelay(const QString &name, int stages) {
    auto form = NewRelay(stages);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed save is only
    // recorded here and the id is returned all the same.
    EXPECT_TRUE(Accept(*form, {{"Ed_KeyName", name}}));
    return NextKeyId;
  }
  // Takes the stage's number from 1 and turns it into a child index from 0; the pointer is good
  // only until the tree changes.
  static QTreeWidgetItem *StageNode(TLibraryMStageProtDeviceForm &form, int number) {
    return form.RootNode()->child(number - 1);
  }
  static QTreeWidgetItem *CurveNode(TLibraryMStageProtDeviceForm &form, int stage, int curve) {
    return StageNode(form, stage)->child(curve - 1);
  }
  // Gives the live stage in the device, not what its page shows. An entry still pending on the
  // page need not be in it yet.
  static TMsStage &Stage(TLibraryMStageProtDeviceForm &form, int number) { return *form.Device().GetStage(number - 1); }
  static QStringList Names(const TMsBaseColl &list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
      names << list.GetItem(i)->Name;
    return names;
  }
  // The clipboard may have no data at all, hence the null check before the format is asked for.
  static bool ClipboardHas(const char *format) {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(format);
  }
  // Sends the key to the tree itself, so the deletion takes the keyboard's way and not that of the
  // action.
  static void PressDeleteInTree(TLibraryMStageProtDeviceForm &form) {
    QTest::keyClick(form.TreeView1, Qt::Key_Delete);
  }
};

// --- accept ---

TEST_F(LibraryMStageProtDeviceTest, ANewRelayIsSavedAsKeyDeviceStageAndCurveRows) {
  const int id = SavedRelay("RELAY-A", 2);
  EXPECT_EQ(KeyValue(id, "KEYNAME").toString(), "RELAY-A");
  EXPECT_EQ(KeyValue(id, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(DataValue(id, 1, "INTVAL2").toInt(), 1); // phase element
  // Records 1 and 2 are the stages; a curve's record is its stage number times 100 plus its own
  // number, so 201 is the first curve of stage 2. Record 102 would be a second curve of stage 1,
  // which this relay does not have.
  for (int rec : {1, 2, 101, 201})
    EXPECT_EQ(DataValue(id, 1, "SUBCLASS", rec).toInt(), Relay) << rec;
  EXPECT_FALSE(DataValue(id, 1, "SUBCLASS", 102).isValid());
}

TEST_F(LibraryMStageProtDeviceTest, AcceptWithoutChangesWritesNothingAndHandsTheOpenedVersion) {
  const int id = SavedRelay("RELAY-A", 1);
  // Counted before the window opens, so that a version written needlessly would show as extra rows
  // even if the key still named version 1.
  const int rows = StoredRows("LD");
  auto form = Open(TLibraryForm::emEdit, id);
  Click(*form, "OKBtn");
  EXPECT_TRUE(form->Saved());
  EXPECT_EQ(form->LibCode, TqvLibCode::Make(id, 1));
  EXPECT_EQ(StoredRows("LD"), rows);
  EXPECT_EQ(KeyValue(id, "CURRENT_VERSION").toInt(), 1);
}

TEST_F(LibraryMStageProtDeviceTest, AnEditedRelayIsSavedAsTheNextVersion) {
  const int id = SavedRelay("RELAY-A", 1);
  auto form = Open(TLibraryForm::emEdit, id);
  ASSERT_TRUE(Accept(*form, {{"Ed_KeyDesc", "changed"}}));
  EXPECT_EQ(form->LibCode, TqvLibCode::Make(id, 2));
  EXPECT_EQ(KeyValue(id, "DESCRIPTION").toString(), "changed");
  // Only the description was changed, yet version 2 has its own curve row: a new version stores
  // the device again and does not lean on the rows of version 1.
  EXPECT_EQ(DataValue(id, 2, "SUBCLASS", 101).toInt(), Relay);
}

TEST_F(LibraryMStageProtDeviceTest, ADuplicateKeepingItsNameIsRefused) {
  const int id = SavedRelay("RELAY-A", 1);
  auto form = Open(TLibraryForm::emDuplicate, id);
  EXPECT_FALSE(Accept(*form, {}));
  EXPECT_EQ(OnlyMessage(), "A library with this name (RELAY-A) already exists: Please define a unique name.");
  // The refusal leaves the window open on the root node, and the same window can be accepted once
  // the name is unique.
  EXPECT_EQ(form->SelectedNode(), form->RootNode());
  EXPECT_TRUE(Accept(*form, {{"Ed_KeyName", "RELAY-B"}}));
}

TEST_F(LibraryMStageProtDeviceTest, ADiskFailingAtAcceptKeepsTheLibraryAndTheWindowWithItsEntries) {
  TFailingTableWrites disk;
  auto form = NewRelay(2);
  const int rows = StoredRows("LD");
  // From here writes to the data table fail, so the accept breaks off while it is saving and not
  // in the checks before it.
  disk.Fail("Lib_LD.DB");
  EXPECT_FALSE(Accept(*form, {{"Ed_KeyName", "FAILS"}}));
  // Lifted before the second accept further down, which has to succeed in the same window.
  disk.Fail(QString());
  EXPECT_TRUE(OnlyMessage().contains("Error saving library data"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(StoredRows("LD"), rows);
  // Neither data rows nor a key may remain from the failed attempt. A key left behind would name a
  // library without data and would also hold the name against the retry.
  EXPECT_FALSE(KeyValue(NextKeyId, "KEYNAME").isValid());
  EXPECT_EQ(form->Device().Stages().Count(), 2);
  // No entry is typed again: the name FAILS and both stages must still be in the window, and they
  // are saved under the id the failed attempt would have had.
  EXPECT_TRUE(Accept(*form, {}));
  EXPECT_EQ(KeyValue(NextKeyId, "KEYNAME").toString(), "FAILS");
  EXPECT_EQ(DataValue(NextKeyId, 1, "SUBCLASS", 201).toInt(), Relay);
}

TEST_F(LibraryMStageProtDeviceTest, ADeviceWithoutPhaseOrEarthElementIsRefused) {
  auto form = NewRelay();
  // NewRelay ticked the phase element and no earth element was chosen, so this leaves the device
  // with neither.
  form->Chk_Phase->setChecked(false);
  EXPECT_FALSE(Accept(*form, {{"Ed_KeyName", "NOELEMENT"}}));
  EXPECT_EQ(OnlyMessage(), "Element selection failed test: A phase and/or earth element must be selected");
}

// --- the tree ---

TEST_F(LibraryMStageProtDeviceTest, TheOnlyStageAndTheOnlyCurveCanBeNeitherDisabledNorDeleted) {
  auto form = NewRelay(1);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  EXPECT_FALSE(form->Chk_CanBeDisabled->isEnabled());
  EXPECT_FALSE(form->Chk_CanBeDisabled->isChecked());
  EXPECT_FALSE(form->actDelete->isEnabled());
  // The handler is called directly, past the disabled action, to show that it refuses by itself;
  // the Delete key is then tried as a further way in.
  form->actDeleteExecute();
  PressDeleteInTree(*form);
  EXPECT_EQ(form->Device().Stages().Count(), 1);
  ASSERT_TRUE(form->SelectNode(CurveNode(*form, 1, 1)));
  EXPECT_FALSE(form->actDelete->isEnabled());
  PressDeleteInTree(*form);
  EXPECT_EQ(Stage(*form, 1).Curves().Count(), 1);
  // With a second stage the key deletes the stage chosen.
  form->actAddStage->trigger();
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  EXPECT_TRUE(form->Chk_CanBeDisabled->isEnabled());
  PressDeleteInTree(*form);
  // The stage left keeps its name although it is now the first: deleting renumbers stages but does
  // not rename them.
  EXPECT_EQ(Names(form->Device().Stages()), QStringList({"Stage2"}));
}

TEST_F(LibraryMStageProtDeviceTest, DeletingAStageTurnsAPickupFromItIntoTheDeviceRating) {
  auto form = NewRelay(3);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 3)));
  // The list's item data is the number of the stage picked up from, so the entry is found by that
  // number and not by its position, which the other pickup sources would shift.
  form->Cbo_StagePickup->setCurrentIndex(form->Cbo_StagePickup->findData(2));
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 2)));
  EXPECT_EQ(Stage(*form, 3).PickupSource, 2);
  // The stage picked up from cannot be disabled.
  EXPECT_FALSE(form->Chk_CanBeDisabled->isEnabled());
  // Stage3 picks up from stage 2 and becomes stage 2 itself once the old one is gone. Had the
  // source stayed 2, it would now pick up from itself, so it falls back to the device rating.
  form->actDeleteExecute();
  EXPECT_EQ(Names(form->Device().Stages()), QStringList({"Stage1", "Stage3"}));
  EXPECT_EQ(Stage(*form, 2).Number(), 2);
  EXPECT_EQ(Stage(*form, 2).PickupSource, MsPickupDevice);
}

TEST_F(LibraryMStageProtDeviceTest, MovingAStageKeepsThePickupThatReferredToIt) {
  auto form = NewRelay(2);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 2)));
  // A pickup source is stored as a stage number, so a move has to rewrite it. Stage2 picks up from
  // 1; when Stage1 goes down to place 2, the source must become 2 to mean the same stage.
  form->Cbo_StagePickup->setCurrentIndex(form->Cbo_StagePickup->findData(1));
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  EXPECT_FALSE(form->actMoveUp->isEnabled());
  form->actMoveDown->trigger();
  EXPECT_EQ(Names(form->Device().Stages()), QStringList({"Stage2", "Stage1"}));
  EXPECT_EQ(Stage(*form, 1).PickupSource, 2);
  // The selection goes along with the stage that was moved and does not stay at the old position.
  EXPECT_EQ(form->SelectedNode(), StageNode(*form, 2));
  EXPECT_EQ(form->SelectedNode()->text(0), "Stage1");
}

TEST_F(LibraryMStageProtDeviceTest, DeletingTheDefaultLastCurveMakesTheNewLastTheDefault) {
  auto form = NewRelay(1);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  form->actAddCurve->trigger();
  form->actAddCurve->trigger();
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  // DefaultCurve is an index from 0: 2 is the third curve. Deleting that curve leaves two, and the
  // default must come down to 1 to stay within the list.
  form->Cbo_DefaultCurve->setCurrentIndex(2);
  ASSERT_TRUE(form->SelectNode(CurveNode(*form, 1, 3)));
  EXPECT_EQ(Stage(*form, 1).DefaultCurve, 2);
  form->actDeleteExecute();
  EXPECT_EQ(Names(Stage(*form, 1).Curves()), QStringList({"Curve1", "Curve2"}));
  EXPECT_EQ(Stage(*form, 1).DefaultCurve, 1);
}

// The cases cover a name cut, trimmed, missing and taken. In the first, the twelfth character is
// the space after K, so cutting to 12 and trimming leaves 11 letters. The last one differs from
// Stage2 only in its case and still counts as a duplicate.
TEST_F(LibraryMStageProtDeviceTest, ALabelTypedInTheTreeIsCheckedAsANameOfTwelveCharacters) {
  struct TCase {
    const char *Typed;
    const char *Label;
    const char *Message; // none: no box
  } cases[] = {
      {"ABCDEFGHIJK LMN", "ABCDEFGHIJK", "The name must not contain more than 12 characters. The first 12 will be used."},
      {"  Main  ", "Main", nullptr},
      {"   ", "Stage1", "A name must be specified. The old value will be used."},
      {"stage2", "Stage1", "Incorrect name. Duplicate names are not allowed."},
  };
  for (const TCase &c : cases) {
    // A fresh relay for each case, so that the old name to fall back on is Stage1 every time.
    auto form = NewRelay(2);
    QTreeWidgetItem *node = StageNode(*form, 1);
    ASSERT_TRUE(form->SelectNode(node));
    form->TreeView1->editItem(node);
    // The tree puts its line edit into the viewport while a label is being edited, so it can be
    // found there as a child.
    auto *editor = form->TreeView1->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(form->NodeEditing);
    editor->setText(c.Typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view takes the edited text after the key
    EXPECT_EQ(node->text(0), c.Label) << c.Typed;
    EXPECT_EQ(OnlyMessage(), c.Message ? QString(c.Message) : QString()) << c.Typed;
    EXPECT_EQ(form->Ed_StageName->text(), c.Label) << c.Typed;
    // The tree and the name field agree at once; the stage in the device is compared after its
    // page has been left.
    ASSERT_TRUE(form->SelectNode(form->RootNode()));
    EXPECT_EQ(Stage(*form, 1).Name, c.Label) << c.Typed;
  }
}

// --- the setting editor ---

// Whether the picture lies in the image with its left edge at x, anywhere up and down.
bool PictureAt(const QImage &image, const QImage &picture, int x) {
  // Both images are brought to one format, so that the comparison below is about pixels and not
  // about how they are stored.
  const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32);
  const QImage shown = image.convertToFormat(QImage::Format_ARGB32);
  // Only the height is bounded. Where x plus the picture's width runs past the right edge, copy
  // fills the rest with transparent pixels, which an opaque picture does not match. A picture
  // taller than the image is never found.
  for (int y = 0; y + wanted.height() <= shown.height(); ++y)
    if (shown.copy(x, y, wanted.width(), wanted.height()) == wanted)
      return true;
  return false;
}

// Opens the editor on the first stage of a new relay. The same editor and grid show a curve's time
// setting when a curve node is selected, so the pointers stay usable across nodes.
class MsSettingEditorTest : public LibraryMStageProtDeviceTest {
protected:
  void SetUp() override {
    LibraryMStageProtDeviceTest::SetUp();
    Form = NewRelay(1);
    ASSERT_TRUE(Form->SelectNode(StageNode(*Form, 1)));
    Editor = &Form->SettingEditor();
    Grid = Editor->Sg_Setting;
  }
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // signal is emitted by hand for the editor to react as it would to a click.
  void ChooseType(int type) {
    Editor->Cbo_Setting->setCurrentIndex(type);
    emit Editor->Cbo_Setting->activated(type);
  }
  // Row 0 of the grid is its heading, so the first row given goes to grid row 1; the cells are
  // minimum, maximum and increment.
  void TypeRows(const std::vector<QStringList> &rows) {
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c)
        Grid->SetCellText(c, int(r) + 1, rows[r][c]);
  }
  QStringList Row(int row) const {
    QStringList cells;
    for (int c = 0; c < Grid->ColCount(); ++c)
      cells << Grid->GetCellText(c, row);
    return cells;
  }
  // Setting the text does not move the focus, so the handler for leaving the field is called to
  // make the new count take effect.
  void TypeCount(const QString &count) {
    Editor->Ed_NumRange->setText(count);
    Editor->Ed_NumRangeExit();
  }
  // Owns the window; Editor and Grid point into it and are valid only as long as it lives.
  std::unique_ptr<TLibraryMStageRelayForm> Form;
  TMsSettingEditor *Editor = nullptr;
  TqvGrid *Grid = nullptr;
};

TEST_F(MsSettingEditorTest, EqualIntervalToFixedAndBackKeepsTheDefault) {
  Editor->Ed_Default->setText("2");
  // Leaving the stage and coming back stores the default of 2 before the type is changed.
  ASSERT_TRUE(Form->SelectNode(Form->RootNode()));
  ASSERT_TRUE(Form->SelectNode(StageNode(*Form, 1)));
  ChooseType(mstFixed);
  const TMsSetting &fixed = Stage(*Form, 1).Setting();
  EXPECT_EQ(fixed.SettingType(), mstFixed);
  EXPECT_FLOAT_EQ(fixed.DefaultValue(), 2);
  // A fixed setting has one value, so minimum, maximum and default are all the former default.
  EXPECT_FLOAT_EQ(fixed.Minimum(), 2);
  EXPECT_FLOAT_EQ(fixed.Maximum(), 2);
  EXPECT_FALSE(Grid->isVisibleTo(Editor));
  EXPECT_TRUE(Editor->Chk_IncludeInSchedule->isVisibleTo(Editor));
  ChooseType(mstEqualInterval);
  EXPECT_FLOAT_EQ(Stage(*Form, 1).Setting().DefaultValue(), 2);
  EXPECT_EQ(Editor->Ed_Default->text(), "2");
  // Leaving the page runs its checks, so this also shows that the equal-interval range brought
  // back admits a default of 2.
  EXPECT_TRUE(Form->SelectNode(Form->RootNode())) << OnlyMessage().toStdString();
}

TEST_F(MsSettingEditorTest, RangesTypedBeyondTheCountStartFromTheRowBefore) {
  ChooseType(mstMultiRange);
  TypeCount("3");
  TypeRows({{"0.1", "1", "0.1"}, {"1", "5", "0.5"}, {"5", "10", "1"}});
  TypeCount("5");
  EXPECT_EQ(Grid->RowCount() - 1, 5);
  EXPECT_EQ(Row(3), QStringList({"5", "10", "1"}));
  // An added range starts at the maximum before it, is 1 wide and takes over the increment: after
  // 5 to 10 by 1 come 10 to 11 and 11 to 12.
  EXPECT_EQ(Row(4), QStringList({"10", "11", "1"}));
  EXPECT_EQ(Row(5), QStringList({"11", "12", "1"}));
  // Beyond the up-down's limits the count is brought to them.
  TypeCount("25");
  EXPECT_EQ(Editor->Ed_NumRange->text(), "20");
  TypeCount("1");
  EXPECT_EQ(Editor->Ed_NumRange->text(), "2");
}

TEST_F(MsSettingEditorTest, TheUpDownDownwardsKeepsTheRowsLeft) {
  ChooseType(mstMultiRange);
  TypeCount("3");
  TypeRows({{"0.1", "1", "0.1"}, {"1", "5", "0.5"}, {"5", "10", "1"}});
  Editor->Ud_NumRange->StepOnce(btPrev);
  EXPECT_EQ(Grid->RowCount() - 1, 2);
  EXPECT_EQ(Row(1), QStringList({"0.1", "1", "0.1"}));
  EXPECT_EQ(Row(2), QStringList({"1", "5", "0.5"}));
  Editor->Ud_NumRange->StepOnce(btPrev);
  EXPECT_EQ(Grid->RowCount() - 1, 2); // at least two ranges
  Editor->Ud_NumRange->StepOnce(btNext);
  // The range dropped by stepping down is not remembered. The third row is built anew from the
  // second, 1 to 5 by 0.5, and so runs from 5 to 6 by 0.5 and not from 5 to 10 by 1.
  EXPECT_EQ(Row(3), QStringList({"5", "6", "0.5"}));
}

TEST_F(MsSettingEditorTest, AMaximumBelowItsMinimumCannotBeLeftAnEqualOneCan) {
  // The grid checks the cell being left, so the maximum must be the current cell before its text
  // is set; MoveTo returns false when the check refuses it.
  ASSERT_TRUE(Grid->MoveTo(1, 1));
  Grid->SetCellText(0, 1, "1");
  Grid->SetCellText(1, 1, "0.5");
  EXPECT_FALSE(Grid->MoveTo(2, 1));
  EXPECT_EQ(OnlyMessage(), "Maximum setting (0.5) failed test: Please ensure that it is greater than the minimum "
                           "setting (1).");
  Grid->SetCellText(1, 1, "1");
  EXPECT_TRUE(Grid->MoveTo(2, 1));
  EXPECT_EQ(OnlyMessage(), QString());
}

TEST_F(MsSettingEditorTest, ZeroPassesAsTheMinimumOfADefiniteTimeSettingOnly) {
  struct TCase {
    const char *Name;
    bool Curve;
    int CurveType;
    int Col;
    bool Passes;
  } cases[] = {
      {"stage minimum", false, ctIecSI, 0, false},
      {"inverse curve's time minimum", true, ctIecSI, 0, false},
      {"definite-time minimum", true, ctDefiniteTime, 0, true},
      {"definite-time maximum", true, ctDefiniteTime, 1, false},
  };
  // Column 0 is the minimum and column 1 the maximum. The move goes to another column of the same
  // row, which makes the grid check the zero just entered.
  for (const TCase &c : cases) {
    Stage(*Form, 1).GetCurve(0)->SetCurveType(c.CurveType);
    ASSERT_TRUE(Form->SelectNode(c.Curve ? CurveNode(*Form, 1, 1) : StageNode(*Form, 1))) << c.Name;
    ASSERT_TRUE(Grid->MoveTo(c.Col, 1)) << c.Name;
    const QString kept = Grid->GetCellText(c.Col, 1);
    Grid->SetCellText(c.Col, 1, "0");
    EXPECT_EQ(Grid->MoveTo(c.Col == 0 ? 2 : 0, 1), c.Passes) << c.Name;
    EXPECT_EQ(OnlyMessage(), c.Passes ? QString() : QString("Value failed test: Please ensure that it is greater than zero."))
        << c.Name;
    // A refused zero would still stand in the current cell and could hold up the selection of the
    // next case's node, so the old text is put back.
    Grid->SetCellText(c.Col, 1, kept);
  }
}

TEST_F(MsSettingEditorTest, ADefaultOfZeroIsNotTaken) {
  Editor->Ed_Default->setText("0");
  ASSERT_TRUE(Form->SelectNode(Form->RootNode()));
  // Unlike a default off the increments, a zero does not hold the user on the page: the node is
  // left and the setting has a default of 1.
  EXPECT_FLOAT_EQ(Stage(*Form, 1).Setting().DefaultValue(), 1);
}

TEST_F(MsSettingEditorTest, ADefaultOffTheIncrementsIsRefused) {
  // 1.005 lies between two steps of the new stage's range, so the page may not be left and the
  // stage stays selected.
  Editor->Ed_Default->setText("1.005");
  EXPECT_FALSE(Form->SelectNode(Form->RootNode()));
  EXPECT_EQ(OnlyMessage(), "Default setting failed test: Must fall on a valid setting increment");
  EXPECT_EQ(Form->SelectedNode(), StageNode(*Form, 1));
}

// The list of setting types shows each type's picture 150 pixels right of where its name
// starts (2 pixels inside a list item, 1 inside the box's edit part); the name stops short of
// the picture.
TEST_F(MsSettingEditorTest, EachSettingTypeShowsItsPictureRightOfItsName) {
  QComboBox *box = Editor->Cbo_Setting;
  const int offset = ScaleToScreenDpi(150);
  ASSERT_EQ(box->count(), 6);
  for (int type = 0; type < box->count(); ++type) {
    SCOPED_TRACE(type);
    const QImage picture = SettingTypePicture(type);
    QStyleOptionViewItem option;
    option.initFrom(box->view());
    option.rect = QRect(QPoint(0, 0), box->itemDelegate()->sizeHint(option, box->model()->index(type, 0)));
    option.widget = box->view();
    EXPECT_GE(option.rect.width(), 2 + offset + picture.width());
    QImage item(option.rect.size(), QImage::Format_ARGB32);
    item.fill(Qt::white);
    {
      QPainter painter(&item);
      box->itemDelegate()->paint(&painter, option, box->model()->index(type, 0));
    }
    EXPECT_TRUE(PictureAt(item, picture, 2 + offset));
    // A match one pixel further right would mean that the search also accepts wrong positions, as
    // it would with a picture of one plain colour.
    EXPECT_FALSE(PictureAt(item, picture, 2 + offset + 1));

    box->setCurrentIndex(type);
    QStyleOptionComboBox frame;
    frame.initFrom(box);
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &frame, QStyle::SC_ComboBoxEditField, box);
    EXPECT_TRUE(PictureAt(box->grab().toImage(), picture, field.left() + 1 + offset));
  }
}

// --- the clipboard ---

TEST_F(LibraryMStageProtDeviceTest, ACurvePastedIntoAnotherStageFollowsThatStagesLabels) {
  auto form = NewRelay(2);
  const auto label = [&](int stage, const QString &time, const QString &current) {
    ASSERT_TRUE(form->SelectNode(StageNode(*form, stage)));
    form->Cbo_TsLabel->setCurrentText(time);
    form->SettingEditor().Cbo_SetLabel->setCurrentText(current);
  };
  label(1, "t>", "I>");
  label(2, "t>>", "I>>");
  // Choosing the curve leaves stage 2 and so stores its labels. The source still carries t>, which
  // shows that the label t>> of the copy comes from the paste.
  ASSERT_TRUE(form->SelectNode(CurveNode(*form, 1, 1)));
  TMsCurve &source = *Stage(*form, 1).GetCurve(0);
  EXPECT_EQ(source.TimeSetting().SettingLabel(), "t>");
  form->actCopy->trigger();
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 2)));
  ASSERT_TRUE(form->actPaste->isEnabled());
  form->actPaste->trigger();
  // Stage 2 already has a Curve1, so the pasted curve takes the next free name and goes to the end
  // as number 2.
  ASSERT_EQ(Names(Stage(*form, 2).Curves()), QStringList({"Curve1", "Curve1_1"}));
  TMsCurve &pasted = *Stage(*form, 2).GetCurve(1);
  EXPECT_EQ(pasted.Number(), 2);
  EXPECT_EQ(pasted.TimeSetting().SettingLabel(), "t>>");
  EXPECT_EQ(pasted.CurrentSetting().SettingLabel(), "I>>");
  EXPECT_EQ(form->SelectedNode(), CurveNode(*form, 2, 2));
}

TEST_F(LibraryMStageProtDeviceTest, PasteIsOfferedOnlyWhereTheCopyCanGo) {
  // A device with the greatest number of stages has no room for a copied stage, but a curve can
  // still be pasted into one of its stages.
  auto full = NewRelay(TMsDevice::MaxStages);
  ASSERT_TRUE(full->SelectNode(StageNode(*full, 1)));
  full->actCopy->trigger();
  EXPECT_FALSE(full->actPaste->isEnabled());
  ASSERT_TRUE(full->SelectNode(CurveNode(*full, 1, 1)));
  full->actCopy->trigger();
  EXPECT_TRUE(full->actPaste->isEnabled());
  // Another window does not paste this window's copy.
  auto other = NewRelay(2);
  ASSERT_TRUE(other->SelectNode(StageNode(*other, 1)));
  EXPECT_FALSE(other->actPaste->isEnabled());
  // Nor does a pick-up multiplier take a curve.
  other->actCopy->trigger();
  ASSERT_TRUE(other->SelectNode(CurveNode(*other, 1, 1)));
  other->actCopy->trigger();
  ASSERT_TRUE(other->SelectNode(StageNode(*other, 2)));
  EXPECT_TRUE(other->actPaste->isEnabled());
  other->Chk_IsPickupMultiplier->click();
  // The root is chosen so that the tick reaches the stage in the device, and the stage is chosen
  // again so that its actions are set by the new state.
  ASSERT_TRUE(other->SelectNode(other->RootNode()));
  ASSERT_TRUE(Stage(*other, 2).IsPickupMultiplier());
  ASSERT_TRUE(other->SelectNode(StageNode(*other, 2)));
  EXPECT_FALSE(other->actPaste->isEnabled());
  EXPECT_FALSE(other->actAddCurve->isEnabled());
}

// A name that is free is returned as it is. One that is taken gets _1, _2 and so on, cut first if
// it would exceed 12 characters: ABCDEFGHIJKL becomes ABCDEFGHIJ_1, which is held too, so
// ABCDEFGHIJ_2 is given. A number already in the name is not counted up, hence Short_1_1.
TEST_F(LibraryMStageProtDeviceTest, ACopysNameMakesRoomForItsNumber) {
  const QStringList held = {"Stage1", "ABCDEFGHIJKL", "ABCDEFGHIJ_1", "Short_1"};
  const auto taken = [&](const QString &name) { return held.contains(name, Qt::CaseInsensitive); };
  EXPECT_EQ(UniqueCopyName("Stage1", taken), "Stage1_1");
  EXPECT_EQ(UniqueCopyName("STAGE1", taken), "STAGE1_1");
  EXPECT_EQ(UniqueCopyName("ABCDEFGHIJKL", taken), "ABCDEFGHIJ_2");
  EXPECT_EQ(UniqueCopyName("Short", taken), "Short");
  EXPECT_EQ(UniqueCopyName("Short_1", taken), "Short_1_1");
}

TEST_F(LibraryMStageProtDeviceTest, AStageCopiedAndThenDeletedIsPastedAsItWas) {
  auto form = NewRelay(3);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 2)));
  form->actCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "KAVRO MS-Stage");
  // The copy must not depend on the stage in the device. With Stage2 deleted its name is free
  // again, so the first paste keeps it, and the stage is added at the end, not at its old place.
  form->actDeleteExecute();
  ASSERT_TRUE(form->actPaste->isEnabled());
  form->actPaste->trigger();
  EXPECT_EQ(Names(form->Device().Stages()), QStringList({"Stage1", "Stage3", "Stage2"}));
  EXPECT_EQ(form->SelectedNode(), StageNode(*form, 3));
  // Pasted again, the copy takes a name of its own.
  form->actPaste->trigger();
  EXPECT_EQ(Names(form->Device().Stages()), QStringList({"Stage1", "Stage3", "Stage2", "Stage2_1"}));
}

TEST_F(LibraryMStageProtDeviceTest, ClosingTheWindowClearsItsOwnCopyOnly) {
  auto form = NewRelay(1);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  form->actCopy->trigger();
  ASSERT_TRUE(ClipboardHas(CF_KAVRO_MSSTAGE));
  // Destroying the form stands for closing the window; the stage it had put on the clipboard could
  // not be pasted elsewhere, so it is taken away.
  form.reset();
  EXPECT_FALSE(ClipboardHas(CF_KAVRO_MSSTAGE));
  EXPECT_EQ(QApplication::clipboard()->text(), QString());
  form = NewRelay(1);
  ASSERT_TRUE(form->SelectNode(StageNode(*form, 1)));
  form->actCopy->trigger();
  // The clipboard now belongs to someone else: paste goes off without being asked to refresh, and
  // closing the window must leave the text alone.
  QApplication::clipboard()->setText("another program's text");
  EXPECT_FALSE(form->actPaste->isEnabled());
  form.reset();
  EXPECT_EQ(QApplication::clipboard()->text(), "another program's text");
}

} // namespace
