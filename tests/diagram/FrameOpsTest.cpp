#include "diagram/FrameOps.h"
#include "diagram/PropertyPopups.h"
#include "diagram/ZoomWin.h"

#include "foundation/MessageTable.h"
#include "library/shared/DiagramPenColours.h"

#include "netdb/core/NetworkTableSet.h"
#include "network/core/ClipboardFormats.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/FailingTableWrites.h"
#include "tests/support/MasterNetworkTable.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QtEndian>

#include <stdexcept>

namespace {

// A box element whose deletion fails with an exception while FailOn names it, as a handler
// meeting a damaged row would.
class TFailingDeleteBox : public TBoxElement {
public:
  using TBoxElement::TBoxElement;
  bool DeleteElement(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                     TDrawRecordCollection &drawn, THotspotCollection &hotspots) override {
    if (key.Typecode == FailOn.first && key.SeqNo == FailOn.second)
      throw std::runtime_error("damaged row");
    return TBoxElement::DeleteElement(key, ed, gr, headers, drawn, hotspots);
  }
  static inline std::pair<int32_t, int32_t> FailOn{0, 0};
};

using TKeys = std::vector<std::pair<int32_t, int32_t>>;

// Busbars 1 and 2 (200 by 6) at (100, 100) and (100, 200) inside the frame (50, 50)-(400, 300);
// busbar 3 at (600, 100) outside it and busbar 4 at (400, 250), whose box starts on the frame's
// right edge. Cable 1 joins busbars 1 and 2 with protection device 1 at its busbar-1 end;
// cable 2 runs from busbar 1 out to busbar 3 with switch 1 at its busbar-1 end. Transformer 1
// has windings on busbars 1 and 3, transformer 2 on busbars 1 and 2 with tap changer 1 on its
// first winding. Machine 1 and generator 1 (with neutral earth 5 below it) hang on busbar 2.
class FrameOpsTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    TFailingDeleteBox::FailOn = {0, 0};
    const TMaker box = [](int32_t code) { return std::make_unique<TFailingDeleteBox>(code); };
    std::map<int32_t, TMaker> makers;
    for (int32_t tc : {tcBusbar, tcLine, tcCable, tcTransformer, tcTapChanger, tcSwitch, tcInductionMachine,
                       tcSynchronousMachine, tcProtectionDevice, tcWinding1, tcWinding2})
      makers[tc] = box;
    ChooseHandlers(makers);
    UseHandlers(makers);
    // The network database records this one data state only.
    MasterTable = std::make_unique<TMasterNetworkTable>(Root(), Net);
    MasterTable->AddState(State, 0);
    BuildNetwork();
    Window = Open();
    ASSERT_NE(Window, nullptr);
    for (int t = 1; t <= 2; ++t)
      if (TDrawElementRec *rec = Window->Network()->DrawRecords->FindElement(tcTransformer, t))
        rec->WindingCount = 2;
  }
  virtual void ChooseHandlers(std::map<int32_t, TMaker> &makers) {}
  virtual void BuildNetwork() {
    AddBusbarAt(1, {100, 100});
    AddBusbarAt(2, {100, 200});
    AddBusbarAt(3, {600, 100});
    AddBusbarAt(4, {400, 250});
    AddElement(tcCable, 1, "C1", {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"CHILDTC", tcProtectionDevice}, {"CHILDSEQ", 1}});
    AddGraphics(tcCable, 1, {0, 0}, {{150, 106}, {150, 160}, {150, 200}});
    AddElement(tcCable, 2, "C2", {{"BUSBAR1", 1}, {"BUSBAR2", 3}, {"CHILDTC", tcSwitch}, {"CHILDSEQ", 1}});
    AddGraphics(tcCable, 2, {0, 0}, {{250, 106}, {250, 150}, {650, 150}, {650, 100}});
    AddElement(tcProtectionDevice, 1, "PD1", {{"BUSBAR1", 1}, {"PARENTTC", tcCable}, {"PARENTSEQ", 1}});
    AddGraphics(tcProtectionDevice, 1, {140, 120});
    AddElement(tcSwitch, 1, "SW1", {{"BUSBAR1", 1}, {"PARENTTC", tcCable}, {"PARENTSEQ", 2}});
    AddGraphics(tcSwitch, 1, {240, 130});
    for (int t = 1; t <= 2; ++t) {
      AddElement(tcTransformer, t, QString("T%1").arg(t), {{"CHILDTC", tcWinding1}, {"CHILDSEQ", t}});
      AddGraphics(tcTransformer, t, {200 + 50 * t, 400});
      AddElement(tcWinding1, t, "W1",
                 {{"BUSBAR1", 1}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", t}, {"CHILDTC", tcWinding2}, {"CHILDSEQ", t}});
      AddGraphics(tcWinding1, t, {0, 0}, {{180 + 10 * t, 106}, {180 + 10 * t, 140}});
      AddElement(tcWinding2, t, "W2",
                 {{"BUSBAR1", t == 1 ? 3 : 2}, {"PARENTTC", tcTransformer}, {"PARENTSEQ", t},
                  {"CHILDTC", t == 2 ? tcTapChanger : 0}, {"CHILDSEQ", t == 2 ? 1 : 0}});
      AddGraphics(tcWinding2, t, {0, 0}, {{180 + 10 * t, 160}, {180 + 10 * t, 200}});
    }
    AddElement(tcTapChanger, 1, "TC1", {{"BUSBAR1", 1}, {"PARENTTC", tcWinding1}, {"PARENTSEQ", 2}});
    AddGraphics(tcTapChanger, 1, {300, 400});
    AddElement(tcInductionMachine, 1, "M1", {{"BUSBAR1", 2}});
    AddGraphics(tcInductionMachine, 1, {120, 240}, {{130, 206}, {130, 240}});
    AddElement(tcSynchronousMachine, 1, "G1", {{"BUSBAR1", 2}, {"CHILDTC", tcNeutralEarth}, {"CHILDSEQ", 5}});
    AddGraphics(tcSynchronousMachine, 1, {220, 240}, {{230, 206}, {230, 240}});
    AddElement(tcNeutralEarth, 5, "NE5", {{"PARENTTC", tcSynchronousMachine}, {"PARENTSEQ", 1}});
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    DiagramWindowTest::TearDown();
    MasterTable.reset();
  }

  void AddBusbarAt(int32_t seq, QPoint at) {
    AddElement(tcBusbar, seq, QString("BB%1").arg(seq), {{"REALVAL1", 11.0}});
    AddGraphics(tcBusbar, seq, at, {at, at + QPoint(200, 0)});
  }

  TFrameOps &FrameAt(int left, int top, int right, int bottom) {
    Window->CreateFrameOps();
    Window->SetMode(TNetDiagWin::ModeBlock);
    TFrameOps &ops = *Window->FrameOps();
    ops.SetFrame(left, top, right, bottom);
    ops.SetPlaced();
    return ops;
  }

  static TKeys KeysOf(const TFrameSelection &selection) {
    TKeys keys;
    for (int i = 0; i < selection.Count(); ++i)
      keys.emplace_back(selection.GetItem(i).Typecode, selection.GetItem(i).SeqNo);
    return keys;
  }

  // The diagram as the window holds it: every drawn record's place and points, the headers,
  // hotspots and protection links.
  QStringList DiagramState() const {
    QStringList state;
    Window->Network()->DrawRecords->Walk(
        [&](TDrawElementRec &r) {
          QString line = QString("%1/%2 at %3,%4").arg(r.Typecode).arg(r.SeqNo).arg(r.SymbolX).arg(r.SymbolY);
          for (int k = 0; r.PointList && k <= r.LineSections; ++k)
            line += QString(" %1,%2").arg((*r.PointList)[k].x()).arg((*r.PointList)[k].y());
          state << line;
        },
        true);
    for (int i = 0; i < Window->Headers().Count(); ++i)
      state << QString("header %1/%2").arg(Window->Headers().GetItem(i)->Typecode).arg(Window->Headers().GetItem(i)->SeqNo);
    for (int i = 0; i < Window->Hotspots().Count(); ++i) {
      const THotspotRec &h = Window->Hotspots().GetItem(i);
      state << QString("hotspot %1/%2/%3 %4,%5,%6,%7").arg(h.Typecode).arg(h.SeqNo).arg(h.Kind).arg(h.Left).arg(h.Top).arg(h.Right).arg(h.Bottom);
    }
    for (int i = 0; i < Window->ProtLinks().Count(); ++i)
      state << QString("link %1-%2").arg(Window->ProtLinks().GetItem(i).Device).arg(Window->ProtLinks().GetItem(i).Element);
    return state;
  }

  // The rows of the state's element table and the network's graphics table.
  QStringList TableState() const {
    QStringList rows;
    for (const QString &name : {WorkingTableName(TNetworkTableKind::ED, Net, State), WorkingTableName(TNetworkTableKind::GR, Net)}) {
      TTable table(TDatabase(Folder()), name);
      table.Open();
      const bool graphics = name.startsWith("GR");
      for (table.First(); !table.Eof(); table.Next()) {
        QString row = QString("%1 %2/%3 rectype %4 control %5")
                          .arg(name.left(2))
                          .arg(table.FieldByName("TYPECODE").AsInteger())
                          .arg(table.FieldByName("SEQNO").AsInteger())
                          .arg(table.FieldByName("RECTYPE").AsInteger())
                          .arg(table.FieldByName("CONTROL").AsInteger());
        if (graphics)
          row += QString(" at %1,%2 ").arg(table.FieldByName("XCOORD").AsInteger()).arg(table.FieldByName("YCOORD").AsInteger()) +
                 QString::fromLatin1(table.FieldByName("LINEARRAY").AsBytes().toHex());
        rows << row;
      }
    }
    rows.sort();
    return rows;
  }

  QString FileOf(const QString &tableName) const {
    return QFileInfo(TTable(TDatabase(Folder()), tableName).FilePath()).fileName();
  }

  bool Shown(int type, int context, int number) const {
    const QString text = GetMessageText(type, context, number).section(QLatin1Char('*'), 0, 0);
    for (const QString &box : Boxes.Texts())
      if (box.startsWith(text))
        return true;
    return false;
  }

  // Connections opened from here on write through it.
  TFailingTableWrites Disk;
  std::unique_ptr<TMasterNetworkTable> MasterTable;
  TNetDiagWin *Window = nullptr;
};

