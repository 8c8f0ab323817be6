#include "library/manager/LibMan_Manager.h"

#include "foundation/ProgramSettings.h"
#include "libraryforms/LibKeySel.h"
#include "libraryforms/LibKeySelMachine.h"
#include "libraryforms/LibKeySelNonRelayPD.h"
#include "libraryforms/LibKeySelOther.h"
#include "libraryforms/LibKeySelRelayPD.h"
#include "libraryforms/LibKeySelSubclassSelection.h"
#include "libraryforms/records/LibraryTransformerForm.h"
#include "tests/support/BreakerLibraryKeys.h"
#include "tests/support/KeyUsingNetworks.h"
#include "tests/support/LibManFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>

class LibManManagerTest : public LibManTest {
protected:
  std::unique_ptr<TFrm_LibManManager> Manager(int typeCode = 2, int subClass = 0) {
    auto window = Window<TFrm_LibManManager>();
    EXPECT_TRUE(window->PrepareWindow(typeCode, subClass));
    EXPECT_TRUE(ChooseNode(*window, typeCode, subClass));
    return window;
  }
  int StoredStatus(int keyId, int version) { return DataValue(keyId, version, "STATUS").toInt(); }
};

TEST_F(LibManManagerTest, TheButtonsFollowTheLibraryTheChoiceAndTheKey) {
  struct TCase {
    const char *What;
    bool Writable;
    int Chosen;
    bool Deleted;
    int Node;
    bool NewForm;
    bool KeyForm;
    TManagerButtonStates Expected;
  };
  // New, Copy, Delete, Duplicate, Edit, Memo, Edit views, Delete restores.
  const TCase cases[] = {
      {"list filled", true, -1, false, 2, true, true, {true, false, false, false, false, false, false, false}},
      {"one live key", true, 1, false, 2, true, true, {true, false, true, true, true, true, false, false}},
      {"one deleted key", true, 1, true, 2, true, true, {true, false, true, true, true, true, true, true}},
      {"two keys", true, 2, false, 2, true, true, {true, false, false, false, false, false, false, false}},
      {"read-only, one key", false, 1, false, 2, true, true, {false, false, false, false, true, true, true, false}},
      {"the protection group node", true, 0, false, -1, true, true, {false, false, false, false, false, false, false, false}},
      {"a kind without its record form", true, 1, false, 2, false, false, {false, false, true, false, false, true, false, false}},
      {"a key of a subclass without one", true, 1, false, 11, true, false, {true, false, true, false, false, true, false, false}},
      {"a node whose new keys have none", true, 1, false, 11, false, true, {false, false, true, true, true, true, false, false}},
  };
  for (const TCase &c : cases) {
    const TManagerButtonStates s =
        ManagerButtonStates(c.Writable, c.Chosen, c.Deleted, c.Node, false, c.NewForm, c.KeyForm);
    const TManagerButtonStates &e = c.Expected;
    EXPECT_EQ(std::tie(s.New, s.Copy, s.Delete, s.Duplicate, s.Edit, s.Memo, s.EditViews, s.DeleteRestores),
              std::tie(e.New, e.Copy, e.Delete, e.Duplicate, e.Edit, e.Memo, e.EditViews, e.DeleteRestores))
        << c.What;
  }
  EXPECT_TRUE(ManagerButtonStates(true, -1, false, 2, true, false, false).Copy);
}

