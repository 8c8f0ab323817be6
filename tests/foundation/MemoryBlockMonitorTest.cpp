/*
 * Checks a monitor that writes memory use into its window's caption, with the reading replaced by
 * a fixed 7 blocks and 4096 bytes so that captions can be compared exactly. Loaded() comes before
 * any start or tick: it keeps the caption of that moment and ties running to the window being
 * shown. The last test leaves the monitor aside and gives the reader a folder of made-up maps and
 * statm files.
 */
#include "foundation/MemoryBlockMonitor.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QFile>
#include <QWidget>

#include <unistd.h>

namespace {
// ASSERT_TRUE needs a void function and on failure leaves only this helper, so the calling test
// goes on without the file.
void WriteMonitorFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
} // namespace

class MemoryBlockMonitorTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FWindow.setWindowTitle("KAVRO");
    FMonitor = new TzrMemoryBlockMonitor(&FWindow);
    FMonitor->MemoryUse = [] { return TMemoryUse{7, 4096}; };
  }
  QWidget FWindow;
  TzrMemoryBlockMonitor *FMonitor = nullptr; // owned by the window
};

TEST_F(MemoryBlockMonitorTest, CaptionFromTheHandlerAndTheKeptCaption) {
  FMonitor->Loaded();
  FWindow.setWindowTitle("changed since"); // the caption kept at loading is used
  const struct {
    bool Append;
    QString Handler; // empty: no handler
    QString Caption;
  } cases[] = {
      {false, {}, " (Blocks=7 Bytes=4096)"},
      {true, {}, "KAVRO (Blocks=7 Bytes=4096)"},
      {true, "Grid.net", "KAVRO Grid.net (Blocks=7 Bytes=4096)"},
      {false, "Grid.net", "Grid.net (Blocks=7 Bytes=4096)"},
  };
  // With Append the kept caption comes first, then the handler's text, then the reading, joined by
  // spaces. With neither, the space before the bracket stays.
  for (const auto &c : cases) {
    FMonitor->AppendToCaption = c.Append;
    FMonitor->OnCaptionRequired = nullptr;
    if (!c.Handler.isEmpty())
      FMonitor->OnCaptionRequired = [&c](TzrMemoryBlockMonitor *, QString &text) { text = c.Handler; };
    // Calling the tick directly spares the test an event loop and a wait.
    FMonitor->TimerTick();
    EXPECT_EQ(FWindow.windowTitle(), c.Caption);
  }
}

TEST_F(MemoryBlockMonitorTest, RunsWhileTheOwnerIsShownWhenEnabledOrAskedFor) {
  FMonitor->SetEnabled(false);
  FMonitor->Loaded();
  FWindow.show();
  EXPECT_FALSE(FMonitor->IsRunning());
  FMonitor->SetEnabled(true);
  EXPECT_TRUE(FMonitor->IsRunning());
  // Closing stops the run but leaves the monitor enabled, so the next show() starts it again by
  // itself.
  FWindow.close();
  EXPECT_FALSE(FMonitor->IsRunning());
  FWindow.show();
  EXPECT_TRUE(FMonitor->IsRunning());
  FMonitor->SetEnabled(false);
  EXPECT_FALSE(FMonitor->IsRunning());

  // A monitor can be made without an owner; it is Loaded() that refuses.
  TzrMemoryBlockMonitor second(nullptr);
  EXPECT_THROW(second.Loaded(), EMemoryBlockMonitor);
}

TEST_F(MemoryBlockMonitorTest, SwitchOnTheCommandLineStartsADisabledMonitor) {
  const struct {
    QStringList Parameters;
    // The switch counts at any position and in either case, but needs exactly one "-" or "/" in
    // front.
    bool Running;
  } cases[] = {{{"-HM"}, true}, {{"net.kvr", "/hm"}, true}, {{"hm", "--hm"}, false}, {{}, false}};
  FMonitor->SetEnabled(false);
  FMonitor->Loaded();
  for (const auto &c : cases) {
    FMonitor->ProgramParameters = c.Parameters;
    FMonitor->Start();
    EXPECT_EQ(FMonitor->IsRunning(), c.Running) << c.Parameters.join(' ');
    // Each row must begin stopped, or a run started by the row before would pass for its own.
    FMonitor->Stop();
  }
}

TEST(ReadMemoryUseTest, CountsMappedRegionsAndResidentPages) {
  QTemporaryDir dir;
  WriteMonitorFile(dir.path() + "/maps", "00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/x\n"
                                 "00651000-00652000 r--p 00051000 08:02 173521 /usr/bin/x\n"
                                 "7ffd-7fff rw-p 00000000 00:00 0 [stack]\n");
  WriteMonitorFile(dir.path() + "/statm", "2000 300 40 5 0 60 0\n");
  const TMemoryUse use = ReadMemoryUse(dir.path());
  EXPECT_EQ(use.Blocks, 3);
  // The second field of statm is the resident page count: with 4096-byte pages, 300 pages give
  // 1228800 bytes.
  EXPECT_EQ(use.Bytes, 300 * sysconf(_SC_PAGESIZE));
  const TMemoryUse none = ReadMemoryUse(dir.path() + "/missing");
  EXPECT_EQ(none.Blocks, 0);
  EXPECT_EQ(none.Bytes, 0);
  EXPECT_GT(ReadMemoryUse().Bytes, 0); // this process
}
