/*
 * Tests a tracker that records in an INI file which computers have a database open, with one
 * section and a use count for each computer. Opening adds the section or raises its count, closing
 * lowers the count and removes the section at zero, and the user list shows the sections in a
 * modal form. The tests prepare and read the INI file directly in a temporary folder. Message
 * boxes are recorded and the modal form is closed by a timer, so that nothing waits for a user.
 */
#include "foundation/OpenDBFile.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/OpenDatabasesForm.h"
#include "platform/registry/IniFile.h"
#include "tests/support/Controls.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so compare the result
// with content that is not empty.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion leaves only this helper; after a failed open the calling test runs on with the
// failure recorded.
void WriteAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A tracking file of a database that another computer has open.
const QByteArray OtherComputer = "[PC-TWO]\r\nWindows User=ben\r\nKavro User=BEN\r\n"
                                 "Date & Time Opened=01/02/2026 10:00:00\r\nUses Count=1\r\n";

// Answers the next modal form by noting what it shows and closing it.
struct TFormWatch {
  bool Shown = false;
  QString Caption;
  QString CountLabel;
  // Starts at -1, so a form that did not appear differs from one with an empty list.
  int Rows = -1;
  // Call this before the form is opened. The caller is then blocked in the form's event loop, and
  // that loop fires the timer. The lambda holds this object's address, so the watch must outlive
  // the timer.
  void Arm() {
    QTimer::singleShot(0, [this] {
      auto *form = qobject_cast<TOpenDatabasesForm *>(QApplication::activeModalWidget());
      // Without such a form Shown stays false, which the library tracker's case relies on.
      if (!form)
        return;
      Shown = true;
      Caption = form->windowTitle();
      CountLabel = Control<QLabel>(*form, "Lab_User_Count")->text();
      Rows = Control<QTreeWidget>(*form, "List_Users")->topLevelItemCount();
      // Ends the modal loop, so that ShowUserList can return to the test.
      form->reject();
    });
  }
};

} // namespace

class OpenDBFileTest : public TempEnvTest {
protected:
  // A network tracker adds _N to the database name, a library tracker _L: Grid gives Grid_N.INI,
  // Cables gives Cables_L.INI.
  QString Ini() const { return Root() + "/Grid_N.INI"; }
  TRecordedMessageBoxes FBoxes;
};

TEST_F(OpenDBFileTest, UseCountFollowsOpensAndClosesOfThisComputer) {
  WriteAll(Ini(), OtherComputer);
  TOpenDBFile tracker("anna", "Network", "PC-ONE", "ADMIN");
  // The count goes 1, 2, 1, 0. The last step closes once more with no section left, which must
  // neither bring the section back nor show a message.
  const struct {
    bool Open;
    int Uses; // 0: the section is gone
  } steps[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}, {false, 0}};
  for (const auto &s : steps) {
    if (s.Open)
      tracker.RegisterOpen(Root(), "Grid");
    else
      tracker.RegisterClose(Root(), "Grid");
    // Opened anew in each step, so the checks see the file as that step left it.
    const TIniFile ini(Ini());
    EXPECT_EQ(ini.SectionExists("PC-ONE"), s.Uses > 0);
    EXPECT_EQ(ini.ReadInteger("PC-ONE", "Uses Count", 0), s.Uses);
    EXPECT_EQ(ini.ReadString("PC-TWO", "Uses Count", {}), "1"); // never touched
  }
  EXPECT_EQ(tracker.IniFileName(), Root() + "/Grid_N.INI");
  // Two opens of the same file give one entry, in upper case, and it stays after the last close.
  EXPECT_EQ(tracker.OpenedFiles(), QStringList{Ini().toUpper()});
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(OpenDBFileTest, OpeningWritesWhoAndWhen) {
  TOpenDBFile tracker("anna", "Library", "PC-ONE", "ADMIN");
  // The trailing slash must not change which file is used.
  tracker.RegisterOpen(Root() + "/", "Cables");
  const TIniFile ini(Root() + "/Cables_L.INI");
  // Comparing lists fixes the order of the keys as well as their names.
  EXPECT_EQ(ini.ReadSection("PC-ONE"), (QStringList{"Windows User", "Kavro User", "Date & Time Opened", "Uses Count"}));
  EXPECT_EQ(ini.ReadString("PC-ONE", "Windows User", {}), "anna");
  EXPECT_EQ(ini.ReadString("PC-ONE", "Kavro User", {}), "ADMIN");
  EXPECT_FALSE(ini.ReadString("PC-ONE", "Date & Time Opened", {}).isEmpty());
}

TEST_F(OpenDBFileTest, ReadOnlyTrackingFileStopsTheOpeningAndKeepsTheFile) {
  WriteAll(Ini(), OtherComputer);
  // The owner can still read the file, so it is the lack of write permission that stops the
  // opening.
  QFile::setPermissions(Ini(), QFile::ReadOwner | QFile::ReadGroup);
  TOpenDBFile tracker("anna", "Network", "PC-ONE", "ADMIN");
  EXPECT_EQ(ThrownMessage<EOpenDBFile>([&] { tracker.RegisterOpen(Root(), "Grid"); }),
            "The ini file called " + Ini() + " is marked as read only. Please provide full access to proceed.");
  // The refusal has to come before anything is written, or the other computer's entry could be
  // lost.
  EXPECT_EQ(ReadAll(Ini()), OtherComputer);
  EXPECT_TRUE(tracker.OpenedFiles().isEmpty());
}

