#pragma once

#include "network/ElementDraw.h"
#include "network/NetworkKey.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

// The fonts a network and its diagram window measure with, and the forms' bold headings,
// each found among the system's fonts once for a batch of tests: the network key's title and
// entries, the font element labels are measured in, and the application font in bold.
inline void LoadDiagramFonts() {
  struct TMeasuredKey : TNetworkKey {
    using TNetworkKey::TNetworkKey;
    void DrawEntries(QPainter &, bool) override {}
  };
  const TMeasuredKey key(QStringLiteral("Key"));
  QFontMetrics(key.KeyFont()).height();
  QFontMetrics(LabelFont(LabelMeasureFontName, FontPixelHeight(LabelMeasureFontSize), 0)).height();
  QFont bold = QApplication::font();
  bold.setBold(true);
  QFontMetrics(bold).height();
}

inline const bool DiagramFontsReadOnce = ReadForEveryTest(LoadDiagramFonts);
