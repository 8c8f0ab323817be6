#include "protection/studies/grading/PGCurves.h"

#include "protection/models/GraphBoxDialogs.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/PgDiscriminationBox.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/OpenPictureForm.h"
#include "protection/studies/PGBoxColl.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/GradingWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

namespace {

// The grading window as its user drives it: the pop-up menus over boxes, curves and the
// background, the pictures and the graph key's place.
class PGCurvesMenusTest : public GradingWindowTest {
protected:
  // Shows the window offscreen, places the information boxes and paints it, so that every
  // box and curve has its pixels.
  static void Draw(TPGCurvesForm &form) {
    form.show();
    QApplication::processEvents();
    form.Tim_SetInfoBoxPositionsTimer();
    form.PaintBox()->grab();
  }
  // Moves the mouse to the middle of the information box, as far as another box leaves it
  // uncovered; false when it is covered there.
  static bool HoverInfoBox(TPGCurvesForm &form, const TpgBox *box) {
    const TGraphRect &r = box->Rect;
    form.MouseMoveAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return form.HoveredInfoBox() >= 0 && form.InfoBoxes()->GetBox(form.HoveredInfoBox()) == box;
  }
  static int IndexOf(const TpgBoxColl &boxes, const TpgBox *box) {
    for (int i = 0; i < boxes.Count(); ++i)
      if (boxes.GetBox(i) == box)
        return i;
    return -1;
  }
  // The pop-up of the point under the mouse, by the object names of the items it shows.
  static QStringList OpenPopup(TPGCurvesForm &form, int kind = 0) {
    form.ShowPopupMenu(kind ? kind : form.PopupKindAt(), -1, -1);
    QStringList shown;
    for (QAction *item : form.PopupMenu()->actions())
      if (item->isVisible() && !item->objectName().isEmpty())
        shown << item->objectName();
    return shown;
  }
  static QAction *Item(TPGCurvesForm &form, const char *name) {
    return form.PopupMenu()->findChild<QAction *>(QLatin1String(name));
  }
  static QString RenderPath(const QString &name) {
    const QString dir = QString::fromUtf8(sourcepaths::RenderDir());
    QDir().mkpath(dir);
    return dir + "/" + name;
  }
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(PGCurvesMenusTest, InformationBoxesAreBroughtToFrontSentToBackAndRemovedWithTheirBox) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->DiscriminationBoxes().Add(form->Grid(), 12639424, 1, 2, 1500, 1500, true, true);
  form->CollectDiscriminationInfoBoxes();
  Draw(*form);
  TpgInfoBoxColl &boxes = *form->InfoBoxes();
  ASSERT_EQ(boxes.Count(), 4) << "the fuse's, the relay's phase and earth boxes and the discrimination box's";

  TpgBox *first = boxes.GetBox(0);
  ASSERT_TRUE(HoverInfoBox(*form, first));
  QStringList items = OpenPopup(*form);
  EXPECT_EQ(form->PopupKind(), 8);
  EXPECT_EQ(items, (QStringList{"PU1", "PU6", "PU7", "PU8"})) << "the first box is already at the back";
  Item(*form, "PU7")->trigger();
  EXPECT_EQ(IndexOf(boxes, first), 3);
  ASSERT_TRUE(HoverInfoBox(*form, first));
  EXPECT_EQ(OpenPopup(*form), (QStringList{"PU1", "PU5", "PU6", "PU8"})) << "the last box is already in front";
  Item(*form, "PU5")->trigger();
  EXPECT_EQ(IndexOf(boxes, first), 0);

