#include "library/check/LibKeyRefresh.h"

#include "foundation/MessageTable.h"
#include "library/check/LibKeyErrorsForm.h"
#include "library/check/LibraryCheck.h"
#include "tests/support/LibraryCheckFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QPushButton>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class LibKeyRefresh : public LibraryCheckTest {
protected:
  void SetUp() override {
    LibraryCheckTest::SetUp();
    AddBusbars();
  }
  // A transformer of a key of library 1 with its winding rows chained after it, then the
  // chained rows given (type code, sequence number), in that order.
  void AddTransformer(int seqNo, int32_t code, const std::vector<int> &connections,
                      const std::vector<std::pair<int, int>> &more = {}) {
    std::vector<std::pair<int, int>> chain;
    for (size_t n = 0; n < connections.size(); ++n)
      chain.emplace_back(tcWinding1 + int(n), seqNo);
    chain.insert(chain.end(), more.begin(), more.end());
    AddKeyed(tcTransformer, seqNo, QString("T%1").arg(seqNo), code,
             {{"INTVAL2", int(connections.size())}, {"INTVAL3", 1}, {"CHILDTC", chain[0].first}, {"CHILDSEQ", chain[0].second}});
    for (size_t n = 0; n < connections.size(); ++n) {
      const auto next = n + 1 < chain.size() ? chain[n + 1] : std::pair<int, int>{0, 0};
      AddElement(tcWinding1 + int(n), seqNo, "",
                 {{"INTVAL1", connections[n]}, {"BUSBAR1", 1}, {"CHILDTC", next.first}, {"CHILDSEQ", next.second}});
    }
  }
  void AddNeutral(int seqNo, int windingTc, int transformerSeqNo, int recType, double r, int childTc = 0,
                  int childSeq = 0) {
    AddElement(tcNeutralEarth, seqNo, "",
               {{"PARENTTC", windingTc}, {"PARENTSEQ", transformerSeqNo}, {"RECTYPE", recType}, {"REALVAL1", r},
                {"REALVAL2", r}, {"CHILDTC", childTc}, {"CHILDSEQ", childSeq}});
  }
  // The library's transformer key at a version: core construction and winding connections.
  void AddTransformerKeyVersion(int keyId, int version, int core, const std::vector<int> &connections) {
    AddKeyData(keyId, version, 0, tcTransformer, {{"INTVAL3", core}});
    for (size_t n = 0; n < connections.size(); ++n)
      AddKeyData(keyId, version, int(n) + 1, tcTransformer, {{"INTVAL1", connections[n]}});
  }
  double ElementReal(int typecode, int seqNo, const char *field, int recType = 0) {
    TTable ed(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
    ed.Open();
    return ed.Locate("TYPECODE;SEQNO;RECTYPE", {typecode, seqNo, recType}) ? ed.FieldByName(field).AsFloat() : -999;
  }
  // Opens the window and runs the check, answering the superseded-key list with Update Keys
  // and every other list with its one button.
  TNetDiagWin *OpenAndUpdate() {
    TNetDiagWin *window = Open();
    EXPECT_NE(window, nullptr);
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      auto &form = dynamic_cast<TLibKeyErrorsForm &>(dialog);
      (form.Kind() == lksVersionDiffers ? form.UpdateButton : form.FinishButton)->click();
    });
    EXPECT_TRUE(CheckNetworkLibraryKeys(Net, State, *window));
    return window;
  }
};

