#include "tools/ratiomat/Main_Form.h"

#include "components/ValidatedEdits.h"
#include "components/viewers/FrmHelpMemo.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ReportPreviews.h"
#include "tests/support/ScopedCLocale.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TabSeparatedCases.h"
#include "tests/support/ToolsDataPath.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class RatiomatTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Window = std::make_unique<TForm_Transformer>();
    Window->show();
  }
  void TearDown() override {
    Window.reset();
    TempEnvTest::TearDown();
  }
  // The entries in the order of the case files: measured R and X, ratings, voltages.
  std::vector<TqvFloatEdit *> Inputs() const {
    const TForm_Transformer &w = *Window;
    return {w.Ed_Rps, w.Ed_Rpt, w.Ed_Rst, w.Ed_Xps, w.Ed_Xpt, w.Ed_Xst,
            w.Ed_Prating, w.Ed_Srating, w.Ed_Trating, w.Ed_n1, w.Ed_n2, w.Ed_n3};
  }
  std::vector<TqvFloatEdit *> Results() const {
    const TForm_Transformer &w = *Window;
    return {w.Ed_Rp, w.Ed_Rs, w.Ed_Rt, w.Ed_Xp, w.Ed_Xs, w.Ed_Xt};
  }
  void Enter(int AUnits, const QStringList &AValues) {
    Window->cbo_Units->setCurrentIndex(AUnits);
    const std::vector<TqvFloatEdit *> inputs = Inputs();
    for (size_t i = 0; i < inputs.size(); ++i)
      inputs[i]->setText(AValues.value(int(i)));
  }
  // The percent example with every entry given.
  void EnterPercentExample() { Enter(0, {"0", "0", "0", "10", "20", "15", "100", "50", "50", "", "", ""}); }

  TScopedCLocale Locale;
  TRecordedMessageBoxes Boxes;
  std::unique_ptr<TForm_Transformer> Window;
};

