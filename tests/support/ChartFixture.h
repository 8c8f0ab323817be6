#pragma once

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/ProgramSettings.h"

#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Charts on a 500 x 400 panel in known graph options: white background, a red first line,
// axes and lines one pixel wide. Message boxes are recorded and answered at once; the locale
// is English, so decimals are written with a point.
class ChartClassTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = ProgramSettings.GraphBgColour;
    FSavedLine = ProgramSettings.GraphLineColours[0];
    ProgramSettings.GraphBgColour = 0xFFFFFF;
    ProgramSettings.GraphLineColours[0] = 0x0000FF; // red, as blue-green-red
    ProgramSettings.GraphAxisWidth = 1;
    ProgramSettings.GraphLineWidth = 1;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Panel = std::make_unique<QWidget>();
    Panel->resize(500, 400);
  }
  void TearDown() override {
    Panel.reset();
    QLocale::setDefault(QLocale::c());
    ProgramSettings.GraphBgColour = FSaved;
    ProgramSettings.GraphLineColours[0] = FSavedLine;
  }
  std::unique_ptr<QWidget> Panel;
  TRecordedMessageBoxes Boxes;

private:
  qint32 FSaved = 0;
  qint32 FSavedLine = 0;
};
