#include "shell/DllInterface.h"

#include "foundation/ProgramSettings.h"
#include "platform/base/Folders.h"
#include "platform/reports/PrintSystem.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedCompanions.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QDir>

namespace {
using TRecordedTabulon = TRecordedCompanion<TTabulonInterface>;
const QStringList SetUpWindow1 = {"CleanUp()", "Setup(1,1)", "LoadFromDatabase(10,20,3,0)"};
} // namespace

class DllInterfaceTest : public TempEnvTest {
protected:
  std::unique_ptr<TRecordedTabulon> Table = CreateRecordedTabulon();
  TRecordedCompanionWindow Window1{1}, Window2{2};
};

TEST_F(DllInterfaceTest, TheTableFollowsTheActiveWindowItWasShownFor) {
  Table->ShowForWindow(Window1);
  EXPECT_EQ(Table->Take(), SetUpWindow1 + QStringList{"Show()"});
  EXPECT_TRUE(Table->IsShownForWindow(&Window1));

  // A window the table was never shown for hides it.
  Table->WindowActivated(&Window2);
  EXPECT_EQ(Table->Take(), QStringList{"Hide()"});
  EXPECT_FALSE(Table->IsShownForWindow(&Window2));
  Table->WindowActivated(nullptr);
  EXPECT_EQ(Table->Take(), QStringList{});

  Table->WindowActivated(&Window1);
  EXPECT_EQ(Table->Take(), SetUpWindow1 + QStringList{"Show()"});
  EXPECT_EQ(Table->CurrentWindow(), &Window1);

  // Shown again for the window that owns it: only shown.
  Table->ShowForWindow(Window1);
  EXPECT_EQ(Table->Take(), QStringList{"Show()"});
}

TEST_F(DllInterfaceTest, ADismissedTableStaysClosedUntilShownAgain) {
  Table->ShowForWindow(Window1);
  Table->ShowForWindow(Window2);
  Table->Take();
  Table->Invoke("DismissWindow", 2);
  EXPECT_TRUE(Table->IsDismissed(Window2));
  EXPECT_FALSE(Table->IsShownForWindow(&Window2));

  Table->WindowActivated(&Window1);
  Table->Take();
  Table->WindowActivated(&Window2);
  EXPECT_EQ(Table->Take(), QStringList{});
  EXPECT_EQ(Table->CurrentWindow(), &Window2);
  EXPECT_FALSE(Table->IsShownForWindow(&Window2));

  Table->ShowForWindow(Window2);
  EXPECT_EQ(Table->Take(), QStringList{"Show()"});
  EXPECT_TRUE(Table->IsShownForWindow(&Window2));
}

TEST_F(DllInterfaceTest, AReleasedWindowLosesItsEntryOnce) {
  Table->ShowForWindow(Window1);
  Table->Take();
  Table->ReleaseWindow(Window1);
  Table->ReleaseWindow(Window1);
  Table->ReleaseWindow(Window2);
  EXPECT_EQ(Table->Take(), QStringList{"CleanUp()"});
  EXPECT_FALSE(Table->HasEntry(Window1));
  EXPECT_EQ(Table->CurrentWindow(), nullptr);
}

// Forgetting a window leaves its results display, which releases it in the binding from
// inside the library's own call; the removal that follows finds nothing left.
TEST_F(DllInterfaceTest, ForgettingAWindowFromInsideACallLeavesNoEntry) {
  const struct {
    const char *During;
    QStringList Calls;
  } cases[] = {
      {"Show", SetUpWindow1 + QStringList{"Show()", "CleanUp()"}},
      // Forgotten while being set up: it is not shown.
      {"LoadFromDatabase", SetUpWindow1 + QStringList{"CleanUp()"}},
  };
  for (const auto &c : cases) {
    Window1.Calls.clear();
    Window1.OnLeaveResults = [&] { Table->ReleaseWindow(Window1); };
    Table->CallBackDuring(c.During, "ForgetWindow", 1);
    Table->ShowForWindow(Window1);
    EXPECT_EQ(Table->Take(), c.Calls) << c.During;
    EXPECT_EQ(Window1.Calls, QStringList{"LeaveResultsDisplay"});
    EXPECT_FALSE(Table->HasEntry(Window1));
    EXPECT_EQ(Table->CurrentWindow(), nullptr);
  }

  // A window that does not release itself is removed all the same.
  Window1.OnLeaveResults = nullptr;
  Table->ShowForWindow(Window1);
  Table->Invoke("ForgetWindow", 1);
  EXPECT_FALSE(Table->HasEntry(Window1));
}