QByteArray BlockBytes(std::initializer_list<int32_t> values, int extraBytes = 0) {
  QByteArray bytes;
  for (int32_t v : values) {
    char le[4];
    qToLittleEndian(v, le);
    bytes.append(le, 4);
  }
  return bytes + QByteArray(extraBytes, '\0');
}

TEST_F(FrameOpsTest, SelectionTakesWhatHangsOnTakenBusbarsAndDropsOrphans) {
  TFrameOps &ops = FrameAt(50, 50, 400, 300);
  // Busbar 4 only touches the frame; cable 2, transformer 1 and switch 1 reach busbar 3.
  ops.SelectElementsInFrame(TFrameOps::SelectForCopy);
  const TKeys copied{{tcBusbar, 1},      {tcBusbar, 2},           {tcCable, 1},
                     {tcTransformer, 2}, {tcTapChanger, 1},       {tcInductionMachine, 1},
                     {tcSynchronousMachine, 1}, {tcProtectionDevice, 1}, {tcNeutralEarth, 5},
                     {tcWinding1, 2},    {tcWinding2, 2}};
  EXPECT_EQ(KeysOf(ops.Selection()), copied);
  // A move leaves the neutral earths to their machines.
  ops.SelectElementsInFrame(TFrameOps::SelectForMove);
  TKeys moved = copied;
  moved.erase(std::find(moved.begin(), moved.end(), std::make_pair(tcNeutralEarth, 5)));
  EXPECT_EQ(KeysOf(ops.Selection()), moved);
  // The same frame at zoom 2 takes the same elements.
  Window->SetZoom(2.0);
  ops.SetFrame(100, 100, 800, 600);
  ops.SelectElementsInFrame(TFrameOps::SelectForMove);
  EXPECT_EQ(KeysOf(ops.Selection()), moved);
}

