#include "components/viewers/Frm_HTMLViewer.h"

#include "tests/support/Controls.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

class Frm_HTMLViewerTest : public TempEnvTest {};

TEST_F(Frm_HTMLViewerTest, OnlyLocalResourcesAreLoaded) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(Root() + "/dot.png"));
  QFile page(Root() + "/page.html");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><body><p>Arc flash</p><img src=\"dot.png\"><img src=\"http://example.com/track.png\">"
             "<a href=\"https://example.com/\">away</a><script>document.write('x')</script></body></html>");
  page.close();

  TFrm_HTMLViewer viewer;
  viewer.Navigate(Root() + "/page.html");
  THtmlBrowser *browser = viewer.Browser();
  EXPECT_TRUE(browser->toPlainText().contains("Arc flash"));
  EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl("dot.png")).isValid());
  for (const char *url : {"http://example.com/track.png", "https://example.com/", "ftp://example.com/a.png"})
    EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl(url)).isValid()) << url;
  emit browser->anchorClicked(QUrl("https://example.com/"));
  EXPECT_EQ(browser->source(), QUrl::fromLocalFile(Root() + "/page.html")) << "a web link is not followed";
}

TEST_F(Frm_HTMLViewerTest, TheToolbarItemShowsAndHidesTheToolbarAndIsRemembered) {
  {
    TFrm_HTMLViewer viewer;
    EXPECT_EQ(viewer.windowTitle(), "HTML File Viewer");
    EXPECT_TRUE(viewer.ToolbarVisible());
    viewer.show();
    Control<QAction>(viewer, "mnu_Toolbar")->trigger();
    EXPECT_FALSE(Control<QToolBar>(viewer, "ToolBar")->isVisible());
    viewer.close();
  }
  TFrm_HTMLViewer again;
  EXPECT_FALSE(again.ToolbarVisible());
  EXPECT_FALSE(Control<QAction>(again, "mnu_Toolbar")->isChecked());
}
