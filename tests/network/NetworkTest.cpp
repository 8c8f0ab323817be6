#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"

#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "library/core/LibraryTables.h"
#include "network/NetworkKey.h"
#include "network/ViewingOptions.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Table.h"
#include "platform/tables/Database.h"
#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/ImportantDocument.h"
#include "tests/support/ProductKey.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// A handler standing for any kind; reading a record marks it changed, as a handler that
// corrects what it reads does.
class TTestHandler : public TElement {
public:
  explicit TTestHandler(int32_t typecode) : TElement(typecode, 1) {}
  void ReadTypeFields(TDrawElementRec &rec, TTable &, TTable &) override {
    rec.Width = rec.Height = 10;
    MarkModified(rec);
  }
};

// Each start of the progress display with its steps and the steps done until the next start;
// the ends counted.
class TRecordedProgress : public TNetworkProgress {
public:
  struct TRun {
    QString Caption;
    int Steps = -1;
    int Done = 0;
  };
  void Start(const QString &caption, int steps) override { Runs.push_back({caption, steps}); }
  void Step() override { ++Runs.back().Done; }
  void End() override { ++Ends; }
  std::vector<TRun> Runs;
  int Ends = 0;
};

// Network 12, data state 3, with the busbars, lines, switches and motors read by a test
// handler.
class NetworkTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    const TMaker test = [](int32_t code) { return std::make_unique<TTestHandler>(code); };
    UseHandlers({{tcBusbar, test}, {tcLine, test}, {tcSwitch, test}, {tcInductionMachine, test}});
  }

  // Busbars 1 and 2 and line 1 between them.
  void SmallNetwork(const TValues &lineMore = {}) {
    AddElement(tcBusbar, 1, "BB1", {{"REALVAL1", 11.0}, {"CONTROL", 0}});
    AddElement(tcBusbar, 2, "BB2", {{"REALVAL1", 33.0}, {"CONTROL", 0}});
    TValues line{{"BUSBAR1", 1}, {"BUSBAR2", 2}};
    line.insert(line.end(), lineMore.begin(), lineMore.end());
    AddElement(tcLine, 1, "L1", line);
    AddGraphics(tcBusbar, 1, {100, 100}, {{100, 100}, {300, 100}});
    AddGraphics(tcBusbar, 2, {100, 400}, {{100, 400}, {300, 400}});
    AddGraphics(tcLine, 1, {0, 0}, {{150, 100}, {150, 250}, {200, 250}, {200, 400}});
  }

  void SetLibraries(const QString &library1, const QString &library2 = {}) {
    TTable nt(Folder(), WorkingTableName(TNetworkTableKind::NT, Net));
    nt.Open();
    nt.First();
    nt.Edit();
    nt.FieldByName("LIBRARY_1").SetAsString(library1);
    nt.FieldByName("LIBRARY_2").SetAsString(library2);
    nt.Post();
  }

  struct TWindow {
    THeaderCollection Headers;
    TProtLinkColl Links;
    THotspotCollection Hotspots;
  };
  bool Load(TNetwork &network, TWindow &window) {
    bool modified = false;
    return network.Load(window.Headers, window.Links, modified, State, window.Hotspots);
  }
};

} // namespace

TEST_F(NetworkTest, DataStateLoadsIntoRecordsHeadersAndHotspotsWithItsExtent) {
  SmallNetwork();
  AddRow(WorkingTableName(TNetworkTableKind::TX, Net), {{"NETID", Net}, {"SEQNO", 1}, {"RECTYPE", 1}, {"TEXT", "no handler"}});
  TNetwork network(1, Net);
  TRecordedProgress progress;
  network.SetProgress(&progress);
  TWindow window;
  ASSERT_TRUE(Load(network, window)) << Boxes.Texts().size();
  EXPECT_TRUE(network.Loaded);
  EXPECT_FALSE(network.DatabaseErrors);
  EXPECT_TRUE(Boxes.Texts().empty()) << (Boxes.Texts().empty() ? QString() : Boxes.Texts()[0]);
  ASSERT_EQ(network.DrawRecords->Count(), 3);
  EXPECT_EQ(window.Headers.Count(), 3);
  const TDrawElementRec *line = network.DrawRecords->FindElement(tcLine, 1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->LineSections, 3);
  EXPECT_EQ((*line->PointList)[3], QPoint(200, 400));
  // Four line points and the symbol of each of the three elements.
  EXPECT_NE(window.Hotspots.IndexOf(tcLine, 1, 4), -1);
  EXPECT_NE(window.Hotspots.IndexOf(tcBusbar, 2, hkSymbol), -1);
  // The farthest point is the second busbar's end (300, 400); the symbols are 10 wide.
  EXPECT_EQ(network.Extent, QPoint(300, 410));
  EXPECT_EQ(network.GetExtent(), QPoint(350, 460));
  EXPECT_EQ(network.Segments->Count(), 3);
  // The key lists the busbars' two voltages; busbars take their colours from these levels.
  EXPECT_EQ(network.VoltageLevelKey->Count(), 2);
  EXPECT_EQ(CurrentVoltageLevels(), network.VoltageLevels.get());
  // A saved network loads without marking what it reads as changed.
  EXPECT_FALSE(line->Changed);
  EXPECT_FALSE(NetworkLoading());
  ASSERT_EQ(progress.Runs.size(), 1u);
  EXPECT_EQ(progress.Runs[0].Caption, "Loading Data");
  EXPECT_EQ(progress.Runs[0].Steps, 4);
  EXPECT_EQ(progress.Runs[0].Done, 4);
  EXPECT_EQ(progress.Ends, 1);
}

