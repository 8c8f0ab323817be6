#include "foundation/LibraryReadScope.h"

#include "platform/tables/DBEngineError.h"
#include "tests/support/WorkingTablesFixture.h"

namespace {

class LibraryReadScopeTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    FTimeout = TSession::Default().LockTimeoutMs();
    // A writer kept out gives up at once.
    TSession::Default().SetLockTimeoutMs(50);
    AddElement(1, 1, "BUS1");
  }
  void TearDown() override {
    TSession::Default().SetLockTimeoutMs(FTimeout);
    WorkingTablesTest::TearDown();
  }
  QString Elements() const { return WorkingTableName(TNetworkTableKind::ED, Net, State); }
  // Appends an element through a cursor of its own; false when the file is kept from it.
  bool Write(int seqNo) {
    TTable table(TDatabase(Folder()), Elements());
    table.Open();
    table.Append();
    for (const auto &[field, value] : TValues{{"NETID", Net}, {"STATEID", State}, {"TYPECODE", 1}, {"SEQNO", seqNo},
                                                  {"PHASE", 0}, {"RECTYPE", 0}})
      table.FieldByName(field).SetValue(value);
    try {
      table.Post();
    } catch (const EDBEngineError &) {
      table.Cancel();
      return false;
    }
    return true;
  }
  int FTimeout = 0;
};

} // namespace

// A scope that holds its reads takes each file once for its whole life: a writer waits until
// the scope ends, and is let in then. One that does not hold them keeps nobody out.
TEST_F(LibraryReadScopeTest, AHoldingScopeKeepsWritersOutUntilItEnds) {
  TTable elements(TDatabase(Folder()), Elements());
  elements.Open();
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "holding" : "not holding");
    const int seqNo = hold ? 2 : 3;
    {
      const TLibraryReadScope scope(hold);
      ASSERT_EQ(TLibraryReadScope::Current(), &scope);
      EXPECT_EQ(scope.HoldsReads(), hold);
      TTable &second = *TSecondCursor(elements, "walk");
      EXPECT_TRUE(second.Locate("TYPECODE;SEQNO", {1, 1}));
      EXPECT_EQ(second.FieldByName("ELEMENT_NAME").AsString(), "BUS1");
      // The same cursor serves the next reader of the same use.
      EXPECT_EQ(&*TSecondCursor(elements, "walk"), &second);
      EXPECT_EQ(Write(seqNo), !hold);
    }
    EXPECT_EQ(TLibraryReadScope::Current(), nullptr);
    if (hold)
      EXPECT_TRUE(Write(seqNo));
    elements.Refresh();
    EXPECT_TRUE(elements.Locate("TYPECODE;SEQNO", {1, seqNo}));
  }
}
