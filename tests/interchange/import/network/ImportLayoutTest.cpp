// The first pass of an import without coordinates: the import's records laid out by the
// coordinate calculator library, and the cables that join its islands to the main part.
#include "interchange/import/network/CoordCalculatorInterface.h"
#include "interchange/import/network/ImportLayoutNetwork.h"
#include "interchange/import/network/NetImpBranches.h"
#include "interchange/import/network/NetImpKinds.h"
#include "interchange/import/network/NetImpTransformers.h"
#include "network/TrWinding.h"
#include "tests/support/NetImportFixture.h"
#include "tests/support/SourcePaths.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

namespace {

class ImportLayoutTest : public NetImportTest {
protected:
  void SetUp() override {
    NetImportTest::SetUp();
    for (auto &[keyword, reader] : NetImpElementReaders())
      TNetImpElmInfo::RegisterClass(keyword, reader);
  }
  // tests/data/import/undrawn.csv and its library file, copied beside each other.
  QString Undrawn() {
    const QString from = QString::fromLatin1(sourcepaths::ImportData());
    for (const char *name : {"undrawn.csv", "undrawn_lib.csv"}) {
      QFile::remove(FilesFolder() + "/" + name);
      EXPECT_TRUE(QFile::copy(from + "/" + name, FilesFolder() + "/" + name)) << name;
    }
    return FilesFolder() + "/undrawn.csv";
  }
  TNetImpElm_Busbar *Busbar(const QString &id) const {
    return dynamic_cast<TNetImpElm_Busbar *>(Importer->FindBusbar(id));
  }
  // Every busbar's rectangle and every master's and winding's points, in record order.
  QStringList Drawing() const {
    QStringList drawing;
    const auto points = [](const TNetImpLinePoints &line) {
      QStringList text;
      for (const QPoint &p : line.Points())
        text << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
      return text.join(' ') + QStringLiteral(" s%1").arg(line.SymbolSection());
    };
    for (int i = 0; i < Importer->Masters().Count(); ++i) {
      TNetImpElm_1 *master = Importer->Masters().Item(i);
      if (const auto *b = dynamic_cast<const TNetImpElm_Busbar *>(master))
        drawing << QStringLiteral("%1 %2,%3 %4x%5").arg(b->GetID()).arg(b->X).arg(b->Y).arg(b->Width).arg(b->Height);
      else if (const auto *tx = dynamic_cast<const TNetImpElm_Tx *>(master))
        for (int w = 0; w < tx->Windings.Count(); ++w)
          drawing << tx->GetID() + " " + points(*tx->Winding(w)->LinePoints);
      else if (master->LinePoints)
        drawing << master->GetID() + " " + points(*master->LinePoints);
    }
    return drawing;
  }
};

bool OnEdge(QPoint p, const TNetImpElm_Busbar &b) {
  return p.x() >= b.X && p.x() <= b.X + b.Width && (p.y() == b.Y || p.y() == b.Y + b.Height);
}

bool Orthogonal(const std::vector<QPoint> &points) {
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].x() != points[i - 1].x() && points[i].y() != points[i - 1].y())
      return false;
  return true;
}