TEST_F(LibKeyRefresh, NewWindingConnectionsRetireReviveAndAddNeutralEarths) {
  // T1: winding 1 star-earthed (5) with neutral 1, winding 2 delta (3), winding 3 delta with
  // the retired neutral 2 of an earlier connection; the chain ends at neutral 2.
  AddTransformer(1, Code(10, 1), {5, 3, 3}, {{tcNeutralEarth, 1}, {tcNeutralEarth, 2}});
  AddNeutral(1, tcWinding1, 1, 0, 0, tcNeutralEarth, 2);
  AddNeutral(2, tcWinding1 + 2, 1, -1, 4.5);
  // T2: winding 1 delta, winding 2 delta, unchanged by the new version.
  AddTransformer(2, Code(11, 1), {3, 3});
  AddKey(10, "TX3", tcTransformer, 3, 2);
  AddKey(11, "TX2", tcTransformer, 2, 2);
  AddTransformerKeyVersion(10, 2, 2, {3, 1, 5});
  AddTransformerKeyVersion(11, 2, 1, {1, 3});
  OpenAndUpdate();

  EXPECT_EQ(ElementInt(tcTransformer, 1, "KEY1CODE"), Code(10, 2));
  EXPECT_EQ(ElementInt(tcTransformer, 1, "INTVAL3"), 2);
  // Winding 1, star-earthed to delta: its neutral is retired.
  EXPECT_EQ(ElementInt(tcWinding1, 1, "INTVAL1"), 3);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 1, "CONTROL", -1), 1);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 1, "RECTYPE"), -999);
  // Winding 2, delta to star (1): a new neutral, the next free number, linked at the chain's end.
  EXPECT_EQ(ElementInt(tcNeutralEarth, 3, "PARENTTC"), tcWinding1 + 1);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 3, "PARENTSEQ"), 1);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 2, "CHILDTC"), tcNeutralEarth);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 2, "CHILDSEQ"), 3);
  // Winding 3, delta to star-earthed (5): its retired neutral revives, solidly earthed.
  EXPECT_EQ(ElementReal(tcNeutralEarth, 2, "REALVAL1"), 0.0);
  EXPECT_EQ(ElementReal(tcNeutralEarth, 2, "REALVAL2"), 0.0);
  // T2's winding 1 takes the following number; its unchanged winding 2 is left alone.
  EXPECT_EQ(ElementInt(tcNeutralEarth, 4, "PARENTTC"), tcWinding1);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 4, "PARENTSEQ"), 2);
  EXPECT_EQ(ElementInt(tcWinding1 + 1, 2, "CHILDTC"), tcNeutralEarth);
  EXPECT_EQ(ElementInt(tcWinding1 + 1, 2, "CHILDSEQ"), 4);
  EXPECT_EQ(ElementInt(tcWinding1 + 1, 2, "INTVAL1"), 3);
}

TEST_F(LibKeyRefresh, OnlyTheSlotsOfTheEntrysLibraryMove) {
  AddSecondLibrary();
  AddKey(1, "CAB", tcCable, 0, 3);
  // Library 2 holds a key of the same id at version 2, current there.
  AddKey(1, "CAB2", tcCable, 0, 2, KeyStatusLive, "Lib2");
  AddKeyed(tcCable, 1, "C1", Code(1, 2));
  AddElement(tcCable, 2, "C2", {{"KEY1CODE", Code(1, 2)}, {"KEY1LIB", 2}, {"BUSBAR1", 1}, {"BUSBAR2", 2}});
  AddBox(tcCable, 2);
  OpenAndUpdate();
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 3));
  EXPECT_EQ(ElementInt(tcCable, 2, "KEY1CODE"), Code(1, 2));
  EXPECT_EQ(ElementInt(tcCable, 2, "CONTROL"), 0);
}

TEST_F(LibKeyRefresh, AFindNeutralWalkStopsOnACircularChain) {
  AddElement(tcTransformer, 5, "T5", {{"CHILDTC", tcWinding1}, {"CHILDSEQ", 5}});
  AddElement(tcWinding1, 5, "", {{"CHILDTC", tcTransformer}, {"CHILDSEQ", 5}});
  TTable elements(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::ED, Net, State));
  elements.SetIndexName(ElementIndexName);
  elements.Open();
  int32_t neutral = 0;
  EXPECT_FALSE(FindNeutralRecord(tcWinding1, 5, elements, neutral));
}

// The library manager saved a key of the library: every open network that uses it follows.
class OpenNetworksForKey : public LibKeyRefresh {
protected:
  // A key of library 1 ("Lib" in the folder as given) whose code moved on.
  TChangedLibraryKey ChangedKey(int typecode, int subclass, const QString &name, int32_t newCode,
                                const QString &folder, const QString &library = QStringLiteral("Lib")) {
    TChangedLibraryKey key;
    key.CodeChanged = true;
    key.TypeCode = typecode;
    key.Subclass = subclass;
    key.KeyName = name;
    key.LibraryFolder = folder;
    key.LibraryName = library;
    key.NewCode = newCode;
    return key;
  }
  TChangedLibraryKey CableKey(const QString &folderCase) {
    return ChangedKey(tcCable, 0, "CAB", Code(1, 4), folderCase, "lib");
  }
  // The network row names library 1 by its full path, as the check leaves it.
  void NameLibraryInFull() {
    TNetworkLibraryPair libraries;
    ASSERT_TRUE(libraries.Open(Net));
  }
};