// Protection devices have forms for some subclasses only: New, Edit and Duplicate are offered
// where the key made or chosen has one, and greyed where it has none.
TEST_F(LibManManagerTest, ProtectionKeysWithoutAFormOfTheirSubclassAreNotOpened) {
  RegisterLibraryForm(
      11, [this](int, QWidget *owner) { return std::make_unique<TRecordingLineForm>(Inputs); },
      [](int subClass) { return subClass == 11 || subClass == 4000; });
  const struct {
    const char *What;
    int Node;
    int KeySubClass;
    bool New;
    bool Edit;
  } cases[] = {
      {"a fuse", 11, 11, true, true},
      {"a trip unit", 17, 17, false, false},
      {"relays: new ones are multi-stage", 4, 4000, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddKey(LibFolder(), "Lib", 2, "DEVICE", 11, c.KeySubClass, 1);
    AddData(LibFolder(), "Lib", 2, 1, 0, 11, c.KeySubClass, {});
    auto window = Manager(11, c.Node);
    EXPECT_EQ(window->ButtonNew->isEnabled(), c.New);
    ASSERT_EQ(Listed(*window), QStringList{"DEVICE"});
    window->Listview1->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(window->ButtonEdit->isEnabled(), c.Edit);
    EXPECT_EQ(window->ButtonDuplicate->isEnabled(), c.Edit);
    EXPECT_TRUE(window->ButtonDelete->isEnabled());
  }
}

TEST_F(LibManManagerTest, DeletingAKeyChoosesItsNeighbour) {
  struct TCase {
    const char *What;
    QStringList Keys;
    const char *Deleted;
    QStringList ChosenAfter;
  };
  const TCase cases[] = {{"the first of three", {"A", "B", "C"}, "A", {"B"}},
                         {"the last of three", {"A", "B", "C"}, "C", {"B"}},
                         {"the middle of three", {"A", "B", "C"}, "B", {"A"}},
                         {"the only key", {"A"}, "A", {}}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    for (int i = 0; i < c.Keys.size(); ++i)
      AddLineKey(2 + i, c.Keys[i]);
    auto window = Manager();
    Choose(*window, c.Deleted);
    Boxes.QueueAnswer(mbYes);
    window->ButtonDeleteClick();
    EXPECT_FALSE(Listed(*window).contains(c.Deleted));
    EXPECT_EQ(Chosen(*window), c.ChosenAfter);
    const int id = 2 + int(c.Keys.indexOf(c.Deleted));
    EXPECT_EQ(KeyValue(id, "KEYSTATUS").toInt(), KeyStatusDeleted);
    EXPECT_EQ(StoredStatus(id, 1), -1);
  }
}

// A key that elements of the open network database use is named with them before it goes,
// and No (the default then) keeps it; elements of another library's key of the same id are
// not named.
TEST_F(LibManManagerTest, DeletingAKeyNamesTheElementsThatUseItFirst) {
  AddLineKey(2, "OHL-1");
  AddLineKey(3, "CAB185-11", {}, 1, KeyStatusLive, 3);
  TKeyUsingNetworks nets(Root() + "/nets/", "Grid");
  nets.AddNetwork(1, "Feeder", LibFolder() + "Lib");
  nets.AddNetwork(2, "Works", Root() + "/other/Lib");
  nets.AddElement(1, tcCable, 4, "CAB-B", 3, 1, "CAB185-11");
  nets.AddElement(1, tcCable, 4, "CAB-B", 3, 1, "CAB185-11", 2);
  nets.AddElement(1, tcCable, 5, "CAB-A", 3, 1, "CAB185-11");
  nets.AddElement(2, tcCable, 1, "CAB-X", 3, 1, "CAB185-11");
  const QString database = ProgramSettings.NetworkDB.Text(), folder = ProgramSettings.NetDBPath.Text();
  const auto restore = qScopeGuard([&] {
    ProgramSettings.NetworkDB = database;
    ProgramSettings.NetDBPath = folder;
  });
  ProgramSettings.NetworkDB = QStringLiteral("Grid");
  ProgramSettings.NetDBPath = Root() + "/nets/";
  auto window = Manager(3, 0);
  Choose(*window, "CAB185-11");
  window->ButtonDeleteClick();
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  const TMessageRequest &question = Boxes.Requests()[0];
  EXPECT_EQ(question.DefaultButton, mbNo);
  EXPECT_TRUE(question.Text.startsWith("The library key \"CAB185-11\" is used by these elements of database "
                                       "\"Grid\":\nNetwork \"Feeder\": CAB-A, CAB-B\n\n"))
      << question.Text.toStdString();
  EXPECT_FALSE(question.Text.contains("CAB-X"));
  EXPECT_EQ(KeyValue(3, "KEYSTATUS").toInt(), KeyStatusLive);

  // A key no saved element uses is asked about as before.
  Boxes.Clear();
  auto lines = Manager();
  Choose(*lines, "OHL-1");
  lines->ButtonDeleteClick();
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_FALSE(Boxes.Texts()[0].contains("is used by"));
  EXPECT_EQ(KeyValue(2, "KEYSTATUS").toInt(), KeyStatusDeleted);
}

TEST_F(LibManManagerTest, ATripUnitThatABreakerUsesIsListedAndKept) {
  for (const auto &[id, name] : {std::pair{3, "TU-used"}, std::pair{4, "TU-free"}}) {
    AddKey(LibFolder(), "Lib", id, name, tcProtectionDevice, 17, 1);
    AddData(LibFolder(), "Lib", id, 1, 0, tcProtectionDevice, 17);
  }
  {
    TLibraryKeyTables library(TDatabase(LibFolder()), "Lib");
    AppendBreakerKey(library, *BreakerRecord(10, "ACB"), {{"Set", "", 3, 0}});
  }
  auto window = Manager(tcProtectionDevice, -1006);
  Choose(*window, "TU-used");
  TModalDialogAnswerer answerer;
  window->ButtonDeleteClick();
  EXPECT_EQ(answerer.Seen, QStringList({"Frm_TripUnitAssociatedWithCircuitBreaker"}));
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_EQ(KeyValue(3, "KEYSTATUS").toInt(), KeyStatusLive);

  Choose(*window, "TU-free");
  Boxes.QueueAnswer(mbYes);
  window->ButtonDeleteClick();
  EXPECT_EQ(KeyValue(4, "KEYSTATUS").toInt(), KeyStatusDeleted);
  EXPECT_EQ(answerer.Seen.size(), 1);
}

TEST_F(LibManManagerTest, RestoringAKeyMakesEveryVersionLiveUnlessItsNameWasTaken) {
  AddLineKey(2, "L1", {}, 3, KeyStatusDeleted);
  for (int v = 1; v <= 3; ++v) {
    TTable data(TDatabase(LibFolder()), "Lib_LD.DB");
    data.Open();
    data.FindKey({2, v, 0});
    data.Edit();
    data.FieldByName("STATUS").SetAsInteger(-1);
    data.Post();
  }
  AddLineKey(3, "l1");
  auto window = Manager();
  window->SetShowDeletedKeys(true);
  window->LoadListView();
  Choose(*window, "L1");
  EXPECT_EQ(window->ButtonDelete->text(), "Undelete");
  window->ButtonDeleteClick();
  // "l1" is live: the deleted L1 keeps its state and the user is told why.
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  int count = 0;
  EXPECT_EQ(Boxes.Texts()[0], FormatMessageText(5, 8001, 94, {"L1"}, count));
  EXPECT_EQ(KeyValue(2, "KEYSTATUS").toInt(), KeyStatusDeleted);
  EXPECT_EQ(StoredStatus(2, 2), -1);

  Choose(*window, "l1");
  Boxes.QueueAnswer(mbYes);
  window->ButtonDeleteClick();
  Choose(*window, "L1");
  window->ButtonDeleteClick();
  EXPECT_EQ(KeyValue(2, "KEYSTATUS").toInt(), KeyStatusLive);
  for (int v = 1; v <= 3; ++v)
    EXPECT_EQ(StoredStatus(2, v), 0) << v;
  // The reloaded list has no deleted key chosen: the button no longer offers to restore one.
  EXPECT_EQ(window->ButtonDelete->text(), "&Delete");
  Choose(*window, "L1");
  EXPECT_EQ(window->ButtonDelete->text(), "&Delete");
}

TEST_F(LibManManagerTest, EditingHandsTheFormTheNextFreeVersion) {
  // Version 3 rows exist although the key's current version is 2.
  AddLineKey(2, "L1", {}, 2);
  AddData(LibFolder(), "Lib", 2, 3, 0, 2, 0);
  auto window = Manager();
  Choose(*window, "L1");
  TModalDialogAnswerer answerer;
  window->ButtonEditClick();
  EXPECT_EQ(Inputs.Runs, 1);
  EXPECT_EQ(Inputs.EditMode, TLibraryForm::emEdit);
  EXPECT_EQ(TqvLibCode::GetKeyId(Inputs.LibCode), 2);
  EXPECT_EQ(TqvLibCode::GetKeyVersion(Inputs.LibCode), 4);
}

TEST_F(LibManManagerTest, NewAsksTheBreakerKindOnlyOnTheTopBreakerNode) {
  {
    auto window = Manager(6, -10000);
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      if (auto *kinds = dialog.findChild<QComboBox *>()) {
        kinds->setCurrentIndex(2);
        dialog.accept();
      }
    });
    window->ButtonNewClick();
    EXPECT_EQ(answerer.Seen.value(0), QString("Frm_LibKeySel_SubclassSelection"));
    EXPECT_EQ(Inputs.SubClass, 3);
  }
  Inputs = {};
  auto window = Window<TFrm_LibManManager>();
  ASSERT_TRUE(window->PrepareWindow(6, -10003));
  ASSERT_TRUE(ChooseNode(*window, 6, 3, "Brightwell"));
  EXPECT_EQ(window->GetSelectedManufacturer(), "Brightwell");
  TModalDialogAnswerer answerer;
  window->ButtonNewClick();
  EXPECT_EQ(answerer.Seen.size(), 1); // the record form only
  EXPECT_EQ(Inputs.TypeCode, 6);
  EXPECT_EQ(Inputs.SubClass, 3);
  EXPECT_EQ(Inputs.EditMode, TLibraryForm::emAdd);
}

