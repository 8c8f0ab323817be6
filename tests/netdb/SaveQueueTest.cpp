#include "netdb/SaveQueue.h"

#include "netdb/core/NetworkTableSet.h"
#include "tests/netdb/SaveFixture.h"

namespace {

using K = TNetworkTableKind;

class SaveQueueTest : public SaveTest {
protected:
  // Lets the user-interface thread run until no save thread is left.
  void WaitForSaves() {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (SaveRunningCount == 0)
        loop.quit();
    });
    poll.start(5);
    // A safety net for a save that never ends, not a measure of its speed.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(SaveRunningCount, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TSaveQueue Queue{Host};
};

} // namespace

TEST_F(SaveQueueTest, QueuedWindowsAreMarkedAndDisabled) {
  TFakeWindow a("a", Net, State, &Host.Log);
  Queue.QueueWindowSave(&a);
  EXPECT_EQ(a.Caption(), "caption SAVING ");
  EXPECT_FALSE(a.Enabled);
  EXPECT_EQ(Queue.Count(), 1);
}

TEST_F(SaveQueueTest, TheSecondWindowIsSavedOnlyAfterTheFirstHasClosed) {
  TFakeWindow a("a", Net, State, &Host.Log);
  TFakeWindow b("b", Net, State, &Host.Log);
  a.Flags = b.Flags = ChangeFlagGraphics;
  Host.ClosingFlag = true;
  Queue.QueueWindowSave(&a);
  Queue.QueueWindowSave(&b);

  Queue.ProcessSaveQueue();
  EXPECT_EQ(SaveRunningCount, 1);
  Queue.ProcessSaveQueue(); // while a's thread runs nothing moves
  EXPECT_FALSE(Host.Log.contains("b SaveDiagramGraphics"));
  WaitForSaves();
  EXPECT_FALSE(a.Closed);
  Queue.ProcessSaveQueue();
  EXPECT_TRUE(a.Closed);
  EXPECT_EQ(a.Flags, 0);
  EXPECT_EQ(Queue.Count(), 1);
  EXPECT_FALSE(Host.Log.contains("CloseMainWindow"));

  Queue.ProcessSaveQueue();
  EXPECT_EQ(SaveRunningCount, 1);
  WaitForSaves();
  Queue.ProcessSaveQueue();
  EXPECT_TRUE(b.Closed);
  EXPECT_TRUE(Queue.IsEmpty());
  EXPECT_LT(Host.Log.indexOf("a Close"), Host.Log.indexOf("b SaveDiagramGraphics"));
  EXPECT_EQ(Host.Log.back(), "CloseMainWindow");
  // a's save wrote the rows; b found nothing left to write
  EXPECT_TRUE(Signatures(Target(), TargetTable(K::ED), K::ED).contains("12,3,1,5,0,w5"));
}

TEST_F(SaveQueueTest, WindowsWaitWhileTheExplorerSavesOrDeletes) {
  const std::vector<std::pair<int, bool>> cases = {{0, false}, {2, false}, {3, true}, {8, true}, {9, false}};
  for (const auto &[mode, waits] : cases) {
    SCOPED_TRACE(mode);
    Host.Explorer = mode;
    Host.Log.clear();
    TFakeWindow a("a", Net, State, &Host.Log);
    a.GraphicsSaved = false; // the save stops at once, so every round starts afresh
    TSaveQueue queue(Host);
    queue.QueueWindowSave(&a);
    queue.ProcessSaveQueue();
    EXPECT_EQ(Host.Log.contains("a SaveDiagramGraphics"), !waits);
    EXPECT_EQ(queue.IsEmpty(), !waits);
  }
}

TEST_F(SaveQueueTest, AWindowWhoseSaveCannotStartIsGivenBack) {
  TFakeWindow a("a", Net, State, &Host.Log);
  a.Flags = ChangeFlagNetwork;
  a.GraphicsSaved = false;
  Queue.QueueWindowSave(&a);
  Queue.ProcessSaveQueue();
  EXPECT_TRUE(Queue.IsEmpty());
  EXPECT_TRUE(a.Enabled);
  EXPECT_EQ(a.Caption(), "Net12 : State3");
  EXPECT_TRUE(Host.Log.contains("a Show"));
  EXPECT_FALSE(a.Closed);
  EXPECT_EQ(a.Flags, ChangeFlagNetwork);
}

