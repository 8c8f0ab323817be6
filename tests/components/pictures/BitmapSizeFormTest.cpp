#include "components/pictures/BitmapSizeForm.h"

#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/PictureFiles.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/Utils.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>

namespace {

void DrawGreenSquare(QPainter &canvas, bool, double scale) { canvas.fillRect(QRectF(0, 0, 50 * scale, 50 * scale), Qt::green); }

} // namespace

class BitmapSizeFormTest : public TempEnvTest {
protected:
  QString Label(const TBitmapSizeForm &form, const char *name) { return form.findChild<QLabel *>(name)->text(); }
};

TEST_F(BitmapSizeFormTest, TheTrackBarScalesTheRasterSize) {
  TBitmapSizeForm form;
  form.Setup(DrawGreenSquare, "Diagram", QRect(0, 0, 301, 150));
  EXPECT_EQ(form.windowTitle(), "Diagram");
  EXPECT_EQ(Label(form, "Lab_Ratio"), "1.00");
  const struct {
    int Position;
    const char *Ratio;
    const char *Width;
    const char *Height;
  } cases[] = {{20, "2.00", "602", "300"}, {1, "0.10", "30", "15"}, {15, "1.50", "452", "225"}};
  for (const auto &c : cases) {
    form.findChild<QSlider *>("TrackBar")->setValue(c.Position);
    EXPECT_EQ(Label(form, "Lab_Ratio"), c.Ratio);
    EXPECT_EQ(Label(form, "Lab_Width"), c.Width);
    EXPECT_EQ(Label(form, "Lab_Height"), c.Height);
  }
}

TEST_F(BitmapSizeFormTest, CopyPutsTheDrawingOnTheClipboardAndSaveWritesTheChosenFile) {
  TBitmapSizeForm form;
  form.Setup(DrawGreenSquare, "Graph", QRect(0, 0, 100, 60));
  QGuiApplication::clipboard()->clear();
  form.findChild<QPushButton *>("But_Copy")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/svg+xml"));

  const QString file = Root() + "/graph.bmp";
  form.findChild<QSlider *>("TrackBar")->setValue(20);
  QTimer::singleShot(0, [file] {
    auto *dialog = qobject_cast<TqvSaveDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->FilterIndex(), 5);
    dialog->selectFile(file);
    static_cast<QDialog *>(dialog)->accept();
  });
  form.findChild<QPushButton *>("But_Save")->click();
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(DecodeBitmap(saved.readAll()).size(), QSize(200, 120));
}

TEST_F(BitmapSizeFormTest, ExportNoticeOpensTheFileOrItsFolder) {
  TRecordedShell shell;
  TRecordedMessageBoxes boxes;
  const QString file = Root() + "/out/report.emf";
  QDir().mkpath(Root() + "/out");
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::WriteOnly));
  written.close();
  TFrm_ExportComplete notice(file);
  EXPECT_EQ(notice.windowTitle(), "Export Complete");
  EXPECT_EQ(notice.findChild<QLabel *>("Lab_Text")->text(), "Your data has been saved to this file...");
  notice.findChild<QPushButton *>("But_Open")->click();
  EXPECT_EQ(shell.Opened, QStringList{file});
  notice.findChild<QPushButton *>("But_OpenFolder")->click();
  ASSERT_EQ(shell.Opened.size(), 2);
  EXPECT_EQ(shell.Opened[1], Root() + "/out");
  EXPECT_TRUE(boxes.Requests().empty());
}