TEST_F(LibManManagerTest, NewOnTheRelayNodeMakesAMultiStageRelay) {
  auto window = Manager(11, -1002);
  TModalDialogAnswerer answerer;
  window->ButtonNewClick();
  EXPECT_EQ(Inputs.TypeCode, 11);
  EXPECT_EQ(Inputs.SubClass, 40);
}

TEST_F(LibManManagerTest, TheRecordFormCreatesEditsDuplicatesAndViewsKeys) {
  AddLineKey(2, "L1", {{"REALVAL1", 1.5}});
  auto window = Manager();
  // New: the form is filled and accepted as a person would.
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      Type(dialog, "DBEdit_KeyName", "L2");
      Click(dialog, "OKBtn");
    });
    window->ButtonNewClick();
  }
  EXPECT_EQ(Listed(*window), QStringList({"L1", "L2"}));
  EXPECT_EQ(Chosen(*window), QStringList({"L2"}));
  // Edit L1: a value changed gives version 2.
  Choose(*window, "L1");
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      Type(dialog, "DBEdit_R1", "2.5");
      Click(dialog, "OKBtn");
    });
    window->ButtonEditClick();
  }
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 2);
  EXPECT_EQ(DataValue(2, 2, "REALVAL1").toDouble(), 2.5);
  EXPECT_EQ(Chosen(*window), QStringList({"L1"}));
  // Duplicate L1 as L3.
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      Type(dialog, "DBEdit_KeyName", "L3");
      Click(dialog, "OKBtn");
    });
    window->ButtonDuplicateClick();
  }
  EXPECT_EQ(Listed(*window), QStringList({"L1", "L2", "L3"}));
  EXPECT_EQ(DataValue(4, 1, "REALVAL1").toDouble(), 2.5);
  // Delete L3, then show deleted keys and view it.
  Choose(*window, "L3");
  Boxes.QueueAnswer(mbYes);
  window->ButtonDeleteClick();
  window->miShowDeletedKeys->trigger();
  Choose(*window, "L3");
  EXPECT_EQ(window->ButtonEdit->text(), GetMessageText(5, 8001, 69));
  {
    TModalDialogAnswerer answerer;
    window->ButtonEditClick();
  }
  EXPECT_EQ(Inputs.EditMode, TLibraryForm::emView);
}

