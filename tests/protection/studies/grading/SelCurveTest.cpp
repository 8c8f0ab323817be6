#include "protection/studies/grading/SelCurve.h"

#include "foundation/KavroDBTables.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "netdb/SaveClients.h"
#include "platform/tables/Field.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/RefVolt.h"
#include "protection/studies/grading/CurveManager.h"
#include "protection/studies/grading/PGCurves.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "shell/StudyEntryPoints.h"
#include "tests/support/Controls.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/GradingWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The grading elements on a diagram window, with eleven more relays, a breaker (switch 5) with
// phase and earth trip units (devices 40 and 41), a cable without library data (cable 7), the
// network's library holding the fuse and relay keys, and a protection study result row.
class SelCurveTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    // The graph's settings first: the diagram's fixture sets its own over them.
    Settings = std::make_unique<TInstalledGraphSettings>();
    DiagramWindowTest::SetUp();
    UseFixtureHandlers({{tcCable, Box()}});
    // Every device is fitted on cable 7.
    const TValues onCable{{"PARENTTC", tcCable}, {"PARENTSEQ", 7}};
    AddGradingElements([this, &onCable](int tc, int seq, const QString &name, const TValues &values) {
      TValues all = values;
      if (tc == tcProtectionDevice)
        all.insert(all.end(), onCable.begin(), onCable.end());
      AddElement(tc, seq, name, all);
    });
    for (int seq = 20; seq < 31; ++seq)
      AddElement(tcProtectionDevice, seq, QStringLiteral("X%1").arg(seq),
                 {{"BUSBAR1", 1}, {"INTVAL1", 4}, {"PARENTTC", tcCable}, {"PARENTSEQ", 7}});
    AddElement(tcSwitch, 5, "CB5", {{"BUSBAR1", 1}, {"INTVAL3", 1}, {"PARENTTC", tcCable}, {"PARENTSEQ", 7}});
    for (const auto &[seq, name, unit] : {std::tuple{40, "TU-P", 0}, std::tuple{41, "TU-E", 1}})
      AddElement(tcProtectionDevice, seq, name,
                 {{"BUSBAR1", 1}, {"PARENTTC", tcSwitch}, {"PARENTSEQ", 5}, {"INTVAL1", 17 + unit}, {"INTVAL4", unit}});
    AddElement(tcCable, 7, "C7", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 5}});
    AddElement(tcCable, 8, "C8",
               {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", 1}, {"KEY1CODE", (3 << 16) | 1}, {"INTVAL1", 1}});
    AddGraphics(tcBusbar, 1, {100, 100}, {{100, 100}, {300, 100}});
    AddGraphics(tcBusbar, 2, {100, 200}, {{100, 200}, {300, 200}});
    AddGraphics(tcCable, 7, {150, 150}, {{150, 100}, {150, 200}});
    AddGraphics(tcSwitch, 5, {250, 95}, {{260, 40}, {260, 60}});
    const TDatabase library(LibraryFolder());
    WriteGradingLibrary(library, QStringLiteral("Lib") + DataTableSuffix, QStringLiteral("Lib") + KeyTableSuffix);
    // Cable key 3: 95 mm2 copper, 300 A a phase.
    AppendTableRow(library, QStringLiteral("Lib") + DataTableSuffix,
                   {{"KEYID", 3}, {"KEYVERSION", 1}, {"REALVAL1", 0.3}, {"REALVAL2", 0.3}, {"REALVAL3", 0.3},
                    {"REALVAL11", 95.0}, {"REALVAL12", 1.0}, {"REALVAL13", 2.0}, {"REALVAL18", 1.0}});
    AppendTableRow(library, QStringLiteral("Lib") + KeyTableSuffix,
                   {{"KEYID", 3}, {"TYPECODE", tcCable}, {"KEYNAME", "95 Cu"}});
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 5}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 1},
            {"STATUSCODE", 0}});
    Window = Open();
    ASSERT_NE(Window, nullptr);
    // The devices are not chained on their cable: the window's database check reports it, which
    // is no concern of the selection.
    Boxes.Clear();
    InstallGradingWindow();
  }
  void TearDown() override {
    if (SelCurveForm())
      delete SelCurveForm().data();
    DiagramWindowTest::TearDown();
    Settings.reset();
  }
  TFrm_SelCurveNormal &Selection() {
    ShowSelCurveNormal(*Window);
    return *static_cast<TFrm_SelCurveNormal *>(SelCurveForm().data());
  }
  std::vector<int> Listed() const {
    std::vector<int> seqs;
    for (const TSelCurveEntry &entry : SelCurveForm()->Entries())
      seqs.push_back(entry.SeqNo);
    return seqs;
  }
  int SummaryStatus() {
    TTable table(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
    table.Open();
    table.First();
    return table.FieldByName("STATUSCODE").AsInteger();
  }
  void AddStoredGraph(int seq, const QString &title, int control, const TValues &more = {}) {
    TValues values{{"NETID", Net},       {"STATEID", State},      {"STUDYTYPE", pgStoredGraphStudyType},
                   {"STUDYSEQ", seq},    {"RECTYPE", 1},          {"CONTROL", control},
                   {"STUDY_TITLE", title}, {"VERSION", 14.0}};
    values.insert(values.end(), more.begin(), more.end());
    AddRow(WorkingTableName(TNetworkTableKind::SS, Net, State), values);
  }

  TNetDiagWin *Window = nullptr;
  std::unique_ptr<TInstalledGraphSettings> Settings;
  TRecordedMessageBoxes Boxes;
};

} // namespace

