/*
 * Checks the key filters for number edits in two ways: the filter functions are asked about single
 * characters, and installed filters are driven by simulated key presses on line edits. The float
 * filter's answer depends on the edit's text and caret, so both are set before it is asked, while
 * the integer filter sees just the character. The float tests first make the C locale the default,
 * so that the point is the decimal separator.
 */
#include "libraryforms/records/LibraryKeyFilters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace {

struct FilterCase {
  const char *Text;
  int Caret;
  bool Negatives;
  char16_t Key;
  bool Passes;
};

} // namespace

TEST(LibraryKeyFilters, FloatFilterJudgesEachCharacterAgainstTheText) {
  QLocale::setDefault(QLocale::c());
  QLineEdit edit;
  const FilterCase cases[] = {
      {"", 0, true, u'-', true},       // a sign at the start
      {"12", 0, true, u'-', true},     // caret at the start of a number
      {"12", 1, true, u'-', false},    // not at the start
      {"-12", 0, true, u'-', false},   // already one
      {"", 0, false, u'-', false},     // negatives not allowed
      {"12", 2, true, u'.', true},     // the first separator
      {"1.2", 3, true, u'.', false},   // a second separator
      {"1", 1, true, u'7', true},      // digits
      {"1", 1, true, u'e', false},     // letters
      {"1", 1, true, u',', false},     // another locale's separator
      {"1", 1, true, char16_t(3), true},  // Ctrl+C
      {"1", 1, true, char16_t(8), true},  // Backspace
      {"1", 1, true, char16_t(13), true}, // Enter
  };
  for (const FilterCase &c : cases) {
    edit.setText(QString::fromLatin1(c.Text));
    edit.setCursorPosition(c.Caret);
    EXPECT_EQ(FloatKeyFilter(&edit, c.Negatives, QChar(c.Key)), c.Passes)
        << "text \"" << c.Text << "\" caret " << c.Caret << " key " << int(c.Key);
  }
}

TEST(LibraryKeyFilters, IntegerFilterTakesDigitsBackspaceAndCopyOnly) {
  for (char16_t key : {u'0', u'9', char16_t(3), char16_t(8)})
    EXPECT_TRUE(IntegerKeyFilter(QChar(key))) << int(key);
  for (char16_t key : {u'-', u'.', u'a', char16_t(13)})
    EXPECT_FALSE(IntegerKeyFilter(QChar(key))) << int(key);
}

TEST(LibraryKeyFilters, InstalledFilterDropsRefusedKeysAndLetsKeysWithoutTextPass) {
  QLocale::setDefault(QLocale::c());
  QLineEdit edit;
  InstallFloatKeyFilter(&edit, false);
  // With negatives off, the letter, the second point and the minus are dropped, and "1a.5.-2"
  // leaves "1.52".
  QTest::keyClicks(&edit, "1a.5.-2");
  EXPECT_EQ(edit.text(), "1.52");
  // Left puts the caret between 5 and 2, so Delete removes the 2.
  QTest::keyClick(&edit, Qt::Key_Left);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "1.5");

  QLineEdit integer;
  InstallIntegerKeyFilter(&integer);
  QTest::keyClicks(&integer, "-3.4x");
  EXPECT_EQ(integer.text(), "34");
}
