#include "companions/sequor/FrmSequor.h"

#include "companions/sequor/DravelDllInterface.h"
#include "companions/sequor/FrmSequorTimelineOptions.h"
#include "companions/sequor/SequorStage.h"
#include "companions/sequor/SequorTimeline.h"
#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "foundation/qvDllLoader.h"
#include "office/qvTableGrid.h"
#include "protection/models/LineWidthComboBox.h"
#include "tests/support/FixturePrintSystem.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfGraphPrintService.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SequorStudyFixture.h"
#include "tests/support/SourcePaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Stage 1: relay R1 and fuse F2 operate, R1 opens CB4 at 0.2 s; stage 2: R3 operates; stage 3
// clears the fault.
class FrmSequorTest : public SequorStudyTest {
protected:
  void SetUp() override {
    SequorStudyTest::SetUp();
    AddDeviceElement(1, "R1", 40);
    AddDeviceElement(2, "F2", 11);
    AddDeviceElement(3, "R3", 4);
    AddBreakerElement(4, "CB4", 3);
    AddStage(1, 0.2, 0.2, ProtectionBreakerBlob({Opened(4, 1, 0.2f)}));
    AddDevice(1, 1, 6);
    AddDevice(1, 2, 5);
    AddStage(2, 0.15, 0.35);
    AddDevice(2, 3, 7);
    AddStage(3, 0.05, 0.4, ProtectionBreakerBlob({}), {{"INTVAL1", 0}});
    Window = std::make_unique<TFrm_Sequor>();
    Window->FormCreate();
    Window->NetWinIndex = 6;
    Window->OnActiveChange = [this](int index, int stage) { Told << QStringLiteral("stage %1 %2").arg(index).arg(stage); };
    Window->OnRowChanged = [this](int index, int tc, int seq) {
      Told << QStringLiteral("row %1 %2 %3").arg(index).arg(tc).arg(seq);
    };
    Window->OnPrintFormOpened = [this](int index) { Told << QStringLiteral("print opened %1").arg(index); };
    Window->OnPrintFormClosed = [this](int index) { Told << QStringLiteral("print closed %1").arg(index); };
    Window->show();
    Window->Load(Net, State, Study);
  }
  void TearDown() override {
    Window.reset();
    SequorStudyTest::TearDown();
  }
  TqvTableGrid &Table() const { return Window->SequorTable(); }
  int Active() const { return Window->Timeline().TimelineStages().ActiveStage()->fNumber; }
  QStringList Take() { return std::exchange(Told, {}); }
  void SaveRender(const QImage &image, const QString &name) {
    QDir().mkpath(sourcepaths::RenderDir());
    image.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/" + name);
  }

  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TFrm_Sequor> Window;
  QStringList Told;
};

