#include "diagram/NetDiagWin.h"
#include "diagram/ZoomWin.h"

#include "components/foundation/ColourConversions.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "platform/tables/Database.h"
#include "netdb/WorkingSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using SampleNetworkStartTest = SampleProgramTest;

// The element rows of a working table by type code.
std::map<int, int> RowsByTypecode(const QString &tableName) {
  TTable rows(WorkingDatabase(), tableName);
  rows.Open();
  std::map<int, int> counts;
  for (rows.First(); !rows.Eof(); rows.Next())
    ++counts[rows.FieldByName("TYPECODE").AsInteger()];
  return counts;
}

} // namespace

TEST_F(SampleNetworkStartTest, FirstStartOpensTheSampleInADiagramWindow) {
  TRecordedMessageBoxes boxes;
  StartWithSample();
  ASSERT_TRUE(NoDatabaseBeforeWindows);
  const QString &steps = Steps;
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString() << "\n" << Traced.join('\n').toStdString();
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Sample");
  EXPECT_TRUE(steps.contains("opened network 1 state 0")) << steps.toStdString();

  TShellDiagramWindow *window = Main->ActiveWindow();
  ASSERT_NE(window, nullptr);
  TNetwork *network = window->Network();
  ASSERT_NE(network, nullptr);
  EXPECT_TRUE(network->Loaded);
  EXPECT_FALSE(network->DatabaseErrors);
  EXPECT_EQ(network->NetworkName, "Eastfield");

  // The text source's element rows all reach the working table, and every one of a kind that
  // has a handler is drawn: today its busbars, line, cables, bus section, switches (the LV
  // cable's, the two feeder breakers and TX-A's HV breaker), grid infeed, loads and transformers
  // with their windings. The neutral earths of the two LV windings are drawn with their windings.
  const std::map<int, int> stored{{tcBusbar, 6},     {tcLine, 1},
                                  {tcCable, 2},      {tcTransformer, 2},
                                  {tcSwitch, 4},     {tcSynchronousMachine, 1},
                                  {tcShunt, 2},      {tcBusSection, 1},
                                  {tcProtectionDevice, 2}, {tcWinding1, 2},
                                  {tcWinding2, 2},   {tcNeutralEarth, 2}};
  EXPECT_EQ(RowsByTypecode(WorkingTableName(TNetworkTableKind::ED, 1, 0)), stored);
  std::map<int, int> handled;
  for (const auto &[typecode, count] : stored)
    if (typecode != tcNeutralEarth && ElementHandler(typecode))
      handled[typecode] = count;
  // Its diagram texts are drawn too, all of them the network's own.
  TTable texts(WorkingDatabase(), WorkingTableName(TNetworkTableKind::TX, 1, 0));
  texts.Open();
  if (texts.RecordCount() > 0)
    handled[tcText] = texts.RecordCount();
  std::map<int, int> drawn;
  network->DrawRecords->Walk([&](TDrawElementRec &rec) { ++drawn[rec.Typecode]; }, true);
  EXPECT_EQ(drawn, handled);
  for (int typecode : {tcBusbar, tcLine, tcCable, tcBusSection, tcSwitch, tcSynchronousMachine, tcShunt, tcTransformer,
                       tcWinding1, tcWinding2})
    EXPECT_EQ(drawn[typecode], stored.at(typecode)) << typecode;
}

