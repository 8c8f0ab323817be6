#pragma once

#include "network/Element.h"
#include "network/Elements.h"
#include "network/SymbolCatalogue.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

// A handler with two symbol blocks that may be told to accept inserted points and that puts
// the first end of its line onto its busbar.
class THandlerTestElement : public TElement {
public:
  explicit THandlerTestElement(int32_t typecode) : TElement(typecode, 2) {}
  bool CanInsertLinePoint(const TDrawElementRec &, int32_t, int, const TDrawRecordCollection &) const override {
    return AllowInsert;
  }
  // The first end goes onto its busbar.
  void SnapToBusbar(TDrawElementRec &rec, const TDrawRecordCollection &drawn) override {
    if (const TDrawElementRec *busbar = drawn.FindElement(tcBusbar, rec.Busbar1))
      SnapPointToBusbar(rec, 0, *busbar);
  }
  bool AllowInsert = false;
};

// Handlers over a small symbol table written from its text source, with the records of a diagram
// and a graphics table for the saved point lists. Sizes in the source are chosen so the
// expectations can be worked out by hand: the document marker is 10 by 12, the withstand
// symbol 8 by 6, block 0 of the test kinds 20 by 20 and turning, block 1 30 by 10.
class HandlerFixture : public TempEnvTest {
protected:
  static constexpr int NetId = 3;

  void SetUp() override {
    TempEnvTest::SetUp();
    FSettings = {ProgramSettings.WindowColour, ProgramSettings.OverloadColour, ProgramSettings.GreyOutColour};
    FGrid = ProgramSettings.GridEnabled;
    for (size_t i = 0; i < HandledKinds.size(); ++i)
      FFactories[i] = ElementFactory(HandledKinds[i]);
    // Another test's walk may have left its network's label font behind.
    ElementDrawState() = TElementDrawState();
    const QString config = Root() + "/configdb", work = Root() + "/workdb";
    QDir().mkpath(config);
    QDir().mkpath(work);
    QFile source(Root() + "/symbols.txt");
    source.open(QIODevice::WriteOnly);
    source.write(SymbolSource);
    source.close();
    WriteSymbolTable(Root() + "/symbols.txt", config);
    TSession::Default().AddAlias("ConfigDB", config);
    TDatabase(work).CreateTable("GR.DB", WorkingTableSchema(TNetworkTableKind::GR));
    gr = std::make_unique<TTable>(TDatabase(work), "GR.DB");
    gr->Open();
  }
  void TearDown() override {
    FreeElements();
    for (size_t i = 0; i < HandledKinds.size(); ++i)
      SetElementFactory(HandledKinds[i], FFactories[i]);
    gr.reset();
    TSession::Default().DeleteAlias("ConfigDB");
    ProgramSettings.WindowColour = FSettings[0];
    ProgramSettings.OverloadColour = FSettings[1];
    ProgramSettings.GreyOutColour = FSettings[2];
    ProgramSettings.GridEnabled = FGrid;
    ElementDrawState() = TElementDrawState();
    TempEnvTest::TearDown();
  }

  // The handlers of the line, switch and motor kinds; returns the one asked for.
  THandlerTestElement &Handler(int32_t typecode) {
    for (int32_t tc : HandledKinds)
      SetElementFactory(tc, [](int32_t code) { return std::make_unique<THandlerTestElement>(code); });
    InitElements();
    return static_cast<THandlerTestElement &>(*ElementHandler(typecode));
  }

  // A drawn record with a point list and its header and graphics row.
  TDrawElementRec &AddLine(int32_t typecode, int32_t seqNo, const std::vector<QPoint> &points, int32_t busbar1 = 1,
                           int32_t busbar2 = 2) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = typecode;
    rec->SeqNo = seqNo;
    rec->Busbar1 = busbar1;
    rec->Busbar2 = busbar2;
    rec->PointList.emplace();
    rec->LineSections = int(points.size()) - 1;
    for (size_t k = 0; k < points.size(); ++k)
      (*rec->PointList)[k] = points[k];
    rec->SymbolX = points.back().x();
    rec->SymbolY = points.back().y();
    rec->IdX = 10;
    rec->IdY = 20;
    rec->ResX[0] = 60;
    rec->ResY[0] = 70;
    AddHeader(typecode, seqNo);
    gr->Append();
    for (auto [f, v] : std::initializer_list<std::pair<const char *, int>>{
             {"NETID", NetId}, {"TYPECODE", typecode}, {"SEQNO", seqNo}, {"PHASE", 0}, {"RECTYPE", 0},
             {"LINESECTIONS", rec->LineSections}})
      gr->FieldByName(f).SetAsInteger(v);
    gr->Post();
    return *drawn.Insert(std::move(rec));
  }

  // A switch or protection device fitted to the parent at the busbar.
  TDrawElementRec &AddDevice(int32_t typecode, int32_t seqNo, const TDrawElementRec &parent, int32_t busbar,
                             QPoint at = {40, 40}) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = typecode;
    rec->SeqNo = seqNo;
    rec->ParentTypecode = parent.Typecode;
    rec->ParentSeqNo = parent.SeqNo;
    rec->Busbar1 = busbar;
    rec->SymbolX = at.x();
    rec->SymbolY = at.y();
    AddHeader(typecode, seqNo);
    return *drawn.Insert(std::move(rec));
  }

  TElementHeaderRec &AddHeader(int32_t typecode, int32_t seqNo) {
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = typecode;
    header->SeqNo = seqNo;
    header->DocMarkerShown = 1;
    header->WithstandSymbolShown = 1;
    return *headers.Replace(std::move(header));
  }

  std::vector<QPoint> Points(const TDrawElementRec &rec) const {
    return {rec.PointList->begin(), rec.PointList->begin() + rec.LineSections + 1};
  }

  // The point list as the graphics row holds it.
  std::vector<QPoint> SavedPoints(int32_t typecode, int32_t seqNo) {
    EXPECT_TRUE(gr->Locate("TYPECODE;SEQNO", {typecode, seqNo}));
    const int sections = gr->FieldByName("LINESECTIONS").AsInteger();
    const QByteArray blob = gr->FieldByName("LINEARRAY").AsBytes();
    std::vector<QPoint> points;
    for (int k = 0; k <= sections; ++k) {
      int32_t x = 0, y = 0;
      ReadIntegerFromBlob(blob, x, k * 8);
      ReadIntegerFromBlob(blob, y, k * 8 + 4);
      points.emplace_back(x, y);
    }
    return points;
  }

  std::unique_ptr<TTable> gr;
  TDrawRecordCollection drawn;
  THeaderCollection headers;
  THotspotCollection hotspots;
  TMoveCollection moves;

private:
  static constexpr const char *SymbolSource = R"(
symbol 131 0 10 12 decoration
box 1 0 9 11
end
symbol 132 0 6 6 decoration
fill 1 0 5 5
end
symbol 10002 0 8 6 decoration
box 1 0 7 5
end
symbol 2 0 20 20 rotate wipe
line 2 10 17 10
end
symbol 2 1 30 10
box 0 0 30 10
end
symbol 7 0 20 20 rotate wipe
line 2 10 17 10
end
symbol 7 1 30 10
box 0 0 30 10
end
symbol 6 0 10 10
box 0 0 10 10
end
)";
  // The kinds the tests make handlers for, and the factories the program had for them.
  static constexpr std::array<int32_t, 4> HandledKinds = {tcLine, tcSwitch, tcProtectionDevice, tcInductionMachine};
  std::array<TElementFactory, 4> FFactories;
  // The settings the tests change.
  std::array<int32_t, 3> FSettings{};
  bool FGrid = false;
};
