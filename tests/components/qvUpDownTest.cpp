#include "components/qvUpDown.h"

#include "tests/support/Throws.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(qvUpDown, ARefusedStepKeepsThePositionAndAStepThatMovesReportsItsDirection) {
  QWidget parent;
  TqvUpDown upDown(Qt::Vertical, &parent);
  upDown.SetMin(0);
  upDown.SetMax(5);
  upDown.SetPosition(4);
  std::vector<std::pair<int, TUpDownDirection>> asked;
  bool refuse = false;
  upDown.OnChangingEx = [&](TqvUpDown *, bool &allow, int value, TUpDownDirection direction) {
    asked.emplace_back(value, direction);
    allow = !refuse;
  };
  std::vector<TUDBtnType> clicks;
  QObject::connect(&upDown, &TqvUpDown::Click, [&](TUDBtnType b) { clicks.push_back(b); });
  upDown.StepOnce(btNext);
  upDown.StepOnce(btNext);
  EXPECT_EQ(upDown.Position(), 5) << "held at the maximum";
  refuse = true;
  upDown.StepOnce(btPrev);
  EXPECT_EQ(upDown.Position(), 5);
  EXPECT_EQ(asked, (std::vector<std::pair<int, TUpDownDirection>>{{5, updUp}, {6, updNone}, {4, updDown}}));
  EXPECT_EQ(clicks, std::vector<TUDBtnType>{btNext});
  upDown.SetPosition(2);
  EXPECT_EQ(upDown.Position(), 5) << "a refused position is not taken";
}

TEST(qvUpDown, AssociateRules) {
  QWidget parent, elsewhere;
  TqvUpDown first(Qt::Vertical, &parent), second(Qt::Vertical, &parent);
  first.setObjectName("Ud_First");
  second.setObjectName("Ud_Second");
  QLineEdit edit(&parent), far(&elsewhere);
  edit.setObjectName("Ed_Value");
  QTreeView tree(&parent);
  edit.setGeometry(10, 10, 60, 20);
  first.SetAssociate(&edit);
  EXPECT_EQ(first.geometry().left(), 70) << "beside its associate, which keeps its size";
  EXPECT_EQ(edit.width(), 60);
  first.SetMax(5000);
  first.SetPosition(1234);
  EXPECT_EQ(edit.text(), QLocale().toString(1234));
  first.SetThousands(false);
  EXPECT_EQ(edit.text(), "1234");
  EXPECT_EQ(ExceptionText([&] { second.SetAssociate(&edit); }), "Ed_Value is already associated with Ud_First");
  for (QWidget *refused : std::initializer_list<QWidget *>{&far, &tree, &first})
    EXPECT_FALSE(ExceptionText([&] { second.SetAssociate(refused); }).isEmpty());
  EXPECT_EQ(second.Associate(), nullptr);
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(first.Position(), 1233) << "the arrow keys step the associate's button";
}
