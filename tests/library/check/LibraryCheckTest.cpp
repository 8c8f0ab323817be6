#include "library/check/LibraryCheck.h"

#include "library/check/LibKeyErrorsForm.h"
#include "tests/support/LibraryCheckFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QFile>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class LibraryCheck : public LibraryCheckTest {
protected:
  // Runs the check over the state's element rows as the window's check walks them.
  std::unique_ptr<TLibraryCheck> Check() {
    Libraries = std::make_unique<TNetworkLibraryPair>();
    EXPECT_TRUE(Libraries->Open(Net));
    auto check = std::make_unique<TLibraryCheck>(*Libraries);
    TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, Net, State));
    elements.SetIndexName(ElementIndexName);
    elements.Open();
    check->CheckElementTable(elements);
    return check;
  }
  static std::vector<std::pair<int, int>> Listed(const TLibraryCheck &check, int status) {
    std::vector<std::pair<int, int>> listed;
    for (const TLibKeyCheckEntry &e : check.Entries().Items())
      if (e.Status == status)
        listed.emplace_back(e.ElementTypeCode, e.SeqNo);
    return listed;
  }
  std::unique_ptr<TNetworkLibraryPair> Libraries;
};

struct TMissingKeyCase {
  const char *Kind;
  int Typecode;
  TRowValues More;
  bool Listed;
};

TEST_F(LibraryCheck, AnEmptyFirstSlotIsMissingOnlyForKindsThatNeedAKey) {
  const TMissingKeyCase cases[] = {
      {"cable", tcCable, {}, true},
      {"line", tcLine, {}, true},
      {"transformer", tcTransformer, {}, true},
      {"tap changer", tcTapChanger, {}, true},
      {"induction machine", tcInductionMachine, {}, true},
      {"shunt", tcShunt, {}, true},
      {"series element", tcSeriesElement, {}, true},
      {"synchronous machine", tcSynchronousMachine, {{"INTVAL4", 0}}, true},
      {"circuit breaker", tcSwitch, {{"INTVAL3", 1}}, true},
      {"relay", tcProtectionDevice, {{"INTVAL1", 3}}, true},
      {"busbar", tcBusbar, {}, false},
      {"wind turbine generator", tcWindTurbineGenerator, {}, false},
      {"grid infeed", tcSynchronousMachine, {{"INTVAL4", GridInfeedVariant}}, false},
      {"trip unit", tcProtectionDevice, {{"INTVAL1", 17}}, false},
      {"plain switch", tcSwitch, {{"INTVAL3", 0}}, false},
  };
  int seqNo = 0;
  std::vector<std::pair<int, int>> expected;
  for (const TMissingKeyCase &c : cases) {
    AddElement(c.Typecode, ++seqNo, c.Kind, c.More);
    if (c.Listed)
      expected.emplace_back(c.Typecode, seqNo);
  }
  const auto check = Check();
  auto missing = Listed(*check, lksMissing);
  std::sort(missing.begin(), missing.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(missing, expected);
  EXPECT_EQ(check->Count(lksMissing), int(expected.size()));
  for (const TLibKeyCheckEntry &e : check->Entries().Items())
    EXPECT_TRUE(e.KeyName.isEmpty() && e.KeyCode == 0 && e.LibraryNumber == 0);
}

TEST_F(LibraryCheck, KeysAreJudgedByStatusVersionAndLibrary) {
  AddKey(1, "CURRENT", tcCable, 0, 2);
  AddKey(2, "NEWER", tcCable, 0, 3);
  AddKey(3, "OLDER", tcCable, 0, 1);
  AddKey(4, "GONE", tcCable, 0, 2, KeyStatusDeleted);
  AddElement(tcCable, 1, "C1", {{"KEY1CODE", Code(1, 2)}, {"KEY1LIB", 1}});
  AddElement(tcCable, 2, "C2", {{"KEY1CODE", Code(2, 2)}, {"KEY1LIB", 1}});
  // A key whose current version is lower than the element's differs all the same.
  AddElement(tcCable, 3, "C3", {{"KEY1CODE", Code(3, 2)}, {"KEY1LIB", 1}});
  AddElement(tcCable, 4, "C4", {{"KEY1CODE", Code(4, 2)}, {"KEY1LIB", 1}});
  AddElement(tcCable, 5, "C5", {{"KEY1CODE", Code(9, 1)}, {"KEY1LIB", 1}});
  // The network names no library 2.
  AddElement(tcCable, 6, "C6", {{"KEY1CODE", Code(1, 2)}, {"KEY1LIB", 2}});
  const auto check = Check();
  using TList = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Listed(*check, lksInOrder), (TList{{tcCable, 1}}));
  EXPECT_EQ(Listed(*check, lksVersionDiffers), (TList{{tcCable, 2}, {tcCable, 3}}));
  EXPECT_EQ(Listed(*check, lksDeleted), (TList{{tcCable, 4}}));
  EXPECT_EQ(Listed(*check, lksMissing), (TList{{tcCable, 6}, {tcCable, 5}}));
  for (const TLibKeyCheckEntry &e : check->Entries().Items())
    if (e.SeqNo == 6) {
      EXPECT_TRUE(e.KeyName.isEmpty());
      EXPECT_EQ(e.LibraryNumber, 2);
    } else if (e.SeqNo == 4) {
      EXPECT_EQ(e.KeyName, "GONE");
    }
  EXPECT_EQ(check->Count(lksVersionDiffers), 2);
  EXPECT_EQ(check->Count(lksDeleted), 1);
  EXPECT_EQ(check->Count(lksMissing), 2);
  EXPECT_EQ(check->ProblemCount(), 5);
}

