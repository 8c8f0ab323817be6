#pragma once

#include "network/ElementDraw.h"
#include "network/NetworkKey.h"
#include "tests/support/BoldFontReadOnce.h"
#include "tests/support/TestEnvironment.h"

#include <QFontMetrics>

// The fonts a network and its diagram window measure with, each found among the system's fonts
// once for a batch of tests: the network key's title and entries, and the font element labels
// are measured in; beside them the application font in bold, which their forms show.
inline void LoadDiagramFonts() {
  struct TMeasuredKey : TNetworkKey {
    using TNetworkKey::TNetworkKey;
    void DrawEntries(QPainter &, bool) override {}
  };
  const TMeasuredKey key(QStringLiteral("Key"));
  QFontMetrics(key.KeyFont()).height();
  key.TitleBarHeight(); // measured in the bold key font when first asked
  QFontMetrics(LabelFont(LabelMeasureFontName, FontPixelHeight(LabelMeasureFontSize), 0)).height();
}

inline const bool DiagramFontsReadOnce = ReadForEveryTest(LoadDiagramFonts);
