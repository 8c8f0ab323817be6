#include "libraryforms/records/LibraryMStageProtDevice.h"

#include "components/qvGrid.h"
#include "components/qvUpDown.h"
#include "libraryforms/records/LibraryMStageCurvePage.h"
#include "libraryforms/records/LibraryMStageRelay.h"
#include "libraryforms/records/MsSettingEditor.h"
#include "network/core/ClipboardFormats.h"
#include "protection/models/core/MsDevice.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/RecordFormFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>

namespace {

constexpr int Relay = 40;

class LibraryMStageProtDeviceTest : public RecordFormTest {
protected:
  void TearDown() override {
    QApplication::clipboard()->clear();
    RecordFormTest::TearDown();
  }
  std::unique_ptr<TLibraryMStageRelayForm> Open(int mode, int keyId = 0) {
    auto form = Load<TLibraryMStageRelayForm>(tcProtectionDevice, Relay, mode, keyId);
    form->show();
    return form;
  }
  // A new relay with the stages given (each with one curve), shown on its root node.
  std::unique_ptr<TLibraryMStageRelayForm> NewRelay(int stages = 1) {
    auto form = Open(TLibraryForm::emAdd);
    for (int s = 1; s < stages; ++s)
      form->actAddStage->trigger();
    form->SelectNode(form->RootNode());
    return form;
  }
  // A relay saved under the name, with a phase element and the stages given.
  int SavedRelay(const QString &name, int stages) {
    auto form = NewRelay(stages);
    form->Chk_Phase->setChecked(true);
    EXPECT_TRUE(Accept(*form, {{"Ed_KeyName", name}}));
    return NextKeyId;
  }
  static QTreeWidgetItem *StageNode(TLibraryMStageProtDeviceForm &form, int number) {
    return form.RootNode()->child(number - 1);
  }
  static QTreeWidgetItem *CurveNode(TLibraryMStageProtDeviceForm &form, int stage, int curve) {
    return StageNode(form, stage)->child(curve - 1);
  }
  static TMsStage &Stage(TLibraryMStageProtDeviceForm &form, int number) { return *form.Device().GetStage(number - 1); }
  static QStringList Names(const TMsBaseColl &list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
      names << list.GetItem(i)->Name;
    return names;
  }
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
  for (int rec : {1, 2, 101, 201})
    EXPECT_EQ(DataValue(id, 1, "SUBCLASS", rec).toInt(), Relay) << rec;
  EXPECT_FALSE(DataValue(id, 1, "SUBCLASS", 102).isValid());
}

TEST_F(LibraryMStageProtDeviceTest, AcceptWithoutChangesWritesNothingAndHandsTheOpenedVersion) {
  const int id = SavedRelay("RELAY-A", 1);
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
  EXPECT_EQ(DataValue(id, 2, "SUBCLASS", 101).toInt(), Relay);
}

TEST_F(LibraryMStageProtDeviceTest, ADuplicateKeepingItsNameIsRefused) {
  const int id = SavedRelay("RELAY-A", 1);
  auto form = Open(TLibraryForm::emDuplicate, id);
  EXPECT_FALSE(Accept(*form, {}));
  EXPECT_EQ(OnlyMessage(), "A library with this name (RELAY-A) already exists: Please define a unique name.");
  EXPECT_EQ(form->SelectedNode(), form->RootNode());
  EXPECT_TRUE(Accept(*form, {{"Ed_KeyName", "RELAY-B"}}));
}

TEST_F(LibraryMStageProtDeviceTest, ADiskFailingAtAcceptKeepsTheLibraryAndTheWindowWithItsEntries) {
  TFailingTableWrites disk;
  auto form = NewRelay(2);
  form->Chk_Phase->setChecked(true);
  const int rows = StoredRows("LD");
  disk.Fail("Lib_LD.DB");
  EXPECT_FALSE(Accept(*form, {{"Ed_KeyName", "FAILS"}}));
  disk.Fail(QString());
  EXPECT_TRUE(OnlyMessage().contains("Error saving library data"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(StoredRows("LD"), rows);
  EXPECT_FALSE(KeyValue(NextKeyId, "KEYNAME").isValid());
  EXPECT_EQ(form->Device().Stages().Count(), 2);
  EXPECT_TRUE(Accept(*form, {}));
  EXPECT_EQ(KeyValue(NextKeyId, "KEYNAME").toString(), "FAILS");
  EXPECT_EQ(DataValue(NextKeyId, 1, "SUBCLASS", 201).toInt(), Relay);
}

TEST_F(LibraryMStageProtDeviceTest, ADeviceWithoutPhaseOrEarthElementIsRefused) {
  auto form = NewRelay();
  EXPECT_FALSE(Accept(*form, {{"Ed_KeyName", "NOELEMENT"}}));
  EXPECT_EQ(OnlyMessage(), "Element selection failed test: A phase and/or earth element must be selected");
}

} // namespace