TEST_F(LibraryCheck, ElementsSharingAKeyAreListedEachButLookedUpOnce) {
  AddKey(7, "SHARED", tcCable, 0, 3);
  for (int seqNo : {1, 2, 3})
    AddElement(tcCable, seqNo, QString("C%1").arg(seqNo), {{"KEY1CODE", Code(7, 2)}, {"KEY1LIB", 1}});
  const auto check = Check();
  EXPECT_EQ(check->LookupCount(), 1);
  // A new entry goes before its equals: the sharers come in reverse table order.
  EXPECT_EQ(Listed(*check, lksVersionDiffers), (std::vector<std::pair<int, int>>{{3, 3}, {3, 2}, {3, 1}}));
}

TEST_F(LibraryCheck, TheKindIsJudgedForEachElementOfASharedKey) {
  AddKey(5, "CABLEKEY", tcCable, 0, 3);
  AddKey(6, "TXKEY", tcTransformer, 2, 4);
  // A line using a cable key comes before the cable using the same key in the table.
  AddElement(tcLine, 1, "L1", {{"KEY1CODE", Code(5, 2)}, {"KEY1LIB", 1}});
  AddElement(tcCable, 1, "C1", {{"KEY1CODE", Code(5, 2)}, {"KEY1LIB", 1}});
  // A cable with a transformer key of another version is of the wrong kind only.
  AddElement(tcCable, 2, "C2", {{"KEY1CODE", Code(6, 2)}, {"KEY1LIB", 1}});
  const auto check = Check();
  using TList = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Listed(*check, lksVersionDiffers), (TList{{tcCable, 1}}));
  TList wrong = Listed(*check, lksWrongKind);
  std::sort(wrong.begin(), wrong.end());
  EXPECT_EQ(wrong, (TList{{tcLine, 1}, {tcCable, 2}}));
  EXPECT_EQ(check->Count(lksVersionDiffers), 1);
  EXPECT_EQ(check->Count(lksWrongKind), 2);
  EXPECT_EQ(check->Count(lksMissing), 0);
}

TEST_F(LibraryCheck, DevicesTheStateDeletedAreNotExamined) {
  // Protection device 1 is deleted (its retired row comes first); tap changer 1 has two
  // retired rows, of phases -2 and -1; switch 2 is a live circuit breaker without a key.
  AddElement(tcProtectionDevice, 1, "PD1", {{"RECTYPE", -1}, {"INTVAL1", 3}});
  AddElement(tcProtectionDevice, 1, "PD1", {{"INTVAL1", 3}});
  AddElement(tcTapChanger, 1, "T1", {{"RECTYPE", -1}, {"PHASE", -2}});
  AddElement(tcTapChanger, 1, "T1", {{"RECTYPE", -1}, {"PHASE", -1}});
  AddElement(tcTapChanger, 1, "T1", {});
  AddElement(tcSwitch, 2, "CB2", {{"INTVAL3", 2}});
  const auto check = Check();
  EXPECT_EQ(Listed(*check, lksMissing), (std::vector<std::pair<int, int>>{{tcSwitch, 2}}));
}

TEST_F(LibraryCheck, ABareLibraryNameIsTakenFromTheNetworkDatabaseFolderAndKept) {
  TNetworkLibraryPair libraries;
  ASSERT_TRUE(libraries.Open(Net));
  ASSERT_NE(libraries.Library(1), nullptr);
  EXPECT_EQ(libraries.Library(2), nullptr);
  TTable network(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::NT, Net));
  network.Open();
  ASSERT_TRUE(network.Locate("RECTYPE", {1}));
  EXPECT_EQ(network.FieldByName("LIBRARY_1").AsString(), LibraryFolder() + "Lib");
}

TEST_F(LibraryCheck, AMissingKeyTableStopsTheCheckAndNamesTheLibrary) {
  AddSecondLibrary();
  QFile::remove(LibraryFolder() + "Lib2_KT.DB");
  TNetworkLibraryPair libraries;
  EXPECT_FALSE(libraries.Open(Net));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("Lib2")) << Boxes.Texts()[0].toStdString();
  EXPECT_TRUE(Boxes.Texts()[0].contains(LibraryFolder())) << Boxes.Texts()[0].toStdString();
  // The data of the library is untouched.
  EXPECT_TRUE(QFile::exists(LibraryFolder() + "Lib2_LD.DB"));
}

