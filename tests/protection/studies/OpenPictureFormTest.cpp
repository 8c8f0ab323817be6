#include "protection/studies/OpenPictureForm.h"

#include "components/pictures/Image.h"
#include "components/pictures/qvImagePanel.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(OpenPictureForm, OnlyWholePictureExtensionsAndFoldersPass) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("folder.jpg"));
  QDir().mkpath(dir.filePath("plain"));
  const struct {
    const char *Name;
    bool Accepted;
  } cases[] = {{"a.JPG", true}, {"b.jpeg", true}, {"c.png", true}, {"d.emf", true}, {"e.wmf", true}, {"f.bmp", true},
               {"g.jp", false}, {"h", false},    {"i.zip", false}, {"j.cab", false}, {"k.txt", false},
               {"l.pn", false}, {"plain", true}, {"folder.jpg", true}};
  for (const auto &c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.Name));
    if (!QFileInfo::exists(path)) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TFrm_OpenPicture::AcceptPictureFile(QFileInfo(path)), c.Accepted) << c.Name;
  }
}

// A folder of a picture, a zipped picture and a note: the list shows the picture only; the
// picture selected is previewed and can be opened.
TEST_F(TempEnvTest, OpenPictureListsThePicturesOfTheFolderAndPreviewsTheOneSelected) {
  const QString folder = Root() + "/pictures";
  QDir().mkpath(folder);
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(folder + "/logo.png");
  for (const char *name : {"logos.zip", "notes.txt"}) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TFrm_OpenPicture form;
  form.SetRootFolder(folder);
  EXPECT_EQ(form.GetRootFolder(), folder);
  WaitUntil([&form] { return !form.ListedNames().isEmpty(); }, 5000);
  EXPECT_EQ(form.ListedNames(), QStringList{"logo.png"});
  EXPECT_FALSE(form.But_Open->isEnabled());
  form.Lv_Shell->setCurrentIndex(form.Lv_Shell->model()->index(0, 0, form.Lv_Shell->rootIndex()));
  EXPECT_TRUE(form.But_Open->isEnabled());
  EXPECT_EQ(form.Ed_FileName->text(), "logo.png");
  EXPECT_EQ(form.ImagePanel->Image().PictureSize(), QSize(30, 20));
  EXPECT_FALSE(form.ImagePanel->Expand());
}