TEST_F(FrameOpsTest, CopyAtZoomTwoWritesTheFrameInDiagramUnits) {
  Window->SetZoom(2.0);
  // (100, 60)-(500, 260) zoomed is (50, 30)-(250, 130), which holds busbar 1 alone.
  TFrameOps &ops = FrameAt(100, 60, 500, 260);
  Boxes.QueueAnswer(mbYes);
  ops.CopyFrameClick();
  EXPECT_EQ(Window->FrameOps(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(CF_KAVRO_BLCF), BlockBytes({Net, State, 30, 50, 200, 100, 1, tcBusbar, 1}));
  EXPECT_EQ(data->text(), "KAVRO network block 200 by 100  from network Grid");
}

// Busbars at y 40, 80 and 110 joined by lines 1 and 2.
class FrameOpsBlockTest : public FrameOpsTest {
protected:
  void BuildNetwork() override {
    for (int b = 1; b <= 3; ++b)
      AddBusbarAt(b, {60, b == 1 ? 40 : b == 2 ? 80 : 110});
    for (int l = 1; l <= 2; ++l) {
      AddElement(tcLine, l, QString("L%1").arg(l), {{"BUSBAR1", l}, {"BUSBAR2", l + 1}});
      AddGraphics(tcLine, l, {0, 0}, {{100 + 20 * l, 46}, {100 + 20 * l, 80}});
    }
  }
};

TEST_F(FrameOpsBlockTest, ThreeBusbarsAndTwoLinesMakeASixtyEightByteBlock) {
  Window->SetZoom(2.0);
  TFrameOps &ops = FrameAt(100, 60, 500, 260);
  ops.SelectElementsInFrame(TFrameOps::SelectForCopy);
  ops.CopyBlockToClipboard();
  const QByteArray block = QGuiApplication::clipboard()->mimeData()->data(CF_KAVRO_BLCF);
  EXPECT_EQ(block.size(), 68);
  EXPECT_EQ(block, BlockBytes({Net, State, 30, 50, 200, 100, 5, tcBusbar, 1, tcBusbar, 2, tcBusbar, 3, tcLine, 1,
                               tcLine, 2}));
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), "KAVRO network block 200 by 100  from network Grid");
}

