#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"

#include "netdb/core/NetworkIds.h"
#include "network/TrWinding.h"
#include "tests/support/ElementHandlerFixture.h"
#include "tests/support/ImportantDocument.h"
#include "tests/support/RecordedTrace.h"

namespace {

// An attached kind whose placing on its parent moves its symbol 10 units right, as a parent's
// end that moved would.
class TShiftingHandler : public TElement {
public:
  explicit TShiftingHandler(int32_t typecode) : TElement(typecode, 1) {}
  void OnRenamed(TElementLinkRec &link, TDrawRecordCollection &, int mode, THeaderCollection &) override {
    link.DrawRec->SymbolX += 10;
    Modes.push_back(mode);
  }
  std::vector<int> Modes;
};

// A kind whose element rows carry one library key.
class TKeyedHandler : public TElement {
public:
  explicit TKeyedHandler(int32_t typecode) : TElement(typecode) { SetLibraryKeyCount(1); }
};

// The network passes over records made in the test, handed to a network of network 12.
class NetworkRefreshTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    Network = std::make_unique<TNetwork>(1, Net);
  }
  void TearDown() override {
    Network.reset();
    ElementHandlerTest::TearDown();
  }
  // The records made by the fixture become the network's.
  TDrawRecordCollection &Adopt() {
    Network->DrawRecords = std::make_unique<TDrawRecordCollection>();
    drawn.Walk([&](TDrawElementRec &rec) { Network->DrawRecords->Insert(std::make_unique<TDrawElementRec>(rec)); },
               true);
    return *Network->DrawRecords;
  }
  TDrawElementRec &Record(int32_t tc, int32_t seq) { return *Network->DrawRecords->FindElement(tc, seq); }
  // Busbar 1 and line 1 of plain handlers; the blob of a document list holding an important
  // document.
  QByteArray BusbarAndLineWithImportantDocuments() {
    UseHandlers({{tcBusbar, Base()}, {tcLine, Base()}});
    Element(tcBusbar, 1, "BB1");
    Element(tcLine, 1, "L1");
    return ImportantDocumentListBlob(Root());
  }
  // The document pass over the element rows in their index order, the graphics table
  // following them; whether it changed the network.
  bool DocumentPass(TTable &elements, TTable &graphics) {
    elements.SetIndexName("TCIndex");
    elements.Open();
    graphics.SetMasterSource(&elements, "NETID;TYPECODE;SEQNO");
    bool modified = false;
    Network->RefreshDocumentFlags(elements, graphics, modified, headers);
    return modified;
  }

  std::unique_ptr<TNetwork> Network;
};

TEST_F(NetworkRefreshTest, OnlyANewNetworkSnapsItsLinesToTheirBusbars) {
  UseHandlers({{tcBusbar, Base()}, {tcLine, Make<THandlerTestElement>()}});
  TDrawElementRec &busbar = AddLine(tcBusbar, 1, {{100, 100}, {300, 100}});
  busbar.SymbolX = 100;
  busbar.SymbolY = 100;
  busbar.Width = 200;
  busbar.Height = 6;
  AddLine(tcLine, 1, {{150, 80}, {150, 200}});
  for (int32_t netId : {Net, FirstWorkingId + 1}) {
    Adopt();
    Network->NetId = netId;
    Network->RepositionAttachedElements(headers, hotspots);
    const QPoint start = (*Record(tcLine, 1).PointList)[0];
    EXPECT_EQ(start == QPoint(150, 80), netId < FirstWorkingId) << netId;
  }
}