TEST_F(DllInterfaceTest, ShowingAnElementMovesTheTableClearOfIt) {
  Window1.ElementPoint = QPoint(340, 125);
  Table->ShowForWindow(Window1);
  Table->Take();
  Table->Invoke("ShowElement", 1, 12, 4);
  EXPECT_EQ(Window1.Calls, QStringList{"ShowElement(12,4)"});
  EXPECT_EQ(Table->Take(), QStringList{"MoveWindowToShowPoint(340,125)"});

  // Callbacks naming a slot without an entry do nothing.
  for (const char *callback : {"ShowElement", "DismissWindow", "ForgetWindow"})
    Table->Invoke(callback, 5, 12, 4);
  EXPECT_EQ(Table->Take(), QStringList{});
  EXPECT_TRUE(Table->HasEntry(Window1));
}

TEST_F(DllInterfaceTest, AFailingCallbackIsShownAndDoesNotCrossTheLibrary) {
  struct TFailingWindow : TRecordedCompanionWindow {
    using TRecordedCompanionWindow::TRecordedCompanionWindow;
    QPoint ShowElement(int, int) override { throw Exception("Element not found in the diagram"); }
  } window{3};
  TRecordedMessageBoxes boxes;
  Table->ShowForWindow(window);
  Table->Take();
  Table->Invoke("ShowElement", 3, 12, 4);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Element not found in the diagram"});
  EXPECT_EQ(Table->Take(), QStringList{});
}

TEST_F(DllInterfaceTest, AFailingEntryRaisesTheLibrarysText) {
  Table->FailNext("Show", CompanionFailed, "Results table is locked by another user");
  EXPECT_EQ(ThrownMessage<EDllInterface>([&] { Table->ShowForWindow(Window1); }),
            "Results table is locked by another user");
  // Without a text, the status is named.
  Table->FailNext("Hide", CompanionNotAvailable, "");
  EXPECT_EQ(ThrownMessage<EDllInterface>([&] { Table->WindowActivated(&Window2); }),
            "libkavrorectabulon.so failed with status 2");
}

TEST_F(DllInterfaceTest, AMissingLibraryOrEntryGivesTheLoadersText) {
  const QString dir = QDir::cleanPath(Folders::ProgramFolder()) + "/";
  EXPECT_EQ(ThrownMessage<EqvDllLoader>([] { CreateDllInterface<TRecordedTabulon>(QStringLiteral("libnothere.so")); }),
            "Cannot locate Dll (" + dir + "libnothere.so)");
  // The report library has none of the window entries.
  EXPECT_EQ(ThrownMessage<EqvDllLoader>(
                [] { CreateDllInterface<TRecordedTabulon>(QStringLiteral("libkavrorectallyon.so")); }),
            dir + "libkavrorectallyon.so: Error locating routine (CleanUp)");
}

TEST_F(DllInterfaceTest, TheTableSaysWhichStudiesItSupports) {
  const struct {
    int StudyType;
    bool Supported;
  } cases[] = {{1, true}, {5, true}, {103, false}};
  for (const auto &c : cases) {
    Window1.StudyType = c.StudyType;
    EXPECT_EQ(Table->IsStudySupported(Window1), c.Supported) << c.StudyType;
    EXPECT_EQ(Table->Take(), QStringList{QStringLiteral("CheckStudyIsSupported(10,20,%1,3)").arg(c.StudyType)});
  }
}