TEST_F(ImportLayoutTest, TheUndrawnFileIsLaidOutAndItsIslandJoined) {
  const QString file = Undrawn();
  ASSERT_EQ(Import(file, Validated), QString()) << Memo.join('\n').toStdString();
  {
    TImportLayoutNetwork network(*Importer);
    EXPECT_EQ(network.BusbarCount(), 7);
    EXPECT_EQ(network.BranchCount(), 3) << "L1, C1 and L2";
    EXPECT_EQ(network.TransformerCount(), 2);
    ASSERT_EQ(network.OneBusCount(), 5);
    std::map<int32_t, int> kinds;
    for (int32_t i = 0; i < network.OneBusCount(); ++i)
      ++kinds[network.OneBus(i).Kind];
    EXPECT_EQ(kinds, (std::map<int32_t, int>{{quorrin::kInfeed, 1}, {quorrin::kGenerator, 1}, {quorrin::kMachine, 2},
                                             {quorrin::kShunt, 1}}));
  }
  TCoordCalculatorInterface calculator(file, LibFolder, QStringLiteral("Lib"));
  calculator.CalculateLayout(*Importer, Output);
  const QStringList first = Drawing();

  // The island (ISL11A and ISL11B) is joined by one cable numbered after C1, from the island's
  // first busbar to a busbar of the main part, drawn at (1, 1).
  const TNetImpElmColl_2 &cables = Importer->Kind(TNetImport::kCable);
  ASSERT_EQ(cables.Count(), 2);
  const auto *joining = dynamic_cast<const TNetImpElm_Cable *>(cables.Item(1));
  ASSERT_NE(joining, nullptr);
  EXPECT_EQ(joining->SeqNo, 2);
  EXPECT_EQ(joining->GetID(), QString());
  EXPECT_EQ(joining->Busbar1.ID(), "ISL11A");
  EXPECT_FALSE(joining->Busbar2.ID().startsWith("ISL"));
  EXPECT_EQ(joining->LinePoints->Points(), (std::vector<QPoint>{{1, 1}, {1, 1}}));

  // Lines leave their first busbar and end on their second, orthogonally; a transformer's
  // windings all start at the connection points of one layout square and end on their busbars.
  for (const auto &[id, from, to] : {std::tuple("L1", "MAIN11", "FDR11"), std::tuple("C1", "FDR11", "FDR11B"),
                                     std::tuple("L2", "ISL11A", "ISL11B")}) {
    const TNetImpElm *element = Importer->FindElement(id == QString("C1") ? 3 : 2, id);
    const auto &points = static_cast<const TNetImpElm_1 *>(element)->LinePoints->Points();
    ASSERT_GE(points.size(), 2u) << id;
    EXPECT_TRUE(OnEdge(points.front(), *Busbar(from)) && OnEdge(points.back(), *Busbar(to))) << id;
    EXPECT_TRUE(Orthogonal(points)) << id;
  }
  for (const char *id : {"T1", "T2"}) {
    const auto *tx = dynamic_cast<const TNetImpElm_Tx *>(Importer->FindElement(4, id));
    ASSERT_NE(tx, nullptr);
    ASSERT_EQ(tx->Windings.Count(), 2);
    for (int w = 0; w < 2; ++w) {
      const TNetImpElm_Wdg &winding = *tx->Winding(w);
      const std::vector<QPoint> &points = winding.LinePoints->Points();
      ASSERT_GE(points.size(), 2u);
      const QPoint side = TTrWinding::WindingSide(w + 1, tx->Orientation);
      const QPoint origin =
          points.front() - TTrWinding::ConnectionDistance * side - TTrWinding::LayoutCentre(2, w + 1, tx->Orientation);
      EXPECT_EQ(origin, QPoint(tx->PositionX, tx->PositionY)) << id << " winding " << w + 1;
      EXPECT_TRUE(OnEdge(points.back(), *Busbar(winding.Busbar1.ID()))) << id << " winding " << w + 1;
      EXPECT_TRUE(Orthogonal(points)) << id;
    }
  }
  // One-busbar elements hang from their busbar.
  for (const auto &[id, code] : {std::pair("SUPPLY", 8), std::pair("GEN1", 8), std::pair("M1", 7), std::pair("SH1", 9)}) {
    const auto *element = static_cast<const TNetImpElm_1 *>(Importer->FindElement(code, id));
    ASSERT_NE(element, nullptr) << id;
    EXPECT_EQ(element->LinePoints->NumSections(), 1) << id;
    EXPECT_TRUE(OnEdge(element->LinePoints->Points().front(), *Busbar(element->Busbar1.ID()))) << id;
  }
  EXPECT_NO_THROW(Importer->ValidateGraphics()) << Memo.join('\n').toStdString();

  // The same file a second time is drawn the same way.
  ASSERT_EQ(Import(file, Validated), QString());
  calculator.CalculateLayout(*Importer, Output);
  EXPECT_EQ(Drawing(), first);
}