// The database check marks a row without its graphics row as killed; when another program
// keeps the check from saving that repair, the row is still live and stops the load.
// The key lists the levels of the busbar rows the table holds with CONTROL above -1, deleted
// rows among them, whatever the handlers write as the rows load; a busbar without a voltage adds
// none. Default levels: 0.4 kV is level 0, 11 kV level 3, 33 kV level 4, 132 kV level 6.
TEST_F(NetworkTest, VoltageKeyListsTheLevelsOfTheBusbarRowsNotKilled) {
  SmallNetwork();
  AddElement(tcBusbar, 3, "DELETED", {{"REALVAL1", 0.4}, {"RECTYPE", -1}, {"CONTROL", 0}});
  AddElement(tcBusbar, 4, "KILLED", {{"REALVAL1", 132.0}, {"RECTYPE", -1}, {"CONTROL", -1}});
  AddElement(tcBusbar, 5, "NOVOLTAGE", {{"CONTROL", 0}});
  for (int seq : {3, 4, 5})
    AddGraphics(tcBusbar, seq, {100 * seq, 700}, {{100 * seq, 700}, {100 * seq + 50, 700}},
                seq == 5 ? TValues{} : TValues{{"RECTYPE", -1}});
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  EXPECT_FALSE(network.DatabaseErrors);
  ASSERT_EQ(network.VoltageLevelKey->Count(), 3);
  const std::array levels{0, 3, 4};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(network.VoltageLevelKey->GetItem(i).LevelIndex, levels[size_t(i)]);
}

TEST_F(NetworkTest, LiveRowWithoutGraphicsStopsTheLoad) {
  SmallNetwork();
  AddElement(tcLine, 5, "NOGR", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  TTable other(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
  other.Open();
  other.StartTransaction();
  other.First();
  other.Edit();
  other.FieldByName("DESCRIPTION").SetAsString("held by another program");
  other.Post();
  const int timeout = TSession::Default().LockTimeoutMs();
  TSession::Default().SetLockTimeoutMs(0);
  TNetwork network(1, Net);
  TWindow window;
  const bool loaded = Load(network, window);
  TSession::Default().SetLockTimeoutMs(timeout);
  other.Rollback();
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(network.Loaded);
  EXPECT_TRUE(network.DatabaseErrors);
  ASSERT_FALSE(Boxes.Texts().empty());
  int count = 0;
  EXPECT_EQ(Boxes.Texts().back(), FormatMessageText(2, 4000, 5, {"2", "5"}, count));
}

TEST_F(NetworkTest, KilledRowWithoutGraphicsIsPassedOver) {
  SmallNetwork();
  AddElement(tcLine, 5, "KILLED", {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
  TNetwork network(1, Net);
  TWindow window;
  EXPECT_TRUE(Load(network, window));
  EXPECT_TRUE(network.DatabaseErrors);
  EXPECT_EQ(network.DrawRecords->FindElement(tcLine, 5), nullptr);
  EXPECT_EQ(network.DrawRecords->Count(), 3);
}

// An element deleted in this state and a live row of the same key after it.
// Bit value 2 of the product key's "Debug Control" has the load's database check say how many
// minor errors it found; without that bit the load passes over them in silence.
TEST_F(NetworkTest, DebugControlDecidesWhetherTheLoadReportsMinorErrors) {
  SmallNetwork();
  // A busbar never has a child: a minor error that neither stops nor changes the load.
  AddElement(tcBusbar, 3, "BB3", {{"REALVAL1", 11.0}, {"CONTROL", 0}, {"CHILDTC", tcLine}, {"CHILDSEQ", 1}});
  AddGraphics(tcBusbar, 3, {100, 600}, {{100, 600}, {300, 600}});
  const QString counted = "The database check found 1 minor errors.";
  const struct {
    const char *Name;
    std::optional<int> DebugControl;
    bool Reported;
  } cases[] = {
      {"not set", std::nullopt, false},
      {"other bits only", 5, false},
      {"bit value 2", 2, true},
      {"bit value 2 among others", 7, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.DebugControl) {
      TqvRegistry reg(pkLocalMachine, raAll);
      reg.SetCurSubKey(ProductKey);
      reg.WriteInteger("Debug Control", *c.DebugControl);
    }
    Boxes.Clear();
    TNetwork network(1, Net);
    TWindow window;
    ASSERT_TRUE(Load(network, window));
    EXPECT_EQ(network.DrawRecords->Count(), 4);
    const std::vector<QString> texts = Boxes.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [&](const QString &t) { return t.trimmed() == counted; }),
              c.Reported ? 1 : 0);
  }
}

TEST_F(NetworkTest, DeletedThenLiveRowsOfOneKey) {
  SmallNetwork({{"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  for (int rectype : {-1, 0}) {
    AddElement(tcSwitch, 1, "SW", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"RECTYPE", rectype}});
    AddElement(tcLine, 2, "L2", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"RECTYPE", rectype}});
    const int x = rectype < 0 ? 10 : 500;
    AddGraphics(tcSwitch, 1, {x, 100}, {}, {{"RECTYPE", rectype}});
    AddGraphics(tcLine, 2, {0, 0}, {{x, 100}, {x, 400}}, {{"RECTYPE", rectype}});
  }
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  // The switch stays out; the line is drawn from its live graphics row.
  EXPECT_EQ(network.DrawRecords->FindElement(tcSwitch, 1), nullptr);
  const TDrawElementRec *line = network.DrawRecords->FindElement(tcLine, 2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ((*line->PointList)[0], QPoint(500, 100));
}

TEST_F(NetworkTest, SwitchWithGraphicsButNoRowInThisStateGetsAHiddenHeader) {
  SmallNetwork();
  AddGraphics(tcSwitch, 4, {120, 120});
  AddGraphics(tcSwitch, 5, {120, 120}, {}, {{"CONTROL", -1}});
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  const TElementHeaderRec *hidden = window.Headers.FindElement(tcSwitch, 4);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->SymbolHidden);
  EXPECT_EQ(window.Headers.FindElement(tcSwitch, 5), nullptr);
  EXPECT_EQ(network.DrawRecords->FindElement(tcSwitch, 4), nullptr);
}