TEST_F(OpenDBFileTest, FailuresAreShownOnOpeningAndOnlyShownOnClosing) {
  TOpenDBFile tracker("anna", "Network", "PC-ONE", "ADMIN");
  const QString missing = Root() + "/nowhere";
  // The folder does not exist, so the INI file cannot be created. The error is both shown and
  // thrown, so the caller cannot carry on as if the database were registered.
  EXPECT_THROW(tracker.RegisterOpen(missing, "Grid"), Exception);
  ASSERT_EQ(FBoxes.Texts().size(), 1u);
  EXPECT_EQ(FBoxes.Texts()[0], "Error whilst opening connection 2: \"" + missing + "/Grid_N.INI\"");

  FBoxes.Clear();
  tracker.RegisterOpen(Root(), "Grid");
  // Set after the open, so that only the close meets a file it cannot write.
  QFile::setPermissions(Ini(), QFile::ReadOwner);
  tracker.RegisterClose(Root(), "Grid"); // reported, not raised
  ASSERT_EQ(FBoxes.Texts().size(), 1u);
  EXPECT_TRUE(FBoxes.Texts()[0].contains("TOpenDBFile.CloseConnection: Closing connection to: \"" + Ini() + "\""))
      << FBoxes.Texts()[0];
  // The failed close leaves the count at 1, so this computer is still listed as a user.
  EXPECT_EQ(TIniFile(Ini()).ReadInteger("PC-ONE", "Uses Count", 0), 1);
}

TEST_F(OpenDBFileTest, UserListShowsEveryComputerForNetworksAndReadOnlyTrackers) {
  WriteAll(Ini(), OtherComputer);
  TOpenDBFile network("anna", "Network", "PC-ONE", "ADMIN");
  network.RegisterOpen(Root(), "Grid");
  EXPECT_EQ(network.GetUserCount(), 2);

  // Dumb mode is given no user or computer; it can list the users but refuses to register an open.
  TOpenDBFile dumb = TOpenDBFile::CreateDumbMode(Root(), "Network", "Grid");
  // The inner handler checks the text and throws again, so that EXPECT_THROW still sees the
  // exception type.
  EXPECT_THROW(
      {
        try {
          dumb.RegisterOpen(Root(), "Grid");
        } catch (const EOpenDBFile &e) {
          EXPECT_EQ(e.Message(), "Unable to write to file in dumb mode");
          throw;
        }
      },
      EOpenDBFile);
  const struct {
    const TOpenDBFile *Tracker;
    bool Shown;
  } cases[] = {{&network, true}, {&dumb, true}};
  for (const auto &c : cases) {
    TFormWatch watch;
    watch.Arm();
    c.Tracker->ShowUserList();
    EXPECT_EQ(watch.Shown, c.Shown);
    EXPECT_EQ(watch.Caption, "User List for Database: Grid");
    // The two are PC-TWO from the prepared file and PC-ONE from the open above.
    EXPECT_EQ(watch.CountLabel, "User Count: 2");
    EXPECT_EQ(watch.Rows, 2);
  }

  TOpenDBFile library("anna", "Library", "PC-ONE", "ADMIN");
  library.RegisterOpen(Root(), "Grid");
  TFormWatch watch;
  watch.Arm();
  library.ShowUserList(); // returns at once: a library tracker in normal mode shows nothing
  // Runs the timer that is still pending while the watch exists; it finds no form and leaves Shown
  // false.
  QApplication::processEvents();
  EXPECT_FALSE(watch.Shown);
}

TEST_F(OpenDBFileTest, UserListRowsSortByTheClickedColumnAndFillGaps) {
  WriteAll(Ini(), "[b-pc]\r\nWindows User=zed\r\nUses Count=3\r\n"
                 "[A-PC]\r\nWindows User=yan\r\nKavro User=YAN\r\n"
                 "[C-PC]\r\nWindows User=Xia\r\nUses Count=x\r\n");
  const TIniFile ini(Ini());
  TOpenDatabasesForm form;
  form.Fill("Grid", ini);
  auto *list = Control<QTreeWidget>(form, "List_Users");
  const auto column = [list](int c) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts << list->topLevelItem(i)->text(c);
    return texts;
  };
  // Code order: upper case before lower case.
  EXPECT_EQ(column(0), (QStringList{"A-PC", "C-PC", "b-pc"}));
  EXPECT_EQ(column(2), (QStringList{"YAN", "NotKnown", "NotKnown"}));
  EXPECT_EQ(column(3), (QStringList{"NotKnown", "NotKnown", "NotKnown"}));
  // A-PC has no count and the count of C-PC is not a number; both show 0.
  EXPECT_EQ(column(4), (QStringList{"0", "0", "3"}));
  form.List_UsersColumnClick(1);
  EXPECT_EQ(form.SortColumn(), 1);
  EXPECT_EQ(column(1), (QStringList{"Xia", "yan", "zed"}));

  QString asked;
  QObject::connect(&form, &TOpenDatabasesForm::UserDetailsRequested, [&](const QString &u) { asked = u; });
  // After the sort the second row is the one of A-PC. The signal carries its Kavro user, YAN, not
  // its Windows user, yan.
  list->setCurrentItem(list->topLevelItem(1));
  form.But_ViewUserClick();
  EXPECT_EQ(asked, "YAN");
}