  TpgInfoBox &discBox = form->DiscriminationBoxes().GetBox(0)->InfoBox();
  ASSERT_TRUE(HoverInfoBox(*form, &discBox));
  items = OpenPopup(*form);
  EXPECT_TRUE(items.contains("PU3"));
  EXPECT_EQ(Item(*form, "PU3")->text(), "&Remove Discrimination Box");
  Item(*form, "PU3")->trigger();
  EXPECT_EQ(form->DiscriminationBoxes().Count(), 0);
  EXPECT_EQ(boxes.Count(), 3);
  EXPECT_EQ(IndexOf(boxes, &discBox), -1);
}

TEST_F(PGCurvesMenusTest, ABoxSentToTheBackLeavesTheBoxDraggedOverItInFront) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->resize(1000, 650);
  TpgInfoBoxColl &boxes = *form->InfoBoxes();
  for (int i = 0; i < boxes.Count(); ++i)
    boxes.GetInfoBox(i)->Shown = true;
  Draw(*form);
  TpgBox *dragged = boxes.GetBox(0), *under = boxes.GetBox(1);
  // The first box dragged with the mouse so that its middle lies on the second's middle.
  const auto middle = [](const TpgBox *box) {
    return QPoint((box->Rect.Left + box->Rect.Right) / 2, (box->Rect.Top + box->Rect.Bottom) / 2);
  };
  const QPoint from = middle(dragged), to = middle(under);
  QWidget *paintBox = form->PaintBox();
  QTest::mouseMove(paintBox, from);
  QTest::mousePress(paintBox, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(paintBox, from + QPoint(1, 1));
  ASSERT_EQ(form->PanelState(), 7);
  QTest::mouseMove(paintBox, to + QPoint(1, 1));
  QTest::mouseRelease(paintBox, Qt::LeftButton, Qt::NoModifier, to + QPoint(1, 1));
  EXPECT_EQ(form->PanelState(), 0);
  paintBox->grab();
  ASSERT_TRUE(HoverInfoBox(*form, under)) << "the later box is drawn over the dragged one";
  EXPECT_TRUE(form->grab().save(RenderPath("grading_infoboxes_before.png")));

  form->ShowPopupMenu(form->PopupKindAt(), form->mapToGlobal(to).x(), form->mapToGlobal(to).y());
  EXPECT_TRUE(form->PopupMenu()->grab().save(RenderPath("grading_infobox_menu.png")));
  form->PopupMenu()->hide();
  Item(*form, "PU5")->trigger();
  EXPECT_EQ(IndexOf(boxes, under), 0);
  paintBox->grab();
  EXPECT_TRUE(HoverInfoBox(*form, dragged)) << "sent to the back, it leaves the dragged box in front";
  EXPECT_TRUE(form->grab().save(RenderPath("grading_infoboxes_after.png")));
}

TEST_F(PGCurvesMenusTest, AnInformationBoxsPropertiesAreEditedInItsDialog) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  Draw(*form);
  auto *box = form->InfoBoxes()->GetInfoBox(1);
  ASSERT_TRUE(box->FullText);
  ASSERT_TRUE(HoverInfoBox(*form, box));
  ASSERT_TRUE(OpenPopup(*form).contains("PU8"));
  EXPECT_EQ(Item(*form, "PU8")->text(), "&Properties...");
  bool asked = false;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *properties = dynamic_cast<TFrm_PGInfoBox *>(&dialog);
    ASSERT_TRUE(properties);
    asked = true;
    EXPECT_TRUE(dialog.grab().save(RenderPath("grading_infobox_properties.png")));
    properties->Chk_Detailed->setChecked(false);
    properties->But_OK->click();
  });
  Item(*form, "PU8")->trigger();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(box->FullText);
  EXPECT_EQ(form->PanelState(), 0);
}

