#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "netdb/DBSaveForm.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SampleLoadFlow.h"

#include <QCoreApplication>

#include <set>
#include <utility>

namespace {

// The sample with a load flow shown, saved, then the program quit and started again over and
// over through its start-up, as a user reopens the network left open.
class SampleRestartTest : public SampleLoadFlowTest {
protected:
  using TElementKey = std::pair<int, int>; // type code, sequence number

  // Waits until the save the window started has ended and its form has gone.
  void WaitForSave() {
    // A safety net for a save that never ends, not a measure of its speed.
    WaitUntil([this] { return Main->findChild<TDBSaveForm *>() == nullptr; }, 120000);
    ASSERT_EQ(Main->findChild<TDBSaveForm *>(), nullptr);
  }

  // The elements the graphics table of the sample network places that have a drawing handler.
  static std::set<TElementKey> GraphicsRows() {
    TTable graphics(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::GR, SampleNet));
    graphics.SetReadOnly(true);
    graphics.Open();
    std::set<TElementKey> rows;
    for (graphics.First(); !graphics.Eof(); graphics.Next()) {
      const int typeCode = graphics.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
      if (ElementHandler(typeCode))
        rows.insert({typeCode, graphics.FieldByName(QStringLiteral("SEQNO")).AsInteger()});
    }
    return rows;
  }

  // The elements the window holds to draw, its texts apart.
  static std::set<TElementKey> DrawnElements(TNetDiagWin &window) {
    std::set<TElementKey> drawn;
    if (window.Network() && window.Network()->DrawRecords)
      window.Network()->DrawRecords->Walk(
          [&](TDrawElementRec &rec) {
            if (rec.Typecode != tcText)
              drawn.insert({rec.Typecode, rec.SeqNo});
          },
          true);
    return drawn;
  }

  static int CountOf(const std::set<TElementKey> &elements, int typeCode) {
    int count = 0;
    for (const TElementKey &key : elements)
      count += key.first == typeCode ? 1 : 0;
    return count;
  }
};

TEST_F(SampleRestartTest, EveryRestartDrawsEveryElementOfTheGraphicsTable) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->ShownStudyType(), stLoadflow) << BoxTexts(Boxes);
  const std::set<TElementKey> placed = GraphicsRows();
  // The sample's branches: its line, its two cables and its two transformers.
  ASSERT_EQ(std::make_tuple(CountOf(placed, tcLine), CountOf(placed, tcCable), CountOf(placed, tcTransformer)),
            std::make_tuple(1, 2, 2));
  ASSERT_EQ(DrawnElements(*window), placed);
  Main->SaveInPlace();
  WaitForSave();

  constexpr int Restarts = 30;
  for (int start = 1; start <= Restarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ASSERT_TRUE(Quit());
    window = StartWithSample();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Steps.contains("reopened network 1 state 0")) << Steps.toStdString();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->Network() && window->Network()->Loaded);
    // The saved graphics rows came back whole, and the window holds every one of them.
    EXPECT_EQ(GraphicsRows(), placed);
    EXPECT_EQ(DrawnElements(*window), placed);
  }
  for (const auto &box : Boxes.Requests())
    ADD_FAILURE() << "message shown: " << box.Text.toStdString();
}

} // namespace