// The sample network's first substation with the program's handlers: a transformer whose
// windings reach busbars 1 and 2 each through a breaker at the busbar end of the winding's
// lead; the transformer's chain runs through winding 1, its breaker, winding 2 and its breaker.
TEST_F(NetworkTest, SwitchesUnderTransformerWindingsLoadWithTheirDrawnRecords) {
  UseStandardHandlers();
  AddBusbar(1, {100, 300}, 150, 6, 11);
  AddBusbar(2, {100, 500}, 300, 6, 0.4);
  const int32_t key = AddLibraryRecord(11, tcTransformer, 1, {{"REALVAL2", 11}});
  AppendEd(tcTransformer, 1, "TX-A", 0, 0, {},
           {{"INTVAL2", 2}, {"KEY1LIB", 1}, {"KEY1CODE", key}, {"CHILDTC", tcWinding1}, {"CHILDSEQ", 1}});
  AppendEd(tcWinding1, 1, "", 1, 0, {},
           {{"INTVAL1", 3}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 2}});
  AppendEd(tcSwitch, 2, "CB-HV", 1, 0, {},
           {{"INTVAL1", 1}, {"INTVAL3", 0}, {"PARENTTC", tcWinding1}, {"PARENTSEQ", 1}, {"CHILDTC", tcWinding2}, {"CHILDSEQ", 1}});
  AppendEd(tcWinding2, 1, "", 2, 0, {},
           {{"INTVAL1", 1}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  AppendEd(tcSwitch, 1, "CB-LV", 2, 0, {}, {{"INTVAL1", 1}, {"INTVAL3", 0}, {"PARENTTC", tcWinding2}, {"PARENTSEQ", 1}});
  AppendGr(tcTransformer, 1, {136, 396}, {});
  AppendGr(tcWinding1, 1, {136, 396}, {{160, 396}, {160, 320}, {160, 303}});
  AppendGr(tcWinding2, 1, {136, 396}, {{160, 444}, {160, 480}, {160, 500}});
  AppendGr(tcSwitch, 2, {152, 308}, {}, {{"ORIENTATION", 1}});
  AppendGr(tcSwitch, 1, {152, 484}, {}, {{"ORIENTATION", 3}});
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  EXPECT_FALSE(network.DatabaseErrors);
  const struct {
    int32_t SeqNo, Winding;
  } switches[] = {{1, tcWinding2}, {2, tcWinding1}};
  for (const auto &sw : switches) {
    SCOPED_TRACE(sw.SeqNo);
    const TElementHeaderRec *header = window.Headers.FindElement(tcSwitch, sw.SeqNo);
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->SymbolHidden);
    const TDrawElementRec *rec = network.DrawRecords->FindElement(tcSwitch, sw.SeqNo);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::pair(rec->ParentTypecode, rec->ParentSeqNo), std::pair(sw.Winding, 1));
    EXPECT_NE(window.Hotspots.IndexOf(tcSwitch, sw.SeqNo, hkSymbol), -1);
  }
  EXPECT_TRUE(Boxes.Texts().empty()) << (Boxes.Texts().empty() ? QString() : Boxes.Texts()[0]);
}