TEST_F(FrmSequorTest, TheTableHasARowPerEventAndOneShadePerStage) {
  ASSERT_EQ(Table().RowCount(), 3 + 5);
  const struct {
    const char *Stage, *Duration, *Finish, *Event;
    int Typecode, SeqNo;
  } rows[] = {{"1", "0.2", "0.2", "Operated: R1 (Relay)", 11, 1},
              {"", "", "", "Operated: F2 (Fuse)", 11, 2},
              {"", "", "", "Opened: CB4 (VCB)", 6, 4},
              {"2", "0.15", "0.35", "Operated: R3 (Relay)", 11, 3},
              {"3", "0.05", "0.4", "Fault Cleared", 0, 0}};
  int row = 3;
  for (const auto &r : rows) {
    EXPECT_EQ(Table().GetCellAsString(0, row), r.Stage) << row;
    EXPECT_EQ(Table().GetCellAsString(1, row), r.Duration) << row;
    EXPECT_EQ(Table().GetCellAsString(2, row), r.Finish) << row;
    EXPECT_EQ(Table().GetCellAsString(3, row), r.Event) << row;
    EXPECT_EQ(Table().GetCellAsInteger(4, row), r.Typecode) << row;
    EXPECT_EQ(Table().GetCellAsInteger(5, row), r.SeqNo) << row;
    ++row;
  }
  // Stage 1's three rows share the odd rows' shade, stage 2 the even rows', stage 3 the odd again;
  // empty cells have their own.
  const TColor odd = Table().Config().OddRowColour, even = Table().Config().EvenRowColour;
  for (int r : {3, 4, 5, 7})
    EXPECT_EQ(Table().GetCellColour(3, r), odd) << r;
  EXPECT_EQ(Table().GetCellColour(3, 6), even);
  EXPECT_EQ(Table().GetCellColour(0, 4), TColor(0xFCF7F4));
  EXPECT_EQ(Window->Stages(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(Table().NetworkName, "Northbury");
  EXPECT_EQ(Table().DataStateName, "Summer");
  EXPECT_EQ(Table().StudyName, "Feeder 2 fault");
}

TEST_F(FrmSequorTest, TheButtonsStepThroughTheStagesAndTellTheHost) {
  EXPECT_EQ(Active(), 1);
  EXPECT_EQ(Table().SelectedRow(), 3);
  Window->But_Next->click();
  EXPECT_EQ(Active(), 2);
  EXPECT_EQ(Table().SelectedRow(), 6);
  EXPECT_EQ(Take(), (QStringList{"stage 6 2", "row 6 11 3", "stage 6 2"}));
  EXPECT_TRUE(Window->But_Previous->isEnabled());
  Window->But_Last->click();
  EXPECT_EQ(Active(), 3);
  EXPECT_FALSE(Window->But_Next->isEnabled());
  Take();
  // Next on the last stage, Previous on the first and the active stage again: nothing.
  Window->But_NextClick();
  Window->SetActiveStage(3, false);
  EXPECT_TRUE(Take().isEmpty());
  Window->But_First->click();
  EXPECT_EQ(Active(), 1);
  EXPECT_FALSE(Window->But_Previous->isEnabled());
  Take();
  Window->But_PreviousClick();
  EXPECT_TRUE(Take().isEmpty());
  EXPECT_EQ(Active(), 1);
}

TEST_F(FrmSequorTest, AStageClickedOnTheTimelineSelectsItsFirstRow) {
  const TTimelineStage &third = *Window->Timeline().TimelineStages().fStages[3];
  QTest::mouseClick(Window->Timeline().PaintBox, Qt::LeftButton, {}, QPoint(third.Rect.left() + 60, third.Rect.center().y()));
  EXPECT_EQ(Active(), 3);
  EXPECT_EQ(Table().SelectedRow(), 7);
  EXPECT_EQ(Take(), (QStringList{"stage 6 3", "row 6 0 0"}));
}

TEST_F(FrmSequorTest, ThePointerShowsTheTimeOnTheAxis) {
  const TTimelineAxis &axis = Window->Timeline().MainAxis();
  ASSERT_GT(axis.MaxY(), axis.MinY());
  EXPECT_DOUBLE_EQ(axis.Time(), 0.4) << "the sum of the durations";
  QMouseEvent move(QEvent::MouseMove, QPointF(100, axis.MaxY()), QPointF(100, axis.MaxY()), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Window->Timeline().PaintBox, &move);
  EXPECT_EQ(Window->Lab_Time->text(), "Time: 0.4");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Window->Timeline().PaintBox, &leave);
  EXPECT_EQ(Window->Lab_Time->text(), "");
}

TEST_F(FrmSequorTest, TheWindowMovesAsideOnlyWithTheBoxTicked) {
  Window->move(200, 100);
  const QRect frame = Window->frameGeometry();
  const QPoint point(frame.left() - 30, frame.top() + 50);
  Window->MoveWindowToShowPoint(point.x(), point.y());
  EXPECT_EQ(Window->frameGeometry().topLeft(), frame.topLeft());
  Window->Cb_Move->setChecked(true);
  Window->MoveWindowToShowPoint(point.x(), point.y());
  EXPECT_EQ(Window->frameGeometry().topLeft(), QPoint(point.x() + 40, frame.top()));
}

TEST_F(FrmSequorTest, CloseHidesTheWindowAndTellsTheHostItsAction) {
  Window->OnClose = [this](int index, int action) { Told << QStringLiteral("close %1 %2").arg(index).arg(action); };
  Window->But_Close->click();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Take(), QStringList{"close 6 1"}) << "hide";
  Window->show();
  EXPECT_TRUE(Take().isEmpty());
}

TEST_F(FrmSequorTest, TheWindowGoesToTheClipboardAsItsPicture) {
  Window->But_CopyWindowToClipboard->click();
  EXPECT_EQ(QApplication::clipboard()->image().size(), Window->grab().size());
}

