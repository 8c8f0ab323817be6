#include "tools/mensor/FrmMain.h"

#include "tests/support/MensorFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ScopedCLocale.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QFile>
#include <QTextStream>

#include <cmath>

namespace {

class FrmMainTest : public MensorTest {
protected:
  // Two units of the user's own, A to B stored as the factor and offset given.
  void StorePair(double AFactor, double AOffset) {
    A = Tables().AppendUnit("Span");
    B = Tables().AppendUnit("Reach");
    Tables().AppendConversion(A, B, AFactor, AOffset);
  }
  TScopedCLocale Locale;
  int A = 0, B = 0;
};

TEST_F(FrmMainTest, TheStandardTablesGiveThePublishedConversions) {
  QFile file(QString::fromUtf8(sourcepaths::MensorData()) + "/sp811_conversions.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  int rows = 0;
  while (!in.atEnd()) {
    const QStringList cells = in.readLine().split('\t');
    if (cells.size() != 5)
      continue;
    ++rows;
    SCOPED_TRACE((cells[1] + " to " + cells[2]).toStdString());
    ChooseCategory(cells[0]);
    ASSERT_TRUE(ChooseUnits(cells[1], cells[2]));
    const double expected = cells[4].toDouble();
    const double output = Convert(cells[3]).toDouble();
    // The published factors have seven significant digits; the box shows six decimals.
    EXPECT_NEAR(output, expected, 1e-6 * std::abs(expected) + 1e-6);
  }
  EXPECT_EQ(rows, 29);
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(FrmMainTest, TheNinthCategoryIsTheUsersOwnAndTheListHoldsTen) {
  Window->LoadCategories();
  ASSERT_EQ(Window->Cbo_Category->count(), 10);
  EXPECT_EQ(Window->Cbo_Category->itemText(CustomCategoryPosition), "Custom Units");
  // Filling the box chooses nothing.
  EXPECT_EQ(Window->Cbo_Category->currentIndex(), -1);
  EXPECT_EQ(Window->Cbo_Category->currentText(), "   ");
}

TEST_F(FrmMainTest, OneUnitOnBothSidesConvertsToItself) {
  ChooseCategory("Length");
  ASSERT_TRUE(ChooseUnits("Foot", "Foot"));
  EXPECT_EQ(Convert("12.5"), "12.5");
  EXPECT_EQ(Window->Lab_input->text(), "Foot:");
  EXPECT_EQ(Window->Lab_Output->text(), "Foot:");
}

// A pair stored as factor 2 and offset 10 converts both ways, and the input's edits follow.
TEST_F(FrmMainTest, AStoredPairConvertsInBothDirections) {
  StorePair(2, 10);
  ChooseCategory("Custom Units");
  ASSERT_TRUE(ChooseUnits("Span", "Reach"));
  EXPECT_EQ(Convert("5"), "20");
  ASSERT_TRUE(ChooseUnits("Reach", "Span"));
  // The input stays and is converted the new way at once.
  EXPECT_EQ(Window->Ed_Output->text(), "-2.5");
  EXPECT_EQ(Convert("20"), "5");
  EXPECT_EQ(Convert("-"), "");
  EXPECT_EQ(Convert("-4"), "-7");
  EXPECT_EQ(Convert(""), "");
}

// No row, or a row whose factor is 0, is a missing relationship: said once, and nothing shows.
TEST_F(FrmMainTest, AMissingRelationshipIsSaidAndConvertsNothing) {
  StorePair(0, 3);
  ChooseCategory("Custom Units");
  Boxes.Clear();
  ASSERT_TRUE(ChooseUnits("Span", "Reach"));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"The relationship does not exist. Please use the Configuration "
                                                "option to create the relationship."});
  EXPECT_EQ(Boxes.Requests().back().Kind, TMessageKind::Error);
  EXPECT_EQ(Convert("5"), "");
}

TEST_F(FrmMainTest, ACategoryWithoutUnitsResetsTheCaptionsAndEmptiesTheBoxes) {
  ChooseCategory("Length");
  Convert("3");
  ChooseCategory("Custom Units");
  EXPECT_EQ(Window->ListVunit->count(), 0);
  EXPECT_EQ(Window->Lab_input->text(), "Input:");
  EXPECT_EQ(Window->Lab_Output->text(), "Output:");
  EXPECT_EQ(Window->Ed_Input->text(), "");
  EXPECT_EQ(Window->Ed_Output->text(), "");
}

TEST_F(FrmMainTest, TheInputAsksForACategoryUntilOneIsChosen) {
  EXPECT_FALSE(Window->Ed_InputEnter());
  Window->LoadCategories();
  EXPECT_FALSE(Window->Ed_InputEnter());
  EXPECT_EQ(Boxes.Texts(), (std::vector<QString>{" Please select the Category ", " Please select the Category "}));
  ChooseCategory("Mass");
  EXPECT_TRUE(Window->Ed_InputEnter());
}

TEST_F(FrmMainTest, TheUsersUnitsOutliveTheWindow) {
  StorePair(2, 10);
  Window = std::make_unique<TFrm_Main>(MensorInstallationFolder(), UserFolder());
  ChooseCategory("Custom Units");
  ASSERT_EQ(Window->ListVunit->count(), 2);
  EXPECT_EQ(Window->ListVunit->item(0)->text(), "Span");
  EXPECT_EQ(Window->ListVUnit2->item(1)->text(), "Reach");
}

TEST_F(FrmMainTest, HelpIsOfferedNowhereHereAndAboutShowsMensorsBox) {
  EXPECT_FALSE(Window->Help2->isVisible());
  TModalDialogAnswerer answerer([](QDialog &ADialog) {
    EXPECT_EQ(ADialog.windowTitle(), "About Mensor");
    ADialog.accept();
  });
  Window->About1->trigger();
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_KavroAboutMensor"});
}

} // namespace