TEST_F(NetworkTest, CableInsideAMotorMarksItsConnectionDashedWhenLive) {
  SmallNetwork();
  AddElement(tcInductionMachine, 1, "M1", {{"BUSBAR1", 1}});
  AddElement(tcInductionMachine, 2, "M2", {{"BUSBAR1", 1}});
  AddGraphics(tcInductionMachine, 1, {150, 40}, {{150, 100}, {150, 40}});
  AddGraphics(tcInductionMachine, 2, {250, 40}, {{250, 100}, {250, 40}});
  const int cableInMotor = tcInductionMachine * 256 + tcCable;
  AddElement(cableInMotor, 1, "C1", {{"PARENTTC", tcInductionMachine}});
  AddElement(cableInMotor, 2, "C2", {{"PARENTTC", tcInductionMachine}, {"RECTYPE", -1}});
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  EXPECT_TRUE(window.Headers.FindElement(tcInductionMachine, 1)->DashedConnection);
  EXPECT_FALSE(window.Headers.FindElement(tcInductionMachine, 2)->DashedConnection);
}

TEST_F(NetworkTest, SecondWindowSharesTheNetworksRecords) {
  SmallNetwork();
  TNetwork network(1, Net);
  TWindow first, second;
  ASSERT_TRUE(Load(network, first));
  TDrawElementRec *line = network.DrawRecords->FindElement(tcLine, 1);
  line->SymbolX = 777; // an edit in the first window
  ASSERT_TRUE(Load(network, second));
  EXPECT_EQ(network.DrawRecords->Count(), 3);
  EXPECT_EQ(network.DrawRecords->FindElement(tcLine, 1), line);
  EXPECT_EQ(line->SymbolX, 777);
  EXPECT_EQ(network.Segments->Count(), 3);
  EXPECT_EQ(second.Headers.Count(), 3);
  EXPECT_EQ(second.Hotspots.Count(), first.Hotspots.Count());

  // A window switched to another state copies the records rather than sharing them.
  TNetwork other(2, Net);
  ASSERT_TRUE(other.CopyDrawRecords(*network.DrawRecords));
  EXPECT_TRUE(other.Loaded);
  TDrawElementRec *copy = other.DrawRecords->FindElement(tcLine, 1);
  ASSERT_NE(copy, line);
  (*copy->PointList)[0] = QPoint(1, 1);
  EXPECT_EQ((*line->PointList)[0], QPoint(150, 100));
}

TEST_F(NetworkTest, SavedGraphicsLoadAgain) {
  SmallNetwork();
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  TDrawElementRec *line = network.DrawRecords->FindElement(tcLine, 1);
  (*line->PointList)[1] = QPoint(150, 260);
  line->Changed = 1;
  // A record without a header in the window is not written.
  TDrawElementRec *busbar = network.DrawRecords->FindElement(tcBusbar, 2);
  busbar->SymbolX = 999;
  busbar->Changed = 1;
  window.Headers.Remove(tcBusbar, 2);
  network.ViewingOptions->GridX = 25;
  network.SaveGraphics(window.Headers);
  EXPECT_FALSE(line->Changed);
  EXPECT_TRUE(busbar->Changed);

  TNetwork again(2, Net);
  TWindow fresh;
  ASSERT_TRUE(Load(again, fresh));
  EXPECT_EQ((*again.DrawRecords->FindElement(tcLine, 1)->PointList)[1], QPoint(150, 260));
  EXPECT_EQ(again.DrawRecords->FindElement(tcBusbar, 2)->SymbolX, 100);
  EXPECT_EQ(again.ViewingOptions->GridX, 25);
}

