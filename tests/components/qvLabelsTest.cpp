#include "components/qvLabels.h"

#include "foundation/Utils.h"

#include <QTest>
#include <gtest/gtest.h>
#include <QUrl>

namespace {

class LabelRecordedShell : public TShellService {
public:
  LabelRecordedShell() : FPrevious(SetShellService(this)) {}
  ~LabelRecordedShell() override { SetShellService(FPrevious); }
  bool StartProgram(const QString &, const QStringList &, const QString &) override { return false; }
  bool OpenUrl(const QUrl &url) override {
    Opened << url.toString();
    return true;
  }
  QStringList Opened;

private:
  TShellService *FPrevious;
};

} // namespace

TEST(qvLabelsTest, EllipsisLabelOffersTheWholePathAsHint) {
  TqvEllipsisLabel label;
  const QString path = "/home/user/networks/substations/north/feeder-12/NetworkDatabase_NT.DB";
  label.resize(80, 20);
  label.show();
  label.SetCaption(path);
  EXPECT_NE(label.ShownText(), path);
  EXPECT_TRUE(label.ShownText().endsWith("DB"));
  EXPECT_EQ(label.toolTip(), path);
  label.resize(4000, 20);
  EXPECT_EQ(label.ShownText(), path);
  EXPECT_EQ(label.toolTip(), "");
}

TEST(qvLabelsTest, HyperlinkLabelOpensItsLink) {
  LabelRecordedShell shell;
  TqvHyperlinkLabel label;
  label.SetLinkType(ltMailTo);
  label.SetLink("MAILTO:someone@example.com");
  EXPECT_EQ(label.Link(), "someone@example.com");
  EXPECT_EQ(label.text(), "MAILTO:someone@example.com");
  EXPECT_EQ(label.toolTip(), "mailto:someone@example.com");
  label.resize(200, 20);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(shell.Opened, QStringList{"mailto:someone@example.com"});

  label.setText("");
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(shell.Opened.size(), 1) << "an empty caption opens nothing";
  label.SetCaptionSameAsLink(true);
  EXPECT_EQ(label.text(), "someone@example.com");
}

TEST(qvLabelsTest, CheckBoxCaption) {
  TqvCheckBox box;
  box.resize(200, 21);
  box.SetText("A caption that the box paints itself");
  box.show();
  EXPECT_EQ(box.text(), "");
  EXPECT_EQ(box.CaptionBox()->geometry(), QRect(17, 3, 180, 15));
  QTest::mouseClick(box.CaptionBox(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(box.isChecked());

  box.SetReadOnly(true);
  QTest::mouseClick(box.CaptionBox(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(box.isChecked()) << "a read-only box cannot be toggled";
  EXPECT_FALSE(box.CaptionEmbossed());
  box.SetReadOnly(false);
  EXPECT_FALSE(box.isEnabled()) << "clearing ReadOnly does not enable the box again";
  box.SetEnabled(true);
  box.SetEnabled(false);
  EXPECT_TRUE(box.CaptionEmbossed());
}