// The main window and the sample's diagram window drawn offscreen at full scale and zoomed out,
// kept in the build folder's renders/ for a person to look at. Text is drawn in whatever font
// the machine has, so the checks look at where ink falls, not at single pixels of text.
TEST_F(SampleNetworkStartTest, SampleDiagramRendersAtFullScaleAndZoomedOut) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  window->resize(640, 480);
  const QString folder = QCoreApplication::applicationDirPath() + "/../renders";
  QDir().mkpath(folder);
  EXPECT_TRUE(Main->grab().save(folder + "/sample-main-window.png"));

  const QRgb background = ColourToQColor(ProgramSettings.WindowColour).rgb() | 0xFF000000;
  // Ink within two pixels of a diagram point: a busbar zoomed out is a line of one pixel.
  const auto inkAt = [&](QPoint diagram) {
    const QPoint client = window->View().ToClient(diagram);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if ((window->Image().pixel(client + QPoint(dx, dy)) | 0xFF000000) != background)
          return true;
    return false;
  };
  // Away from grid lines (two pixels either side): the middle of each busbar and of the line,
  // and a place where nothing of the network lies.
  const QPoint busbars[] = {{350, 123}, {230, 323}, {550, 323}, {230, 523}, {550, 523}, {550, 723}};
  const QPoint lineMiddle(200, 230);
  const QPoint empty(610, 230);
  struct TRenderCase {
    int ZoomOutSteps;
    double Zoom;
    bool ScrollBars;
  };
  // The diagram reaches about 660 by 810 units: larger than the window at full scale, and
  // within it after four steps out (0.4096, where the grid is no longer drawn).
  for (const TRenderCase c : {TRenderCase{0, 1.0, true}, {4, 0.4096, false}}) {
    window->Zoom1to1Click();
    for (int i = 0; i < c.ZoomOutSteps; ++i)
      window->ZoomOutClick();
    window->FormPaint();
    EXPECT_NEAR(window->Zoom(), c.Zoom, 1e-9);
    EXPECT_EQ(window->ShowsScrollBar(), c.ScrollBars) << c.Zoom;
    EXPECT_EQ(window->Image().size(), window->ClientSize()) << c.Zoom;
    for (QPoint bar : busbars)
      EXPECT_TRUE(inkAt(bar)) << c.Zoom << " busbar at " << bar.x() << "," << bar.y();
    EXPECT_TRUE(inkAt(lineMiddle)) << c.Zoom;
    EXPECT_FALSE(inkAt(empty)) << c.Zoom;
    EXPECT_TRUE(window->Image().save(folder + QStringLiteral("/sample-diagram-zoom%1.png").arg(int(c.Zoom * 100))));
  }
  // The overview opened beside the window shows the whole network.
  TZoomWin *overview = window->OverviewWindow();
  ASSERT_NE(overview, nullptr);
  overview->FormPaint();
  const QImage &picture = overview->Image();
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      ink += (picture.pixel(x, y) | 0xFF000000) != background ? 1 : 0;
  EXPECT_GT(ink, 0);
  EXPECT_TRUE(overview->grab().save(folder + "/sample-overview.png"));
  // Zoomed out, everything beyond the diagram's extent is background.
  const QSize client = window->ClientSize();
  EXPECT_EQ(window->Image().pixel(client.width() - 2, client.height() - 2) | 0xFF000000, background);
  EXPECT_TRUE(boxes.Requests().empty());
}

// The text bar's rotate button shows the installation's picture for a text's quarter turn: the
// symbol table row of the button's tag plus ten per quarter turn, 2135 for 270 degrees.
TEST_F(SampleNetworkStartTest, TheRotateButtonShowsTheInstallationsPictureOfTheTextsTurn) {
  StartWithSample();
  ASSERT_NE(Main, nullptr);
  TTable symbols(QString(ConfigDBAlias), QStringLiteral("KAVROSYM.DB"));
  symbols.Open();
  const auto row = [&symbols](int key) {
    QImage image;
    if (symbols.FindKey({key, 0, 0}))
      image.loadFromData(symbols.FieldByName("Bitmap1").AsBytes());
    return image.convertToFormat(QImage::Format_RGB32);
  };
  std::vector<QImage> shown;
  for (const auto &[angle, key] : {std::pair{270, 2135}, {0, 2105}, {90, 2115}, {180, 2125}}) {
    const QImage expected = row(key);
    ASSERT_FALSE(expected.isNull()) << "row " << key;
    const TMainAppWin::TTextBarState text{0, angle};
    Main->UpdateTextBar(&text);
    const QImage icon =
        Main->Command("SBut_Rotate")->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(icon, expected) << angle;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), icon), 0) << angle << ": each turn has a picture of its own";
    shown.push_back(icon);
  }
}

namespace {

// A document marker, shown beside an element that has documents, names what it marks when the
// cursor rests on it; beside it, the element itself is described plainly.
TEST_F(SampleNetworkStartTest, ADocumentMarkerTellsWhatItMarksWhenTheCursorRestsOnIt) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  window->resize(900, 900);
  window->Zoom1to1Click();
  window->SetScrollOrigin({0, 0});
  TDrawElementRec *primary = window->Network()->DrawRecords->FindElement(tcBusbar, 1);
  ASSERT_NE(primary, nullptr);
  primary->DocListState = 1;
  window->SetAllDocMarkersShown(false);
  window->SetAllDocMarkersShown(true);
  const QImage &marker = ElementHandler(tcBusbar)->DocMarkerImage();
  ASSERT_FALSE(marker.isNull());
  const QPoint onMarker(primary->ResX[0] - 4 - marker.width() / 2, primary->ResY[0] + marker.height() / 2);
  const QPoint onBar(primary->SymbolX + primary->Width / 2, primary->SymbolY);
  const QString busbar = window->Network()->DrawRecords->FindElement(tcBusbar, 1)->Name;
  struct {
    QPoint At;
    QString Hint;
  } const cases[] = {
      {onMarker, "Document(s) are attached to " + ElementTypeName(tcBusbar, 0) + ": " + busbar},
      {onBar, ElementTypeName(tcBusbar, 0) + ": " + busbar},
  };
  for (const auto &c : cases) {
    QTest::mouseMove(window, window->View().ToClient(c.At));
    EXPECT_EQ(window->toolTip(), c.Hint) << c.At.x() << "," << c.At.y();
  }
  EXPECT_TRUE(boxes.Requests().empty());
}

} // namespace