// A network whose document levels were never worked out gets them on opening; only a level
// that shows something new marks it changed.
TEST_F(NetworkTest, LoadWorksOutDocumentLevelsAndMarksOnlyAChangedOne) {
  const QByteArray important = ImportantDocumentListBlob(Root());
  ASSERT_FALSE(important.isEmpty());
  SmallNetwork();
  // Opened first without documents, then with an important one on the line.
  struct TCase {
    bool Documented;
    int Line;
    bool Modified;
  } cases[] = {{false, 0, false}, {true, 2, true}};
  for (const TCase &c : cases) {
    if (c.Documented) {
      TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
      gr.Open();
      ASSERT_TRUE(gr.FindKey({Net, tcLine, 1}));
      gr.Edit();
      gr.FieldByName("DocList").SetAsBytes(important);
      gr.Post();
    }
    TNetwork network(1, Net);
    TRecordedProgress progress;
    network.SetProgress(&progress);
    TWindow window;
    bool modified = false;
    ASSERT_TRUE(network.Load(window.Headers, window.Links, modified, State, window.Hotspots));
    // The load's own progress, then the document pass's, one step per element.
    ASSERT_EQ(progress.Runs.size(), 2u) << c.Documented;
    EXPECT_EQ(progress.Runs[1].Caption, "Refresh Doc.Flags");
    EXPECT_EQ(progress.Runs[1].Steps, 3);
    EXPECT_EQ(progress.Runs[1].Done, 3);
    EXPECT_EQ(progress.Ends, 2);
    const TDrawElementRec &line = *network.DrawRecords->FindElement(tcLine, 1);
    EXPECT_EQ(line.DocListState, c.Line) << c.Documented;
    EXPECT_EQ(line.Changed, c.Modified ? 1 : 0) << c.Documented;
    EXPECT_EQ(network.DrawRecords->FindElement(tcBusbar, 1)->DocListState, 0) << c.Documented;
    EXPECT_EQ(modified, c.Modified) << c.Documented;
  }
}

// A test handler whose element rows carry one library key.
class TKeyedTestHandler : public TTestHandler {
public:
  explicit TKeyedTestHandler(int32_t typecode) : TTestHandler(typecode) { SetLibraryKeyCount(1); }
};

// The levels of library keys, from the element rows as they are stored: a key code held as a
// real number counts as the whole number the table gives for it (a documented key's code
// and six tenths as that key), not as the nearest one.
TEST_F(NetworkTest, LoadWorksOutDocumentLevelsFromTheLibraryKeysAsStored) {
  UseHandlers({{tcLine, [](int32_t code) { return std::make_unique<TKeyedTestHandler>(code); }}});
  const QByteArray important = ImportantDocumentListBlob(Root());
  ASSERT_FALSE(important.isEmpty());
  const int32_t documented = AddLibraryRecord(7, tcLine, 0, {});
  const int32_t plain = AddLibraryRecord(8, tcLine, 0, {});
  ASSERT_NO_FATAL_FAILURE(SetKeyDocList(TDatabase(LibraryFolder()), QStringLiteral("Lib"), 7, important));
  SmallNetwork({{"KEY1LIB", 1}, {"KEY1CODE", plain}});
  AddElement(tcLine, 2, "L2", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"KEY1LIB", 1}});
  AddGraphics(tcLine, 2, {0, 0}, {{500, 100}, {500, 400}});
  TQuery real(WorkingDBAlias);
  real.SetSQL({QStringLiteral("UPDATE %1 SET KEY1CODE = %2.6 WHERE TYPECODE = %3 AND SEQNO = 2")
                   .arg(SqlIdentifier(TSession::Default().Database(WorkingDBAlias),
                                      WorkingTableName(TNetworkTableKind::ED, Net, State)))
                   .arg(documented)
                   .arg(tcLine)});
  real.ExecSQL();
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  EXPECT_EQ(network.DrawRecords->FindElement(tcLine, 1)->DocListState, 0);
  EXPECT_EQ(network.DrawRecords->FindElement(tcLine, 2)->DocListState, 2);
}

// An element's level comes from its live graphics row, not from a deleted row of its key
// that comes first, whichever of the two holds the document list.
TEST_F(NetworkTest, LoadTakesTheDocumentLevelOfTheLiveGraphicsRow) {
  const QByteArray important = ImportantDocumentListBlob(Root());
  ASSERT_FALSE(important.isEmpty());
  // Lines 2 and 3 each with a deleted graphics row before the live one.
  struct TCase {
    int32_t Seq;
    bool OnLiveRow;
    int Level;
  } cases[] = {{2, true, 2}, {3, false, 0}};
  SmallNetwork();
  for (const TCase &c : cases) {
    AddElement(tcLine, c.Seq, QString("L%1").arg(c.Seq), {{"BUSBAR1", 1}, {"BUSBAR2", 2}});
    for (int rectype : {-1, 0}) {
      TValues more{{"RECTYPE", rectype}};
      if ((rectype == 0) == c.OnLiveRow)
        more.push_back({"DocList", important});
      AddGraphics(tcLine, c.Seq, {0, 0}, {{500, 100}, {500, 400}}, more);
    }
  }
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  for (const TCase &c : cases) {
    const TDrawElementRec *line = network.DrawRecords->FindElement(tcLine, c.Seq);
    ASSERT_NE(line, nullptr) << c.Seq;
    EXPECT_EQ(line->DocListState, c.Level) << c.Seq;
  }
  EXPECT_EQ(network.DrawRecords->FindElement(tcLine, 1)->DocListState, 0);
}

