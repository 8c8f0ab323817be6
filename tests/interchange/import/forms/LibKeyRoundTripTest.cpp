// Library keys carried from one library into a new one as the user carries them: the Library
// menu's Export with every key of the library chosen, written as a .csv file, and the library
// import of that file. Every key arrives with its rows.
#include "components/pictures/qvDialogs.h"
#include "foundation/LibDBTables.h"
#include "foundation/Utils.h"
#include "interchange/export/forms/LibExportForm.h"
#include "interchange/export/forms/LibMan_Exporter.h"
#include "shell/MainAppWin.h"
#include "tests/support/LibManFixture.h"
#include "tests/support/LibraryKeyKinds.h"
#include "tests/support/LibraryRoundTrip.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Answers the export window as its user does: every key of the library, "export", the file,
// OK; the completion window is closed.
class TExportEveryKey {
public:
  explicit TExportEveryKey(const QString &fileName)
      : Answerer([fileName](QDialog &dialog) {
          if (auto *window = qobject_cast<TFrm_LibManExporter *>(&dialog)) {
            window->ButtonEdit->click();
            window->Tim_SelCountTimer();
            window->ButtonMemo->click();
          } else if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
            save->SetTypedName(fileName);
            static_cast<QDialog &>(*save).accept();
          } else if (auto *form = qobject_cast<TForm_LibExport *>(&dialog)) {
            form->But_OK->click();
          }
        }) {}
  TModalDialogAnswerer Answerer;
};

bool Carried(int typeCode, int subClass) {
  TFrm_LibManExporter window;
  return window.AcceptKeyKind(typeCode, subClass);
}

class LibKeyRoundTripTest : public SampleProgramTest {
protected:
  TRecordedMessageBoxes Boxes;
};

TEST_F(LibKeyRoundTripTest, TheSampleLibrarysKeysArriveInANewLibraryWithTheirRows) {
  ASSERT_NE(StartWithSample(), nullptr);
  InstallLibraryKeyExport(*Main);
  QString name, folder;
  ASSERT_TRUE(Main->ChooseLibrary(name, folder));
  const QString file = Root() + "/sample_keys.csv";
  {
    TExportEveryKey answers(file);
    Main->RunCommand("m_10_6");
  }
  ASSERT_TRUE(QFileInfo::exists(file)) << qPrintable(Boxes.Texts().empty() ? QString() : Boxes.Texts().back());
  ASSERT_TRUE(ImportIntoNewLibrary(file, "Trip", folder));
  EXPECT_GT(ExpectSameLibraryKeys(folder, name, "Trip", &Carried), 10);
}

// A generated library of 20,000 keys of every kind the export writes, each key of the test's
// fixture library repeated under new names, carried whole.
using GeneratedLibraryRoundTripTest = LibManTest;

TEST_F(GeneratedLibraryRoundTripTest, TwentyThousandKeysArriveInANewLibraryWithTheirRows) {
  int keys = 0;
  {
    TLibraryKeyRows rows(TDatabase(LibFolder()), "Lib");
    rows.Tables.Keys.SetCachedUpdates(true);
    rows.Tables.Data.SetCachedUpdates(true);
    for (int copy = 0, id = 2; id - 2 < 20000; ++copy)
      id = AddEveryKeyKind(rows, QString::number(copy), id);
    ApplyUpdates({&rows.Tables.Keys, &rows.Tables.Data});
    keys = rows.Keys.Count();
  }
  auto window = Window<TFrm_LibManExporter>();
  ASSERT_TRUE(window->LoadWindow());
  const QString file = Root() + "/generated.csv";
  {
    TExportEveryKey answers(file);
    window->ButtonEdit->click();
    window->Tim_SelCountTimer();
    EXPECT_EQ(window->Lab_SelCount->text(), QString::number(keys) + " library keys are currently selected");
    window->ButtonMemo->click();
  }
  ASSERT_TRUE(ImportIntoNewLibrary(file, "Trip", LibFolder()));
  EXPECT_EQ(ExpectSameLibraryKeys(LibFolder(), "Lib", "Trip"), keys);
}

} // namespace
