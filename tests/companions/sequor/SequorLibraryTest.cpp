#include "companions/common/CompanionEntries.h"
#include "companions/sequor/FrmSequor.h"
#include "companions/sequor/SequorTimeline.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"
#include "platform/reports/PrintSystem.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/RecordedCompanions.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SequorStudyFixture.h"

#include <QApplication>
#include <QLibrary>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The library as the program loads it from its folder, its entries called directly.
class SequorLibraryTest : public SequorStudyTest {
protected:
  void SetUp() override {
    SequorStudyTest::SetUp();
    Printers.Names = {"Office", "Plotter"};
    Printers.Default = "Plotter";
    Library.setFileName(Folders::ProgramFolder() + "/libsequor.so");
    ASSERT_TRUE(Library.load()) << Library.errorString().toStdString();
    Setup = reinterpret_cast<TSequorSetup>(Library.resolve("Setup"));
    GetPrinterIndex = reinterpret_cast<TSequorGetPrinterIndex>(Library.resolve("GetPrinterIndex"));
    ChangeStage = reinterpret_cast<TSequorChangeStage>(Library.resolve("ChangeStage"));
    CleanUp = reinterpret_cast<TCompanionCleanUp>(Library.resolve("CleanUp"));
    LastErrorText = reinterpret_cast<TCompanionLastErrorText>(Library.resolve("LastErrorText"));
    ASSERT_TRUE(Setup && GetPrinterIndex && ChangeStage && CleanUp && LastErrorText);
  }
  void TearDown() override {
    CleanUp();
    SequorStudyTest::TearDown();
  }
  int32_t SetUpWithStageCallback() {
    return Setup({}, {}, {}, TCompanionSlotCallback{&Exited, this}, TCompanionSlotValueCallback{&StageChanged, this}, {},
                 {}, {}, {}, 2, 1);
  }
  // The diagram window shows the study of the fixture.
  void ShowTheStudyIn(TRecordedCompanionWindow &diagram) const {
    diagram.Network = Net;
    diagram.State = State;
    diagram.StudyType = ProtectionStudy;
    diagram.StudySeq = Study;
  }
  static void StageChanged(void *object, int32_t slot, int32_t stage) {
    static_cast<SequorLibraryTest *>(object)->Told << QStringLiteral("stage %1 %2").arg(slot).arg(stage);
  }
  static void Exited(void *object, int32_t slot) {
    static_cast<SequorLibraryTest *>(object)->Told << QStringLiteral("exit %1").arg(slot);
  }

  TFixturePrintSystem Printers;
  TRecordedMessageBoxes Boxes;
  QLibrary Library;
  TSequorSetup Setup = nullptr;
  TSequorGetPrinterIndex GetPrinterIndex = nullptr;
  TSequorChangeStage ChangeStage = nullptr;
  TCompanionCleanUp CleanUp = nullptr;
  TCompanionLastErrorText LastErrorText = nullptr;
  QStringList Told;
};

TEST_F(SequorLibraryTest, ThePrinterIndexIsReadBeforeAnyWindow) {
  Printer().SetPrinterIndex(1);
  int32_t index = -1;
  EXPECT_EQ(GetPrinterIndex(&index), CompanionOk);
  EXPECT_EQ(index, 1) << "the program's printer";
}

TEST_F(SequorLibraryTest, ASecondSetupIsRefusedAndTheWindowKept) {
  ASSERT_EQ(SetUpWithStageCallback(), CompanionOk);
  TFrm_Sequor *first = SequorWindowOfLibrary();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SetUpWithStageCallback(), CompanionFailed);
  EXPECT_STREQ(LastErrorText(), "Protection Sequence form is already active");
  EXPECT_EQ(SequorWindowOfLibrary(), first);
  EXPECT_EQ(CleanUp(), CompanionOk);
  EXPECT_EQ(SequorWindowOfLibrary(), nullptr);
  EXPECT_EQ(Told, QStringList{"exit 2"}) << "the window's end tells the host";
  EXPECT_EQ(CleanUp(), CompanionOk) << "nothing left to clean up";
}

TEST_F(SequorLibraryTest, ChangingToTheActiveStageCallsNothingBack) {
  AddStage(1, 0.1, 0.1);
  AddStage(2, 0.1, 0.2);
  ASSERT_EQ(SetUpWithStageCallback(), CompanionOk);
  auto load = reinterpret_cast<TSequorLoad>(Library.resolve("Load"));
  ASSERT_EQ(load(Net, State, Study), CompanionOk) << LastErrorText();
  EXPECT_EQ(ChangeStage(1), CompanionOk);
  EXPECT_EQ(ChangeStage(3), CompanionOk) << "beyond the last stage";
  EXPECT_TRUE(Told.isEmpty());
}

// The program's binding shows the window for a diagram window at the study's first stage; the
// user's Next opens the second stage there, and the window's end leaves the display.
TEST_F(SequorLibraryTest, TheProgramShowsTheStudyAtItsStageAndFollowsTheUsersNext) {
  AddDeviceElement(1, "R1", 40);
  AddDeviceElement(3, "R3", 4);
  AddStage(1, 0.2, 0.2);
  AddDevice(1, 1, 6);
  AddStage(2, 0.15, 0.35, ProtectionBreakerBlob({}), {{"INTVAL1", 0}});
  AddDevice(2, 3, 6);
  QStringList stages;
  SequorEvents().ActiveChange = [&stages](TCompanionDiagramWindow &window, int stage) {
    stages << QStringLiteral("%1:%2").arg(window.WindowIndex()).arg(stage);
  };
  TRecordedCompanionWindow diagram{3};
  ShowTheStudyIn(diagram);
  auto sequence = CreateDllInterface<TSequorInterface>();
  sequence->ShowAtStage(diagram, 1);
  TFrm_Sequor *form = SequorWindowOfLibrary();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Timeline().TimelineStages().ActiveStage()->fNumber, 1);
  EXPECT_EQ(form->SequorTable().SelectedRow(), 3);
  EXPECT_EQ(form->SequorTable().GetCellAsString(3, 3), "Operated: R1 (Relay)");
  form->But_Next->click();
  EXPECT_EQ(form->Timeline().TimelineStages().ActiveStage()->fNumber, 2);
  EXPECT_EQ(stages, (QStringList{"3:2", "3:2"}));
  EXPECT_EQ(diagram.Calls, QStringList{"ShowElement(11,3)"}) << "the row's device selected on the diagram";
  sequence->ReleaseWindow(diagram);
  EXPECT_EQ(SequorWindowOfLibrary(), nullptr);
  SequorEvents() = {};
}

// The Exit button leaves the display, which lets the window go from inside its own call: the
// window goes once the call has returned.
TEST_F(SequorLibraryTest, ExitReleasingTheWindowFromInsideItsCallLeavesSafely) {
  AddStage(1, 0.1, 0.1);
  TRecordedCompanionWindow diagram{3};
  ShowTheStudyIn(diagram);
  auto sequence = CreateDllInterface<TSequorInterface>();
  diagram.OnLeaveResults = [&] { sequence->ReleaseWindow(diagram); };
  sequence->ShowAtStage(diagram, 1);
  TFrm_Sequor *form = SequorWindowOfLibrary();
  ASSERT_NE(form, nullptr);
  form->But_Exit->click();
  EXPECT_EQ(diagram.Calls, QStringList{"LeaveResultsDisplay"});
  EXPECT_FALSE(sequence->HasEntry(diagram));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(SequorWindowOfLibrary(), nullptr);
  EXPECT_EQ(diagram.Calls, QStringList{"LeaveResultsDisplay"}) << "told once";
}

} // namespace
