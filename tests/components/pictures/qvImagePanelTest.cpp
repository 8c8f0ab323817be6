#include "components/pictures/qvImagePanel.h"

#include "components/pictures/Image.h"
#include "components/pictures/PictureFiles.h"
#include "foundation/WindowsInfo.h"
#include "tests/support/RecordedShell.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A panel whose inside is 300 x 300 pixels.
class qvImagePanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Panel.setFrameStyle(QFrame::NoFrame);
    Panel.resize(300, 300);
  }
  QString Picture(const QString &name, int width, int height, Qt::GlobalColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = FDir.filePath(name);
    image.save(path);
    return path;
  }
  TqvImagePanel Panel;
  QTemporaryDir FDir;
};

} // namespace

TEST_F(qvImagePanelTest, TheNameShownIsNotLoadedAgainAndAnEmptyNameClears) {
  QLabel label;
  Panel.SetFileNameLabel(&label);
  const QString path = Picture("logo.png", 40, 20, Qt::red);
  Panel.LoadFromFile(path);
  EXPECT_EQ(Panel.Image().PictureSize(), QSize(40, 20));
  EXPECT_EQ(label.text(), path);
  EXPECT_FALSE(Panel.InnerPanel()->isHidden());
  Picture("logo.png", 10, 10, Qt::blue);
  Panel.LoadFromFile(path);
  EXPECT_EQ(Panel.Image().PictureSize(), QSize(40, 20)) << "the name shown is not read again";
  Panel.LoadFromFile(FDir.filePath("missing.png"));
  EXPECT_EQ(Panel.FileName(), path);
  EXPECT_EQ(Panel.Image().PictureSize(), QSize(40, 20));
  const QString bitmap = Picture("other.bmp", 30, 30, Qt::green);
  Panel.LoadFromFile(bitmap);
  EXPECT_EQ(Panel.Image().Kind(), ikBitmap);
  EXPECT_EQ(Panel.Picture().pixelColor(5, 5), QColor(Qt::green));
  Panel.LoadFromFile(QStringLiteral("   "));
  EXPECT_TRUE(Panel.Empty());
  EXPECT_TRUE(Panel.InnerPanel()->isHidden());
  EXPECT_EQ(label.text(), "");
}

// A 200 x 100 picture is wider than the 300 x 300 inside: 290 wide, 145 high, centred;
// without Expand a 10 x 10 picture keeps its size in the centre.
TEST_F(qvImagePanelTest, ThePictureFitsTheMiddleAndIsNotEnlargedWithoutExpand) {
  Panel.LoadFromFile(Picture("wide.bmp", 200, 100, Qt::red));
  EXPECT_EQ(Panel.InnerPanel()->geometry(), QRect(5, 77, 290, 145));
  EXPECT_EQ(Panel.ImageControl()->geometry(), QRect(1, 1, 288, 143));
  Panel.LoadFromFile(Picture("small.bmp", 10, 10, Qt::red));
  EXPECT_EQ(Panel.InnerPanel()->geometry(), QRect(5, 5, 290, 290)) << "Expand enlarges";
  Panel.SetExpand(false);
  EXPECT_EQ(Panel.InnerPanel()->geometry(), QRect(145, 145, 10, 10));
  for (const int ignored : {9, -1})
    Panel.SetImageBorderWidth(ignored);
  EXPECT_EQ(Panel.ImageBorderWidth(), 1);
  Panel.SetImageBorderWidth(3);
  EXPECT_EQ(Panel.ImageControl()->geometry(), QRect(3, 3, 4, 4));
}

TEST_F(qvImagePanelTest, SavingUnderABitmapNameWritesAMetafile) {
  Panel.LoadFromFile(Picture("shown.bmp", 64, 32, Qt::darkGreen));
  const QString target = FDir.filePath("saved.bmp");
  Panel.SaveToFile(target);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(MetafileFormatOf(file.readAll()), TMetafileFormat::Enhanced);
}

TEST_F(qvImagePanelTest, AnUnnamedPictureOpensFromAFileOfThePrivateFolder) {
  TRecordedShell shell;
  QImage picture(12, 6, QImage::Format_RGB32);
  picture.fill(Qt::yellow);
  Panel.SetPicture(picture);
  Panel.OpenFileLocation();
  EXPECT_TRUE(shell.Opened.isEmpty()) << "no file, no location";
  Panel.MenuItem(TqvImagePanel::miOpenInApp)->trigger();
  ASSERT_EQ(shell.Opened.size(), 1);
  const QString opened = shell.Opened.first();
  EXPECT_TRUE(opened.startsWith(TWindowsInfo().AppTempFolder())) << opened.toStdString();
  EXPECT_TRUE(opened.endsWith(".bmp"));
  EXPECT_EQ(QImage(opened).pixelColor(3, 3), QColor(Qt::yellow));
  Panel.MenuItem(TqvImagePanel::miOpenInApp)->trigger();
  ASSERT_EQ(shell.Opened.size(), 2);
  EXPECT_NE(shell.Opened[1], opened) << "each copy is a file of its own";

  const QString named = Picture("named.png", 8, 8, Qt::red);
  Panel.LoadFromFile(named);
  Panel.OpenWithPaint();
  Panel.OpenFileLocation();
  EXPECT_EQ(shell.Opened.mid(2), (QStringList{named, FDir.path()}));
}

TEST_F(qvImagePanelTest, TheMenuShowsTheEntriesOfItsOptions) {
  Panel.SetPopupOptions(poSaveToFile | poLoadFromFile);
  Panel.UpdatePopupMenu();
  QStringList shown;
  for (QAction *item : Panel.PopupMenu()->actions())
    if (item->isVisible() && !item->isSeparator())
      shown << item->text();
  EXPECT_EQ(shown, (QStringList{"&Copy to Clipboard", "&Save to File", "&Load from File"}));
  Panel.SetPopupOptions(AllPuOptions);
  Panel.UpdatePopupMenu();
  EXPECT_TRUE(Panel.MenuItem(TqvImagePanel::miOpenInApp)->isVisible());
  EXPECT_FALSE(Panel.MenuItem(TqvImagePanel::miPictureManager)->isVisible());
}