TEST_F(FrameOpsTest, PasteStartsOnlyWithAnExactBlock) {
  struct TCase {
    const char *What;
    QByteArray Data;
    bool Starts;
  };
  const TCase cases[] = {
      {"whole", BlockBytes({Net, State, 30, 50, 200, 100, 1, tcBusbar, 1}), true},
      {"shorter than a header", BlockBytes({Net, State, 30, 50, 200, 100}), false},
      {"an entry short", BlockBytes({Net, State, 30, 50, 200, 100, 2, tcBusbar, 1}), false},
      {"padded", BlockBytes({Net, State, 30, 50, 200, 100, 1, tcBusbar, 1}, 1), false},
      {"negative count", BlockBytes({Net, State, 30, 50, 200, 100, -1}), false},
      {"oversized count", BlockBytes({Net, State, 30, 50, 200, 100, 0x7FFFFFFF}), false},
      {"state not loaded", BlockBytes({Net, State + 1, 30, 50, 200, 100, 1, tcBusbar, 1}), false},
      {"network not open", BlockBytes({Net + 1, State, 30, 50, 200, 100, 1, tcBusbar, 1}), false},
  };
  for (const TCase &c : cases) {
    auto *mime = new QMimeData;
    mime->setData(CF_KAVRO_BLCF, c.Data);
    QGuiApplication::clipboard()->setMimeData(mime);
    Boxes.Clear();
    const QStringList before = DiagramState();
    EXPECT_EQ(Window->StartBlockPaste({40, 30}), c.Starts) << c.What;
    EXPECT_EQ(Shown(2, 5000, 28), !c.Starts) << c.What;
    EXPECT_EQ(DiagramState(), before) << c.What;
    if (!c.Starts) {
      EXPECT_EQ(Window->FrameOps(), nullptr) << c.What;
      EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect) << c.What;
      continue;
    }
    const TFrameOps &ops = *Window->FrameOps();
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeBlock);
    EXPECT_TRUE(ops.Pasting());
    EXPECT_EQ(ops.SourceWindow(), Window);
    EXPECT_EQ(QRect(QPoint(ops.Left(), ops.Top()), QPoint(ops.Right(), ops.Bottom())), QRect(QPoint(40, 30), QPoint(240, 130)));
    Window->EndFrameOperation();
  }
  // A pointer outside the window puts the paste frame in the middle of what it shows.
  auto *mime = new QMimeData;
  mime->setData(CF_KAVRO_BLCF, cases[0].Data);
  QGuiApplication::clipboard()->setMimeData(mime);
  ASSERT_TRUE(Window->StartBlockPaste({-50, 900}));
  const QSize client = Window->ClientSize();
  EXPECT_EQ(QPoint(Window->FrameOps()->Left(), Window->FrameOps()->Top()), QPoint(client.width() / 2, client.height() / 2));
}

// The frame is drawn by exclusive-or in the program's frame colour as it was when the frame
// began: every pixel it touches changes by that colour, so drawing it again removes it.
TEST_F(FrameOpsTest, TheFrameIsDrawnInTheFrameColour) {
  const std::pair<int32_t, QRgb> cases[] = {{0xFFFFFF, 0xFFFFFF}, {0x0000FF, 0xFF0000}};
  for (const auto &[colour, rgb] : cases) {
    SetFrameColour(colour);
    TFrameOps ops(*Window);
    ResetDiagramColours();
    ops.SetFrame(60, 40, 200, 160);
    const QImage before = Window->Image();
    ops.DrawFrame(false);
    const QImage after = Window->Image();
    int changed = 0, otherwise = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x)
        if (after.pixel(x, y) != before.pixel(x, y)) {
          ++changed;
          otherwise += ((after.pixel(x, y) ^ before.pixel(x, y)) & 0xFFFFFF) != rgb;
        }
    EXPECT_GT(changed, 0) << std::hex << colour;
    EXPECT_EQ(otherwise, 0) << std::hex << colour;
    ops.DrawFrame(false);
    EXPECT_EQ(Window->Image(), before);
  }
}

