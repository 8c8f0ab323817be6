#include "library/manager/CopyLibKeysWizard.h"

#include "library/check/LibSelect.h"
#include "library/manager/LibMan_AsChild.h"
#include "tests/support/LibKeyCopyFixture.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

// The source "Lib" with a line, a cable and a two-winding transformer key, the target "Tgt",
// and the library selectors answering from lists the test fills (an empty name: cancelled).
class CopyLibKeysWizardTest : public LibKeyCopyTest {
protected:
  void SetUp() override {
    LibKeyCopyTest::SetUp();
    AddSourceKey(2, "L1", tcLine, 0);
    AddSourceKey(3, "C1", tcCable, 0);
    AddSourceKey(4, "T1", tcTransformer, 2);
    LibraryChooser() = [this](QString &name, QString &folder, bool) { return Answer(SourceAnswers, name, folder); };
    LibManCalls().SelectOrCreateLibrary = [this](QString &name, QString &folder) {
      return Answer(TargetAnswers, name, folder);
    };
  }
  void TearDown() override {
    LibraryChooser() = nullptr;
    LibKeyCopyTest::TearDown();
  }
  static bool Answer(std::vector<TLibraryPlace> &answers, QString &name, QString &folder) {
    if (answers.empty())
      return false;
    const TLibraryPlace answer = answers.front();
    answers.erase(answers.begin());
    name = answer.Name;
    folder = answer.Folder;
    return !answer.Name.isEmpty();
  }
  static void Pick(QComboBox *list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  static QStringList Items(const QComboBox *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
      items << list->itemText(i);
    return items;
  }
  std::unique_ptr<TFrm_CopyLibKeysWizard> ShownWizard(const QString &library1 = {}, const QString &library2 = {}) {
    auto wizard = std::make_unique<TFrm_CopyLibKeysWizard>();
    if (!library1.isEmpty())
      wizard->SetNetwork(library1, library2);
    wizard->show();
    return wizard;
  }
  std::vector<TLibraryPlace> SourceAnswers;
  std::vector<TLibraryPlace> TargetAnswers;
};

TEST(CopyWizardLists, TheTargetsFollowTheNetworkAndTheSource) {
  const QString other = "A library that is not used by your network";
  const TCopyTargetEntry n1{"Network Library 1", 1};
  const TCopyTargetEntry n2{"Network Library 2", 2};
  struct TCase {
    bool Network;
    bool Library2;
    int Source;
    std::vector<TCopyTargetEntry> Entries;
    int Chosen;
  };
  const TCase cases[] = {
      {false, false, 0, {{"A library of your choice", 0}}, 0},
      {false, false, 1, {{"A library of your choice", 0}}, 0},
      {true, false, 0, {{other, 0}, n1}, 1},
      {true, false, 2, {{other, 0}}, 0},
      {true, true, 1, {{other, 0}, n1, n2}, 1},
      {true, true, 2, {{other, 0}, n2}, 0},
      {true, true, 3, {{other, 0}, n1}, 0},
      {true, true, 7, {{other, 0}}, -1},
  };
  for (const TCase &c : cases) {
    const TCopyTargetList list = CopyWizardTargetList(c.Network, c.Library2, c.Source);
    EXPECT_EQ(list.Entries, c.Entries) << c.Network << c.Library2 << c.Source;
    EXPECT_EQ(list.Chosen, c.Chosen) << c.Network << c.Library2 << c.Source;
  }
  EXPECT_EQ(CopyWizardSourceList(false, false), QStringList({"KAVRO Reference Library", "A library of your choice"}));
  EXPECT_EQ(CopyWizardSourceList(true, true),
            QStringList({"KAVRO Reference Library", other, "Network Library 1", "Network Library 2"}));
}

TEST_F(CopyLibKeysWizardTest, CopiesKeysOfThreeKindsFromOneLibraryToAnother) {
  auto wizard = ShownWizard();
  EXPECT_EQ(wizard->Cb_SourceLib->count(), 2);
  EXPECT_EQ(Items(wizard->Cb_TargetLib), QStringList({"A library of your choice"}));
  SourceAnswers = {{"Lib", LibFolder()}};
  Pick(wizard->Cb_SourceLib, 1);
  ASSERT_EQ(wizard->PCon_Wizard->currentIndex(), 1);
  EXPECT_EQ(wizard->Lab_SourceLib->text(), LibFolder() + "Lib");
  TFrm_LibManAsChild &keys = *wizard->LibManChild();

  // Nothing chosen yet.
  wizard->But_Next->click();
  EXPECT_EQ(Boxes.Texts().back(), "Please select at least one library key to copy.");
  ASSERT_TRUE(ChooseNode(keys, tcLine, 0));
  Choose(keys, "L1");
  ASSERT_TRUE(ChooseNode(keys, tcCable, -11000));
  Choose(keys, "C1");
  wizard->But_Next->click();
  ASSERT_EQ(wizard->PCon_Wizard->currentIndex(), 2);
  EXPECT_EQ(wizard->Gb_SelectedKeys->title(), "2 library keys selected for copying...");
  wizard->But_Back->click();
  ASSERT_TRUE(ChooseNode(keys, tcTransformer, 2));
  Choose(keys, "T1");
  wizard->But_Next->click();
  EXPECT_EQ(wizard->Gb_SelectedKeys->title(), "3 library keys selected for copying...");
  EXPECT_EQ(wizard->LV_SelectedKeys->topLevelItem(0)->text(0), "L1");
  EXPECT_EQ(wizard->But_Next->text(), "Copy &Keys");

  // The only target is a library of the user's choice, which the selector gives.
  EXPECT_TRUE(wizard->But_ReselectTargetLib->isVisible());
  wizard->But_Next->click();
  EXPECT_EQ(Boxes.Texts().back(), "Please select a Target Library.");
  TargetAnswers = {{"Tgt", TgtFolder()}};
  Pick(wizard->Cb_TargetLib, 0);
  EXPECT_EQ(wizard->Lab_TargetLib->text(), TgtFolder() + "Tgt");
  wizard->But_Next->click();
  EXPECT_EQ(Boxes.Texts().back(), "Keys successfully copied.");
  EXPECT_EQ(wizard->result(), QDialog::Accepted);
  EXPECT_EQ(TargetKey(41, "KEYNAME").toString(), "L1");
  EXPECT_EQ(TargetKey(42, "KEYNAME").toString(), "C1");
  EXPECT_EQ(TargetKey(43, "KEYNAME").toString(), "T1");
  EXPECT_EQ(SharedKeySelection().Count(), 0);
}

// Where no reference library is installed it is not offered: the wizard starts on a source
// library of the user's choice, the network's library as the target.
TEST_F(CopyLibKeysWizardTest, AMissingReferenceLibraryIsNotOffered) {
  ASSERT_FALSE(ReferenceLibraryExists());
  auto wizard = ShownWizard();
  EXPECT_EQ(wizard->Cb_SourceLib->currentIndex(), int(seOther));
  auto *model = qobject_cast<QStandardItemModel *>(wizard->Cb_SourceLib->model());
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->item(seReference)->isEnabled());
  auto withNetwork = ShownWizard(LibFolder() + "Lib");
  EXPECT_EQ(withNetwork->Cb_SourceLib->currentIndex(), int(seOther));
  EXPECT_EQ(withNetwork->Lab_TargetLib->text(), LibFolder() + "Lib");
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(CopyLibKeysWizardTest, TheReferenceLibraryChosenThroughTheSelectorIsTheFirstEntry) {
  CreateLib("Qel_Reference_Library", Root() + "/reference/");
  LibManCalls().ReferenceLibrariesFolder = [this] { return Root() + "/reference"; };
  auto wizard = ShownWizard(LibFolder() + "Lib");
  SourceAnswers = {{"qel_reference_library", Root() + "/reference"}};
  Pick(wizard->Cb_SourceLib, 1);
  EXPECT_EQ(wizard->Cb_SourceLib->currentIndex(), 0);
  EXPECT_EQ(wizard->Source().Name, "Qel_Reference_Library");
  EXPECT_FALSE(wizard->But_ReselectSourceLib->isVisible());
  // Network library 1 as the source leaves only a library of the user's choice as target.
  Pick(wizard->Cb_SourceLib, 2);
  EXPECT_EQ(Items(wizard->Cb_TargetLib), QStringList({"A library that is not used by your network"}));
}

TEST_F(CopyLibKeysWizardTest, AReadOnlyTargetIsRefusedAndACancelRestoresTheTarget) {
  CreateLib("Locked", Root() + "/locked/");
  for (const char *file : {"Locked_KT.DB", "Locked_LD.DB"})
    QFile::setPermissions(Root() + "/locked/" + file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  auto wizard = ShownWizard(LibFolder() + "Lib");
  ASSERT_EQ(wizard->Cb_TargetLib->currentIndex(), 1);
  EXPECT_EQ(wizard->Lab_TargetLib->text(), LibFolder() + "Lib");
  TargetAnswers = {{"Locked", Root() + "/locked/"}, {"", ""}};
  Pick(wizard->Cb_TargetLib, 0);
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_EQ(Boxes.Texts().back(), "The target library you selected is read-only. Please select another library.");
  EXPECT_TRUE(TargetAnswers.empty());
  EXPECT_EQ(wizard->Cb_TargetLib->currentIndex(), 1);
  EXPECT_EQ(wizard->Lab_TargetLib->text(), LibFolder() + "Lib");
}

TEST_F(CopyLibKeysWizardTest, ChangingTheSourceEmptiesTheSelection) {
  auto wizard = ShownWizard();
  SourceAnswers = {{"Lib", LibFolder()}};
  Pick(wizard->Cb_SourceLib, 1);
  TFrm_LibManAsChild &keys = *wizard->LibManChild();
  ASSERT_TRUE(ChooseNode(keys, tcLine, 0));
  Choose(keys, "L1");
  keys.UpdateSharedKeySelection();
  ASSERT_EQ(SharedKeySelection().Count(), 1);
  Pick(wizard->Cb_SourceLib, 0);
  EXPECT_EQ(SharedKeySelection().Count(), 0);
}
