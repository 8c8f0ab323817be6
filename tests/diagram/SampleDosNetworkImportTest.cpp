// A network of the old DOS program imported on the sample installation as a user does it: the
// DOS network picked from its folder, a new library for its keys, the converted network opened in
// a diagram window and stored through the Save As dialog that follows.

#include "components/QelShellTreeView.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/dos/ImportDosNetwork.h"
#include "library/manager/LibSelectionForm.h"
#include "netdb/DBSaveForm.h"
#include "netdb/WorkingSet.h"
#include "netdb/forms/SelectionForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class SampleDosNetworkImportTest : public SampleProgramTest {
protected:
  void TearDown() override {
    CloseDatabaseExplorers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LastLibraryFolder().clear();
    SampleProgramTest::TearDown();
  }
  // Copies the network of tests/data/dosnetwork into the folder "dos" and installs the command.
  void PrepareImport() {
    QDir().mkpath(Dos());
    QDir().mkpath(Libraries());
    const QDir data(QString::fromUtf8(sourcepaths::DosNetworkData()));
    for (const QString &file : data.entryList({"DEM*"}, QDir::Files))
      ASSERT_TRUE(QFile::copy(data.filePath(file), Dos() + "/" + file));
    InstallDosNetworkImport(*Main);
  }
  QString Dos() const { return Root() + "/dos"; }
  QString Libraries() const { return Root() + "/libs"; }
  void WaitForSaves() {
    // A safety net for a save that never ends, not a measure of its speed.
    WaitUntil([this] { return Main->findChild<TDBSaveForm *>() == nullptr; }, 120000);
  }
};

TEST_F(SampleDosNetworkImportTest, TheFileMenuConvertsADosNetworkOpensItAndStoresItsSave) {
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(StartWithSample());
  PrepareImport();
  const QString dos = Dos(), libs = Libraries();

  QStringList seen, listed;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      seen << dialog.objectName();
      if (auto *source = dynamic_cast<TKAVROSelectionForm *>(&dialog)) {
        source->Tree->SelectFolder(dos);
        for (int i = 0; i < source->ListView->topLevelItemCount(); ++i)
          listed << source->ListView->topLevelItem(i)->text(0) + " " + source->ListView->topLevelItem(i)->text(1);
        source->ListView->setCurrentItem(source->ListView->topLevelItem(0));
        source->LoadButton->click();
      } else if (auto *target = dynamic_cast<TLibSelectionForm *>(&dialog)) {
        target->Tree->SelectFolder(libs);
        target->NewRadioButton->click();
        target->NameEdit->setText("DemKeys");
        target->LoadButton->click();
      } else if (auto *save = dynamic_cast<TSelectionForm *>(&dialog)) {
        EXPECT_EQ(save->Mode(), 3);
        EXPECT_TRUE(save->NetRadioButton->isChecked());
        save->NameEdit->setText("Demonstration feeder");
        save->DSEdit->setText("Normal running");
        save->LoadButtonClick();
      }
    });
    Main->RunCommand("m_1_31");
  }
  WaitForSaves();
  EXPECT_EQ(listed, QStringList{"DEM Demonstration feeder"});
  ASSERT_GE(seen.size(), 3);
  TShellDiagramWindow *window = Main->ActiveWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->NetworkName(), "Demonstration feeder");
  EXPECT_LT(window->NetworkID(), TMainAppWin::FirstUnsavedId) << "stored under an id of the database";
  EXPECT_EQ(window->ChangeFlags(), 0);
  EXPECT_TRUE(window->Network()->Loaded);
  EXPECT_FALSE(window->Network()->DatabaseErrors);

  // The database holds the network, its line with the DOS library's key and its switch.
  TTable ed(TDatabase(ProgramSettings.NetDBPath.Text()), "Sample_ED.DB");
  ed.SetReadOnly(true);
  ed.Open();
  QStringList rows;
  for (ed.First(); !ed.Eof(); ed.Next())
    if (ed.FieldByName("NETID").AsInteger() == window->NetworkID() && ed.FieldByName("STATEID").AsInteger() == 0)
      rows << ed.FieldByName("TYPECODE").AsString() + "/" + ed.FieldByName("ELEMENT_NAME").AsString() + "/" +
                  ed.FieldByName("LIBKEY1").AsString();
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"1/LOAD/", "1/MAIN/", "2/FEEDER/LN01", "6/CB1/", "8/GRID/"}));
  for (const QString &text : boxes.Texts())
    ADD_FAILURE() << text.toStdString();
}

// A Save As cancelled takes the window and every working table of the converted network, and
// the library keeps none of the keys the conversion made.
TEST_F(SampleDosNetworkImportTest, ACancelledSaveLeavesNoNetworkAndNoNewKey) {
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(StartWithSample());
  PrepareImport();
  const int windowsBefore = Main->WindowsShowingNetwork(Main->ActiveWindow()->NetworkID());
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *source = dynamic_cast<TKAVROSelectionForm *>(&dialog)) {
        source->Tree->SelectFolder(Dos());
        source->ListView->setCurrentItem(source->ListView->topLevelItem(0));
        source->LoadButton->click();
      } else if (auto *target = dynamic_cast<TLibSelectionForm *>(&dialog)) {
        target->Tree->SelectFolder(Libraries());
        target->NewRadioButton->click();
        target->NameEdit->setText("DemKeys");
        target->LoadButton->click();
      }
    });
    Main->RunCommand("m_1_31");
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Main->ActiveWindow(), nullptr);
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
    if (TShellDiagramWindow *w = Main->GetDiagramWindow(slot))
      EXPECT_LT(w->NetworkID(), TMainAppWin::FirstUnsavedId);
  EXPECT_EQ(windowsBefore, 1);
  QStringList left;
  for (const QString &file : QDir(WorkingFolder()).entryList(QDir::Files))
    if (file.mid(2, 6).toInt() >= TMainAppWin::FirstUnsavedId)
      left << file;
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
  TTable keys(TDatabase(Libraries()), "DemKeys_KT.DB");
  keys.SetReadOnly(true);
  keys.Open();
  for (keys.First(); !keys.Eof(); keys.Next())
    EXPECT_NE(keys.FieldByName("KEYNAME").AsString(), "LN01");
  for (const QString &text : boxes.Texts())
    ADD_FAILURE() << text.toStdString();
}

} // namespace