TEST_F(LibManManagerTest, AReadOnlyLibraryOpensInViewModeOnly) {
  AddLineKey(2, "L1");
  for (const char *file : {"Lib_KT.DB", "Lib_LD.DB"})
    QFile::setPermissions(LibFolder() + file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  auto window = Manager();
  EXPECT_FALSE(window->Writable());
  EXPECT_TRUE(window->windowTitle().endsWith(" (*** READ ONLY ***)"));
  EXPECT_FALSE(window->ButtonNew->isEnabled());
  Choose(*window, "L1");
  EXPECT_FALSE(window->ButtonDelete->isEnabled());
  EXPECT_FALSE(window->ButtonDuplicate->isEnabled());
  EXPECT_TRUE(window->ButtonEdit->isEnabled());
  EXPECT_EQ(window->ButtonEdit->text(), GetMessageText(5, 8001, 69));
  TModalDialogAnswerer answerer;
  window->ButtonEditClick();
  EXPECT_EQ(Inputs.EditMode, TLibraryForm::emView);
  for (const char *file : {"Lib_KT.DB", "Lib_LD.DB"})
    QFile::setPermissions(LibFolder() + file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(LibManManagerTest, TheKeySelectionDialogsCreateAndViewKeysThroughTheWindow) {
  AddLineKey(2, "L1", {{"REALVAL1", 1.5}});
  TLibKeyCreated created;
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      Type(dialog, "DBEdit_KeyName", "NEW");
      Click(dialog, "OKBtn");
    });
    ASSERT_TRUE(CreateLibraryKey(2, 0, "Lib", LibFolder(), created));
  }
  EXPECT_EQ(created.KeyId, 3);
  EXPECT_EQ(created.KeyVersion, 1);
  EXPECT_EQ(created.KeyName, "NEW");
  EXPECT_EQ(KeyValue(3, "KEYNAME").toString(), "NEW");

  TLibDBTables library;
  ASSERT_TRUE(library.OpenLibraryTables("Lib", LibFolder(), false, false, false, false));
  ASSERT_TRUE(library.LocateKeyRecord(2, 1, 0));
  TModalDialogAnswerer answerer;
  ViewLibraryKeyData(2, 0, library);
  EXPECT_EQ(Inputs.EditMode, TLibraryForm::emView);
  EXPECT_EQ(Inputs.SubClass, 0);
}