TEST_F(DllInterfaceTest, TheAnalyserLoadsItsOwnStudyAndCalculatesOtherwise) {
  ProgramSettings.UserName = QStringLiteral("jdoe");
  auto analyser = CreateRecordedWexholt();
  TRecordedCompanionWindow window{4};
  window.ChangeTime = 46000.75; // 9 December 2025, 18:00
  const struct {
    int StudyType;
    QString Entry;
  } cases[] = {
      {TWexholtAnalysisInterface::MakeAndBreakStudy, "Load(10,20,3)"},
      {1, "Calculate(10,20,3,jdoe,CHG-7,46000.75)"},
  };
  for (const auto &c : cases) {
    window.StudyType = c.StudyType;
    analyser->ReleaseWindow(window);
    analyser->ShowForWindow(window);
    QStringList calls = analyser->Take();
    calls.removeAll("CleanUp()");
    EXPECT_EQ(calls, (QStringList{"Setup(4)", c.Entry, "Show()"})) << c.StudyType;
  }

  analyser->Invoke("QueueStudy", 4);
  analyser->Invoke("ShowStudyListing", 4);
  EXPECT_EQ(window.Calls, (QStringList{"QueueStudy(103,-12)", "ShowStudyListing(1)"}));
}

// The sequence of operation is set up with the window's index and the user's profile and loads
// the window's study; it opens at a stage on the program's printer, and takes the printer the
// user chose in its own print form.
TEST_F(DllInterfaceTest, TheSequenceOfOperationShowsAStudyAtAStageAndSharesThePrinter) {
  TFixturePrintSystem printers;
  printers.Names = {"Plotter", "Laser"};
  printers.Default = "Plotter";
  Printer().SetPrinterIndex(0);
  auto sequence = CreateRecordedSequor();
  TRecordedCompanionWindow window{3};
  sequence->ShowAtStage(window, 4);
  EXPECT_EQ(sequence->Take(), (QStringList{"CleanUp()", "Setup(3,1)", "Load(10,20,3)", "Show()", "ChangeStage(4)",
                                           "SetPrinterIndex(0)"}));
  sequence->ChangeStageForWindow(Window1, 5);
  sequence->ChangeStageForWindow(window, 6);
  EXPECT_EQ(sequence->Take(), QStringList{"ChangeStage(6)"});

  sequence->Invoke("OnPrintFormOpened", 3);
  sequence->Invoke("OnPrintFormClosed", 3);
  EXPECT_EQ(sequence->Take(), (QStringList{"SetPrinterIndex(0)", "GetPrinterIndex()"}));
  EXPECT_EQ(Printer().PrinterName(), "Laser");
  // Events of a window without an entry, and those the program takes no function for, do
  // nothing.
  sequence->Invoke("OnPrintFormOpened", 7);
  sequence->Invoke("OnActiveChange", 3, 2);
  sequence->Invoke("OnRowDoubleClicked", 3, 11, 5);
  EXPECT_EQ(sequence->Take(), QStringList{});
  EXPECT_EQ(window.Calls, QStringList{});
}

// What the user does in the window comes back to its diagram window: a row focuses its element,
// the set-up button restarts the protection study, closing keeps the window away until shown
// again, leaving ends the window's results display.
TEST_F(DllInterfaceTest, TheSequenceOfOperationsEventsReachItsDiagramWindow) {
  auto sequence = CreateRecordedSequor();
  TRecordedCompanionWindow window{3};
  window.ElementPoint = {250, 90};
  sequence->ShowForWindow(window);
  sequence->Take();
  sequence->Invoke("OnRowChanged", 3, 11, 5);
  sequence->Invoke("StudySetup", 3);
  sequence->Invoke("ListingFile", 3);
  EXPECT_EQ(sequence->Take(), QStringList{"MoveWindowToShowPoint(250,90)"});
  sequence->Invoke("OnClose", 3, 1);
  EXPECT_TRUE(sequence->IsDismissed(window));
  sequence->Invoke("OnExit", 3);
  EXPECT_FALSE(sequence->HasEntry(window));
  EXPECT_EQ(window.Calls, (QStringList{"ShowElement(11,5)", QStringLiteral("QueueStudy(%1,-12)").arg(TSequorInterface::PostProtectionRestart),
                                       "ShowStudyListing(1)", "LeaveResultsDisplay"}));
}