TEST_F(FrameOpsTest, AFrameTooSmallEndsAndTheDraggedFrameIsNormalised) {
  struct TCase {
    QPoint Drag;
    bool Stays;
  };
  const TCase cases[] = {{{23, 40}, false}, {{40, 23}, false}, {{24, 24}, true}, {{-60, -30}, true}};
  const QPoint from(300, 40); // an empty spot inside the diagram
  for (const TCase &c : cases) {
    Window->FormMouseDown(from, Qt::LeftButton);
    ASSERT_EQ(Window->Mode(), TNetDiagWin::ModeBlock);
    Window->FormMouseMove(from + c.Drag, Qt::LeftButton);
    Window->FormMouseUp(from + c.Drag, Qt::LeftButton);
    ASSERT_EQ(Window->FrameOps() != nullptr, c.Stays) << c.Drag.x() << " " << c.Drag.y();
    if (!c.Stays) {
      EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
      continue;
    }
    const TFrameOps &ops = *Window->FrameOps();
    EXPECT_EQ(ops.State(), TFrameOps::StatePlaced);
    const QPoint to = from + c.Drag;
    EXPECT_EQ(ops.Left(), std::min(from.x(), to.x()));
    EXPECT_EQ(ops.Right(), std::max(from.x(), to.x()));
    EXPECT_EQ(ops.Top(), std::min(from.y(), to.y()));
    EXPECT_EQ(ops.Bottom(), std::max(from.y(), to.y()));
    EXPECT_TRUE(Window->PopupMenu()->findChild<QAction *>("PopupItem8")->isVisible());
    Window->PopupMenu()->hide();
    // A click outside the frame ends the operation.
    Window->FormMouseDown({5, 290}, Qt::LeftButton);
    EXPECT_EQ(Window->FrameOps(), nullptr);
    EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
    Window->FormMouseUp({5, 290}, Qt::LeftButton);
  }
  // Beyond the diagram's extent no frame starts: at zoom 0.25 x 390 is 1560 units across.
  Window->SetZoom(0.25);
  ASSERT_LT(Window->Network()->Extent.x(), 1560);
  Window->FormMouseDown({390, 10}, Qt::LeftButton);
  EXPECT_EQ(Window->FrameOps(), nullptr);
  EXPECT_EQ(Window->Mode(), TNetDiagWin::ModeSelect);
}

TEST_F(FrameOpsTest, DragStepsKeepTheFrameOnTheDiagramAndAtLeast24Wide) {
  struct TCase {
    int State;
    QPoint Step;
    QPoint Limited;
  };
  // Frame (100, 100)-(200, 200) at zoom 1.
  const TCase cases[] = {
      {TFrameOps::StateRightMiddle, {-90, 7}, {-76, 0}},  {TFrameOps::StateLeftMiddle, {90, 5}, {76, 0}},
      {TFrameOps::StateTopLeft, {-200, -200}, {-96, -96}}, {TFrameOps::StateTopMiddle, {9, -150}, {0, -96}},
      {TFrameOps::StateWholeFrame, {-150, 30}, {-96, 30}}, {TFrameOps::StateBottomRight, {500, 500}, {500, 500}},
      {TFrameOps::StateDrawing, {-250, -10}, {-196, -10}}, {TFrameOps::StateBottomMiddle, {3, -90}, {0, -76}},
  };
  TFrameOps &ops = FrameAt(100, 100, 200, 200);
  for (const TCase &c : cases) {
    ops.SetFrame(100, 100, 200, 200);
    // The State follows the pointer; set it through the grip or spot it names.
    const QPoint spots[] = {{0, 0}, {0, 0}, {150, 150}, {300, 300}, {100, 100}, {150, 100}, {200, 100}, {200, 150},
                            {200, 200}, {150, 200}, {100, 200}, {100, 150}, {150, 150}};
    if (c.State == TFrameOps::StateDrawing) {
      ops.StartFrame(200, 200);
      ops.SetFrame(100, 100, 200, 200);
    } else {
      ops.TrackHover(spots[c.State].x(), spots[c.State].y());
    }
    ASSERT_EQ(ops.State(), c.State);
    EXPECT_EQ(ops.LimitFrameMovement(c.Step), c.Limited) << c.State;
  }
  // At zoom 2 a step of 38 units is 76 pixels: the most a 100-pixel frame may shrink.
  Window->SetZoom(2.0);
  ops.SetFrame(100, 100, 200, 200);
  ops.TrackHover(200, 150);
  EXPECT_EQ(ops.LimitFrameMovement({-45, 0}), QPoint(-38, 0));
}

TEST_F(FrameOpsTest, TheFrameMenuFollowsTheSituation) {
  struct TCase {
    const char *What;
    int RestingMode;
    bool Move;
    QStringList Shown;
    QStringList Disabled;
  };
  const QStringList all{"PopupItem1", "PopupItem8", "PopupItem7", "PopupItem2", "PopupItem3",
                        "PopupItem4", "PopupItem5", "PopupItem6", "Properties"};
  const TCase cases[] = {
      // Copy to... (PopupItem4) copies the framed area as a picture in every resting mode.
      {"normal", TNetDiagWin::ModeSelect, false, all, {}},
      {"protection results", TNetDiagWin::ModeProtectionResults, false, all,
       {"PopupItem8", "PopupItem7", "PopupItem2", "PopupItem3"}},
      {"moving", TNetDiagWin::ModeSelect, true, {"PopupItem1", "PopupItem2", "Properties"}, {}},
  };
  for (const TCase &c : cases) {
    Window->SetMode(c.RestingMode);
    TFrameOps &ops = FrameAt(50, 50, 400, 300);
    if (c.Move) {
      Boxes.QueueAnswer(mbYes);
      ops.MoveFrameClick();
      ASSERT_TRUE(ops.Moving());
    }
    ops.BuildFrameMenu();
    QStringList shown, disabled;
    for (QAction *a : Window->PopupMenu()->actions())
      if (a->isVisible() && !a->isSeparator() && !a->objectName().isEmpty()) {
        shown << a->objectName();
        if (!a->isEnabled())
          disabled << a->objectName();
      }
    EXPECT_EQ(shown, c.Shown) << c.What;
    EXPECT_EQ(disabled, c.Disabled) << c.What;
    const QString second = Window->PopupMenu()->findChild<QAction *>("PopupItem2")->text();
    EXPECT_EQ(second, GetMessageText(7, 7000, c.Move ? 9 : 2)) << c.What;
    Window->EndFrameOperation();
    EXPECT_EQ(Window->Mode(), c.RestingMode) << c.What;
  }
}

