#include "foundation/FormRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

TEST(FormRoutinesTest, PhaseShiftListSelectsTheFirstShiftNotBelowTheAngle) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QComboBox combo;
  const struct {
    int Mode;
    double Angle;
    int Count;
    const char *Selected;
  } cases[] = {
      {3, 10, 7, "+30"}, {3, 200, 7, ""}, {3, -180, 7, "-180"}, {1, -10, 9, "-7,5"}, {2, 5, 9, "+7,5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.Angle));
    FillPhaseShiftCombo(&combo, c.Mode, c.Angle);
    EXPECT_EQ(combo.count(), c.Count);
    EXPECT_EQ(combo.currentText(), c.Selected);
  }
  QComboBox editable;
  editable.setEditable(true);
  FillPhaseShiftCombo(&editable, 0, 12.5);
  EXPECT_EQ(editable.count(), 9);
  EXPECT_EQ(editable.itemText(3), "-7,5");
  EXPECT_EQ(editable.currentText(), "12,5");
  QLocale::setDefault(saved);
}

TEST(FormRoutinesTest, LongCaptionIsShortenedWithTheWholeTextAsHint) {
  QLabel label;
  label.resize(60, 20);
  const QFontMetrics metrics(label.font());
  FitLabelCaption(metrics, &label, "T1");
  EXPECT_EQ(label.text(), "T1");
  EXPECT_TRUE(label.toolTip().isEmpty());

  const QString text = "A very long transformer name that never fits";
  FitLabelCaption(metrics, &label, text);
  EXPECT_EQ(label.toolTip(), text);
  ASSERT_TRUE(label.text().endsWith("..."));
  const QString start = label.text().chopped(3);
  EXPECT_TRUE(text.startsWith(start));
  EXPECT_LE(metrics.horizontalAdvance(label.text()), 60);
  EXPECT_GT(metrics.horizontalAdvance(text.left(start.length() + 1) + "..."), 60);

  label.resize(1, 20);
  FitLabelCaption(metrics, &label, text);
  EXPECT_EQ(label.text(), "A..."); // never less than one character
}

TEST(FormRoutinesTest, OtherFormsAreDisabledUntilAllAreEnabled) {
  QWidget search, diagram, overview;
  DisableOtherForms(&search);
  EXPECT_TRUE(FormsDisabled);
  EXPECT_TRUE(search.isEnabled());
  EXPECT_FALSE(diagram.isEnabled());
  EXPECT_FALSE(overview.isEnabled());
  EnableAllForms();
  EXPECT_FALSE(FormsDisabled);
  EXPECT_TRUE(diagram.isEnabled());
  EXPECT_TRUE(overview.isEnabled());
}

TEST(FormRoutinesTest, AFormOwnedByADisabledWindowStaysUsable) {
  QWidget main;
  QWidget diagram(&main, Qt::Window);
  auto *selection = new QDialog(&diagram);
  auto *button = new QPushButton(selection);
  DisableOtherForms(selection);
  EXPECT_FALSE(main.isEnabled());
  EXPECT_FALSE(diagram.isEnabled());
  EXPECT_TRUE(selection->isEnabled());
  EXPECT_TRUE(button->isEnabled());
  EnableAllForms();
  EXPECT_TRUE(diagram.isEnabled());
}

TEST(FormRoutinesTest, NoMainWindowInAProgramWithoutOne) {
  QWidget window;
  EXPECT_EQ(FindMainAppWindow(), nullptr);
}

// A click on a window a modal form blocks lets the window manager raise that window and give it
// the focus; the form comes back over it with the focus.
TEST(FormRoutinesTest, AModalFormComesBackOverTheWindowItBlocks) {
  KeepModalFormsOnTop();
  QWidget main, diagram;
  main.show();
  diagram.show();
  QDialog form(&main);
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  diagram.windowHandle()->requestActivate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000))
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
  form.hide();
  diagram.windowHandle()->requestActivate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &diagram; }, 5000))
      << "with the form gone the window keeps the focus";

  // A set-up form that disabled the other windows while it shows is kept over them as well.
  QDialog setup;
  setup.show();
  main.setEnabled(false);
  diagram.setEnabled(false);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&setup));
  diagram.windowHandle()->requestActivate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &setup; }, 5000));
}
