#include "library/check/ReselectorForm.h"

#include "library/check/LibSelect.h"
#include "tests/support/LibraryCheckFixture.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The keys of network 12, state 3 that a new library 1 must serve, and a candidate library
// "Alt" beside the network's own.
class Reselector : public LibraryCheckTest {
protected:
  void SetUp() override {
    LibraryCheckTest::SetUp();
    const TDatabase library(LibraryFolder());
    library.CreateTable(QStringLiteral("Alt") + KeyTableSuffix, LibraryKeyTableSchema());
    library.CreateTable(QStringLiteral("Alt") + DataTableSuffix, LibraryDataTableSchema());
    LibraryChooser() = [this](QString &name, QString &folder, bool) {
      name = "Alt";
      folder = LibraryFolder();
      return true;
    };
  }
  void TearDown() override {
    LibraryChooser() = nullptr;
    LibraryCheckTest::TearDown();
  }
  void AddUse(int typecode, int seqNo, int32_t code, const QString &keyName, int library = 1, const TValues &more = {}) {
    TValues values{{"KEY1CODE", code}, {"KEY1LIB", library}, {"LIBKEY1", keyName}};
    values.insert(values.end(), more.begin(), more.end());
    AddElement(typecode, seqNo, QString("E%1").arg(seqNo), values);
  }
  std::unique_ptr<TReselectorForm> Loaded(int library = 1) {
    auto form = std::make_unique<TReselectorForm>();
    form->LoadKeys(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, Net, State), library);
    return form;
  }
  // Tests "Alt" as the choice; true when it serves every key.
  bool Test(TReselectorForm &form) {
    form.ChooseLibrary("Alt", LibraryFolder());
    return form.TestLibrary();
  }
};

TEST_F(Reselector, ANetworkUsingNoKeyOfTheLibraryHasNoneToFind) {
  AddUse(tcCable, 1, Code(1, 1), "CAB", 2);
  AddElement(tcBusbar, 1, "BB1", {{"KEY1CODE", Code(2, 1)}, {"KEY1LIB", 1}, {"LIBKEY1", "HARM"}});
  EXPECT_EQ(Loaded(1)->Count(), 0);
  EXPECT_EQ(Loaded(2)->Count(), 1);
}

TEST_F(Reselector, AKeyUsedAtTwoVersionsNeedsTheHigherOne) {
  AddUse(tcCable, 1, Code(7, 2), "CAB");
  AddUse(tcCable, 2, Code(7, 5), "CAB");
  const auto form = Loaded();
  ASSERT_EQ(form->Count(), 1);
  EXPECT_EQ(form->Keys()[0].KeyVersion, 5);
  AddKey(7, "CAB", tcCable, 0, 3, KeyStatusLive, "Alt");
  EXPECT_FALSE(Test(*form));
  EXPECT_TRUE(form->output_memo_box->toPlainText().startsWith("Key not found: CAB\n\nThe library is not compatible"))
      << form->output_memo_box->toPlainText().toStdString();
  EXPECT_TRUE(form->TBut_Print->isEnabled());
}

TEST_F(Reselector, AServingLibraryIsAcceptedWhateverItsKeysStatus) {
  AddUse(tcCable, 1, Code(7, 2), "CAB");
  AddUse(tcCable, 2, Code(7, 5), "CAB");
  // A deleted key of the right id, kind and version counts as found.
  AddKey(7, "CAB", tcCable, 0, 5, KeyStatusDeleted, "Alt");
  EXPECT_TRUE(Test(*Loaded()));
}

TEST_F(Reselector, SlotsOfMachinesAndDevicesNeedTheirKindAndVariant) {
  AddElement(tcSynchronousMachine, 1, "G1",
             {{"KEY1CODE", Code(1, 1)}, {"KEY1LIB", 1}, {"LIBKEY1", "GEN"}, {"KEY2CODE", Code(2, 1)}, {"KEY2LIB", 1},
              {"LIBKEY2", "AVR"}, {"KEY3CODE", Code(3, 1)}, {"KEY3LIB", 2}, {"LIBKEY3", "GOV"}});
  AddUse(tcProtectionDevice, 1, Code(4, 1), "TRIP", 1, {{"INTVAL1", 17}});
  AddUse(tcProtectionDevice, 2, Code(5, 1), "RELAY", 1, {{"INTVAL1", 3}});
  AddUse(tcTransformer, 1, Code(6, 1), "TX", 1, {{"INTVAL2", 3}});
  const auto form = Loaded();
  std::vector<std::tuple<int, int, int>> keys;
  for (const TKeyToFind &k : form->Keys())
    keys.emplace_back(k.LibraryTypeCode, k.Subclass, k.KeyId);
  const std::vector<std::tuple<int, int, int>> expected{{tcTransformer, 3, 6}, {tcSynchronousMachine, 0, 1},
                                                        {tcProtectionDevice, 3, 5}, {tcProtectionDevice, 17, 4},
                                                        {tcAvr, 0, 2}};
  EXPECT_EQ(keys, expected);
}

TEST(LibraryKeyServes, MatchesIdKindVersionAndTheVariantThatMatters) {
  struct TCase {
    const char *What;
    TLibraryKeyRow Row;
    TKeyToFind Key;
    bool Serves;
  };
  const TCase cases[] = {
      {"same", {9, 3, 11, 3}, {11, 3, 9, 3, ""}, true},
      {"newer in the library", {9, 4, 11, 3}, {11, 3, 9, 3, ""}, true},
      {"older in the library", {9, 2, 11, 3}, {11, 3, 9, 3, ""}, false},
      {"other id", {8, 3, 11, 3}, {11, 3, 9, 3, ""}, false},
      {"other kind", {9, 3, 3, 3}, {11, 3, 9, 3, ""}, false},
      {"relay of another subclass", {9, 3, 11, 4}, {11, 3, 9, 3, ""}, false},
      {"trip unit of any subclass", {9, 3, 11, 5}, {11, 17, 9, 3, ""}, true},
      {"no subclass asked", {9, 3, 3, 2}, {3, 0, 9, 3, ""}, true},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(LibraryKeyServes(c.Row, c.Key), c.Serves) << c.What;
}

TEST_F(Reselector, AReadOnlyLibraryIsWarnedAboutAndStillAccepted) {
  AddUse(tcCable, 1, Code(7, 2), "CAB");
  AddKey(7, "CAB", tcCable, 0, 2, KeyStatusLive, "Alt");
  const QString keyTable = LibraryFolder() + "Alt" + KeyTableSuffix;
  QFile::setPermissions(keyTable, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  const auto form = Loaded();
  form->ChooseLibrary("Alt", LibraryFolder());
  form->But_OKClick();
  QFile::setPermissions(keyTable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("read-only"));
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(Reselector, ADamagedLibraryIsRefusedWithTheReason) {
  AddUse(tcCable, 1, Code(7, 2), "CAB");
  QFile::remove(LibraryFolder() + "Alt" + KeyTableSuffix);
  QFile damaged(LibraryFolder() + "Alt" + KeyTableSuffix);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a table");
  damaged.close();
  const auto form = Loaded();
  EXPECT_FALSE(Test(*form));
  EXPECT_TRUE(form->output_memo_box->toPlainText().contains("The library is not compatible with this network."));
}

} // namespace