TEST_F(PGCurvesMenusTest, PicturesArePastedFromTheMenuAndAddedFromAFile) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->FaultLines() = {3000, 0, 0, 0, 0};
  Draw(*form);
  const QPoint background(form->Grid()->PlotLeft + 5, form->Grid()->PlotTop + form->Grid()->PlotHeight - 5);
  QApplication::clipboard()->clear();
  form->MouseMoveAt(background.x(), background.y());
  EXPECT_FALSE(OpenPopup(*form, 4).contains("puPasteImage")) << "nothing to paste";

  QImage pasted(160, 90, QImage::Format_RGB32);
  pasted.fill(QColor(250, 200, 60));
  {
    QPainter canvas(&pasted);
    canvas.drawText(pasted.rect(), Qt::AlignCenter, "Pasted");
  }
  QApplication::clipboard()->setImage(pasted);
  ASSERT_TRUE(OpenPopup(*form, 4).contains("puPasteImage"));
  Item(*form, "puPasteImage")->trigger();
  ASSERT_EQ(form->ImageBoxes()->Count(), 1);
  EXPECT_EQ(form->ImageBoxes()->GetImageBox(0)->GetOriginalWidth(), 160);

  const QString folder = Root() + "/pictures";
  QDir().mkpath(folder);
  QImage logo(60, 40, QImage::Format_RGB32);
  logo.fill(Qt::darkCyan);
  ASSERT_TRUE(logo.save(folder + "/logo.png"));
  QString caption;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *picture = dynamic_cast<TFrm_OpenPicture *>(&dialog);
    ASSERT_TRUE(picture);
    caption = dialog.windowTitle();
    picture->SetListFolder(folder);
    WaitUntil([picture] { return !picture->ListedNames().isEmpty(); }, 5000);
    picture->Lv_Shell->setCurrentIndex(picture->Lv_Shell->model()->index(0, 0, picture->Lv_Shell->rootIndex()));
    picture->But_Open->click();
  });
  form->actEditAddImageExecute();
  EXPECT_EQ(caption, "Add Image");
  ASSERT_EQ(form->ImageBoxes()->Count(), 2);
  EXPECT_EQ(form->ImageBoxes()->GetImageBox(1)->GetOriginalHeight(), 40);

  // The picture's own menu offers its properties.
  form->PaintBox()->grab();
  const TGraphRect &r = form->ImageBoxes()->GetBox(1)->Rect;
  form->MouseMoveAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(form->HoveredImageBox(), 1);
  EXPECT_EQ(OpenPopup(*form), (QStringList{"PU1", "PU5", "PU6", "PU7", "PU8"}));
  EXPECT_TRUE(form->grab().save(RenderPath("grading_pictures.png")));
}

TEST_F(PGCurvesMenusTest, ACurvesPropertiesNameItsDeviceAndSettings) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  struct Case {
    int Curve;
    QStringList Names, Values;
  };
  const QStringList place{"Device Number:", "Device Type:", "Device ID:", "Parent ID:", "Adjacent Busbar:"};
  const Case cases[] = {
      {1, place + QStringList{"Rating (A):"}, {"1", "Fuse", "F1", "", "Bus A", "100"}},
      {2, place + QStringList{"Connection:", "Plug Setting (pu):", "Time Multiplier (pu):"},
       {"2", "Relay", "R2", "", "Bus A", "Phase", "1", "0.1"}},
      {12, place + QStringList{"Connection:", "Plug Setting (pu):", "Time Multiplier (pu):"},
       {"2", "Relay", "R2", "", "Bus A", "Earth", "0.2", "0.1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Curve);
    form->SetHoveredCurve(c.Curve);
    std::array<QString, 16> texts;
    const int count = form->CurvePropertyTexts(texts);
    ASSERT_EQ(count, c.Names.size());
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(texts[size_t(i)], c.Names[i]);
      EXPECT_EQ(texts[size_t(i) + 8], c.Values[i]);
    }
  }
  // From the curve's menu, in the curve properties window.
  form->SetHoveredCurve(2);
  ASSERT_TRUE(OpenPopup(*form, 1).contains("PU8"));
  QString shown;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto *properties = dynamic_cast<TPGPropBoxForm *>(&dialog);
    ASSERT_TRUE(properties);
    shown = properties->Labels[8 + 5]->text();
    EXPECT_TRUE(dialog.grab().save(RenderPath("grading_curve_properties.png")));
  });
  Item(*form, "PU8")->trigger();
  EXPECT_EQ(shown, "Phase");
}