// The graphics save finds each element's row in its key order: the live row even when a
// deleted row of the element comes first (that one is left as it was), and an element whose
// row has gone gets a new one.
TEST_F(NetworkTest, SavedGraphicsGoToEachElementsLiveRow) {
  SmallNetwork();
  AddGraphics(tcBusbar, 2, {555, 555}, {}, {{"RECTYPE", -1}, {"IDXCOORD", 7}});
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  const auto rows = [&] {
    TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
    gr.Open();
    QStringList seen;
    for (gr.First(); !gr.Eof(); gr.Next())
      seen << QStringLiteral("%1/%2/%3:%4")
                  .arg(gr.FieldByName("TYPECODE").AsInteger())
                  .arg(gr.FieldByName("SEQNO").AsInteger())
                  .arg(gr.FieldByName("RECTYPE").AsInteger())
                  .arg(gr.FieldByName("IDXCOORD").AsInteger());
    return seen.join(' ');
  };
  {
    TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
    gr.Open();
    ASSERT_TRUE(gr.FindKey({Net, tcLine, 1}));
    gr.Delete();
  }
  network.DrawRecords->Walk(
      [](TDrawElementRec &rec) {
        rec.IdX = 100 * rec.Typecode + rec.SeqNo;
        rec.Changed = 1;
      },
      true);
  network.SaveGraphics(window.Headers);
  EXPECT_EQ(rows(), QStringLiteral("%1/1/0:%2 %1/2/-1:7 %1/2/0:%3 %4/1/0:%5")
                        .arg(tcBusbar)
                        .arg(100 * tcBusbar + 1)
                        .arg(100 * tcBusbar + 2)
                        .arg(tcLine)
                        .arg(100 * tcLine + 1));
}

struct TSeqNoCase {
  const char *Name;
  int32_t Typecode;
  int32_t Expected;
  int Count;
};

TEST_F(NetworkTest, SequenceNumbersForNewElements) {
  SmallNetwork({{"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
  // Lines 1, 2 and 4 (2 deleted): a line takes the first gap, 3.
  for (int seq : {2, 4}) {
    AddElement(tcLine, seq, "L", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"RECTYPE", seq == 2 ? -1 : 0}});
    AddGraphics(tcLine, seq, {0, 0}, {{150, 100}, {150, 400}}, {{"RECTYPE", seq == 2 ? -1 : 0}});
  }
  // Switches 1 and 3, the highest one deleted: a new switch still takes 4.
  for (int seq : {1, 3}) {
    const int rectype = seq == 3 ? -1 : 0;
    AddElement(tcSwitch, seq, "S", {{"PARENTTC", 2}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"RECTYPE", rectype}});
    AddGraphics(tcSwitch, seq, {150, 110}, {}, {{"RECTYPE", rectype}, {"CONTROL", rectype}});
  }
  AddElement(tcNeutralEarth, 2, "N2");
  AddElement(tcNeutralEarth, 6, "N6", {{"RECTYPE", -1}});
  AddRow(WorkingTableName(TNetworkTableKind::TX, Net), {{"NETID", Net}, {"SEQNO", 3}, {"RECTYPE", 1}});
  AddRow(WorkingTableName(TNetworkTableKind::TX, Net), {{"NETID", Net}, {"SEQNO", 8}, {"RECTYPE", 2}, {"STATEID", State}});
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  const TSeqNoCase cases[] = {
      {"line fills the lowest gap", tcLine, 3, 2},
      {"switch numbers are never used twice", tcSwitch, 4, 1},
      {"busbar after the last", tcBusbar, 3, 2},
      {"first motor", tcInductionMachine, 1, 0},
      {"neutral earth after the last row, deleted or not", tcNeutralEarth, 7, 1},
      {"text after the last text row", tcText, 9, 2},
  };
  for (const TSeqNoCase &c : cases) {
    SCOPED_TRACE(c.Name);
    int count = -1;
    EXPECT_EQ(network.NextSequenceNumber(c.Typecode, window.Headers, State, count), c.Expected);
    EXPECT_EQ(count, c.Count);
  }
}