// The window's choice of a stage or a device goes to the post-protection study's events, for a
// window it knows and (a device) of protection devices only; its print form tells both ways.
TEST_F(DllInterfaceTest, TheSequenceOfOperationsStageAndDeviceChoicesReachTheStudy) {
  auto sequence = CreateRecordedSequor();
  TRecordedCompanionWindow window{3};
  sequence->ShowForWindow(window);
  QStringList told;
  SequorEvents().ActiveChange = [&](TCompanionDiagramWindow &w, int stage) {
    told << QStringLiteral("stage %1 of %2").arg(stage).arg(w.WindowIndex());
  };
  SequorEvents().RowDoubleClicked = [&](TCompanionDiagramWindow &, int tc, int seq) {
    told << QStringLiteral("device %1,%2").arg(tc).arg(seq);
  };
  SequorEvents().PrintFormOpened = [&] { told << "print opened"; };
  SequorEvents().PrintFormClosed = [&] { told << "print closed"; };
  sequence->Invoke("OnActiveChange", 3, 2);
  sequence->Invoke("OnActiveChange", 4, 2);
  sequence->Invoke("OnRowDoubleClicked", 3, 11, 5);
  sequence->Invoke("OnRowDoubleClicked", 3, 6, 5);
  sequence->Invoke("OnPrintFormOpened", 3);
  sequence->Invoke("OnPrintFormClosed", 3);
  SequorEvents() = {};
  EXPECT_EQ(told, (QStringList{"stage 2 of 3", "device 11,5", "print opened", "print closed"}));
}

// The library says from inside its clean-up that its window went: the diagram window it was
// set up for leaves its results display and loses its entry, also when the window is shown
// for another diagram window.
TEST_F(DllInterfaceTest, TheSequenceOfOperationsCleanUpEndsTheDisplayOfItsWindow) {
  auto sequence = CreateRecordedSequor();
  TRecordedCompanionWindow first{3}, second{5};
  sequence->ShowForWindow(first);
  sequence->ShowForWindow(second);
  EXPECT_EQ(first.Calls, QStringList{"LeaveResultsDisplay"});
  EXPECT_FALSE(sequence->HasEntry(first));
  EXPECT_TRUE(sequence->IsShownForWindow(&second));
  sequence->ReleaseWindow(second);
  EXPECT_EQ(second.Calls, QStringList{"LeaveResultsDisplay"});
  EXPECT_FALSE(sequence->HasEntry(second));
  // Freeing the binding cleans up without telling windows it no longer knows.
  sequence->ShowForWindow(first);
  first.Calls.clear();
  sequence.reset();
  EXPECT_TRUE(first.Calls.isEmpty());
}

TEST_F(DllInterfaceTest, TheKeyUsageReportGetsTheNetworkDatabase) {
  ProgramSettings.NetDBPath = QStringLiteral("/srv/networks/");
  ProgramSettings.NetworkDB = QStringLiteral("Plant A");
  auto report = CreateRecordedTallyon();
  report->Run(0);
  report->Run(17);
  EXPECT_EQ(report->Take(), (QStringList{"Setup(0,/srv/networks/,Plant A,0)", "Setup(0,/srv/networks/,Plant A,17)"}));
}

// The shipped sequence-of-operation library binds like the others; a study it cannot read is
// said so, and the window is not taken for shown.
TEST_F(DllInterfaceTest, TheShippedSequenceLibrarySaysWhatItCannotRead) {
  TRecordedMessageBoxes boxes;
  auto sequence = CreateDllInterface<TSequorInterface>();
  const QString message = ThrownMessage<EDllInterface>([&] { sequence->ShowAtStage(Window1, 1); });
  EXPECT_TRUE(message.startsWith("Sequor hit an error trying to retrieve Summary Results: ")) << message.toStdString();
  EXPECT_FALSE(sequence->IsShownForWindow(&Window1));
}

// The shipped key usage library shows its window modally for the program's network database;
// a database folder that is gone is said so, and the window still opens, empty.
TEST_F(DllInterfaceTest, TheKeyUsageLibraryShowsItsWindowForTheNetworkDatabase) {
  TRecordedMessageBoxes boxes;
  TModalDialogAnswerer answerer;
  ProgramSettings.NetDBPath = Root() + "/gone/";
  ProgramSettings.NetworkDB = QStringLiteral("Plant A");
  auto report = CreateDllInterface<TTallyonInterface>();
  report->Run(0);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Database path does not exist: " + Root() + "/gone/"});
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_Tallyon"});
}