TEST_F(FrameOpsTest, DeleteKeepsABusbarThatACableOutsideStillUses) {
  // The frame holds busbars 1 and 2 and cable 1; cable 2 still runs from busbar 1.
  TFrameOps &ops = FrameAt(50, 50, 400, 300);
  Boxes.QueueAnswer(mbYes);
  ops.DeleteFrameClick();
  EXPECT_EQ(Window->FrameOps(), nullptr);
  const TDrawRecordCollection &drawn = *Window->Network()->DrawRecords;
  EXPECT_NE(drawn.FindElement(tcBusbar, 1), nullptr);
  EXPECT_NE(drawn.FindElement(tcCable, 2), nullptr);
  EXPECT_EQ(drawn.FindElement(tcCable, 1), nullptr);
  EXPECT_EQ(drawn.FindElement(tcInductionMachine, 1), nullptr);
  const QStringList rows = TableState();
  EXPECT_TRUE(rows.contains("ED 1/1 rectype 0 control 0"));
  EXPECT_EQ(rows.filter("ED 3/1 rectype -1").size(), 1);
  EXPECT_EQ(Window->ChangeFlags() & ChangeFlagNetwork, ChangeFlagNetwork);
}

// The data forms open from the pop-ups go with a block that a delete or a cut removes, once
// the user has said yes; the cut takes cable 2, which the delete left.
TEST_F(FrameOpsTest, ARemovedBlockClosesTheOpenElementDataForms) {
  const struct {
    const char *What;
    bool Cut;
    TMessageButton Answer;
    QRect Frame;
  } cases[] = {{"delete declined", false, mbNo, QRect(QPoint(50, 50), QPoint(400, 300))},
               {"cut declined", true, mbNo, QRect(QPoint(50, 50), QPoint(400, 300))},
               {"delete", false, mbYes, QRect(QPoint(50, 50), QPoint(400, 300))},
               {"cut", true, mbYes, QRect(QPoint(50, 50), QPoint(850, 300))}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QWidget form;
    form.show();
    PropertyPopupTable()[3] = {nullptr, Window, &form, nullptr};
    TFrameOps &ops = FrameAt(c.Frame.left(), c.Frame.top(), c.Frame.right(), c.Frame.bottom());
    Boxes.QueueAnswer(c.Answer);
    if (c.Cut)
      ops.CutFrameClick();
    else
      ops.DeleteFrameClick();
    EXPECT_EQ(form.isVisible(), c.Answer == mbNo);
    PropertyPopupTable()[3] = {};
    if (Window->FrameOps())
      Window->EndFrameOperation();
  }
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcCable, 1), nullptr);
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcCable, 2), nullptr);
}

// The pop-ups of the removed elements close, in every window of the network; a pop-up of an
// element the block left stays.
TEST_F(FrameOpsTest, ARemovedBlockClosesThePopupsOfItsElements) {
  TNetDiagWin *second = Open();
  ASSERT_NE(second, nullptr);
  QWidget removed, kept;
  removed.show();
  kept.show();
  PropertyPopupTable()[1] = {&removed, second, nullptr, nullptr, tcCable, 1};
  PropertyPopupTable()[2] = {&kept, second, nullptr, nullptr, tcTransformer, 1};
  TFrameOps &ops = FrameAt(50, 50, 400, 300);
  Boxes.QueueAnswer(mbYes);
  ops.DeleteFrameClick();
  ASSERT_EQ(Window->Network()->DrawRecords->FindElement(tcCable, 1), nullptr);
  EXPECT_FALSE(removed.isVisible());
  EXPECT_FALSE(PropertyPopupTable()[1].Popup);
  EXPECT_TRUE(kept.isVisible());
  ClearPropertyPopupTable();
}

// The overview drawn again by the delete shows the network without the block and no frame.
TEST_F(FrameOpsTest, ADeletedBlockLeavesNoFrameOnTheOverview) {
  Window->CreateOverview();
  TZoomWin *overview = Window->OverviewWindow();
  ASSERT_NE(overview, nullptr);
  overview->FormPaint();
  TFrameOps &ops = FrameAt(50, 50, 400, 300);
  ops.DrawFrame(true);
  Boxes.QueueAnswer(mbYes);
  ops.DeleteFrameClick();
  ASSERT_EQ(Window->Network()->DrawRecords->FindElement(tcCable, 1), nullptr);
  const QImage left = overview->Image();
  overview->FormPaint();
  EXPECT_TRUE(left == overview->Image());
  overview->close();
}

