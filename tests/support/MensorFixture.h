#pragma once

#include "components/ValidatedEdits.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"
#include "tools/mensor/FrmMain.h"
#include "tools/mensor/MensorFolders.h"
#include "tools/mensor/MensorTables.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include <memory>

// Mensor's window on the installation's tables the build wrote, with the user's own units in
// the test's folder. Message boxes are recorded and answered at once.
class MensorTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Window = std::make_unique<TFrm_Main>(MensorInstallationFolder(), UserFolder());
  }
  void TearDown() override {
    Window.reset();
    TempEnvTest::TearDown();
  }
  QString UserFolder() const { return Root() + "/user/"; }
  TMensorTables &Tables() const { return Window->Tables(); }

  // The category of the name chosen in the box, as the user picks it.
  void ChooseCategory(const QString &AName) {
    if (Window->Cbo_Category->count() == 0)
      Window->LoadCategories();
    Window->Cbo_Category->setCurrentIndex(Window->Cbo_Category->findText(AName));
    Window->dbCbo_CategoryClick();
  }
  // The units of the names clicked in the two lists; false when a list lacks one.
  bool ChooseUnits(const QString &AFrom, const QString &ATo) {
    const auto click = [](QListWidget &AList, const QString &AName) {
      const QList<QListWidgetItem *> found = AList.findItems(AName, Qt::MatchExactly);
      if (found.isEmpty())
        return false;
      AList.setCurrentItem(found.first());
      return true;
    };
    if (!click(*Window->ListVunit, AFrom))
      return false;
    Window->ListVunitClick();
    if (!click(*Window->ListVUnit2, ATo))
      return false;
    Window->ListVUnit2Click();
    return true;
  }
  QString Convert(const QString &AInput) {
    Window->Ed_Input->setText(AInput);
    return Window->Ed_Output->text();
  }

  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TFrm_Main> Window;
};
