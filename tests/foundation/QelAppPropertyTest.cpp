#include "foundation/QelAppProperty.h"
#include "foundation/ElementTypes.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QDir>

class QelAppPropertyTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FHome = qgetenv("HOME");
    qputenv("HOME", (Root() + "/home").toLocal8Bit());
    QDir().mkpath(Root() + "/home");
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\KAVRO");
    reg.WriteString("Main Directory", "/opt/kavro");
  }
  void TearDown() override {
    qputenv("HOME", FHome);
    TempEnvTest::TearDown();
  }
  QByteArray FHome;
};

TEST_F(QelAppPropertyTest, BracketedNamesAreReplacedByTheirValues) {
  TKavroProperty p;
  p.SetNetworkNames("Grid", "Base");
  p.SetValue("StudyName", "");
  const struct {
    QString Text;
    QString Expanded;
  } cases[] = {
      {"Project [NetworkName] ([DataStateName])", "Project Grid (Base)"},
      {"[Nothing] and [SYSDIR", "[Nothing] and [SYSDIR"},
      {"[[NetworkName]]", "[[NetworkName]]"},
      {"[networkname]", "Grid"},
      {"Study: [StudyName]", "Study: [StudyName]"}, // set empty: shown by name
      {"[SYSDIR]", "/opt/kavro/"},
      {"[DatabaseName]", "DatabaseName"}, // the name until set
      {"no brackets", "no brackets"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(p.ExpandText(c.Text), c.Expanded) << c.Text;
  p.SetStudyNames("Max", stFault);
  EXPECT_EQ(p.GetValue("StudyType"), "Fault");
  p.SetValue("Unknown", "x"); // ignored
  EXPECT_FALSE(p.Exists("Unknown"));
  EXPECT_EQ(p.GetValue("Unknown"), "");
}

TEST_F(QelAppPropertyTest, PropertiesInNameOrderWithCutTexts) {
  TQelAppProperty p("KAVRO");
  EXPECT_EQ(p.GetCount(), 7);
  for (int i = 1; i < p.GetCount(); ++i)
    EXPECT_LT(p.GetItem(i - 1).Name.compare(p.GetItem(i).Name, Qt::CaseInsensitive), 0);
  EXPECT_FALSE(p.GetItem(p.IndexOf("UTILSDIR")).Listed);
  EXPECT_EQ(ThrownMessage<Exception>([&] { p.GetItem(-1); }),
            "TQelAppProperty.GetItem: invalid index [-1]: max allowed is 6");
  const int i = p.AddProperty(QString(40, 'N'), QString(60, 'd'), true, QString(300, 'v'));
  EXPECT_EQ(p.GetItem(i).Name.size(), 30);
  EXPECT_EQ(p.GetItem(i).Description.size(), 50);
  EXPECT_EQ(p.GetItem(i).Value.size(), 250);
  EXPECT_EQ(p.IndexOf(QString(35, 'n')), i); // cut and without regard to case
  p.SetUser("ANNA", "Anna Berg", "Grid Ltd");
  EXPECT_EQ(p.ExpandText("[UserName]/[UserFullName]/[CompanyName]"), "ANNA/Anna Berg/Grid Ltd");
}