TEST_F(FrameOpsTest, AFailedDeleteLeavesTablesAndDiagramAsTheyWere) {
  struct TCase {
    const char *What;
    int Message;
  };
  const TCase cases[] = {{"opening", 4}, {"deleting", 26}, {"applying", 27}};
  for (const TCase &c : cases) {
    const QStringList diagram = DiagramState(), tables = TableState();
    const QString textTable = TTable(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::TX, Net)).FilePath();
    if (QLatin1String(c.What) == QLatin1String("opening"))
      ASSERT_TRUE(QFile::rename(textTable, textTable + ".away"));
    if (QLatin1String(c.What) == QLatin1String("deleting"))
      TFailingDeleteBox::FailOn = {tcBusbar, 2};
    if (QLatin1String(c.What) == QLatin1String("applying"))
      Disk.Fail(FileOf(WorkingTableName(TNetworkTableKind::GR, Net)));
    Boxes.Clear();
    TFrameOps &ops = FrameAt(50, 50, 400, 300);
    Boxes.QueueAnswer(mbYes);
    ops.DeleteFrameClick();
    Disk.Fail({});
    TFailingDeleteBox::FailOn = {0, 0};
    if (QFile::exists(textTable + ".away")) {
      QFile::remove(textTable);
      QFile::rename(textTable + ".away", textTable);
    }
    EXPECT_TRUE(Shown(2, 5000, c.Message)) << c.What;
    EXPECT_EQ(DiagramState(), diagram) << c.What;
    EXPECT_EQ(TableState(), tables) << c.What;
    EXPECT_EQ(Window->FrameOps(), nullptr) << c.What;
  }
}

TEST_F(FrameOpsTest, AMovedBlockDragsTheNearEndsOfOutsideBranches) {
  // Busbar 1 alone: cable 2 runs out to busbar 3 with switch 1 at the moved end.
  TFrameOps &ops = FrameAt(60, 60, 320, 110);
  Boxes.QueueAnswer(mbYes);
  ops.MoveFrameClick();
  ASSERT_TRUE(ops.Moving());
  const TDrawElementRec before = *Window->Network()->DrawRecords->FindElement(tcCable, 2);
  const QPoint switchBefore(Window->Network()->DrawRecords->FindElement(tcSwitch, 1)->SymbolX,
                            Window->Network()->DrawRecords->FindElement(tcSwitch, 1)->SymbolY);
  ops.SetFrame(ops.Left() + 40, ops.Top() + 20, ops.Right() + 40, ops.Bottom() + 20);
  Boxes.QueueAnswer(mbYes);
  ops.CompleteMoveClick();
  EXPECT_EQ(Window->FrameOps(), nullptr);
  const TDrawRecordCollection &drawn = *Window->Network()->DrawRecords;
  EXPECT_EQ(QPoint(drawn.FindElement(tcBusbar, 1)->SymbolX, drawn.FindElement(tcBusbar, 1)->SymbolY), QPoint(140, 120));
  const TDrawElementRec &cable = *drawn.FindElement(tcCable, 2);
  const QPoint offset(40, 20);
  EXPECT_EQ((*cable.PointList)[0], (*before.PointList)[0] + offset);
  EXPECT_EQ((*cable.PointList)[1], (*before.PointList)[1] + offset) << "the point beside the switch";
  EXPECT_EQ((*cable.PointList)[2], (*before.PointList)[2]);
  EXPECT_EQ((*cable.PointList)[3], (*before.PointList)[3]);
  const TDrawElementRec &sw = *drawn.FindElement(tcSwitch, 1);
  EXPECT_EQ(QPoint(sw.SymbolX, sw.SymbolY), switchBefore + offset);
  // The far end of cable 1, on busbar 2, stays; its near end follows busbar 1.
  EXPECT_EQ((*drawn.FindElement(tcCable, 1)->PointList)[2], QPoint(150, 200));
  EXPECT_EQ((*drawn.FindElement(tcCable, 1)->PointList)[0], QPoint(190, 126));
  EXPECT_EQ(TableState().filter("GR 1/1 rectype 0").filter(" at 140,120 ").size(), 1) << "saved";
  EXPECT_EQ(Window->ChangeFlags() & ChangeFlagGraphics, ChangeFlagGraphics);
}