TEST_F(NetworkRefreshTest, LabelsFollowARepositionedSymbolUnlessTheyWereNeverPlaced) {
  UseHandlers({{tcLine, Base()}, {tcSwitch, Make<TShiftingHandler>()}});
  const TDrawElementRec &line = AddLine(tcLine, 1, {{100, 100}, {100, 200}});
  TDrawElementRec &placed = AddDevice(tcSwitch, 1, line, 1, {50, 60});
  placed.IdX = 70;
  placed.IdY = 80;
  placed.ResX = {90, 0, 0};
  placed.ResY = {100, 0, 0};
  // A symbol at x = 0 counts as never placed: its labels stay.
  TDrawElementRec &fresh = AddDevice(tcSwitch, 2, line, 1, {0, 60});
  fresh.IdX = 5;
  fresh.IdY = 6;
  AddDevice(tcSwitch, 3, line, 1, {50, 60});
  headers.FindElement(tcSwitch, 3)->SymbolHidden = 1;
  Adopt();
  Network->RepositionAttachedElements(headers, hotspots);

  const TDrawElementRec &moved = Record(tcSwitch, 1);
  EXPECT_EQ(QPoint(moved.SymbolX, moved.SymbolY), QPoint(60, 60));
  EXPECT_EQ(QPoint(moved.IdX, moved.IdY), QPoint(80, 80));
  EXPECT_EQ(QPoint(moved.ResX[0], moved.ResY[0]), QPoint(100, 100));
  EXPECT_EQ(QPoint(moved.ResX[1], moved.ResY[1]), QPoint(0, 0));
  EXPECT_EQ(QPoint(Record(tcSwitch, 2).IdX, Record(tcSwitch, 2).IdY), QPoint(5, 6));
  // A hidden symbol is left where it is; a saved network places with mode 2.
  EXPECT_EQ(Record(tcSwitch, 3).SymbolX, 50);
  EXPECT_EQ(Handler<TShiftingHandler>(tcSwitch).Modes, std::vector<int>({2, 2}));
}

TEST_F(NetworkRefreshTest, ProtectionDevicesPointAlongTheEndSegmentTheySitAt) {
  UseHandlers({{tcLine, Base()}});
  struct TCase {
    const char *Name;
    std::vector<QPoint> Points;
    int32_t DeviceBusbar;
    int Orientation;
  } cases[] = {
      {"first end, downwards", {{100, 100}, {100, 200}, {300, 200}}, 1, 1},
      {"second end, back along the last segment", {{100, 100}, {100, 200}, {300, 200}}, 2, 2},
      {"a tie is vertical", {{0, 0}, {10, 10}}, 1, 1},
      {"a tie upwards", {{10, 10}, {0, 0}}, 1, 3},
      {"rightwards", {{0, 0}, {30, 5}}, 1, 4},
  };
  int32_t seq = 0;
  for (const TCase &c : cases) {
    const TDrawElementRec &line = AddLine(tcLine, ++seq, c.Points);
    AddDevice(tcProtectionDevice, seq, line, c.DeviceBusbar);
  }
  // Only the first device of a stack is turned.
  AddDevice(tcProtectionDevice, 99, *drawn.FindElement(tcLine, 1), 1);
  headers.FindElement(tcProtectionDevice, 99)->ProtectionByte2 = 1;
  Adopt();
  Network->OrientProtectionDevices(headers);
  seq = 0;
  for (const TCase &c : cases)
    EXPECT_EQ(Record(tcProtectionDevice, ++seq).Orientation, c.Orientation) << c.Name;
  EXPECT_EQ(Record(tcProtectionDevice, 99).Orientation, 0);
}

TEST_F(NetworkRefreshTest, MachinesPointAlongTheirLastSegment) {
  UseHandlers({});
  AddLine(tcInductionMachine, 1, {{100, 100}, {100, 150}, {60, 150}});
  AddLine(tcInductionMachine, 2, {{100, 100}});
  Adopt();
  Record(tcInductionMachine, 2).Orientation = 4;
  Network->OrientMachines(tcInductionMachine);
  EXPECT_EQ(Record(tcInductionMachine, 1).Orientation, 2);
  EXPECT_EQ(Record(tcInductionMachine, 2).Orientation, 0);
}

