#include "blox/PelkEdit.h"

#include "blox/model/bMain.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QLocale>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A block whose three parameter boxes take the Enter key, and whose commit the test decides.
class TThreeBoxBlock : public TbMain {
public:
  TThreeBoxBlock() : TbMain(36, nullptr, 50, 50) { ParamCount = 3; }
  int DisableEditMode(int AMode) override {
    Commits.push_back(AMode);
    return Accept ? 1 : 0;
  }
  std::vector<int> Commits;
  bool Accept = true;
};

class PelkEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    FOwner.resize(400, 300);
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::system());
    TEventHandlers::CurrentBlock() = nullptr;
    TEventHandlers::EditEnded() = nullptr;
  }
  // A float box shown on the owner, with the text.
  std::unique_ptr<TPelkFloatEdit> FloatBox(const QString &text, int tab = 1) {
    auto box = std::make_unique<TPelkFloatEdit>(&FOwner, 1, tab, 10, 20);
    box->setEnabled(true);
    box->setVisible(true);
    box->setText(text);
    return box;
  }
  QWidget FOwner;
  TRecordedMessageBoxes FBoxes;
};

} // namespace

TEST_F(PelkEditTest, TheDecimalSeparatorAndTheMinusSignAreTypedOnceUnlessTheWholeTextIsReplaced) {
  auto box = FloatBox("1.5");
  box->setCursorPosition(3);
  QTest::keyClick(box.get(), '.');
  EXPECT_EQ(box->text(), "1.5");
  QTest::keyClick(box.get(), 'x');
  EXPECT_EQ(box->text(), "1.5");
  QTest::keyClick(box.get(), '2');
  EXPECT_EQ(box->text(), "1.52");
  box->selectAll();
  QTest::keyClick(box.get(), '.');
  EXPECT_EQ(box->text(), ".");

  box->setText("-3");
  box->setCursorPosition(2);
  QTest::keyClick(box.get(), '-');
  EXPECT_EQ(box->text(), "-3");
  box->setText("3");
  box->setCursorPosition(1);
  QTest::keyClick(box.get(), '-');
  EXPECT_EQ(box->text(), "3-") << "where the sign goes is checked on leaving";
  box->AllowNegative = false;
  box->selectAll();
  QTest::keyClick(box.get(), '-');
  EXPECT_EQ(box->text(), "3-");
}

TEST_F(PelkEditTest, AnEmptyBoxReadsAsItsDefaultAndAStrayMinusIsRefusedOnLeaving) {
  auto box = FloatBox("");
  box->DefaultValue = 2.5;
  EXPECT_TRUE(box->IsValid());
  EXPECT_EQ(box->GetValue(), 2.5);
  box->ShowValue(0.1 + 0.2);
  EXPECT_EQ(box->text(), "0.3");
  box->ShowValue(1.0 / 3.0);
  EXPECT_EQ(box->text(), "0.33333") << "a float box holds 7 characters";

  QLineEdit other(&FOwner);
  FOwner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&FOwner));
  FOwner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&FOwner));
  box->setText("-");
  box->setFocus();
  ASSERT_TRUE(box->HasFocusColour());
  EXPECT_FALSE(box->IsValid());
  other.setFocus();
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Invalid numerical entry. Please correct"});
  EXPECT_TRUE(box->hasFocus()) << "the focus went back to the box";
  EXPECT_TRUE(box->HasFocusColour());
  EXPECT_EQ(box->selectedText(), "-");
  box->setText("-4");
  other.setFocus();
  EXPECT_FALSE(box->HasFocusColour());
  EXPECT_EQ(box->GetValue(), -4);
  EXPECT_EQ(FBoxes.Texts().size(), 1u);
}

TEST_F(PelkEditTest, PlaceScalesTheBoxAndItsFontWithTheZoom) {
  auto box = FloatBox("1");
  box->Place(100, 40, 1.5);
  EXPECT_EQ(box->geometry().topLeft(), QPoint(165, 90));
  EXPECT_EQ(box->width(), 60);
  EXPECT_EQ(box->height(), int(std::nearbyint(1.5 * box->BaseHeight)));
  EXPECT_EQ(box->font().pointSize(), 12);
  // A label box is 110 wide at scale 1; a box with the focus stays where it is.
  TPelkEdit label(&FOwner, 2, 0, 0, 0);
  label.Place(7, 9, 1);
  EXPECT_EQ(label.geometry(), QRect(7, 9, 110, label.BaseHeight));
  ZoomWindowPainting() = true;
  label.Place(50, 50, 2);
  ZoomWindowPainting() = false;
  EXPECT_EQ(label.geometry().topLeft(), QPoint(7, 9));
}

TEST_F(PelkEditTest, EnterStepsToTheNextBoxAndInTheLastCommitsTheBlock) {
  TThreeBoxBlock block;
  int ended = 0;
  TEventHandlers::CurrentBlock() = [&] { return &block; };
  TEventHandlers::EditEnded() = [&] { ++ended; };
  auto first = FloatBox("1", 1), second = FloatBox("2", 2), third = FloatBox("3", 3);
  FOwner.show();
  FOwner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&FOwner));
  first->setFocus();
  QTest::keyClick(first.get(), Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_TRUE(block.Commits.empty());
  third->setFocus();
  block.Accept = false;
  QTest::keyClick(third.get(), Qt::Key_Return);
  EXPECT_EQ(block.Commits, std::vector<int>{2});
  EXPECT_EQ(ended, 0) << "a refused value keeps the edit open";
  block.Accept = true;
  QTest::keyClick(third.get(), Qt::Key_Enter);
  EXPECT_EQ(block.Commits, (std::vector<int>{2, 2}));
  EXPECT_EQ(ended, 1);
}
