#include "netdb/core/NetworkTableSet.h"
#include "network/NeutralEarthRows.h"
#include "network/Transformer.h"
#include "network/TrWinding.h"

#include "network/core/HotspotCollection.h"
#include "tests/support/ElementPasteFixture.h"

#include <QPainter>

namespace {

// Network 12, state 3 with the program's handlers and four busbars: 1 (11 kV) from (100, 300),
// 2 (0.4 kV) from (100, 500), 3 and 4 (11 kV) from (100, 250) and (300, 300).
class TransformerTest : public ElementHandlerTest {
protected:
  void SetUp() override {
    ElementHandlerTest::SetUp();
    FNeutrals = {ProgramSettings.Show2WindingNeutrals, ProgramSettings.Show3WindingNeutrals};
    UseStandardHandlers();
    AddBusbar(1, {100, 300}, 150, 6, 11);
    AddBusbar(2, {100, 500}, 300, 6, 0.4);
    AddBusbar(3, {100, 250}, 100, 6, 11);
    AddBusbar(4, {300, 300}, 100, 6, 11);
    for (int32_t seq = 1; seq <= 4; ++seq)
      Load(tcBusbar, seq);
  }
  void TearDown() override {
    std::tie(ProgramSettings.Show2WindingNeutrals, ProgramSettings.Show3WindingNeutrals) = FNeutrals;
    ElementHandlerTest::TearDown();
  }

  TTransformer &Transformer() { return Handler<TTransformer>(tcTransformer); }
  TTrWinding &Winding(int w) { return Handler<TTrWinding>(tcWinding1 + w - 1); }

