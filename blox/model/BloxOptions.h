#pragma once

#include "components/foundation/ColourConversions.h"

#include <QString>

#include <cstdint>
#include <functional>

// What the drawing and the snapping of blocks and connections read of the program's state:
// the user's colours and connection symbols, the grid, and the switches of the main window.
// It holds the user options' defaults until the program's start-up loads the user's own.
struct TBloxOptions {
  TColor BlockColour = clBlack;          // "fgColor": block outlines
  TColor LabelColour = clBlue;           // "fnColor": block texts
  TColor ConnectionColour = clBlue;      // "cnColor": connections and their symbols
  TColor BackgroundColour = clWhite;     // "bgColor"
  uint8_t ConnectionSymbolSize = 0;      // "cnSymbolSize": 0 small, 1 medium, 2 large
  uint8_t StartSymbol = 0;               // "cnStartSymbol"
  uint8_t EndSymbol = 3;                 // "cnEndSymbol"
  uint8_t JointSymbol = 9;               // "cnJointSymbol": the start of a child connection
  bool SnapToGridOn = true;
  int GridSpacingX = 10;
  int GridSpacingY = 10;
  bool ShowBlockNumbers = false;
  bool ShowOutputs = false;
  bool PrintingInProgress = false;
  // The diagram window shows every block's connection areas while a connection is made.
  bool HotSpotsShown = false;
  int ScreenPixelsPerInch = 96;
};

// The program-wide options.
TBloxOptions &BloxOptions();

// Trace lines of the block operations go to the monitor window once the program has given
// the sink; before, they go nowhere.
void SetBloxTraceSink(std::function<void(const QString &)> ASink);
void BloxTrace(const QString &AText);
// Whether trace lines go anywhere, so that a block builds them only then.
bool BloxTracing();
