#include "arcflash/FrmArcFlashLabelOptions.h"

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "arcflash/core/ArcFlashLabelDefaults.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QByteArray Bookmark(int id, const char *name) {
  return QByteArray("<w:bookmarkStart w:id=\"") + QByteArray::number(id) + "\" w:name=\"" + name +
         "\"/><w:bookmarkEnd w:id=\"" + QByteArray::number(id) + "\"/>";
}

QByteArray Cell() { return "<w:tc><w:p/></w:tc>"; }

// A template body with the named bookmarks and a first table of rows of the given widths.
QByteArray TemplateXml(const std::vector<const char *> &bookmarks, const std::vector<int> &rows) {
  QByteArray body = "<w:p>";
  int id = 0;
  for (const char *name : bookmarks)
    body += Bookmark(id++, name);
  body += "</w:p>";
  if (!rows.empty()) {
    body += "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
    for (int cells : rows) {
      body += "<w:tr>";
      for (int k = 0; k < cells; ++k)
        body += Cell();
      body += "</w:tr>";
    }
    body += "</w:tbl><w:p/>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>";
}

} // namespace

// Label formats 0 European, 1 American, 2 Option 4 in the catalogue; the arc-flash texts;
// the program settings the dialog starts from.
class FrmArcFlashLabelOptionsTest : public ArcFlashMessagesTest {
protected:
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    InstallShippedMessages();
    WriteTestCatalogue(Root(), "12\t12\t0\tEuropean\n12\t12\t1\tAmerican\n12\t12\t2\tOption 4\n");
    {
      TqvRegistry machine(pkLocalMachine, raAll);
      machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
      machine.WriteString("Configuration Directory", GetConfigurationFolder());
    }
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.ArcFlashLabelFormat = 2;
    ProgramSettings.ArcFlashLabelTemplate = Root() + "/templates/ArcFlashHazardLabels_Option4_2015.dotx";
    ProgramSettings.ArcFlashUnits = 1;
  }
  void TearDown() override {
    FreeMessageTable();
    ArcFlashMessagesTest::TearDown();
  }
  QString Template(const char *name, const std::vector<const char *> &bookmarks, const std::vector<int> &rows) {
    const QString path = Root() + "/" + name;
    WriteWordPackage(path, true, TemplateXml(bookmarks, rows));
    return path;
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(FrmArcFlashLabelOptionsTest, StartsFromTheProgramSettings) {
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  EXPECT_EQ(dialog.windowTitle(), "Study Options");
  EXPECT_EQ(dialog.LabelEdition(), 3);
  EXPECT_EQ(dialog.GetLabelFormat(), 2);
  EXPECT_EQ(dialog.GetLabelFormatText(), "Option 4");
  EXPECT_EQ(dialog.GetTemplateLocation(), ProgramSettings.ArcFlashLabelTemplate.Text());
  EXPECT_EQ(dialog.GetUnits(), 1);
  dialog.SetUnits(0x80); // only the lower 7 bits count
  EXPECT_EQ(dialog.GetUnits(), 0);
}

// The first table of a European template needs the cells (1, 1), (1, 2), (2, 1) and (2, 2);
// an American one (1, 1), (1, 2) and (2, 1); the third format any table.
TEST_F(FrmArcFlashLabelOptionsTest, TemplateChecksByFormat) {
  const QString oneRow = Template("OneRow.dotx", {"EquipmentId", "Headline1", "Headline2", "Headline3"}, {2});
  const QString twoRows = Template("TwoRows.dotx", {"EquipmentId", "Headline1", "Headline2", "Headline3"}, {2, 1});
  const QString noTable = Template("NoTable.dotx", {"EquipmentId"}, {});
  const QString noBookmark = Template("NoBookmark.dotx", {"Unrelated"}, {2, 2});
  struct Case {
    int format;
    QString path;
    bool accepted;
    int message; // 0: none
  } cases[] = {{0, oneRow, false, 15}, {2, oneRow, true, 0},     {1, twoRows, true, 0}, {0, twoRows, false, 15},
               {2, noTable, false, 17}, {2, noBookmark, false, 13}};
  for (const Case &c : cases) {
    Boxes.Clear();
    TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
    dialog.SetLabelFormat(c.format);
    EXPECT_EQ(dialog.CheckTemplate(c.path), c.accepted) << c.format << " " << c.path.toStdString();
    EXPECT_EQ(dialog.TemplateAccepted(), c.accepted);
    const std::vector<QString> expected =
        c.message ? std::vector<QString>{GetArcFlashCommonMessage(2, c.message)} : std::vector<QString>{};
    EXPECT_EQ(Boxes.Texts(), expected) << c.format << " " << c.path.toStdString();
  }
}

// A European template without its headline bookmarks is told about, but the headlines do
// not decide acceptance.
TEST_F(FrmArcFlashLabelOptionsTest, MissingHeadlinesAreWarnedAbout) {
  const QString path = Template("NoHeadlines.dotx", {"EquipmentId", "Headline1"}, {2, 2});
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  dialog.SetLabelFormat(0);
  EXPECT_TRUE(dialog.CheckTemplate(path));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("a European label")) << Boxes.Texts()[0];
}

