#pragma once

#include <cstdint>

class QPainter;

// The entry points of the graph-printing library, shared by the program and the library.

// A rectangle as the library passes it: left, top, right, bottom.
struct TGraphPrintRect {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Right;
  std::int32_t Bottom;
};

// A drawing callback: the window to draw on, two integers, draw in black and white, the
// scale and the rectangle, then the data the callback was handed with.
using TGraphPrintCallback = void (*)(QPainter *AWindow, std::int32_t AValue1, std::int32_t AValue2,
                                     bool ABlackAndWhite, double AScale, TGraphPrintRect ARect, void *AData);

// Returns when the user has finished printing; meanwhile the library may call the callbacks.
using TShowKavroGraphPrint = void (*)(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                                      std::int32_t AHeight, std::int32_t AProfileNumber, std::int32_t APrinterIndex,
                                      std::int32_t AValue, TGraphPrintCallback AGraphCallback, void *AGraphData,
                                      TGraphPrintCallback ALegendCallback, void *ALegendData,
                                      const char *ANetworkName, const char *ADataStateName, const char *ATitle,
                                      std::int32_t AExtra);
using TGetPrinterIndex = void (*)(std::int32_t *APrinterIndex);
using TCleanUp = void (*)();

// The extended entry's drawing callback, a method of the object it was handed: the painter, the
// page orientation (0 portrait, 1 landscape), the rectangle, the scale, black and white, and a
// value the callee may ignore.
using TGraphPrintMethodProc = void (*)(void *AObject, QPainter *ACanvas, std::int32_t AOrientation,
                                       const TGraphPrintRect *ARect, double AScale, bool ABlackAndWhite,
                                       std::int32_t AExtra);
struct TGraphPrintMethod {
  TGraphPrintMethodProc Proc;
  void *Object;
};

// As ShowKavroGraphPrint, with the study type in place of the value, callbacks as methods and the
// names as zero-terminated UTF-16 texts.
using TShowKavroGraphPrintEx = void (*)(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                                        std::int32_t AHeight, std::int32_t AProfileNumber,
                                        std::int32_t APrinterIndex, std::int32_t AStudyType,
                                        TGraphPrintMethod AGraphCallback, TGraphPrintMethod ALegendCallback,
                                        const char16_t *ANetworkName, const char16_t *ADataStateName,
                                        const char16_t *AStudyName, std::int32_t AExtra);