TEST_F(OpenNetworksForKey, ElementsOfTheKeyTakeTheNewCodeAndName) {
  AddKey(1, "CAB", tcCable, 0, 4);
  AddKeyed(tcCable, 1, "C1", Code(1, 3));
  AddElement(1795, 1, "", {{"KEY1CODE", Code(1, 2)}, {"KEY1LIB", 1}, {"PARENTTC", tcInductionMachine}});
  AddKeyed(tcCable, 2, "C2", Code(2, 3));
  NameLibraryInFull();
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  Boxes.QueueAnswer(mbYes);
  // The folder as the manager names it, in other letters' case.
  UpdateOpenNetworksForKey(*Main, CableKey(LibraryFolder().toUpper()));
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 4));
  EXPECT_EQ(ElementInt(1795, 1, "KEY1CODE"), Code(1, 4));
  EXPECT_EQ(ElementInt(tcCable, 2, "KEY1CODE"), Code(2, 3));
  EXPECT_EQ(window->ChangeFlags() & 8, 8);
}

TEST_F(OpenNetworksForKey, NoToTheQuestionChangesNoNetwork) {
  AddKey(1, "CAB", tcCable, 0, 4);
  AddKeyed(tcCable, 1, "C1", Code(1, 3));
  NameLibraryInFull();
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  Boxes.QueueAnswer(mbNo);
  UpdateOpenNetworksForKey(*Main, CableKey(LibraryFolder()));
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 3));
  EXPECT_EQ(window->ChangeFlags(), 0);
}

TEST_F(OpenNetworksForKey, AnUnusedHarmonicKeyStillPutsTheHarmonicResultsOutOfDate) {
  NameLibraryInFull();
  for (int studyType : {stLoadflow, stHarmonicInjection, stG54})
    AddRow(WorkingTableName(TNetworkTableKind::SR, Net, State),
           {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", studyType}, {"STUDYSEQ", 1}, {"STUDYSTAGE", 0}, {"STATUSCODE", 0}});
  TNetDiagWin *window = Open();
  ASSERT_NE(window, nullptr);
  Boxes.QueueAnswer(mbYes);
  UpdateOpenNetworksForKey(*Main, ChangedKey(tcHarmonicData, 2, "HARM", Code(30, 2), LibraryFolder()));
  TTable results(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::SR, Net, State));
  results.Open();
  std::map<int, int> status;
  for (results.First(); !results.Eof(); results.Next())
    status[results.FieldByName("STUDYTYPE").AsInteger()] = results.FieldByName("STATUSCODE").AsInteger();
  EXPECT_EQ(status, (std::map<int, int>{{stLoadflow, 0}, {stHarmonicInjection, 1}, {stG54, 1}}));
}


TEST_F(OpenNetworksForKey, TwoWindowsOnOneStateAreUpdatedOnce) {
  // The state has a dependant, so each update first asks whether to leave the network as it is.
  Master->AddState(State + 1, State);
  AddKey(1, "CAB", tcCable, 0, 4);
  AddKeyed(tcCable, 1, "C1", Code(1, 3));
  NameLibraryInFull();
  TNetDiagWin *first = Open();
  TNetDiagWin *second = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  Boxes.Clear();
  Boxes.QueueAnswer(mbYes); // update the networks
  Boxes.QueueAnswer(mbYes); // leave this one as it is
  UpdateOpenNetworksForKey(*Main, CableKey(LibraryFolder()));
  int placed = 0;
  const QString leave = FormatMessageText(2, 14000, 25, {first->NetworkName()}, placed);
  const std::vector<QString> texts = Boxes.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), leave), 1);
  EXPECT_EQ(ElementInt(tcCable, 1, "KEY1CODE"), Code(1, 3));
  EXPECT_EQ(first->ChangeFlags() | second->ChangeFlags(), 0);
}

