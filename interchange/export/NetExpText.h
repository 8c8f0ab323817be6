#pragma once

#include "interchange/export/ExpObj.h"

#include <QString>

#include <functional>

class QFont;
class TDataSet;
struct TNetExportContext;

// What the export measures of a text in its font: the line's height with the font's external
// leading, the descent below the baseline and the text's width.
struct TExportTextMetrics {
  int Height = 0;
  int Descent = 0;
  int Width = 0;
};
using TExportTextMeasure = std::function<TExportTextMetrics(const QFont &font, const QString &text)>;
// The measure the export uses; a test sets its own and puts back the screen's by setting none.
void SetExportTextMeasure(TExportTextMeasure measure);
TExportTextMetrics MeasureExportText(const QFont &font, const QString &text);
// The width alone of MeasureExportText, without the font's line measures.
int MeasureExportTextWidth(const QFont &font, const QString &text);

// The exporter of the diagram's free texts: a "Text" line of the import file, or a text
// element of the XML with its background box and its baseline.
class TNetExp_Text : public TNetExpObj {
public:
  static constexpr int DefaultBackground = 4660;

  explicit TNetExp_Text(TNetExportContext &context);

  void ExportRecord(TDataSet &row, int level);
  void WriteColumnCaptions(TExportFile &file, int level) override;
  QString GetTextFormat() const override;
  int GetMaxX() const override { return Right; }
  int GetMaxY() const override { return Bottom; }

  int BgColour = 0;
  QString FormattedCaption;
  int FontColour = 0;
  int TextStyle = 0;
  int Right = 0;
  int Bottom = 0;

private:
  void WriteTextLine(TDataSet &row);
  void WriteXmlFields(TDataSet &row, int level);
  TNetExportContext &FContext;
};