TEST_F(NetworkTest, CountingGivesTheFirstFreeNumberOfTheShownElements) {
  SmallNetwork();
  for (int seq : {3, 4}) {
    AddElement(tcBusbar, seq, "B");
    AddGraphics(tcBusbar, seq, {100, 100 * seq}, {{100, 100 * seq}, {300, 100 * seq}});
  }
  TNetwork network(1, Net);
  TWindow window;
  ASSERT_TRUE(Load(network, window));
  int32_t firstFree = 0;
  int count = 0;
  network.CountElements(tcBusbar, window.Headers, firstFree, count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(firstFree, 5);
  window.Headers.Remove(tcBusbar, 2); // not shown in this window
  network.CountElements(tcBusbar, window.Headers, firstFree, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(firstFree, 2);
}

TEST_F(NetworkTest, LibrariesAreCheckedBeforeTheLoad) {
  SmallNetwork();
  const QString folder = LibraryFolder();
  TDatabase(folder).CreateTable(QString("Found") + DataTableSuffix, LibraryDataTableSchema());
  struct TCase {
    const char *Name;
    QString Library1, Library2;
    TMessageButton Answer;
    bool Loads;
    QString Asked; // the name shown in the question, empty when none is asked
  };
  const TCase cases[] = {
      {"second library empty", folder + "Found", "", mbYes, true, ""},
      {"bare name lies in the network database folder", "Found", "", mbYes, true, ""},
      {"missing library, no other chosen", folder + "Lost&Co", "", mbNo, false, folder + "Lost&&Co"},
      {"marker folder shows the file name", "___overwritten-path___/Gone", "", mbNo, false, "Gone"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    SetLibraries(c.Library1, c.Library2);
    Boxes.Clear();
    Boxes.QueueAnswer(c.Answer);
    TNetwork network(1, Net);
    TWindow window;
    EXPECT_EQ(Load(network, window), c.Loads);
    EXPECT_EQ(network.DatabaseErrors, !c.Loads);
    if (c.Asked.isEmpty())
      EXPECT_TRUE(Boxes.Texts().empty());
    else {
      ASSERT_FALSE(Boxes.Texts().empty());
      EXPECT_EQ(Boxes.Texts().front(),
                "Unable to locate the following library:\r\n\r\n" + c.Asked + "\r\n\r\nWould you like to select another?");
    }
  }
  SetLibraries("Found");
  TNetwork network(1, Net);
  EXPECT_EQ(network.LibraryName(1), folder + "Found");
  EXPECT_EQ(network.LibraryName(2), "");
}

TEST_F(NetworkTest, ChosenLibraryIsStoredAndMarksTheNetworkModified) {
  SmallNetwork();
  const QString folder = LibraryFolder();
  TDatabase(folder).CreateTable(QString("New'Lib") + DataTableSuffix, LibraryDataTableSchema());
  SetLibraries(folder + "Old");
  SetLibraryReselector([&](const QString &, const QString &table, const QString &elements, int n,
                           QString &chosenFolder, QString &file) {
    EXPECT_EQ(table, WorkingTableName(TNetworkTableKind::NT, Net));
    EXPECT_EQ(elements, WorkingTableName(TNetworkTableKind::ED, Net, State));
    EXPECT_EQ(n, 1);
    chosenFolder = folder;
    file = "New'Lib";
    return true;
  });
  Boxes.QueueAnswer(mbYes);
  TNetwork network(1, Net);
  TWindow window;
  bool modified = false;
  EXPECT_TRUE(network.Load(window.Headers, window.Links, modified, State, window.Hotspots));
  SetLibraryReselector({});
  EXPECT_TRUE(modified);
  EXPECT_EQ(network.LibraryName(1), folder + "New'Lib");
}

TEST_F(NetworkTest, TableNamesThatAreNoTableFileAreRefused) {
  TNetwork network(1, Net);
  QString one, two;
  for (const QString &name : {QString("NT000012.DB\" WHERE 1=1 --"), QString("../NT000012.DB"), QString("NT999.DB")})
    EXPECT_THROW(TNetwork::GetLibraryNames(QString(WorkingDBAlias), name, one, two), ENetwork) << name;
}

TEST_F(NetworkTest, DataStateQuestionsReadTheNetworkDatabase) {
  const QString netDb = Root() + "/netdb";
  QDir().mkpath(netDb);
  TSession::Default().AddAlias(QString(NetworkDBAlias), netDb);
  // Full paths, as the configuration gives them: nothing may land in the current folder.
  ProgramSettings.NetworkDBFile = netDb + "/Nets";
  ProgramSettings.WorkFolder = Folder();
  TDatabase(netDb).CreateTable("Nets_NT.DB", NetworkTableSchema(TNetworkTableKind::NT));
  // Network 12: state 0, state 4 derived from 0 and state 5 from 4; network 13 has a state 9.
  const int rows[][4] = {{12, 0, 1, 0}, {12, 4, 2, 0}, {12, 5, 2, 4}, {13, 9, 2, 0}};
  for (const auto &r : rows) {
    TTable t(netDb, "Nets_NT.DB");
    t.Open();
    t.Append();
    t.FieldByName("NETID").SetAsInteger(r[0]);
    t.FieldByName("STATEID").SetAsInteger(r[1]);
    t.FieldByName("RECTYPE").SetAsInteger(r[2]);
    t.FieldByName("PSTATE").SetAsInteger(r[3]);
    t.Post();
  }
  struct TCase {
    int32_t State;
    bool Other, Dependants;
  };
  const TCase cases[] = {{0, true, true}, {4, true, true}, {5, true, false}};
  TNetwork network(1, Net);
  for (const TCase &c : cases) {
    EXPECT_EQ(network.HasOtherDataStates(c.State, false), c.Other) << c.State;
    EXPECT_EQ(network.StateHasDependants(c.State, false), c.Dependants) << c.State;
  }
  EXPECT_TRUE(Boxes.Texts().empty());
  EXPECT_TRUE(network.StateHasDependants(4, true));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(5, 2000, 200));

  // A network database without its master table: the error is shown and the answer is yes.
  ProgramSettings.NetworkDBFile = netDb + "/Missing";
  Boxes.Clear();
  EXPECT_TRUE(network.HasOtherDataStates(0, false));
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  TSession::Default().DeleteAlias(QString(NetworkDBAlias));
  ProgramSettings.NetworkDBFile = QString();
}

namespace {

// Stands for a relay, whose data row names the switch it trips in INTVAL5.
class TLinkingHandler : public TTestHandler {
public:
  using TTestHandler::TTestHandler;
  void LoadProtectionLinks(TTable &ed, TProtLinkColl &links) override {
    links.AddLink(ed.FieldByName("SEQNO").AsInteger(), ed.FieldByName("PARENTTC").AsInteger(),
                  ed.FieldByName("PARENTSEQ").AsInteger(), tcSwitch, ed.FieldByName("INTVAL5").AsInteger(), false);
  }
};

} // namespace

TEST_F(NetworkTest, EachWindowGetsTheProtectionLinksOfTheLoadedDevices) {
  UseHandlers({{tcProtectionDevice, [](int32_t code) { return std::make_unique<TLinkingHandler>(code); }}});
  // Both relays hang on the line's chain of sub-records.
  SmallNetwork({{"CHILDTC", tcProtectionDevice}, {"CHILDSEQ", 1}});
  for (int32_t seq : {1, 2}) {
    TValues values{{"PARENTTC", tcLine}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL5", 10 + seq}};
    if (seq == 1)
      values.insert(values.end(), {{"CHILDTC", tcProtectionDevice}, {"CHILDSEQ", 2}});
    AddElement(tcProtectionDevice, seq, QString("R%1").arg(seq), values);
    AddGraphics(tcProtectionDevice, seq, {150, 140});
  }
  // Relay 2 is deleted in this state.
  TTable ed(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
  ed.Open();
  ASSERT_TRUE(ed.Locate("TYPECODE;SEQNO", {tcProtectionDevice, 2}));
  ed.Edit();
  ed.FieldByName("CONTROL").SetAsInteger(-1);
  ed.Post();
  ed.Close();
  TNetwork network(1, Net);
  TWindow first, second;
  ASSERT_TRUE(Load(network, first));
  ASSERT_TRUE(Load(network, second));
  for (const TWindow *window : {&first, &second}) {
    ASSERT_EQ(window->Links.Count(), 1);
    EXPECT_EQ(window->Links.GetItem(0), (TProtLinkRec{1, 11, tcSwitch, tcLine, 1, 0}));
  }
}

TEST_F(NetworkTest, StudyTextsOfOneRunAreTakenOutOfTheWindow) {
  TNetwork network(1, Net);
  network.DrawRecords = std::make_unique<TDrawRecordCollection>();
  THeaderCollection headers;
  struct TText {
    int32_t SeqNo, RecType, StateId, StudyType, StudySeq, StudyStage;
    bool Goes;
  } texts[] = {
      {1, 3, State, 5, 2, 1, true},  {2, 3, State, 5, 2, 2, false}, {3, 3, State, 5, 1, 1, false},
      {4, 3, State, 6, 2, 1, false}, {5, 3, 4, 5, 2, 1, false},     {6, 2, State, 0, 0, 0, false},
      {7, 3, State, 5, 2, 1, true},
  };
  for (const TText &t : texts) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tcText;
    rec->SeqNo = t.SeqNo;
    network.DrawRecords->Insert(std::move(rec));
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tcText;
    header->SeqNo = t.SeqNo;
    header->TextRecType = t.RecType;
    header->TextStateId = t.StateId;
    header->TextStudyType = t.StudyType;
    header->TextStudySeq = t.StudySeq;
    header->TextStudyStage = t.StudyStage;
    headers.Insert(std::move(header));
  }
  network.DeleteStudyTexts(headers, State, 5, 2, 1);
  for (const TText &t : texts) {
    EXPECT_EQ(headers.FindElement(tcText, t.SeqNo) == nullptr, t.Goes) << t.SeqNo;
    EXPECT_EQ(network.DrawRecords->FindElement(tcText, t.SeqNo) == nullptr, t.Goes) << t.SeqNo;
  }
}

TEST_F(NetworkTest, ClosingANetworkEmptiesItsSlot) {
  NetworkSlots()[2] = std::make_unique<TNetwork>(3, Net);
  TNetwork elsewhere(3, Net); // not the one the slot holds
  elsewhere.FormClose();
  EXPECT_NE(NetworkSlots()[2], nullptr);
  NetworkSlots()[2]->FormClose();
  EXPECT_EQ(NetworkSlots()[2], nullptr);
}