TEST_F(RatiomatTest, TheStarBranchesAreTheHandDerivedOnes) {
  const std::vector<QStringList> cases =
      TabSeparatedCases(QString::fromUtf8(sourcepaths::ToolsData()) + "/three_winding_star.txt");
  ASSERT_EQ(cases.size(), 5u);
  for (const QStringList &cells : cases) {
    ASSERT_EQ(cells.size(), 20) << cells.join('\t').toStdString();
    SCOPED_TRACE(cells[19].toStdString());
    Enter(Window->cbo_Units->findText(cells[0]), cells.mid(1, 12));
    ASSERT_TRUE(Window->But_CalculateClick());
    const std::vector<TqvFloatEdit *> results = Results();
    for (size_t i = 0; i < results.size(); ++i) {
      const double expected = cells[13 + int(i)].toDouble();
      EXPECT_NEAR(results[i]->Value(), expected, 1e-5 + 1e-6 * std::abs(expected)) << results[i]->objectName().toStdString();
    }
    EXPECT_TRUE(Window->PrintButton->isEnabled());
  }
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(RatiomatTest, TypingClearsTheResultsAndTheUnitOnlyStopsPrinting) {
  EnterPercentExample();
  ASSERT_TRUE(Window->But_CalculateClick());
  Window->cbo_Units->setCurrentIndex(1);
  EXPECT_FALSE(Window->PrintButton->isEnabled());
  EXPECT_EQ(Window->Ed_Xt->Value(), 10) << "a new unit keeps the results on screen";
  EXPECT_EQ(Window->ImpResLabel->text(), "Resistance (pu):");
  EXPECT_EQ(Window->CalcReacLabel->text(), "Reactance (pu):");
  for (TqvFloatEdit *edit : Inputs()) {
    SCOPED_TRACE(edit->objectName().toStdString());
    EnterPercentExample();
    ASSERT_TRUE(Window->But_CalculateClick());
    QTest::keyClick(edit, Qt::Key_5);
    for (TqvFloatEdit *result : Results())
      EXPECT_EQ(result->Value(), 0);
    EXPECT_FALSE(Window->PrintButton->isEnabled());
  }
}

// A missing rating or voltage is asked for, the impedances only when empty: 0 is a value.
TEST_F(RatiomatTest, AnEmptyEntryIsAskedForAndCalculatesNothing) {
  struct Case {
    int Units;
    int Emptied;
    QString Box;
  } cases[] = {
      {0, 6, "Please specify the primary MVA rating."},
      {0, 7, "Please specify the secondary MVA rating."},
      {1, 8, "Please specify the tertiary MVA rating."},
      {2, 9, "Please specify the primary voltage rating."},
      {2, 10, "Please specify the secondary voltage rating."},
      {2, 11, "Please specify the tertiary voltage rating."},
      {0, 0, "Please specify the primary to secondary resistance."},
      {1, 4, "Please specify the primary to tertiary reactance."},
      {2, 5, "Please specify the secondary to tertiary reactance."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Box.toStdString());
    QStringList values{"0", "0", "0", "0", "0", "0", "100", "50", "50", "110", "11", "33"};
    values[c.Emptied] = QString();
    Enter(c.Units, values);
    Window->ValidateKeyPress();
    Boxes.Clear();
    EXPECT_FALSE(Window->But_CalculateClick());
    EXPECT_EQ(Boxes.Texts(), std::vector<QString>{c.Box});
    EXPECT_EQ(Window->focusWidget(), Inputs()[size_t(c.Emptied)]);
    EXPECT_FALSE(Window->PrintButton->isEnabled());
    EXPECT_EQ(Window->Ed_Xp->Value(), 0);
  }
}

TEST_F(RatiomatTest, ThePrintPageShowsTheEntriesAndResultsAsTheWindowDoes) {
  Enter(2, {"0", "0", "0", "10", "20", "2", "100", "100", "100", "110", "11", "33"});
  ASSERT_TRUE(Window->But_CalculateClick());
  EXPECT_EQ(Window->Ed_Xp->text(), "-85") << "a negative branch is shown as it is";
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  const QString pdf = QString::fromLatin1(sourcepaths::RenderDir()) + "/ratiomat_print.pdf";
  QFile::remove(pdf);
  const TShownPreview shown = ShownPreview([&] { Window->PrintButton->click(); }, pdf);
  EXPECT_EQ(shown.Caption, "Print Preview - Three Winding Transformer Impedance Values");
  EXPECT_EQ(shown.Pages, 1);
  ASSERT_TRUE(QFile::exists(pdf));
  if (!PdfToolsAvailable())
    GTEST_SKIP() << "the PDF tools are not installed";
  const QString text = PdfText(pdf).simplified();
  for (const char *expected : {"Impedance Units: Ohms", "Resistance (Ohms) Reactance (Ohms)",
                               "Primary to Secondary: 0 10", "Secondary to Tertiary: 0 2", "Primary: 100 110",
                               "Tertiary: 100 33", "Primary: 0 -85", "Secondary: 0 0.95", "Tertiary: 0 9.45",
                               "Produced on KAVRO Software from"})
    EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(RatiomatTest, EachHelpPictureExplainsItsImpedanceInTheChosenUnit) {
  struct Case {
    QLabel *Picture;
    int Units;
    QString Caption;
    QString Starts;
  } cases[] = {
      {Window->Img_HelpZps, 0, "Zps Help", "Zps is the leakage impedance between primary and secondary windings, with "
                                           "the tertiary winding open-circuited, expressed in percent"},
      {Window->Img_HelpZpt, 1, "Zpt Help", "Zpt is the leakage impedance between primary and tertiary windings, with "
                                           "the secondary winding open-circuited, expressed in per-unit"},
      {Window->Img_HelpZst, 2, "Zst Help", "Zst is the leakage impedance between secondary and tertiary windings as "
                                           "measured in ohms on the secondary winding"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Caption.toStdString());
    Window->cbo_Units->setCurrentIndex(c.Units);
    QString caption;
    QStringList lines;
    bool headingBold = false, referenceItalic = false;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *memo = qobject_cast<TFrm_HelpMemo *>(&dialog);
      ASSERT_NE(memo, nullptr);
      caption = memo->windowTitle();
      QTextDocument *document = memo->Re_Info()->document();
      lines = document->toPlainText().split('\n');
      QTextCursor cursor(document->firstBlock());
      cursor.movePosition(QTextCursor::NextCharacter);
      headingBold = cursor.charFormat().fontWeight() >= QFont::Bold;
      cursor = QTextCursor(document->lastBlock());
      cursor.movePosition(QTextCursor::NextCharacter);
      referenceItalic = cursor.charFormat().fontItalic();
    });
    QTest::mouseClick(c.Picture, Qt::LeftButton);
    EXPECT_EQ(caption, c.Caption);
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(c.Caption.left(3) + " (")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith(c.Starts)) << lines[2].toStdString();
    EXPECT_EQ(lines[4], "For further information, please refer to page 136 of the Electrical Transmission and "
                        "Distribution Reference Book by Westinghouse.");
    EXPECT_TRUE(headingBold);
    EXPECT_TRUE(referenceItalic);
  }
  EXPECT_FALSE(Window->But_Help->isVisibleTo(Window.get())) << "no help viewer for the help file on this system";
}

} // namespace
