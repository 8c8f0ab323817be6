// The graph window of a single point harmonic impedance study, opened from the diagram window
// as the user opens it on stored results: its curves and legend, its exports and workbook, and
// a damaged summary that frees it with a word.
#include "harmonics/studies/HarmonicGraphs.h"

#include "diagram/ResultForms.h"
#include "foundation/MessageTable.h"
#include "harmonics/studies/HarmonicGraphWorkbook.h"
#include "harmonics/studies/ImpedanceResultForms.h"
#include "harmonics/studies/zrHarmonicGraphBox.h"
#include "office/MSApp.h"
#include "office/foundation/DelimitedString.h"
#include "platform/officefiles/Workbook.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/ImpedanceStudyRows.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/ZipArchives.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

namespace {

class HarmonicGraphsTest : public ImpedanceStudyRowsTest {
protected:
  void SetUp() override {
    ImpedanceStudyRowsTest::SetUp();
    WriteInstalledCatalogue(Root(), QString::fromUtf8(sourcepaths::MessagesTxt()));
    InstallImpedanceResultForms();
  }
  void TearDown() override {
    SetOfficeWriterFacts(TOfficeWriterFacts());
    RegisterResultForm(stHarmonicImpedance, {});
    FreeMessageTable();
    ImpedanceStudyRowsTest::TearDown();
  }
  THGForm *GraphWindow() const { return qobject_cast<THGForm *>(FindResultForm(*Window, stHarmonicImpedance)); }
  static QStringList FileLines(const QString &AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
      return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  const std::vector<float> Harmonics{1, 2, 3};
  TRecordedMessageBoxes Boxes;
  TRecordedShell Shell;
};

} // namespace

TEST_F(HarmonicGraphsTest, TheLegendAndWorkbookLinesFollowTheCurvesAndUnits) {
  struct TCase {
    const char *Name;
    int Units;
    std::vector<TCurve> Transfers;
    const char *TransferLine;
    const char *UnitsLine;
    int HeadingNumber;
  };
  const TCase cases[] = {
      {"no transfer busbars, per unit", 1, {}, "Transfer Busbars:,", "Units:,pu", 18},
      {"two transfer busbars, ohms",
       2,
       {{"SUB-A", {1, 2, 1}}, {"SUB B", {2, 1, 2}}},
       "Transfer Busbars:,SUB-A,SUB B",
       "Units:,ohms",
       20},
  };
  ASSERT_NE(GetMessageText(5, 8024, 18), GetMessageText(5, 8024, 20));
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    ++StudySeq;
    AddStudy(0, c.Units, Harmonics, CurvesBlob(Harmonics, {"PRIMARY", {2, 4, 1}}, c.Transfers), 1.5);
    ShowStudy();
    THGForm *form = GraphWindow();
    ASSERT_NE(form, nullptr) << (Boxes.Texts().empty() ? std::string() : Boxes.Texts().back().toStdString());
    const int transfers = int(c.Transfers.size());
    EXPECT_EQ(form->CurveCount(), transfers + 1);
    for (int k = 1; k <= 1 + transfers; ++k)
      ASSERT_NE(form->GraphBox()->GetCurve(k), nullptr) << k;
    EXPECT_EQ(form->GraphBox()->GetCurve(transfers + 2), nullptr);
    EXPECT_EQ(form->Gb_TransBus->height(), (form->Label_TransBus_val[0]->sizeHint().height() + 1) * transfers + 25);
    for (int k = 0; k < THGForm::TransferLabels; ++k)
      EXPECT_EQ(form->Label_TransBus_val[size_t(k)]->isVisibleTo(form), k < transfers) << k;
    EXPECT_EQ(form->Gb_ImpVal->title(), GetMessageText(5, 8024, c.HeadingNumber));
    EXPECT_EQ(form->GraphBox()->YTitle(), GetMessageText(5, 8024, c.HeadingNumber));
    EXPECT_EQ(form->Label_HarmOff_val->text(), "1.50");
    EXPECT_EQ(form->Label_MaxHarm_val->text(), "3.00");
    EXPECT_EQ(form->windowTitle(), "Harmonic Impedance Study: Scan");
    const QStringList lines = form->ComsFileLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[6], "Injection Busbar:,PRIMARY     ");
    EXPECT_EQ(lines[7], QLatin1String(c.TransferLine));
    EXPECT_EQ(lines[8], QLatin1String(c.UnitsLine));
    form->actExit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GraphWindow(), nullptr);
  }
}