TEST_F(LibraryCheck, AnUnreadableNetworkRecordIsReported) {
  TDatabase(Folder()).DeleteTable(WorkingTableName(TNetworkTableKind::NT, Net));
  TNetworkLibraryPair libraries;
  EXPECT_FALSE(libraries.Open(Net));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith(GetMessageText(2, 14100, 1))) << Boxes.Texts()[0].toStdString();
}

// The check as the program runs it on opening a network in a window.
class NetworkOpenCheck : public LibraryCheck {
protected:
  void SetUp() override {
    LibraryCheck::SetUp();
    AddBusbars();
    AddKey(1, "OLDCABLE", tcCable, 0, 3);
    AddKey(2, "GONECABLE", tcCable, 0, 1, KeyStatusDeleted);
    AddKey(3, "TXKEY", tcTransformer, 2, 1);
    AddKeyed(tcCable, 1, "C1", Code(1, 2));
    AddKeyed(tcCable, 2, "C2", Code(2, 1));
    AddKeyed(tcCable, 3, "C3", 0);
    AddKeyed(tcCable, 4, "C4", Code(3, 1));
  }
};

TEST_F(NetworkOpenCheck, ShowsOneListPerKindInOrderAndUpdateKeysMovesTheElements) {
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  std::vector<std::pair<QString, int>> shown;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto &form = dynamic_cast<TLibKeyErrorsForm &>(dialog);
    shown.emplace_back(form.windowTitle(), form.LibGrid->rowCount());
    if (form.Kind() == lksVersionDiffers)
      form.UpdateButton->click();
  });
  EXPECT_TRUE(CheckNetworkLibraryKeys(Net, State, *window));
  const std::vector<std::pair<QString, int>> expected{{GetMessageText(2, 14000, 13), 1},
                                                      {GetMessageText(2, 14000, 14), 1},
                                                      {GetMessageText(2, 14000, 15), 1},
                                                      {GetMessageText(2, 14000, 28), 1}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{});
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 3));
  EXPECT_EQ(ElementInt(tcCable, 1, "CONTROL"), 1);
  EXPECT_EQ(ElementInt(tcCable, 2, "KEY1CODE"), Code(2, 1));
  EXPECT_EQ(window->ChangeFlags() & 8, 8);
}

TEST_F(NetworkOpenCheck, LeaveUnchangedChangesNothing) {
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    dialog.findChild<QPushButton *>("FinishButton")->click();
  });
  EXPECT_TRUE(CheckNetworkLibraryKeys(Net, State, *window));
  EXPECT_EQ(answerer.Seen.size(), 4);
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 2));
  EXPECT_EQ(window->ChangeFlags(), 0);
}

TEST_F(NetworkOpenCheck, WithoutADisplayTheListsGoToTheErrorOutputUnchanged) {
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  TModalDialogAnswerer answerer;
  EXPECT_TRUE(CheckNetworkLibraryKeys(Net, State, *window, TLibKeyListing::ErrorOutput));
  EXPECT_TRUE(answerer.Seen.isEmpty());
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 2));
}

TEST_F(NetworkOpenCheck, AStateShownInAnotherWindowIsNotExaminedAgain) {
  TNetDiagWin *first = Open();
  TNetDiagWin *second = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  TModalDialogAnswerer answerer;
  EXPECT_TRUE(CheckNetworkLibraryKeys(Net, State, *second));
  EXPECT_TRUE(answerer.Seen.isEmpty());
}

TEST_F(LibraryCheck, AStateWithoutProblemsShowsNothing) {
  AddBusbars();
  AddKey(1, "CABLE", tcCable, 0, 3);
  AddKeyed(tcCable, 9, "C9", Code(1, 3));
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  TModalDialogAnswerer answerer;
  EXPECT_TRUE(CheckNetworkLibraryKeys(Net, State, *window));
  EXPECT_TRUE(answerer.Seen.isEmpty());
}

} // namespace

// Entries read back by key code and library number, the sharers of a key latest first, also
// when entries are added after the list was read.
TEST(LibKeyCheckListTest, EntriesComeByKeyWithTheLatestSharerFirst) {
  TLibKeyCheckList list;
  const auto add = [&list](int seqNo, int keyCode, int library) {
    TLibKeyCheckEntry entry;
    entry.SeqNo = seqNo;
    entry.KeyCode = keyCode;
    entry.LibraryNumber = library;
    list.Add(entry);
  };
  const auto order = [&list] {
    std::vector<int> seqNos;
    for (const TLibKeyCheckEntry &entry : list.Items())
      seqNos.push_back(entry.SeqNo);
    return seqNos;
  };
  add(1, 65538, 1);
  add(2, 65537, 1);
  add(3, 65538, 1);
  add(4, 65538, 2);
  add(5, 0, 0);
  EXPECT_EQ(order(), (std::vector<int>{5, 2, 3, 1, 4}));
  add(6, 65538, 1);
  add(7, 65537, 1);
  add(8, 65538, 1);
  EXPECT_EQ(order(), (std::vector<int>{5, 7, 2, 8, 6, 3, 1, 4}));
  EXPECT_EQ(list.Count(), 8);
}