TEST_F(PGCurvesMenusTest, AHintIsShownAtOnceOverALineOrACurve) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->FaultLines() = {3000, 0, 0, 0, 0};
  Draw(*form);
  TpgGrid &grid = *form->Grid();
  form->MouseMoveAt(grid.CurrentToX(3000), grid.PlotTop + grid.PlotHeight / 2);
  EXPECT_EQ(form->toolTip(), "Fault Line: 3000 A");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Fault Line: 3000 A");

  const TGraphPoint *point = grid.Graph(grid.GetCurveListIndex(2))->Points().GetPoint(2);
  form->MouseMoveAt(point->X, point->Y);
  ASSERT_EQ(form->HoveredCurve(), 2);
  EXPECT_TRUE(form->toolTip().startsWith(form->StatusText(0) + "\r"));
  EXPECT_TRUE(QToolTip::text().endsWith("\n" + form->StatusText(1)));

  form->MouseMoveAt(1, 1);
  EXPECT_TRUE(form->toolTip().isEmpty());
}

TEST_F(PGCurvesMenusTest, TheGraphKeysPlaceIsKeptBetweenOpenings) {
  const auto splitter = [](TPGCurvesForm &form) { return form.findChild<QSplitter *>("Splitter1"); };
  {
    auto form = OpenWindow(1, {1, 2});
    ASSERT_TRUE(form);
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->LegendShown());
    EXPECT_EQ(splitter(*form)->sizes()[0], 200);
    QList<int> sizes = splitter(*form)->sizes();
    sizes[1] += sizes[0] - 150;
    sizes[0] = 150;
    splitter(*form)->setSizes(sizes);
    form->actFileCloseExecute();
  }
  {
    auto form = OpenWindow(1, {1, 2});
    ASSERT_TRUE(form);
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(splitter(*form)->sizes()[0], 150);
    // Hidden from the background's menu.
    ASSERT_TRUE(OpenPopup(*form, 4).contains("puShowLegend"));
    EXPECT_TRUE(Item(*form, "puShowLegend")->isChecked());
    Item(*form, "puShowLegend")->trigger();
    EXPECT_FALSE(form->LegendShown());
    form->actFileCloseExecute();
  }
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->LegendShown());
  // Shown again from the key's own menu, which its background's right button opens.
  form->show();
  form->findChild<QAction *>("actShowLegend")->trigger();
  ASSERT_TRUE(form->LegendShown());
  QApplication::processEvents();
  QWidget *key = form->findChild<QWidget *>("KeyHolder");
  QTest::mouseClick(key, Qt::RightButton, Qt::NoModifier, QPoint(key->width() - 5, key->height() - 5));
  EXPECT_EQ(form->PopupKind(), 6);
  form->PopupMenu()->hide();
  EXPECT_TRUE(Item(*form, "puShowLegend")->isVisible());
  EXPECT_TRUE(Item(*form, "puShowLegend")->isChecked());
}

TEST_F(PGCurvesMenusTest, AHiddenCurveIsShownAgainFromItsMenu) {
  auto form = OpenWindow(1, {1, 2});
  ASSERT_TRUE(form);
  form->SetHoveredCurve(1);
  ASSERT_TRUE(OpenPopup(*form, 1).contains("puShowGraph"));
  EXPECT_TRUE(Item(*form, "puShowGraph")->isChecked());
  Item(*form, "puShowGraph")->trigger();
  EXPECT_FALSE(form->Grid()->Graph(1)->Shown);
  EXPECT_TRUE(form->GraphKeyLines().contains("Device: 1 [Hidden]"));
  OpenPopup(*form, 1);
  EXPECT_FALSE(Item(*form, "puShowGraph")->isChecked());
  Item(*form, "puShowGraph")->trigger();
  EXPECT_TRUE(form->Grid()->Graph(1)->Shown);
}