// The network database's viewing-options table has the wrong shape: the save fails in
// its last phase, and the window stays open with its changes.
TEST_F(SaveQueueTest, AWindowWhoseSaveFailedStaysOpenWithItsChanges) {
  Target().DeleteTable(TargetTable(K::VO));
  Target().CreateTable(TargetTable(K::VO), NetworkTableSchema(K::GR));
  const auto currentBefore = Snapshot(NetDBFolder());
  TFakeWindow a("a", Net, State, &Host.Log);
  a.Flags = ChangeFlagGraphics | ChangeFlagDataState;
  Host.ClosingFlag = true;
  Queue.QueueWindowSave(&a);
  Queue.ProcessSaveQueue();
  WaitForSaves();
  Queue.ProcessSaveQueue();
  EXPECT_TRUE(Queue.IsEmpty());
  EXPECT_FALSE(a.Closed);
  EXPECT_TRUE(a.Enabled);
  EXPECT_EQ(a.Flags, ChangeFlagGraphics | ChangeFlagDataState);
  EXPECT_FALSE(Host.ClosingFlag);
  EXPECT_FALSE(Host.Log.contains("CloseMainWindow"));
  EXPECT_EQ(Snapshot(NetDBFolder()), currentBefore);
}

TEST_F(SaveQueueTest, SavesAsNewThroughTheDialogWhenTheFlagsCallForIt) {
  TFakeWindow a("a", Net, State, &Host.Log);
  a.Flags = ChangeFlagNetwork;
  a.OtherStates = true;
  Queue.QueueWindowSave(&a);
  Queue.ProcessSaveQueue();
  EXPECT_EQ(Host.Log.count("a SaveDiagramGraphics"), 2);
  EXPECT_TRUE(Host.Log.contains("SaveAsDialog 1"));
  EXPECT_EQ(Queue.Count(), 1); // started: closes on the next tick
}

// A network never saved goes through the dialog. The queue waits for the end of the save the
// dialog started: saved, the window closes and so does the main window waiting for it; a save
// that failed or never started gives the window back with its changes, and the program stays.
TEST_F(SaveQueueTest, AWindowSavedThroughTheDialogClosesOnlyOnceItsSaveHasEndedWell) {
  struct TCase {
    const char *Name;
    bool DialogStarts;
    bool Saved;
  };
  const TCase cases[] = {{"saved", true, true}, {"save failed", true, false}, {"dialog cancelled", false, false}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Host.Log.clear();
    Host.ClosingFlag = true;
    Host.DialogResult = c.DialogStarts;
    TFakeWindow a("a", 900001, 900001, &Host.Log);
    a.Flags = ChangeFlagNetwork;
    TSaveQueue queue(Host);
    queue.QueueWindowSave(&a);
    queue.ProcessSaveQueue();
    ASSERT_TRUE(Host.Log.contains("SaveAsDialog 1"));
    if (c.DialogStarts) {
      // No save thread runs, but the dialog's save has not told its end yet.
      queue.ProcessSaveQueue();
      EXPECT_EQ(queue.Count(), 1);
      EXPECT_FALSE(a.Closed);
      ASSERT_TRUE(Host.DialogSaveEnded);
      Host.DialogSaveEnded(c.Saved);
      queue.ProcessSaveQueue();
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(a.Closed, c.Saved);
    EXPECT_EQ(a.Flags, c.Saved ? 0 : ChangeFlagNetwork);
    EXPECT_EQ(a.Enabled, !c.Saved);
    EXPECT_EQ(Host.Log.contains("CloseMainWindow"), c.Saved);
    EXPECT_EQ(Host.ClosingFlag, c.Saved);
  }
}

TEST(SaveQueueChoice, TheChangeFlagsAndIdsChooseTheSave) {
  struct TCase {
    int Net, State, Flags;
    bool Dependants, OtherStates;
    bool InPlace;
    int Choice;
  };
  const TCase cases[] = {
      {12, 3, ChangeFlagGraphics, true, true, true, 0}, // only display changes: in place despite other states
      {12, 3, ChangeFlagStudies | ChangeFlagProtection, false, false, true, 0},
      {12, 3, ChangeFlagDataState, false, true, true, 0},
      {12, 3, ChangeFlagDataState, true, false, false, 2},
      {12, 900000, ChangeFlagDataState, false, false, false, 2},
      {12, 3, ChangeFlagNetwork, true, false, true, 0},
      {12, 3, ChangeFlagNetwork, false, true, false, 1},
      {12, 3, ChangeFlagNetwork | ChangeFlagGraphics, false, true, false, 1},
      {900000, 0, ChangeFlagNetwork, false, false, false, 1},
      // never saved: not in place whatever the flags
      {900000, 0, ChangeFlagGraphics, false, false, false, 1},
      {12, 900000, ChangeFlagGraphics, false, false, false, 2},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Net << "/" << c.State << " flags " << c.Flags);
    TFakeWindow w("w", c.Net, c.State, nullptr);
    w.Flags = c.Flags;
    w.Dependants = c.Dependants;
    w.OtherStates = c.OtherStates;
    const TSaveQueue::TSaveChoice choice = TSaveQueue::ChooseSave(w);
    EXPECT_EQ(choice.InPlace, c.InPlace);
    EXPECT_EQ(choice.DialogChoice, c.Choice);
  }
}