TEST_F(ImportLayoutTest, JoiningCablesAreNumberedOnFromTheLastCable) {
  QStringList lines{Header(), "Busbar,A,,,,50,11,250,200,,,,,,0,0,0,0,,,True",
                    "Busbar,B,,,,50,11,250,200,,,,,,0,0,0,0,,,True", "Busbar,C,,,,50,11,250,200,,,,,,0,0,0,0,,,True"};
  const QString none = WriteNet(lines);
  const QString noneCopy = FilesFolder() + "/none.csv";
  QFile::remove(noneCopy);
  QFile::copy(none, noneCopy);
  for (int i = 1; i <= 12; ++i)
    lines << QStringLiteral("Cable,K%1,,,,,,,1,A,B,1,1,0,,").arg(i);
  const QString twelve = WriteNet(lines);
  struct TCase {
    const char *Case;
    QString File;
    std::vector<quorrin::TBusbarPair> Pairs;
    std::vector<int> Numbers;
  };
  const std::vector<quorrin::TBusbarPair> three{{0, 1}, {1, 2}, {2, 0}};
  const TCase cases[] = {{"no cable in the file, three pairs", noneCopy, three, {1, 2, 3}},
                         {"cables up to 12, three pairs", twelve, three, {13, 14, 15}},
                         {"cables up to 12, no pair", twelve, {}, {}}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Case);
    ASSERT_EQ(Import(c.File, Validated), QString()) << Memo.join('\n').toStdString();
    const int before = Importer->Kind(TNetImport::kCable).Count();
    TImportLayoutNetwork network(*Importer);
    AddJoiningCables(*Importer, network, c.Pairs);
    const TNetImpElmColl_2 &cables = Importer->Kind(TNetImport::kCable);
    ASSERT_EQ(cables.Count(), before + int(c.Numbers.size()));
    for (size_t i = 0; i < c.Numbers.size(); ++i) {
      const auto *cable = static_cast<const TNetImpElm_Cable *>(cables.Item(before + int(i)));
      EXPECT_EQ(cable->SeqNo, c.Numbers[i]);
      EXPECT_EQ(cable->Busbar1.Busbar(), network.BusbarRecord(c.Pairs[i].First));
      EXPECT_EQ(cable->Busbar2.ID(), network.BusbarRecord(c.Pairs[i].Second)->GetID());
    }
  }
  // A pair naming a busbar the network lacks is the calculator's fault, not a cable.
  ASSERT_EQ(Import(noneCopy, Validated), QString());
  TImportLayoutNetwork network(*Importer);
  try {
    AddJoiningCables(*Importer, network, {{0, 3}});
    ADD_FAILURE() << "a pair outside the network was taken";
  } catch (const ENetImport &e) {
    EXPECT_EQ(e.Message(), "The coordinate calculator joined busbar 4, which the network does not have.");
  }
}

TEST_F(ImportLayoutTest, AWindingLineLeavesOnItsSideAndTurnsAtMostTwice) {
  struct TCase {
    QPoint Connection, Side, End;
    std::vector<QPoint> Line;
  };
  const TCase cases[] = {
      {{100, 200}, {0, -1}, {100, 150}, {{100, 200}, {100, 150}}},
      {{100, 200}, {0, -1}, {140, 150}, {{100, 200}, {100, 194}, {140, 194}, {140, 150}}},
      {{100, 200}, {0, 1}, {80, 150}, {{100, 200}, {100, 206}, {80, 206}, {80, 150}}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(TImportLayoutNetwork::WindingLine(c.Connection, c.Side, c.End), c.Line)
        << c.End.x() << "," << c.End.y();
}

} // namespace