// The selection belongs to the diagram window, which it disables with the other windows: it
// stays usable itself, and its Add lets the diagram take the pick.
TEST_F(SelCurveTest, TheSelectionStaysUsableWhileItsDiagramIsDisabled) {
  TFrm_SelCurveNormal &form = Selection();
  EXPECT_FALSE(Window->isEnabled());
  EXPECT_TRUE(form.isEnabled());
  form.StartPicking();
  EXPECT_TRUE(Window->isEnabled());
  EXPECT_FALSE(form.isEnabled());
}

// The diagram window closed under an open selection takes the selection with it; the
// selection's close no longer reaches into the window (its fault box, its focus).
TEST_F(SelCurveTest, ClosingTheDiagramUnderTheSelectionLeavesNothingBehind) {
  Selection();
  ASSERT_FALSE(SelCurveForm().isNull());
  Window->ClearChangeFlags();
  Window->Close();
  Window = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(SelCurveForm().isNull());
}

TEST_F(SelCurveTest, TheEleventhPickIsRefusedUntilAnEntryIsRemoved) {
  TFrm_SelCurveNormal &form = Selection();
  for (int seq = 20; seq < 31; ++seq)
    EXPECT_EQ(form.PickCallback(tcProtectionDevice, seq, true), 0);
  EXPECT_EQ(Listed().size(), 10u);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(2, 8025, 3));
  form.SetCurrentRow(3);
  form.RemoveClick();
  EXPECT_EQ(Listed().size(), 9u);
  EXPECT_EQ(Listed()[2], 23);
  form.PickCallback(tcProtectionDevice, 30, true);
  EXPECT_EQ(Listed().back(), 30);
  form.PickCallback(tcProtectionDevice, 30, true);
  EXPECT_EQ(Listed().size(), 9u) << "picking a listed device again removes it";
}

TEST_F(SelCurveTest, ABreakerWithBothTripUnitsAsksWhichOfferingDeselectForAListedOne) {
  TFrm_SelCurveNormal &form = Selection();
  QStringList offered;
  TModalDialogAnswerer answerer([&offered](QDialog &dialog) {
    offered << Control<QRadioButton>(dialog, "RB_Phase")->text() << Control<QRadioButton>(dialog, "RB_Earth")->text();
    dialog.accept();
  });
  form.PickCallback(tcSwitch, 5, true);
  EXPECT_EQ(Listed(), std::vector<int>{40});
  form.PickCallback(tcSwitch, 5, true);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(offered, (QStringList{"Select the Phase Trip Unit", "Select the Earth Trip Unit",
                                  "Deselect the Phase Trip Unit", "Select the Earth Trip Unit"}));
}

TEST_F(SelCurveTest, ACableWithoutWithstandDataIsRefused) {
  TFrm_SelCurveNormal &form = Selection();
  form.PickCallback(tcCable, 7, true);
  EXPECT_TRUE(Listed().empty());
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0],
            "The item you have selected does not include a withstand characteristic. Please select another.");
}

TEST_F(SelCurveTest, DevicesAtTwoVoltagesAskForTheReferenceVoltage) {
  TFrm_SelCurveNormal &form = Selection();
  form.PickCallback(tcProtectionDevice, 2, true);
  form.PickCallback(tcProtectionDevice, 3, true);
  int asked = 0;
  TModalDialogAnswerer answerer([&asked](QDialog &dialog) {
    ++asked;
    dialog.accept();
  });
  EXPECT_DOUBLE_EQ(form.GetReferenceVoltage(), 11.0);
  EXPECT_EQ(asked, 0);
  form.PickCallback(tcProtectionDevice, 4, true);
  EXPECT_FLOAT_EQ(float(form.GetReferenceVoltage()), 11.0f) << "offered with the first entry's voltage";
  EXPECT_EQ(asked, 1);
}