// The key's colours, the line length and widths, the side panel and the move-aside box come back
// in the next window.
TEST_F(FrmSequorTest, TheTimelineSettingsAreKeptForTheNextWindow) {
  TTimeline &timeline = Window->Timeline();
  timeline.Key().fFaultClearedColour = 0x123456;
  timeline.TimelineStages().SetStageLineLength(120);
  timeline.TimelineStages().SetStageLineWidth(3);
  timeline.MainAxis().fPen.fWidth = 6;
  Window->Cb_Move->setChecked(true);
  Window->FormStatePersist()->Save();
  Window.reset();
  TFrm_Sequor next;
  next.FormCreate();
  EXPECT_EQ(next.Timeline().Key().fFaultClearedColour, TColor(0x123456));
  EXPECT_EQ(next.Timeline().Key().fFaultAppliedColour, clRed) << "a value not changed keeps its default";
  EXPECT_EQ(next.Timeline().TimelineStages().fStageLineLength, 120);
  EXPECT_EQ(next.Timeline().TimelineStages().fStageLineWidth, 3);
  EXPECT_EQ(next.Timeline().MainAxis().fPen.fWidth, 6);
  EXPECT_TRUE(next.Cb_Move->isChecked());
}

TEST_F(FrmSequorTest, TheOptionsShowTheTimelinesOwnAndApplyWhatIsConfirmed) {
  QStringList shown;
  TModalDialogAnswerer answerer([&shown](QDialog &dialog) {
    auto &options = static_cast<TFrm_TimelineOptions &>(dialog);
    shown << QString::number(options.Ud_StageLineLength->value()) << QString::number(options.Cbo_StageLineWidth->GetWidth())
          << QString::number(options.Cbo_TimeLineWidth->GetWidth())
          << QString::number(options.ColPan_Cleared->Colour(), 16);
    options.Ed_StageLineLength->SetValue(40);
    options.Cbo_TimeLineWidth->SetWidth(7);
    options.ColPan_Stage->SetColour(0x0000FF);
    options.But_OK->click();
  });
  Window->But_Options->click();
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_TimelineOptions"});
  EXPECT_EQ(shown, (QStringList{"80", "2", "4", "8000"}));
  for (const auto &stage : Window->Timeline().TimelineStages().fStages)
    EXPECT_EQ(stage->fLineLength, 40) << stage->fNumber;
  EXPECT_EQ(Window->Timeline().MainAxis().fPen.fWidth, 7);
  EXPECT_EQ(Window->Timeline().TimelineStages().fStages[2]->fColour, TColor(0x0000FF)) << "stage 2 draws in the new colour";
}

TEST_F(FrmSequorTest, TheGraphGoesToTheClipboardAsAPictureOfTimelineAndTable) {
  Window->But_CopyTimelineToClipboard->click();
  const QMimeData *data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("image/svg+xml"));
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(800, 1100));
  SaveRender(Window->Timeline().ClipboardPicture(Table()), "sequor_clipboard.png");
  SaveRender(Window->grab().toImage(), "sequor_window.png");
}

TEST_F(FrmSequorTest, PrintWritesThePageThroughTheGraphPrintingLibrary) {
  TFixturePrintSystem printers;
  printers.Names = {"Office"};
  printers.Default = "Office";
  const QString pdf = Root() + "/sequence.pdf";
  TPdfGraphPrintService service(pdf);
  Window->But_Print->click();
  EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
  EXPECT_EQ(service.Shown, 1);
  EXPECT_EQ(Take(), (QStringList{"print opened 6", "print closed 6"}));
  EXPECT_EQ(Window->Timeline().ScalingFactor, 1.0) << "the screen's scale again";
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "pdftotext is not installed";
  const QString text = PdfText(pdf);
  for (const char *expected : {"Northbury", "Feeder 2 fault", "Colours Key", "Time (s)", "Operated: R3 (Relay)",
                               "Sequence of Operation", "Fault Cleared"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
  for (const QString &page : RenderPdfPages(pdf, Root() + "/page", 60))
    SaveRender(QImage(page), "sequor_print.png");
}

// A printing library the program folder does not hold.
class TMissingDravel : public TDravelDllInterface {
public:
  TMissingDravel() : TDravelDllInterface(false) { LoadDll(); }

protected:
  QString GetDllName() const override { return QStringLiteral("libkavronodravel.so"); }
};

TEST_F(FrmSequorTest, WithoutThePrintingLibraryPrintSaysWhereItLookedAndTellsNoOne) {
  Window->LoadPrintingLibrary = [] { return std::unique_ptr<TDravelDllInterface>(new TMissingDravel); };
  Window->But_Print->click();
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].startsWith("Cannot locate Dll (" + QDir::cleanPath(QApplication::applicationDirPath()) +
                                          "/libkavronodravel.so"))
      << Boxes.Texts()[0].toStdString();
  EXPECT_TRUE(Take().isEmpty());
}

} // namespace