// From the second edition the category is no longer on labels: a template holding it is
// warned about and still accepted. Templates are recognised by the owner's edition.
TEST_F(FrmArcFlashLabelOptionsTest, TheCategoryBookmarkUnderLaterEditions) {
  const QString path = Template("Category.dotx", {"HazardRiskCategory"}, {2, 2});
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  dialog.SetLabelEdition(2);
  EXPECT_TRUE(dialog.CheckTemplate(path));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetArcFlashCommonMessage(2, 19)});
  Boxes.Clear();
  TFrm_ArcFlashLabelOptions_Main later(nullptr, 2);
  EXPECT_FALSE(later.CheckTemplate(path)); // not a name of the later editions' labels
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{GetArcFlashCommonMessage(2, 13)});
}

TEST_F(FrmArcFlashLabelOptionsTest, OKKeepsTheDialogOpenForAFailingTemplate) {
  const QString bad = Template("Bad.dotx", {"Unrelated"}, {2, 2});
  const QString good = Template("Good.dotx", {"EquipmentId"}, {2, 2});
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  dialog.SetTemplateLocation(bad);
  dialog.findChild<QPushButton *>("But_OK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.SetTemplateLocation(good);
  dialog.findChild<QPushButton *>("But_OK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetTemplateLocation(), good);
}

TEST_F(FrmArcFlashLabelOptionsTest, SelectingKeepsTheTemplateUnlessItPasses) {
  const QString bad = Template("Bad.dotx", {"Unrelated"}, {2, 2});
  const QString good = Template("Good.dotx", {"EquipmentId"}, {2, 2});
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  const QString before = dialog.GetTemplateLocation();
  QString offered;
  dialog.ChooseTemplateFile = [&offered](const QString &, const QString &) { return offered; };
  offered = bad;
  dialog.findChild<QPushButton *>("But_TemplateSelect")->click();
  EXPECT_EQ(dialog.GetTemplateLocation(), before);
  offered = good;
  dialog.findChild<QPushButton *>("But_TemplateSelect")->click();
  EXPECT_EQ(dialog.GetTemplateLocation(), good);
  EXPECT_TRUE(dialog.TemplateAccepted());
  Boxes.Clear();
  dialog.findChild<QPushButton *>("But_TemplateSelect")->click(); // the same file: no check
  EXPECT_TRUE(Boxes.Texts().empty());
}

// Enter is OK wherever the focus stands at opening: it never opens the template chooser.
TEST_F(FrmArcFlashLabelOptionsTest, EnterAnswersOKAndOpensNoChooser) {
  const QString good = Template("Good.dotx", {"EquipmentId"}, {2, 2});
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  dialog.SetTemplateLocation(good);
  int chooserOpened = 0;
  dialog.ChooseTemplateFile = [&chooserOpened](const QString &, const QString &) {
    ++chooserOpened;
    return QString();
  };
  dialog.show();
  auto *select = dialog.findChild<QPushButton *>("But_TemplateSelect");
  select->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(select, &press);
  EXPECT_EQ(chooserOpened, 0);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A new format offers its default template; answered No, the template stays but must be
// checked again at OK.
TEST_F(FrmArcFlashLabelOptionsTest, ChangingTheFormatOffersItsDefaultTemplate) {
  const QString good = Template("Good.dotx", {"EquipmentId"}, {2, 2});
  TFrm_ArcFlashLabelOptions_Main dialog(nullptr, 1);
  dialog.SetTemplateLocation(good);
  ASSERT_TRUE(dialog.CheckTemplate(good));
  auto *combo = dialog.findChild<QComboBox *>("Cbo_LabelFormat_Main");
  Boxes.QueueAnswer(mbNo);
  dialog.SetLabelFormat(1);
  emit combo->activated(combo->currentIndex());
  EXPECT_EQ(dialog.GetTemplateLocation(), good);
  EXPECT_FALSE(dialog.TemplateAccepted());
  Boxes.QueueAnswer(mbYes);
  dialog.SetLabelFormat(0);
  emit combo->activated(combo->currentIndex());
  EXPECT_EQ(dialog.GetTemplateLocation(), Root() + "/templates/ArcFlashHazardLabels_European_2015.dotx");
  dialog.SetLabelEdition(1);
  dialog.findChild<QPushButton *>("But_TemplateDefault")->click();
  EXPECT_EQ(dialog.GetTemplateLocation(), Root() + "/templates/ArcFlashHazardLabels_Option4.dotx");
}

// The templates the installation ships pass the check of their own format: the label's table,
// the headlines the European and American formats show, and no category under the later
// editions, whose templates are recognised by the later editions' names.
TEST_F(FrmArcFlashLabelOptionsTest, TheShippedTemplatesPassTheirOwnFormatsCheck) {
  const QString shipped = QApplication::applicationDirPath() + "/../data/templates/";
  struct Case {
    const char *Name;
    int Format;
    int LabelEdition;
    int BookmarkEdition;
  } cases[] = {{"ArcFlashHazardLabels_European.dotx", 0, 1, 1},   {"ArcFlashHazardLabels_American.dotx", 1, 1, 1},
               {"ArcFlashHazardLabels_Option4.dotx", 2, 1, 1},    {"ArcFlashHazardLabels_European_2015.dotx", 0, 3, 2},
               {"ArcFlashHazardLabels_American_2015.dotx", 1, 3, 2}, {"ArcFlashHazardLabels_Option4_2015.dotx", 2, 3, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Clear();
    TFrm_ArcFlashLabelOptions_Main dialog(nullptr, c.BookmarkEdition);
    dialog.SetLabelFormat(c.Format);
    dialog.SetLabelEdition(c.LabelEdition);
    EXPECT_TRUE(dialog.CheckTemplate(shipped + c.Name));
    EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front().toStdString();
  }
  // Each format's default template is one of them.
  for (int format = 0; format <= 2; ++format)
    EXPECT_TRUE(QFileInfo::exists(shipped + GetArcFlashLabelTemplateName(format))) << format;
}

// The callers' order: the dialog starts from the caller's choices and, on OK, hands back
// the format, template and units chosen; Cancel leaves them.
TEST_F(FrmArcFlashLabelOptionsTest, TheCallerTakesTheChoicesBackOnOKOnly) {
  const QString good = Template("Good.dotx", {"EquipmentId"}, {2, 2});
  const QString other = Template("Other.dotx", {"EquipmentId"}, {2, 2});
  const auto answer = [](std::function<void(TFrm_ArcFlashLabelOptions_Main &)> act) {
    QTimer::singleShot(0, [act] {
      auto *dialog = qobject_cast<TFrm_ArcFlashLabelOptions_Main *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
    });
  };
  TArcFlashLabelChoices choices{1, good, 0};
  int shownFormat = -1, shownUnits = -1, shownEdition = -1;
  QString shownTemplate;
  answer([&](TFrm_ArcFlashLabelOptions_Main &dialog) {
    shownFormat = dialog.GetLabelFormat();
    shownTemplate = dialog.GetTemplateLocation();
    shownUnits = dialog.GetUnits();
    shownEdition = dialog.LabelEdition();
    dialog.SetLabelFormat(2);
    dialog.SetTemplateLocation(other);
    dialog.SetUnits(1);
    dialog.findChild<QPushButton *>("But_OK")->click();
  });
  ASSERT_TRUE(EditArcFlashLabelOptions(nullptr, 1, 2, choices));
  EXPECT_EQ(shownFormat, 1);
  EXPECT_EQ(shownTemplate, good);
  EXPECT_EQ(shownUnits, 0);
  EXPECT_EQ(shownEdition, 2);
  EXPECT_EQ(choices.Format, 2);
  EXPECT_EQ(choices.Template, other);
  EXPECT_EQ(choices.Units, 1);

  answer([&](TFrm_ArcFlashLabelOptions_Main &dialog) {
    shownEdition = dialog.LabelEdition();
    dialog.SetUnits(0);
    dialog.findChild<QPushButton *>("But_Cancel")->click();
  });
  EXPECT_FALSE(EditArcFlashLabelOptions(nullptr, 1, 0, choices));
  EXPECT_EQ(shownEdition, 3); // the dialog's own, as the configuration form leaves it
  EXPECT_EQ(choices.Units, 1);
}
