/*
 * Fills a cable curve with three phases of hand-picked results, loads it into the window and reads
 * back title, texts and colours. The values are set after LoadLibraryData, so they stand in for a
 * calculation.
 */
#include "protection/models/Frm_WithstandResults.h"

#include "foundation/MessageTable.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/CableLibraryRow.h"

#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

using Frm_WithstandResultsTest = CableLibraryRowTest;

TEST_F(Frm_WithstandResultsTest, ResultsWindowShowsEachPhaseInItsStatusColour) {
  TWithstandCurve_Cable cable;
  cable.LoadLibraryData(*Row);
  cable.FaultCurrent = {12345.6f, 800, 0};
  cable.WithstandUsed = {10000, 42.5f, 0};
  // Status goes with the used value: the first phase (133, 10000) reads "Uncleared" and white on
  // red, the second gives 42.5 as "42.50 %", and status 0 reads " Not Set ".
  cable.Status = {133, 1, 0};
  TFrm_WithstandResults form;
  form.LoadWindow(&cable);
  EXPECT_EQ(form.Groups[1]->title(), GetMessageText(6, 13005, 1114));
  EXPECT_EQ(form.windowTitle(), "Results: " + cable.GetDescription());
  EXPECT_EQ(form.Values[0][0]->text(), "12346");
  EXPECT_EQ(form.Values[0][1]->text(), "Uncleared");
  EXPECT_EQ(form.Values[0][2]->text(), " Red ");
  EXPECT_EQ(form.Values[0][2]->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(form.Values[0][2]->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(form.Values[1][1]->text(), "42.50 %");
  EXPECT_EQ(form.Values[2][2]->text(), " Not Set ");
  EXPECT_THROW(form.LoadWindow(nullptr), EWithstandCurve);
}