// Every busbar is exported, by rated voltage from the highest, then by name, whatever the
// graph shows; a point where the injection busbar's magnitude is 0 has no coefficient.
TEST_F(HarmonicGraphsTest, ExportsListEveryBusbarInCollectionOrderAndLeaveAZeroInjectionPointEmpty) {
  AddStudy(0, 1, Harmonics, CurvesBlob(Harmonics, {"PRIMARY", {2, 0, 4}}, {}));
  AddBusbarCurve(3, "b10", 11, {1, 3, 2});
  AddBusbarCurve(4, "B9", 11, {4, 4, 4});
  AddBusbarCurve(5, "GRID", 33, {2, 2, 1});
  ShowStudy();
  THGForm *form = GraphWindow();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->LoadBusbarImpedances());
  const QString file = DataDir() + "/coefficients.csv";
  form->WriteCsv(
      file, [form](const TImpedancePair &APair, int APoint) { return form->TransferCoefficientValue(APair, APoint); });
  const QStringList lines = FileLines(file);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "\"Harmonic No.\",1,2,3");
  EXPECT_EQ(lines[1], "'GRID',1,,0.25");
  EXPECT_EQ(lines[2], "'B9',2,,1");
  EXPECT_EQ(lines[3], "'b10',0.5,,0.5");
  EXPECT_FALSE(form->ProgressBar1->isVisible());
}

TEST_F(HarmonicGraphsTest, ADamagedSummaryIsShownAndTheWindowFreed) {
  const QByteArray whole = CurvesBlob(Harmonics, {"PRIMARY", {2, 4, 1}}, {{"SUB-A", {1, 2, 1}}});
  const struct {
    const char *Name;
    QByteArray Blob;
  } cases[] = {
      {"short of the last curve", whole.left(whole.size() - 4)},
      {"short of the transfer count", whole.left(3 * 4 + 12 + 3 * 8 + 2)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    ++StudySeq;
    AddStudy(0, 1, Harmonics, c.Blob);
    Boxes.Clear();
    ShowStudy();
    EXPECT_EQ(GraphWindow(), nullptr);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_TRUE(Boxes.Texts()[0].contains("ShowHarmonicImpedanceGraphs")) << Boxes.Texts()[0].toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::allWidgets())
      EXPECT_EQ(qobject_cast<THGForm *>(w), nullptr);
    Window->ClearDiagramResults(true);
  }
}

// Open Graph in Excel writes the four files to the private work folder and a workbook of the
// template's sheet, the files' sheets and a chart per curve.
TEST_F(HarmonicGraphsTest, TheWorkbookHoldsTheFourFilesAndAChartPerCurve) {
  AddStudy(0, 1, Harmonics, CurvesBlob(Harmonics, {"BB1", {2, 4, 1}}, {{"BB2", {1, 2, 1}}}));
  AddCurve(1, {2, 4, 1});
  AddCurve(2, {1, 2, 1});
  QDir().mkpath(DataDir() + "/Template");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/../data/templates/HarmonicGraph.xltx",
                          DataDir() + "/Template/HarmonicGraph.xltx"));
  SetOfficeWriterFacts({16, true});
  ShowStudy();
  THGForm *form = GraphWindow();
  ASSERT_NE(form, nullptr);
  form->Tbut_OpenGraphInExcel->click();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << text.toStdString();
  for (const char *name : HarmonicGraphFiles)
    EXPECT_TRUE(QFile::exists(WorkDir() + "/" + name)) << name;
  EXPECT_EQ(FileLines(WorkDir() + "/HarmonicGraphMagnitude.csv").value(1), "'BB1',2,4,1");
  ASSERT_EQ(Shell.Opened.size(), 1);
  const auto book = TWorkbook::Read(Shell.Opened[0]);
  QStringList sheets;
  for (int i = 0; i < book->SheetCount(); ++i)
    sheets << book->Sheet(i).Name();
  EXPECT_EQ(sheets, (QStringList{"HarmonicGraph", "KavroCom", "HarmonicGraphMagnitude", "HarmonicGraphAngle",
                                 "HarmonicGraphTransferCoefficien", "HarmonicGraphComsFile"}));
  int charts = 0;
  for (const QString &item : ZipItemNames(Shell.Opened[0]))
    charts += item.startsWith("xl/charts/chart") ? 1 : 0;
  EXPECT_EQ(charts, 2);
}