namespace {
template <class TForm> bool IsFormOf(TLibKeySelClass formClass) {
  std::unique_ptr<TFrm_LibKeySel> form(formClass(nullptr));
  return dynamic_cast<TForm *>(form.get()) != nullptr;
}
} // namespace

TEST_F(LibManManagerTest, CopyHandsTheAcquireWizardTheKindsSelectionFormAndSubclass) {
  struct TCase {
    int TypeCode;
    int Node;
    bool (*IsExpectedForm)(TLibKeySelClass);
    int SubClass;
  };
  const TCase cases[] = {{2, 0, &IsFormOf<TFrm_LibKeySelOther_Line>, 0},
                         {4, 3, &IsFormOf<TFrm_LibKeySelOther_Transformer3Wdg>, 3},
                         {6, -10003, &IsFormOf<TFrm_LibKeySelNonRelayPD_Switch_VCB>, 3},
                         {7, 1, &IsFormOf<TFrm_LibKeySelMachine_Induction>, 1},
                         {11, -1002, &IsFormOf<TFrm_LibKeySelRelayPD>, 0},
                         {11, -1006, &IsFormOf<TFrm_LibKeySelTripUnitElectronicPD>, 17}};
  const TLibraryKeyCalls saved = LibraryKeyCalls();
  TLibraryKeyCalls calls = saved;
  TLibKeySelClass passedClass = nullptr;
  int passedType = -1;
  int passedSubClass = -1;
  QString passedLibrary;
  calls.AcquireLibraryDataWizard = [&](TLibKeySelClass formClass, const QString &name, const QString &, int subClass,
                                       int typeCode, TLibKeyCreated &) {
    passedClass = formClass;
    passedType = typeCode;
    passedSubClass = subClass;
    passedLibrary = name;
    return false;
  };
  SetLibraryKeyCalls(calls);
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.TypeCode << "/" << c.Node);
    auto window = Manager(c.TypeCode, c.Node);
    passedClass = nullptr;
    EXPECT_TRUE(window->ButtonCopy->isEnabled());
    window->ButtonCopy->click();
    ASSERT_TRUE(passedClass);
    EXPECT_TRUE(c.IsExpectedForm(passedClass));
    EXPECT_EQ(passedType, c.TypeCode);
    EXPECT_EQ(passedSubClass, c.SubClass);
    EXPECT_EQ(passedLibrary, "Lib");
  }
  SetLibraryKeyCalls(saved);
}

// With the option on, New on two-winding transformers asks how the key is entered, and the
// form opens on the pages of the answer; with it off nameplate entry is taken unasked.
TEST_F(LibManManagerTest, NewTwoWindingTransformerAsksHowItIsEntered) {
  RegisterLibraryForm(4, [](int subClass, QWidget *owner) -> std::unique_ptr<TLibraryForm> {
    return std::make_unique<TLibraryTransformerForm>(subClass, owner);
  });
  const auto unregister = qScopeGuard([] {
    RegisterLibraryForm(4, nullptr);
    ProgramSettings.TxClassicAndNameplate = false;
  });
  const struct {
    bool Option;
    const char *Answer; // the item chosen in the question
    QStringList Seen;
    bool ClassicPages;
  } cases[] = {
      {true, "Rg_DataEntryMethod_Classic", {"Frm_TwoWdgTransformerDataEntryMethod", "LibraryTransformerForm"}, true},
      {true, "Rg_DataEntryMethod_Nameplate", {"Frm_TwoWdgTransformerDataEntryMethod", "LibraryTransformerForm"}, false},
      {false, nullptr, {"LibraryTransformerForm"}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Seen.size());
    ProgramSettings.TxClassicAndNameplate = c.Option;
    auto window = Manager(4, 2);
    bool classicPages = false, choiceOffered = false;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *answer = dialog.findChild<QRadioButton *>(c.Answer ? c.Answer : "-")) {
        answer->setChecked(true);
        Click(dialog, "But_OK");
        return;
      }
      auto *pages = dialog.findChild<QTabWidget *>("PageControl1");
      if (!pages)
        return;
      classicPages = pages->isTabVisible(pages->indexOf(dialog.findChild<QWidget *>("TabSheet1")));
      choiceOffered = dialog.findChild<QRadioButton *>("Rad_Classic")->isVisibleTo(&dialog);
    });
    window->ButtonNewClick();
    EXPECT_EQ(answerer.Seen, c.Seen);
    EXPECT_EQ(classicPages, c.ClassicPages);
    EXPECT_EQ(choiceOffered, c.Option);
  }
}