// A synchronous machine's step-up transformer follows its key by either path: the windings
// take the new connections and the neutral earths they imply, chained from the machine.
class MachineStepUpRefresh : public OpenNetworksForKey, public ::testing::WithParamInterface<bool> {
protected:
  static constexpr int StepUp = 2052, StepUpW1 = 2089, StepUpW2 = 2090;
  // Machine 1's chain: step-up, its windings (winding 1 star-earthed with neutral 1, winding 2
  // delta), the machine's own neutral 4, then neutral 1. Its step-up key 10 moved from version
  // 1 to 2, where winding 1 is delta and winding 2 star-earthed.
  void AddMachine() {
    AddKey(5, "GEN", tcSynchronousMachine, 0, 1);
    AddKeyed(tcSynchronousMachine, 1, "G1", Code(5, 1), {{"CHILDTC", StepUp}, {"CHILDSEQ", 1}});
    AddElement(StepUp, 1, "", {{"KEY1CODE", Code(10, 1)}, {"KEY1LIB", 1}, {"LIBKEY1", "STEPUP"}, {"INTVAL1", 1},
                               {"INTVAL2", 2}, {"PARENTTC", tcSynchronousMachine}, {"PARENTSEQ", 1},
                               {"CHILDTC", StepUpW1}, {"CHILDSEQ", 1}});
    AddElement(StepUpW1, 1, "", {{"INTVAL1", 5}, {"INTVAL2", 1}, {"INTVAL3", 1}, {"PARENTTC", StepUp}, {"PARENTSEQ", 1},
                                 {"CHILDTC", StepUpW2}, {"CHILDSEQ", 1}});
    AddElement(StepUpW2, 1, "", {{"INTVAL1", 3}, {"INTVAL2", 1}, {"INTVAL3", 0}, {"PARENTTC", StepUp}, {"PARENTSEQ", 1},
                                 {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 4}});
    AddNeutral(4, tcSynchronousMachine, 1, 0, 2.0, tcNeutralEarth, 1);
    AddNeutral(1, StepUpW1, 1, 0, 3.0);
    AddKey(10, "STEPUP", tcTransformer, 2, 2);
    AddTransformerKeyVersion(10, 1, 1, {5, 3});
    AddKeyData(10, 2, 0, tcTransformer, {{"INTVAL3", 2}});
    AddKeyData(10, 2, 1, tcTransformer, {{"INTVAL1", 3}, {"INTVAL2", 2}});
    AddKeyData(10, 2, 2, tcTransformer, {{"INTVAL1", 1}, {"INTVAL2", 2}});
  }
};

TEST_P(MachineStepUpRefresh, WindingsAndNeutralEarthsFollowTheKey) {
  AddMachine();
  if (GetParam()) {
    OpenAndUpdate();
  } else {
    NameLibraryInFull();
    ASSERT_NE(Open(), nullptr);
    Boxes.QueueAnswer(mbYes);
    UpdateOpenNetworksForKey(*Main, ChangedKey(tcTransformer, 2, "STEPUP", Code(10, 2), LibraryFolder()));
  }
  EXPECT_EQ(ElementInt(StepUp, 1, "KEY1CODE"), Code(10, 2));
  // The machine's own key is another's: untouched.
  EXPECT_EQ(ElementInt(tcSynchronousMachine, 1, "KEY1CODE"), Code(5, 1));
  // Winding 1, star-earthed to delta: its neutral is retired and no longer named.
  EXPECT_EQ(ElementInt(StepUpW1, 1, "INTVAL1"), 3);
  EXPECT_EQ(ElementInt(StepUpW1, 1, "INTVAL2"), 2);
  EXPECT_EQ(ElementInt(StepUpW1, 1, "INTVAL3"), 0);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 1, "RECTYPE", -1), -1);
  // Winding 2, delta to star: a new neutral of the next free number, on the machine's chain's
  // end, named by its winding.
  EXPECT_EQ(ElementInt(StepUpW2, 1, "INTVAL1"), 1);
  EXPECT_EQ(ElementInt(StepUpW2, 1, "INTVAL3"), 5);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 5, "PARENTTC"), StepUpW2);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 5, "PARENTSEQ"), 1);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 1, "CHILDTC", -1), tcNeutralEarth);
  EXPECT_EQ(ElementInt(tcNeutralEarth, 1, "CHILDSEQ", -1), 5);
  // The machine's own neutral is left as it was.
  EXPECT_EQ(ElementInt(tcNeutralEarth, 4, "RECTYPE"), 0);
  EXPECT_EQ(ElementReal(tcNeutralEarth, 4, "REALVAL1"), 2.0);
}

INSTANTIATE_TEST_SUITE_P(ByPath, MachineStepUpRefresh, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "FromTheSupersededList" : "FromTheLibraryManager");
                         });

} // namespace