TEST_F(NetworkRefreshTest, DocumentLevelsAreWorkedOutOnceForASavedNetwork) {
  const QByteArray important = BusbarAndLineWithImportantDocuments();
  ASSERT_FALSE(important.isEmpty());
  TTable graphics(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  graphics.Open();
  ASSERT_TRUE(graphics.Locate("TYPECODE;SEQNO", {tcLine, 1}));
  graphics.Edit();
  graphics.FieldByName("DocList").SetAsBytes(important);
  graphics.Post();

  // The busbar has no documents: a state never worked out becoming 0 is no change.
  struct TCase {
    int FirstState, LineStored;
    int Busbar, Line;
    bool Modified;
  } cases[] = {{-1, -1, 0, 2, true}, {-1, 2, 0, 2, false}, {-1, 1, 0, 2, true}, {0, -1, 0, -1, false}};
  for (const TCase &c : cases) {
    TDrawRecordCollection &records = Adopt();
    records.Walk([](TDrawElementRec &rec) { rec.DocListState = -1; }, true);
    Record(tcBusbar, 1).DocListState = c.FirstState;
    Record(tcLine, 1).DocListState = c.LineStored;
    TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    const bool modified = DocumentPass(elements, graphics);
    graphics.SetMasterSource(nullptr, QString());
    EXPECT_EQ(Record(tcBusbar, 1).DocListState, c.Busbar) << c.FirstState;
    EXPECT_EQ(Record(tcLine, 1).DocListState, c.Line) << c.FirstState;
    EXPECT_EQ(modified, c.Modified) << c.FirstState << c.LineStored;
    EXPECT_EQ(Record(tcBusbar, 1).Changed, 0) << c.FirstState;
    EXPECT_EQ(Record(tcLine, 1).Changed, c.Modified ? 1 : 0) << c.LineStored;
  }
}

// The markers answer the cursor whether this load worked the document states out or found them
// stored: an element with documents and its marker shown has the marker's hot spot, one without
// documents or with its marker hidden has none, and a hot spot left from before goes.
TEST_F(NetworkRefreshTest, MarkerHotspotsFollowTheDocumentStatesAsTheyStand) {
  BusbarAndLineWithImportantDocuments();
  struct TCase {
    int32_t Typecode;
    int DocListState;
    uint8_t MarkerShown;
    bool Hotspot;
  } const cases[] = {{tcBusbar, 1, 1, true}, {tcLine, 2, 1, true}, {tcBusbar, 0, 1, false}, {tcLine, 1, 0, false}};
  for (const TCase &c : cases) {
    Adopt();
    Record(c.Typecode, 1).DocListState = c.DocListState;
    headers.FindElement(c.Typecode, 1)->DocMarkerShown = c.MarkerShown;
    hotspots.SetHotspot(c.Typecode, 1, hkDocumentMarker, 0, 0, 1, 1);
    Network->SetMarkerHotspots(headers, hotspots);
    EXPECT_EQ(hotspots.IndexOf(c.Typecode, 1, hkDocumentMarker) >= 0, c.Hotspot)
        << c.Typecode << " state " << c.DocListState << " shown " << int(c.MarkerShown);
  }
}

// A marker left from before goes even when it is the only marker the collection holds, at
// either end of the marker kinds, and the element's other hot spots stay.
TEST_F(NetworkRefreshTest, AStaleMarkerGoesWhenItIsTheOnlyMarkerHeld) {
  BusbarAndLineWithImportantDocuments();
  for (int32_t kind : {hkDocumentMarker, hkWithstandSymbol}) {
    Adopt();
    THotspotCollection held;
    held.SetHotspot(tcBusbar, 1, hkSymbol, 0, 0, 10, 10);
    held.SetHotspot(tcLine, 1, kind, 0, 0, 1, 1);
    Network->SetMarkerHotspots(headers, held);
    EXPECT_EQ(held.IndexOf(tcLine, 1, kind), -1) << kind;
    EXPECT_GE(held.IndexOf(tcBusbar, 1, hkSymbol), 0) << kind;
  }
}

// Each drawn record's header is found however the two collections differ: a record without a
// header (busbar 2) gets no marker and the records after it still get theirs, and a header
// without a record (line 5) changes nothing.
TEST_F(NetworkRefreshTest, MarkerHotspotsFindEachHeaderPastGapsInEitherCollection) {
  UseHandlers({{tcBusbar, Base()}, {tcLine, Base()}});
  for (int32_t seq : {1, 2, 3})
    Element(tcBusbar, seq, QStringLiteral("BB%1").arg(seq));
  for (int32_t seq : {1, 2})
    Element(tcLine, seq, QStringLiteral("L%1").arg(seq));
  Adopt().Walk([](TDrawElementRec &rec) { rec.DocListState = 1; }, true);
  headers.Remove(tcBusbar, 2);
  auto unmatched = std::make_unique<TElementHeaderRec>();
  unmatched->Typecode = tcLine;
  unmatched->SeqNo = 5;
  headers.Insert(std::move(unmatched));
  headers.Walk([](TElementHeaderRec &header) { header.DocMarkerShown = 1; }, true);
  Network->SetMarkerHotspots(headers, hotspots);
  const std::pair<int32_t, int32_t> marked[] = {{tcBusbar, 1}, {tcBusbar, 3}, {tcLine, 1}, {tcLine, 2}};
  for (auto [tc, seq] : marked)
    EXPECT_GE(hotspots.IndexOf(tc, seq, hkDocumentMarker), 0) << tc << " " << seq;
  EXPECT_EQ(hotspots.IndexOf(tcBusbar, 2, hkDocumentMarker), -1);
  EXPECT_EQ(hotspots.IndexOf(tcLine, 5, hkDocumentMarker), -1);
}

// Of an element's graphics rows the live one gives the documents, a deleted one only when
// the element has no live row; the graphics table follows the element table afterwards.
TEST_F(NetworkRefreshTest, DocumentLevelsComeFromTheLiveGraphicsRowOfAnElement) {
  const QByteArray important = BusbarAndLineWithImportantDocuments();
  ASSERT_FALSE(important.isEmpty());
  struct TCase {
    bool LiveRow;
    QByteArray LiveDocs, DeletedDocs;
    int Level;
  } cases[] = {{true, {}, important, 0}, {true, important, {}, 2}, {false, {}, important, 2}};
  for (const TCase &c : cases) {
    TTable graphics(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
    graphics.Open();
    ASSERT_TRUE(graphics.Locate("TYPECODE;SEQNO", {tcLine, 1}));
    if (c.LiveRow) {
      graphics.Edit();
      graphics.FieldByName("DocList").SetAsBytes(c.LiveDocs);
      graphics.Post();
      graphics.Append();
      for (auto [name, value] : {std::pair{"NETID", Net}, {"TYPECODE", tcLine}, {"SEQNO", 1}, {"PHASE", 0}, {"RECTYPE", -1}})
        graphics.FieldByName(name).SetAsInteger(value);
    } else {
      graphics.Edit();
      graphics.FieldByName("RECTYPE").SetAsInteger(-1);
    }
    graphics.FieldByName("DocList").SetAsBytes(c.DeletedDocs);
    graphics.Post();
    Adopt().Walk([](TDrawElementRec &rec) { rec.DocListState = -1; }, true);
    TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
    DocumentPass(elements, graphics);
    EXPECT_EQ(Record(tcLine, 1).DocListState, c.Level) << c.LiveRow;
    ASSERT_TRUE(elements.Locate("TYPECODE;SEQNO", {tcBusbar, 1}));
    EXPECT_EQ(graphics.FieldByName("TYPECODE").AsInteger(), tcBusbar);
    graphics.SetMasterSource(nullptr, QString());
    // The next case starts from one live row without documents.
    graphics.SetRange({Net, tcLine, 1}, {Net, tcLine, 1});
    while (!graphics.IsEmpty())
      graphics.Delete();
    graphics.CancelRange();
    AddRow(WorkingTableName(TNetworkTableKind::GR, Net), {{"NETID", Net}, {"TYPECODE", tcLine}, {"SEQNO", 1}});
  }
}

TEST_F(NetworkRefreshTest, LinksOfDevicesWithoutRecordsAreDropped) {
  UseHandlers({});
  const TDrawElementRec &line = AddLine(tcLine, 1, {{0, 0}, {0, 50}});
  AddDevice(tcProtectionDevice, 1, line, 1);
  Adopt();
  TProtLinkColl links;
  links.AddLink(1, tcLine, 1, tcSwitch, 4, true);
  links.AddLink(2, tcLine, 1, tcSwitch, 5, true);
  links.AddLink(1, tcLine, 1, tcBusSection, 6, true);
  Network->DropStaleLinks(links);
  ASSERT_EQ(links.Count(), 2);
  EXPECT_TRUE(links.LinkExists(1, 4, tcSwitch));
  EXPECT_TRUE(links.LinkExists(1, 6, tcBusSection));
}

TEST_F(NetworkRefreshTest, SecondWindingIsAlignedWithTheFirstAndItsConnectionFollows) {
  UseHandlers({});
  TDrawElementRec &transformer = AddLine(tcTransformer, 1, {{0, 0}});
  transformer.PointList.reset();
  transformer.WindingCount = 2;
  for (int32_t winding : {tcWinding1, tcWinding2}) {
    TDrawElementRec &rec = AddLine(winding, 1, {{0, 0}, {0, 0}});
    TTrWinding::SetLayout(rec, 0, 2);
    rec.SymbolX = winding == tcWinding1 ? 200 : 206;
    rec.SymbolY = 300;
    (*rec.PointList)[0] = TTrWinding::ConnectionPoint(rec);
    (*rec.PointList)[1] = (*rec.PointList)[0] + QPoint(0, 40);
  }
  Adopt();
  const QPoint before = (*Record(tcWinding2, 1).PointList)[0];
  Network->AlignTransformerWindings();
  const TDrawElementRec &second = Record(tcWinding2, 1);
  EXPECT_EQ(QPoint(second.SymbolX, second.SymbolY), QPoint(200, 300));
  EXPECT_EQ((*second.PointList)[0], before - QPoint(6, 0));
  EXPECT_EQ((*second.PointList)[1], before + QPoint(0, 40));
}

TEST_F(NetworkRefreshTest, DocumentLevelsComeFromTheLibraryKeysOfTheElementRows) {
  UseHandlers({{tcBusbar, Base()}, {tcLine, Make<TKeyedHandler>()}});
  const QByteArray important = ImportantDocumentListBlob(Root());
  ASSERT_FALSE(important.isEmpty());
  const int32_t documented = AddLibraryRecord(7, tcLine, 0, {});
  const int32_t plain = AddLibraryRecord(8, tcLine, 0, {});
  ASSERT_NO_FATAL_FAILURE(SetKeyDocList(TDatabase(LibraryFolder()), QStringLiteral("Lib"), 7, important));
  Element(tcBusbar, 1, "BB1");
  Element(tcLine, 1, "L1", {{"KEY1LIB", 1}, {"KEY1CODE", documented}});
  Element(tcLine, 2, "L2", {{"KEY1LIB", 1}, {"KEY1CODE", plain}});
  Adopt().Walk([](TDrawElementRec &rec) { rec.DocListState = -1; }, true);
  TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
  TTable graphics(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  graphics.Open();
  const bool modified = DocumentPass(elements, graphics);
  EXPECT_EQ(Record(tcLine, 1).DocListState, 2);
  EXPECT_EQ(Record(tcLine, 2).DocListState, 0);
  EXPECT_EQ(Record(tcBusbar, 1).DocListState, 0);
  EXPECT_TRUE(modified);
  // The pass leaves the cursor reading every field of the rows.
  EXPECT_FALSE(elements.FieldByName("ELEMENT_NAME").AsString().isEmpty());
}

// A cable without a library key has no withstand characteristic: the libraries are not
// consulted for it, so a missing library troubles nobody. A keyed cable is looked up.
TEST_F(NetworkRefreshTest, OnlyCablesWithALibraryKeyConsultTheLibraries) {
  UseHandlers({{tcBusbar, Base()}, {tcCable, Base()}});
  Element(tcBusbar, 1, "BB1");
  Element(tcCable, 1, "C1");
  Element(tcCable, 2, "C2", {{"KEY1LIB", 1}, {"KEY1CODE", 0}});
  Adopt().Walk([](TDrawElementRec &rec) { rec.Withstand = 1; }, true);
  TTable elements(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State));
  elements.Open();
  {
    TRecordedTrace trace;
    Network->RefreshWithstandSymbols(elements, State);
    EXPECT_FALSE(trace.Contains("withstand symbol")) << trace.Lines().join('\n').toStdString();
  }
  EXPECT_TRUE(Boxes.Texts().empty());
  for (int32_t seq : {1, 2})
    EXPECT_EQ(Record(tcCable, seq).Withstand, 0) << seq;

  elements.Close();
  Element(tcCable, 3, "C3", {{"KEY1LIB", 1}, {"KEY1CODE", 99999}});
  Adopt();
  elements.Open();
  TRecordedTrace trace;
  Network->RefreshWithstandSymbols(elements, State);
  EXPECT_TRUE(trace.Contains("withstand symbol"));
  EXPECT_EQ(Record(tcCable, 3).Withstand, 0);
}

} // namespace