  // The two-winding transformer of the sample network's first substation: its layout square at
  // (136, 396), winding 41 up to busbar 1 and winding 42 down to busbar 2, its first key's
  // record 1 rated at hvKv.
  void AddSampleTransformer(int32_t seq = 1, double hvKv = 11) {
    const int32_t key = AddLibraryRecord(10 + seq, tcTransformer, 1, {{"REALVAL2", hvKv}});
    AppendEd(tcTransformer, seq, "TX-A", 0, 0, {}, {{"INTVAL2", 2}, {"KEY1LIB", 1}, {"KEY1CODE", key}});
    AppendEd(tcWinding1, seq, "", 1, 0, {}, {{"INTVAL1", 3}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", seq}});
    AppendEd(tcWinding2, seq, "", 2, 0, {}, {{"INTVAL1", 1}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", seq}});
    AppendGr(tcTransformer, seq, {136, 396}, {});
    AppendGr(tcWinding1, seq, {136, 396}, {{160, 396}, {160, 303}});
    AppendGr(tcWinding2, seq, {136, 396}, {{160, 444}, {160, 500}});
    for (int32_t tc : {tcTransformer, tcWinding1, tcWinding2})
      Load(tc, seq);
  }

  static QRect Box(const TDrawElementRec &rec) { return QRect(rec.SymbolX, rec.SymbolY, rec.Width, rec.Height); }

  std::pair<bool, bool> FNeutrals;
};

// The transformer is clicked at (100, 100), the centre of its 48 by 48 layout square.
TEST_F(TransformerTest, NewTransformerLaysItsWindingsOutAndTurnsAQuarterAtATime) {
  struct TCase {
    int Turns;
    QPoint Centre41, Connection41, Centre42, Connection42;
    QRect Box;
  } cases[] = {
      {0, {100, 94}, {100, 76}, {100, 106}, {100, 124}, {86, 80, 28, 40}},
      {1, {106, 100}, {124, 100}, {94, 100}, {76, 100}, {80, 86, 40, 28}},
      {2, {100, 106}, {100, 124}, {100, 94}, {100, 76}, {86, 80, 28, 40}},
  };
  for (const TCase &c : cases) {
    TAddCollection adds;
    TElementLinkRec &link = *Transformer().NewElement(adds, {tcTransformer, 1, 2, 0}, {100, 100});
    ASSERT_EQ(adds.Count(), 3);
    for (int turn = 0; turn < c.Turns; ++turn)
      Transformer().DrawExtras(adds, TCanvasView{}, nullptr);
    const TDrawElementRec &w41 = *adds.FindElement(tcWinding1, 1)->DrawRec;
    const TDrawElementRec &w42 = *adds.FindElement(tcWinding2, 1)->DrawRec;
    EXPECT_EQ(QPoint(w41.SymbolX, w41.SymbolY), QPoint(76, 76)) << c.Turns;
    EXPECT_EQ(TTrWinding::CircleCentre(w41), c.Centre41) << c.Turns;
    EXPECT_EQ((*w41.PointList)[0], c.Connection41) << c.Turns;
    EXPECT_EQ(TTrWinding::CircleCentre(w42), c.Centre42) << c.Turns;
    EXPECT_EQ((*w42.PointList)[0], c.Connection42) << c.Turns;
    EXPECT_EQ(Box(*link.DrawRec), c.Box) << c.Turns;
    EXPECT_EQ(link.PlacementStage, TTransformer::BodyStage);
  }
}

TEST_F(TransformerTest, WindingsAreConnectedInTurnAndNeverTwoToOneBusbar) {
  TAddCollection adds;
  TElementLinkRec &link = *Transformer().NewElement(adds, {tcTransformer, 7, 2, 0}, {200, 400});
  TPlacingClick click;
  click.Drawn = &drawn;
  click.Headers = &headers;
  headers.FindElement(tcBusbar, 1)->Colour = 0x0000FF;
  const auto at = [&](QPoint point, TElementKeyRec hit = {}) {
    click.Point = point;
    click.Hit = hit;
    return Transformer().AcceptDrop(link, click);
  };
  EXPECT_TRUE(at({200, 400}));
  EXPECT_EQ(link.PlacementStage, TTransformer::FirstWindingStage);
  EXPECT_TRUE(at({200, 303}, {tcBusbar, 1, 0, hkSymbol}));
  EXPECT_EQ(link.PlacementStage, TTransformer::FirstWindingStage + 1);
  const TDrawElementRec &w41 = *adds.FindElement(tcWinding1, 7)->DrawRec;
  EXPECT_EQ(w41.Busbar1, 1);
  // Straightened and snapped onto the busbar's body (y 297 to 302).
  EXPECT_EQ(Points(w41), (std::vector<QPoint>{{200, 376}, {200, 302}}));
  // Winding 42 may not share busbar 1; a click beside the busbars bends its line.
  EXPECT_FALSE(at({200, 303}, {tcBusbar, 1, 0, hkSymbol}));
  ASSERT_EQ(Boxes.Requests().size(), 1u);
  EXPECT_EQ(Boxes.Requests()[0].Text, "Cannot attach two transformer windings to the same busbar.");
  EXPECT_FALSE(at({250, 450}));
  EXPECT_FALSE(Transformer().Placed());
  EXPECT_TRUE(at({250, 503}, {tcBusbar, 2, 0, hkSymbol}));
  EXPECT_TRUE(Transformer().Placed());
  const TDrawElementRec &w42 = *adds.FindElement(tcWinding2, 7)->DrawRec;
  EXPECT_EQ(w42.Busbar1, 2);
  EXPECT_EQ(w42.LineSections, 2);
  EXPECT_EQ(link.Header->Colour, 0x0000FF); // winding 41's busbar colour
  EXPECT_EQ(adds.FindElement(tcWinding2, 7)->PlacementStage, link.PlacementStage);
}

TEST_F(TransformerTest, LoadedWindingsPlaceTheLayoutAndFitTheBox) {
  AddSampleTransformer();
  const TDrawElementRec &w41 = *drawn.FindElement(tcWinding1, 1);
  EXPECT_EQ(QPoint(w41.SymbolX, w41.SymbolY), QPoint(136, 396));
  EXPECT_EQ(TTrWinding::CircleCentre(*drawn.FindElement(tcWinding2, 1)), QPoint(160, 426));
  EXPECT_EQ(Box(*drawn.FindElement(tcTransformer, 1)), QRect(146, 400, 28, 40));
  EXPECT_EQ(w41.Orientation, 0); // the layout's turn, not the line's direction
  const THotspotRec box = Hotspot(tcTransformer, 1, hkSymbol);
  EXPECT_EQ(QRect(QPoint(box.Left, box.Top), QPoint(box.Right, box.Bottom)), QRect(QPoint(146, 400), QPoint(174, 440)));
}

// Selecting the transformer marks each of its windings as selecting the windings one by one
// would: their line points and the corners of their circles.
TEST_F(TransformerTest, ASelectedTransformerShowsTheMarkersOfEveryWinding) {
  AddSampleTransformer();
  const auto marked = [&](std::initializer_list<int32_t> typecodes) {
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    for (int32_t tc : typecodes) {
      const TElementKeyRec key{tc, 1, 0, 0};
      ElementHandler(tc)->Select(&key, drawn, {0, 0}, 1.0, canvas, headers);
    }
    return image;
  };
  QImage blank(400, 600, QImage::Format_RGB32);
  blank.fill(Qt::white);
  const QImage windings = marked({tcWinding1, tcWinding2});
  ASSERT_NE(windings, blank);
  EXPECT_EQ(marked({tcTransformer}), windings);
}

// Winding 41 rated hvKv is dragged by its busbar end from busbar 1 onto another busbar.
TEST_F(TransformerTest, MovedWindingIsWarnedOfAFarVoltageAndStaysConnected) {
  struct TCase {
    double RatedKv;
    int32_t Target;
    bool Finished;
    int32_t Busbar;
    bool Warned;
  } cases[] = {{33, 3, true, 3, true}, {11.5, 3, true, 3, false}, {11, 2, false, 1, false}};
  int32_t seq = 0;
  for (const TCase &c : cases) {
    AddSampleTransformer(++seq, c.RatedKv);
    Boxes.Clear();
    TMoveCollection moves;
    ASSERT_TRUE(Winding(1).SnapshotForMove(drawn, headers, moves, {tcWinding1, seq, 0, 2}, hotspots));
    TMoveDrop drop;
    drop.Target = {tcBusbar, c.Target, 0, hkSymbol};
    drop.ConnectRequested = true;
    drop.ElementTable = ed.get();
    EXPECT_EQ(Winding(1).FinishMove(drawn, headers, moves, *moves.GetItem(0), drop, hotspots), c.Finished)
        << c.RatedKv;
    EXPECT_EQ(drawn.FindElement(tcWinding1, seq)->Busbar1, c.Busbar) << c.RatedKv;
    EXPECT_EQ(Boxes.Requests().size(), c.Warned ? 1u : 0u) << c.RatedKv;
    if (c.Warned)
      EXPECT_TRUE(Boxes.Requests()[0].Text.contains("0.8 to 1.2 times the busbar voltage"));
  }
}

TEST_F(TransformerTest, NeutralEarthingStyleFollowsTheSettingAndTheEarthRow) {
  struct TCase {
    const char *Name;
    bool Shown;
    int EarthRows;
    double Resistance;
    int Windings, Orientation, Winding;
    int32_t Style;
  } cases[] = {
      {"neutrals not shown", false, 1, 0, 3, 0, 1, 0},
      {"no earth row", true, 0, 0, 3, 0, 1, 0},
      {"two earth rows", true, 2, 0, 3, 0, 1, 0},
      {"solid, winding 41 of three", true, 1, 0, 3, 0, 1, 1 + 132},
      {"impedance, winding 43 of three turned twice", true, 1, 5, 3, 2, 3, 2 + 528},
      {"solid, two windings turned once", true, 1, 0, 2, 1, 2, 1 + 2080},
  };
  int32_t seq = 0, earth = 0;
  for (const TCase &c : cases) {
    ProgramSettings.Show2WindingNeutrals = ProgramSettings.Show3WindingNeutrals = c.Shown;
    ++seq;
    const int32_t code = tcWinding1 + c.Winding - 1;
    for (int row = 0; row < c.EarthRows; ++row)
      AddElement(tcNeutralEarth, ++earth, "", {{"REALVAL1", c.Resistance}, {"PARENTTC", code}, {"PARENTSEQ", seq}});
    TElementHeaderRec header;
    header.Typecode = code;
    header.SeqNo = seq;
    EXPECT_EQ(TTrWinding::UpdateNeutralEarthingStyle(*ed, c.Windings, c.Orientation, header), c.Style) << c.Name;
    // The same from the table's neutral earths read in one pass, as a network's load reads them.
    const TNeutralEarthRows reading(*ed);
    ASSERT_NE(TNeutralEarthRows::Of(*ed, code, seq), nullptr);
    EXPECT_EQ(TTrWinding::UpdateNeutralEarthingStyle(*ed, c.Windings, c.Orientation, header), c.Style)
        << c.Name << ", read once";
  }
}

// A star-earthed winding whose neutral is not shown carries the earth sign below its star
// point; with its neutral shown a lead leaves the centre instead.
TEST_F(TransformerTest, StarEarthedWindingShowsTheEarthSignOrItsNeutralLead) {
  AddSampleTransformer();
  TDrawElementRec &rec = *drawn.FindElement(tcWinding2, 1);
  TElementHeaderRec &header = *headers.FindElement(tcWinding2, 1);
  ASSERT_EQ(header.SymbolVariant, 1);
  const QPoint centre = TTrWinding::CircleCentre(rec);
  for (int32_t style : {0, 1 + 68}) {
    header.NeutralEarthing = style;
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter canvas(&image);
      Winding(2).PrintElement(rec, header, true, {}, 1.0, canvas);
    }
    const auto ink = [&](QPoint units) { return image.pixel(centre + units) != qRgb(255, 255, 255); };
    EXPECT_EQ(ink({0, 7}), style == 0) << style; // the earth sign's lower bar
    EXPECT_EQ(ink({6, 0}), style != 0) << style; // the lead to the right
  }
}

TEST_F(TransformerTest, ATransformerGoesWithItsWindingsUnlessAControllerRefersToOne) {
  AddSampleTransformer(1);
  AddSampleTransformer(2);
  // G1's AVR regulates at winding 42 of transformer 2.
  Element(tcSynchronousMachine, 1, "G1", {{"INTVAL10", 2}, {"INTVAL9", tcWinding2}}).AvrFlag = 1;
  QString reason;
  EXPECT_FALSE(Transformer().CanDelete({tcTransformer, 2}, Net, State, drawn, reason));
  EXPECT_EQ(reason, "Unable to delete this transformer as one of it's windings is referenced by an AVR attached to "
                    "synchronous machine with ID G1");
  reason.clear();
  ASSERT_TRUE(Transformer().CanDelete({tcTransformer, 1}, Net, State, drawn, reason));
  ASSERT_TRUE(Transformer().DeleteElement({tcTransformer, 1}, *ed, *gr, headers, drawn, hotspots));
  for (int32_t code : {tcTransformer, tcWinding1, tcWinding2}) {
    EXPECT_EQ(EdState(code, 1).first, -1) << code;
    EXPECT_EQ(drawn.FindElement(code, 1), nullptr) << code;
    EXPECT_NE(drawn.FindElement(code, 2), nullptr) << code;
  }
}

// Transformer 1 of network 20 (busbars 1 and 2, a cable inside winding 42) pasted as
// transformer 10 on busbars 31 and 32, 100 units to the right.
class TransformerPasteTest : public ElementPasteSourceTest {
protected:
  void SetUp() override {
    ElementPasteSourceTest::SetUp();
    UseStandardHandlers();
    AddSource(tcTransformer, 1, {{"INTVAL2", 2}, {"CHILDTC", tcWinding1}, {"CHILDSEQ", 1}, {"ELEMENT_NAME", "TX"}});
    AddSource(tcWinding1, 1, {{"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}, {"BUSBAR1", 1}, {"INTVAL1", 3},
                              {"CHILDTC", tcWinding2}, {"CHILDSEQ", 1}});
    AddSource(tcWinding2, 1, {{"PARENTTC", tcTransformer}, {"PARENTSEQ", 1}, {"BUSBAR1", 2}, {"INTVAL1", 1}});
    AddSource(tcWinding2 * 256 + tcCable, 1, {{"PARENTTC", tcWinding2}, {"PARENTSEQ", 1}});
    const auto graphics = [&](int tc, std::vector<QPoint> points) {
      AddRow(WorkingTableName(TNetworkTableKind::GR, SourceNet),
             {{"NETID", SourceNet}, {"TYPECODE", tc}, {"SEQNO", 1}, {"XCOORD", 136}, {"YCOORD", 396},
              {"RESXCOORD", 200}, {"RESYCOORD", 400}, {"LINESECTIONS", int(points.size()) - 1},
              {"LINEARRAY", PointBlob(points)}});
    };
    graphics(tcTransformer, {});
    graphics(tcWinding1, {{160, 396}, {160, 300}});
    graphics(tcWinding2, {{160, 444}, {160, 500}});
    context.Offset = QPoint(100, 0);
  }

  bool Paste() {
    TTable sourceEd(Folder(), SourceEd()), sourceGr(Folder(), WorkingTableName(TNetworkTableKind::GR, SourceNet));
    TTable destEd(Folder(), WorkingTableName(TNetworkTableKind::ED, Net, State)), destGr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
    for (TTable *t : {&sourceEd, &sourceGr, &destEd, &destGr})
      t->Open();
    return ElementHandler(tcTransformer)
        ->PasteElement(sourceEd, sourceGr, destEd, destGr, context, headers, drawn, hotspots);
  }
};

TEST_F(TransformerPasteTest, WindingsArePastedWithTheirLinesShiftedAndTheBoxFitted) {
  map = {{tcBusbar, 1, 31}, {tcBusbar, 2, 32}, {tcTransformer, 1, 10}};
  context.Entry = 3;
  ASSERT_TRUE(Paste());
  EXPECT_TRUE(Boxes.Texts().empty());
  for (auto [code, busbar] : {std::pair{tcWinding1, 31}, {tcWinding2, 32}}) {
    auto row = DestRow(code, 10);
    ASSERT_TRUE(row) << code;
    EXPECT_EQ(row->FieldByName("BUSBAR1").AsInteger(), busbar) << code;
    EXPECT_EQ(row->FieldByName("PARENTSEQ").AsInteger(), 10) << code;
    EXPECT_EQ(SavedPoints(code, 10).front().x(), 260) << code;
  }
  const TDrawElementRec *w42 = drawn.FindElement(tcWinding2, 10);
  ASSERT_NE(w42, nullptr);
  EXPECT_EQ(Points(*w42), (std::vector<QPoint>{{260, 444}, {260, 500}}));
  EXPECT_EQ(QPoint(w42->SymbolX, w42->SymbolY), QPoint(236, 396));
  EXPECT_TRUE(headers.FindElement(tcWinding2, 10)->DashedConnection);
  EXPECT_FALSE(headers.FindElement(tcWinding1, 10)->DashedConnection);
  const TDrawElementRec &box = *drawn.FindElement(tcTransformer, 10);
  EXPECT_EQ(QRect(box.SymbolX, box.SymbolY, box.Width, box.Height), QRect(246, 400, 28, 40));
}

// Winding 42's busbar was not copied: the paste fails and leaves neither rows nor records.
TEST_F(TransformerPasteTest, AWindingOnABusbarOutsideTheBlockLeavesNothingBehind) {
  map = {{tcBusbar, 1, 31}, {tcTransformer, 1, 10}};
  context.Entry = 2;
  EXPECT_FALSE(Paste());
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  for (int32_t code : {tcTransformer, tcWinding1, tcWinding2})
    EXPECT_FALSE(DestRow(code, 10)) << code;
  EXPECT_FALSE(gr->Locate("TYPECODE;SEQNO", {tcTransformer, 10}));
  EXPECT_EQ(drawn.Count(), 0);
}

} // namespace