// The setting editor end to end: a cable at 11 kV and a relay at 33 kV picked, the voltage
// asked, the window opened in mode 7 and a stepped setting applied to the diagram.
TEST_F(SelCurveTest, TheSettingEditorAppliesASteppedSettingToTheDiagram) {
  ProgramSettings.ShowEditSettingMsg = false;
  RunStudyEntryPoint("ShowSelCurveEditSetting", *Window, 0, 0, "the setting editor");
  TSelCurveForm *form = SelCurveForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Mode(), TSelCurveForm::ModeEditSetting);
  QStringList seen;
  int mode = -1, devices = 0;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    seen << dialog.objectName();
    if (auto *window = qobject_cast<TPGCurvesForm *>(&dialog)) {
      mode = window->Mode();
      devices = window->Grid()->GetDeviceCount();
      EXPECT_EQ(window->CurveToChange(), 2) << "the relay, after the cable";
      window->SetHoveredCurve(2);
      window->StartSettingChange();
      window->HorzUpDownClick(false);
      window->OKButtonClick();
      window->actFileApplySettingsExecute();
      window->actFileCloseExecute();
    } else
      dialog.accept();
  });
  EXPECT_EQ(form->PickCallback(tcCable, 8, true), 0);
  EXPECT_EQ(form->PickCallback(tcProtectionDevice, 4, true), 1) << "the first device ends the picking";
  QTest::qWait(200);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(devices, 2);
  EXPECT_EQ(seen, (QStringList{TRVForm().objectName(), "PGCurvesForm"}));
  TTable ed(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
  ed.Open();
  ASSERT_TRUE(ed.Locate("TYPECODE;SEQNO", {tcProtectionDevice, 4}));
  EXPECT_DOUBLE_EQ(ed.FieldByName("REALVAL5").AsFloat(), 1.05);
  EXPECT_DOUBLE_EQ(ed.FieldByName("REALVAL6").AsFloat(), 0.1);
  EXPECT_EQ(ed.FieldByName("CONTROL").AsInteger(), 1);
  EXPECT_TRUE(Window->ChangeFlags() & 4);
  EXPECT_TRUE(Window->ChangeFlags() & ChangeFlagStudies);
  EXPECT_EQ(SummaryStatus(), 1) << "the protection study's results are out of date";
}

TEST_F(SelCurveTest, ACancelledFirstPickClosesTheSettingEditorAfter50Ms) {
  ProgramSettings.ShowEditSettingMsg = false;
  ShowSelCurveEditSetting(*Window);
  QPointer<TSelCurveForm> form = SelCurveForm();
  ASSERT_TRUE(form);
  form->PickCallback(0, 0, false);
  EXPECT_TRUE(form);
  QTest::qWait(120);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
}

TEST_F(SelCurveTest, TheManagerListsRenamesAndDeletesStoredGraphs) {
  AddStoredGraph(1, "Feeder A", 1);
  AddStoredGraph(2, "Old", -1);
  AddStoredGraph(3, "Busbar B", 0);
  TFrm_CurveManager manager(Window);
  manager.Bind(Window, Net, State);
  manager.RefreshList();
  QTreeWidget *list = manager.List();
  const auto titles = [list] {
    QStringList t;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      t << list->topLevelItem(i)->text(0);
    return t;
  };
  EXPECT_EQ(titles(), (QStringList{"Busbar B", "Feeder A"}));
  manager.HeaderClick();
  EXPECT_EQ(titles(), (QStringList{"Feeder A", "Busbar B"}));

  const QString quoted = "O'Neil's \"feeder\"; DROP TABLE x; --";
  list->setCurrentItem(list->topLevelItem(0));
  TModalDialogAnswerer answerer([&quoted](QDialog &dialog) {
    Control<QLineEdit>(dialog, "Ed_Title")->setText(quoted);
    static_cast<TFrm_CurveRename &>(dialog).OKButtonClick();
  });
  manager.But_RenameClick();
  TTable_SS row(Net, State);
  row.LocateRecord(pgStoredGraphStudyType, 1, 1);
  EXPECT_EQ(row.FieldByName("STUDY_TITLE").AsString(), quoted);
  EXPECT_TRUE(Window->ChangeFlags() & 4);

  // Descending: the renamed graph, then "Busbar B".
  list->setCurrentItem(list->topLevelItem(1));
  Boxes.QueueAnswer(mbYes);
  manager.But_DeleteClick();
  row.LocateRecord(pgStoredGraphStudyType, 3, 1);
  EXPECT_EQ(row.FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_EQ(titles(), QStringList{quoted});
}

TEST_F(SelCurveTest, AnOlderStoredGraphOpensWithTheDevicesOfItsIntegers) {
  // Device 9 has been deleted from the network since.
  AddStoredGraph(1, "Old style", 1, {{"INTVAL1", 2}, {"INTVAL2", 9}, {"INTVAL3", 1}, {"REALVAL10", 11.0},
                                     {"REALVAL6", 1.0}, {"REALVAL7", 5.0}, {"REALVAL8", -2.0}, {"REALVAL9", 3.0}});
  int devices = -1;
  QString name;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    if (auto *window = qobject_cast<TPGCurvesForm *>(&dialog)) {
      devices = window->Grid()->GetDeviceCount();
      name = window->GraphName();
      window->actFileCloseExecute();
    }
  });
  Window->LoadProtectionGraph(1);
  EXPECT_EQ(devices, 2);
  EXPECT_EQ(name, "Old style");
}
