#include "interchange/export/forms/LibMan_Exporter.h"

#include "components/pictures/qvDialogs.h"
#include "foundation/Utils.h"
#include "interchange/export/forms/LibExportForm.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/LibManFixture.h"
#include "tests/support/LibraryKeyKinds.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/WindowMnemonics.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr int FirstKey = 10;

// The window's picture in the renders folder, to be looked at.
void RenderWindow(QWidget &widget, const QString &name) {
  QDir().mkpath(sourcepaths::RenderDir());
  widget.grab().save(QString(sourcepaths::RenderDir()) + "/" + name + ".png");
}

QString ReadWholeText(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Answers the export as its user does: the save dialog takes the file name, the export dialog
// is confirmed, the completion window is closed. The names of the dialogs seen are kept.
class TLibExportAnswers {
public:
  explicit TLibExportAnswers(const QString &fileName = QString())
      : Answerer([fileName](QDialog &dialog) {
          if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
            if (!fileName.isEmpty())
              save->SetTypedName(fileName);
            static_cast<QDialog &>(*save).accept();
          } else if (auto *form = qobject_cast<TForm_LibExport *>(&dialog)) {
            form->But_OK->click();
          }
        }) {}
  TModalDialogAnswerer Answerer;
};

// The library "Lib" holding one key of every kind the export tells apart (a breaker "ACB"
// naming its trip unit "TU" among them), the library's web-table style sheet installed.
class LibManExporterTest : public LibManTest {
protected:
  void SetUp() override {
    LibManTest::SetUp();
    FSeparator = ListSeparator();
    SetListSeparator(QLatin1Char(','));
    TLibraryKeyRows rows(TDatabase(LibFolder()), "Lib");
    AddEveryKeyKind(rows, "", FirstKey);
    Keys = rows.Keys;
    QFile::copy(QString(sourcepaths::ExportStyleSheets()) + "/library_data_file.xsl",
                Root() + "/templates/library_data_file.xsl");
  }
  void TearDown() override {
    SetListSeparator(FSeparator);
    LibManTest::TearDown();
  }
  // Every file under the test's folders whose name ends so.
  QStringList FilesEndingIn(const QString &ending) const {
    QStringList found;
    for (QDirIterator it(Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
      const QString path = it.next();
      if (path.endsWith(ending, Qt::CaseInsensitive))
        found << path;
    }
    return found;
  }
  // Runs the export dialog on the keys to the file as the user confirms it.
  bool ExportTo(const QString &fileName, const QString &sheet = QString()) {
    if (!sheet.isEmpty()) {
      QFile::remove(Root() + "/templates/library_data_file.xsl");
      QFile out(Root() + "/templates/library_data_file.xsl");
      EXPECT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(sheet.toUtf8());
    }
    TLibExportAnswers answers;
    TForm_LibExport form;
    form.Setup("Lib", LibFolder(), Keys);
    form.SetOutputFile(fileName);
    form.But_OKClick();
    Seen = answers.Answerer.Seen;
    return form.result() == QDialog::Accepted;
  }

  TExport_LibKeyList Keys;
  QStringList Seen;

private:
  QChar FSeparator;
};

TEST_F(LibManExporterTest, TheWindowCountsTheChosenKeysAcrossKinds) {
  auto window = Window<TFrm_LibManExporter>();
  ASSERT_TRUE(window->LoadWindow());
  EXPECT_EQ(window->windowTitle(), "Library Key Export Facility");
  EXPECT_EQ(window->ButtonMemo->text(), "E&xport");
  EXPECT_EQ(SharedMnemonics(*window), QStringList()) << "each button is pressed with Alt and a letter of its own";
  EXPECT_EQ(window->Lab_SelCount->text(), "0 library keys are currently selected");
  EXPECT_FALSE(window->ButtonMemo->isEnabled());
  struct TCase {
    std::vector<std::pair<int, QStringList>> Chosen; // the kinds' nodes and the keys chosen in them
    const char *Count;
  };
  const TCase cases[] = {
      {{{tcTransformer, {"TX2W"}}}, "1 library key is currently selected"},
      {{{tcTransformer, {"TX2W", "TX3W", "TXNP"}}, {tcMechanicalLoad, {"ML-0", "ML-4"}}},
       "5 library keys are currently selected"},
  };
  for (const TCase &c : cases) {
    window->ClearKeySelection();
    for (const auto &[typeCode, names] : c.Chosen) {
      ASSERT_TRUE(ChooseNode(*window, typeCode, typeCode == tcTransformer ? -5000 : 0));
      for (int i = 0; i < window->Listview1->topLevelItemCount(); ++i)
        window->Listview1->topLevelItem(i)->setSelected(names.contains(window->Listview1->topLevelItem(i)->text(0)));
    }
    window->Tim_SelCountTimer();
    EXPECT_EQ(window->Lab_SelCount->text(), c.Count);
    EXPECT_TRUE(window->ButtonMemo->isEnabled());
  }
  window->show();
  QCoreApplication::processEvents();
  RenderWindow(*window, "library_key_export_window");
  EXPECT_EQ(window->Tim_SelCount->interval(), 500);
}

TEST_F(LibManExporterTest, TheWindowRefusesTheKindsTheExportDoesNotWrite) {
  TFrm_LibManExporter window;
  const struct {
    int TypeCode, SubClass;
    bool Accepted;
  } cases[] = {{tcShunt, 1, true},          {tcShunt, 20, true},     {tcShunt, 21, false},
               {tcShunt, 22, false},        {tcAvr, 0, false},       {tcGovernor, 0, false},
               {tcWindTurbineModel, 0, false}, {tcWindTurbineModel, 1, false}, {tcLine, 0, true},
               {tcSwitch, 1, true},         {tcProtectionDevice, 18, true}, {tcTransformer, 2, true}};
  for (const auto &c : cases) {
    EXPECT_EQ(window.AcceptKeyKind(c.TypeCode, c.SubClass), c.Accepted) << c.TypeCode << "/" << c.SubClass;
    SharedKeySelection().Clear();
    window.AddKeyToSelection(c.TypeCode, c.SubClass, "K", 1, 99);
    EXPECT_EQ(SharedKeySelection().Count(), c.Accepted ? 1 : 0) << c.TypeCode << "/" << c.SubClass;
  }
}

TEST_F(LibManExporterTest, ExportingABreakerWritesItsTripUnitsToTheLibrarysCsvFile) {
  auto window = Window<TFrm_LibManExporter>();
  ASSERT_TRUE(window->LoadWindow());
  ASSERT_TRUE(ChooseNode(*window, tcSwitch, -10001));
  Choose(*window, "ACB");
  window->Tim_SelCountTimer();
  TLibExportAnswers answers;
  window->ButtonMemo->click();
  // The save dialog first, then the export dialog, then the completion window.
  ASSERT_EQ(answers.Answerer.Seen.size(), 3);
  EXPECT_EQ(answers.Answerer.Seen.mid(1), QStringList({"Form_LibExport", "Frm_ExportComplete"}));
  const QString file = LibFolder() + "Lib_Lib.csv";
  const QString text = ReadWholeText(file);
  ASSERT_FALSE(text.isEmpty()) << qPrintable(file);
  EXPECT_TRUE(text.contains("\"CB_Air\",\"ACB\",")) << qPrintable(text);
  EXPECT_TRUE(text.contains("\"TU_MultiStage\",\"TU\",")) << "the trip unit the breaker names comes too";
  EXPECT_FALSE(text.contains("\"MSR\"")) << "no other protection device";
  EXPECT_EQ(SharedKeySelection().Count(), 2);
}

TEST_F(LibManExporterTest, AKeyExportsTheVersionTheWindowListsIt) {
  AddLineKey(7, "L7", {{"REALVAL1", 0.5}}, 3);
  {
    TTable data(TDatabase(LibFolder()), "Lib_LD.DB");
    data.Open();
    ASSERT_TRUE(data.FindKey({7, 3, 0}));
    data.Edit();
    data.FieldByName("REALVAL1").SetAsFloat(0.75);
    data.Post();
  }
  auto window = Window<TFrm_LibManExporter>();
  ASSERT_TRUE(window->LoadWindow());
  ASSERT_TRUE(ChooseNode(*window, tcLine, 0));
  Choose(*window, "L7");
  window->Tim_SelCountTimer();
  const QString file = Root() + "/l7.csv";
  TLibExportAnswers answers(file);
  window->ButtonMemo->click();
  const QString text = ReadWholeText(file);
  EXPECT_TRUE(text.contains(QRegularExpression("\"L7\",7,3,[^\\r\\n]*,0.75"))) << qPrintable(text);
}

TEST_F(LibManExporterTest, TheExtensionChoosesTheModeAndTheOptionsShown) {
  TForm_LibExport form;
  form.Setup("Lib", LibFolder(), Keys);
  EXPECT_EQ(form.Ed_OutFile->text(), LibFolder() + "Lib_Lib.csv");
  const int full = form.height();
  struct TCase {
    const char *File;
    bool Html, Json;
  };
  const TCase cases[] = {{"a.htm", true, false}, {"a.csv", false, false}, {"a.HTM", true, false},
                         {"a.Json", false, true}, {"a.xml", false, false}, {"a.html", false, false}};
  for (const TCase &c : cases) {
    form.SetOutputFile(Root() + "/" + c.File);
    EXPECT_EQ(form.IsHtml, c.Html) << c.File;
    EXPECT_EQ(form.IsJson, c.Json) << c.File;
    for (QCheckBox *box : {form.Chk_IncKeyIDandVersion, form.Chk_IncMemo, form.Chk_IncDocList})
      EXPECT_EQ(box->isHidden(), c.Html) << c.File;
    if (c.Html)
      EXPECT_LT(form.height(), full) << c.File;
    else
      EXPECT_EQ(form.height(), full) << c.File;
    RenderWindow(form, QString("library_export_form_") + QFileInfo(c.File).suffix());
  }
  // A text file after all, chosen once the web table had hidden the options.
  form.SetOutputFile(Root() + "/a.htm");
  form.SetOutputFile(Root() + "/after.csv");
  TLibExportAnswers answers;
  form.But_OKClick();
  const QString text = ReadWholeText(Root() + "/after.csv");
  EXPECT_TRUE(text.startsWith("!")) << qPrintable(text.left(200));
  EXPECT_TRUE(text.contains("\"KAVRO LIBRARY IMPORT FILE\""));
  EXPECT_TRUE(text.contains("\"TX3W\"")) << "the transformer's key comes with its options";
}

TEST_F(LibManExporterTest, AWebTableOrJsonLeavesNoXmlBehindButTheUsersOwn) {
  // A file of the user's beside the JSON output, named as the JSON's XML would be.
  QFile own(Root() + "/x.xml");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("mine");
  own.close();
  ASSERT_TRUE(ExportTo(Root() + "/x.json"));
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(ReadWholeText(Root() + "/x.json").toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_TRUE(ReadWholeText(Root() + "/x.json").contains("\"TX3W\""));
  EXPECT_EQ(ReadWholeText(Root() + "/x.xml"), "mine");
  ASSERT_TRUE(ExportTo(Root() + "/x.htm"));
  const QString html = ReadWholeText(Root() + "/x.htm");
  EXPECT_TRUE(html.contains("<table")) << qPrintable(html);
  EXPECT_TRUE(html.contains("TX3W"));
  {
    // The page as a browser would lay it out, to be looked at.
    QTextDocument page;
    page.setHtml(html);
    page.setTextWidth(1000);
    QImage picture(1000, int(std::min(page.size().height(), 3000.0)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    page.drawContents(&painter);
    painter.end();
    QDir().mkpath(sourcepaths::RenderDir());
    picture.save(QString(sourcepaths::RenderDir()) + "/library_web_table.png");
  }
  EXPECT_EQ(FilesEndingIn(".xml"), QStringList({Root() + "/x.xml"})) << "the work files are gone";
  EXPECT_TRUE(Seen.contains("Frm_ExportComplete"));
}

TEST_F(LibManExporterTest, AStyleSheetThatDoesNotParseShowsItsReasonAndNoCompletion) {
  TRecordedMessageBoxes boxes;
  EXPECT_FALSE(ExportTo(Root() + "/x.htm", "<xsl:stylesheet"));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("We were unable to create the .htm file as the following error occurred: "))
      << qPrintable(boxes.Texts()[0]);
  EXPECT_GT(boxes.Texts()[0].size(), 80) << "the reason follows";
  EXPECT_FALSE(Seen.contains("Frm_ExportComplete"));
  EXPECT_FALSE(QFileInfo::exists(Root() + "/x.htm"));
}

} // namespace