// The move writes the places of what it moved; an element changed before it and not yet
// saved keeps that change too, its row written whole.
TEST_F(FrameOpsTest, AMovedElementWithAnEarlierChangeIsSavedWhole) {
  TFrameOps &ops = FrameAt(60, 60, 320, 110);
  Boxes.QueueAnswer(mbYes);
  ops.MoveFrameClick();
  TDrawElementRec &busbar = *Window->Network()->DrawRecords->FindElement(tcBusbar, 1);
  busbar.Orientation = 3;
  busbar.Changed = 1;
  ops.SetFrame(ops.Left() + 40, ops.Top() + 20, ops.Right() + 40, ops.Bottom() + 20);
  Boxes.QueueAnswer(mbYes);
  ops.CompleteMoveClick();
  TTable graphics(TDatabase(Folder()), WorkingTableName(TNetworkTableKind::GR, Net));
  graphics.Open();
  ASSERT_TRUE(graphics.FindKey({Net, tcBusbar, 1, 0, 0}));
  EXPECT_EQ(graphics.FieldByName("ORIENTATION").AsInteger(), 3);
  EXPECT_EQ(graphics.FieldByName("XCOORD").AsInteger(), 140);
  ASSERT_TRUE(graphics.FindKey({Net, tcCable, 2, 0, 0}));
  EXPECT_EQ(graphics.FieldByName("CONTROL").AsInteger(), 1) << "the near end's move saved";
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusbar, 1)->Changed, 0);
  EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcCable, 2)->Changed, 0);
}

TEST_F(FrameOpsTest, AMoveThatCannotBeSavedLeavesEverythingWhereItWas) {
  TFrameOps &ops = FrameAt(60, 60, 320, 110);
  Boxes.QueueAnswer(mbYes);
  ops.MoveFrameClick();
  const QStringList diagram = DiagramState(), tables = TableState();
  ops.SetFrame(ops.Left() + 40, ops.Top() + 20, ops.Right() + 40, ops.Bottom() + 20);
  Disk.Fail(FileOf(WorkingTableName(TNetworkTableKind::GR, Net)));
  Boxes.QueueAnswer(mbYes);
  ops.CompleteMoveClick();
  Disk.Fail({});
  EXPECT_EQ(DiagramState(), diagram);
  EXPECT_EQ(TableState(), tables);
  // The frame stays for another try.
  ASSERT_NE(Window->FrameOps(), nullptr);
  EXPECT_TRUE(Window->FrameOps()->Moving());
}

} // namespace

namespace {

// Three busbars in the frame (50, 50)-(400, 300); busbar 2 was deleted once before in this data
// state, its deleted rows not yet marked, and busbar 3 too, its deleted rows marked (control 1).
// With the parameter set the busbars' handler retires its own rows only, so that the block goes
// in one pass; else they go one by one.
class FrameDeleteTogetherTest : public FrameOpsTest, public ::testing::WithParamInterface<bool> {
protected:
  class TRowsOnlyBox : public TBoxElement {
  public:
    using TBoxElement::TBoxElement;
    bool RetiresOwnRowsOnly() const override { return true; }
  };
  void ChooseHandlers(std::map<int32_t, TMaker> &makers) override {
    if (GetParam())
      makers[tcBusbar] = [](int32_t code) { return std::make_unique<TRowsOnlyBox>(code); };
  }
  void BuildNetwork() override {
    for (int32_t seq = 1; seq <= 3; ++seq)
      AddBusbarAt(seq, {100, 40 + 60 * seq});
    for (const auto &[seq, control] : {std::pair{2, 0}, std::pair{3, 1}}) {
      AddElement(tcBusbar, seq, QString("OLD%1").arg(seq), {{"RECTYPE", -1}, {"CONTROL", control}});
      AddGraphics(tcBusbar, seq, {0, 0}, {}, {{"RECTYPE", -1}, {"CONTROL", control}});
    }
  }
};

} // namespace

// Whether the busbars go together or one by one, each one's rows end as its own deletion leaves
// them: live rows marked deleted, or, beside an earlier deleted row, removed and that row marked
// unless it is marked already.
TEST_P(FrameDeleteTogetherTest, ABlockRetiresEachElementsRowsAsItsOwnDeletionWould) {
  TFrameOps &ops = FrameAt(50, 50, 400, 300);
  Boxes.QueueAnswer(mbYes);
  ops.DeleteFrameClick();
  for (int32_t seq = 1; seq <= 3; ++seq)
    EXPECT_EQ(Window->Network()->DrawRecords->FindElement(tcBusbar, seq), nullptr);
  QStringList rows = TableState();
  for (QString &row : rows)
    row = row.section(" at ", 0, 0).trimmed();
  EXPECT_EQ(rows, (QStringList{"ED 1/1 rectype -1 control -1", "ED 1/2 rectype -1 control -1",
                               "ED 1/3 rectype -1 control 1", "GR 1/1 rectype -1 control -1",
                               "GR 1/2 rectype -1 control -1", "GR 1/3 rectype -1 control 1"}));
  EXPECT_EQ(Window->ChangeFlags() & ChangeFlagNetwork, ChangeFlagNetwork);
}

INSTANTIATE_TEST_SUITE_P(OneByOneAndTogether, FrameDeleteTogetherTest, ::testing::Bool());
