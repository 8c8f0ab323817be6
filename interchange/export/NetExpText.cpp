/*
 * Exports the free texts of a diagram, each record either as one delimited line or as one XML
 * element. ExportRecord first copies the style, the colours and the expanded caption from the row
 * into members, and the writer for the chosen format then reads them there. The XML writer also
 * measures the caption in its font, to place the baseline and the background box and to leave the
 * right and bottom extents for GetMaxX and GetMaxY. Measuring goes through one replaceable
 * function held for the whole process, with the screen's font metrics as the fallback.
 */
#include "interchange/export/NetExpText.h"

#include "components/foundation/FontStyles.h"
#include "foundation/MarkupWriter.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/NetExportContext.h"
#include "network/Text.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <QFont>
#include <QFontMetrics>

namespace {

// The static is built on the first call, so a measure can be set even while other files' globals
// are still being initialised. An empty function means that none is set.
TExportTextMeasure &HeldMeasure() {
  static TExportTextMeasure measure;
  return measure;
}

int ScreenWidth(const QFontMetrics &metrics, const QString &text) { return metrics.horizontalAdvance(text); }

// The font's line with its leading, which a font may give as negative: none then.
TExportTextMetrics ScreenMetrics(const QFont &font, const QString &text) {
  const QFontMetrics metrics(font);
  // Ascent 12, descent 3 and leading 2 give a height of 17; with leading -1 it is 15, not 14.
  return {metrics.ascent() + metrics.descent() + std::max(0, metrics.leading()), metrics.descent(),
          ScreenWidth(metrics, text)};
}

} // namespace

// The new measure serves both measuring functions from the next call on and stays until it is
// replaced.
void SetExportTextMeasure(TExportTextMeasure measure) {
  HeldMeasure() = std::move(measure);
}

TExportTextMetrics MeasureExportText(const QFont &font, const QString &text) {
  return HeldMeasure() ? HeldMeasure()(font, text) : ScreenMetrics(font, text);
}

// A held measure is run in full and its width taken; otherwise just the advance is computed, by
// the same helper as in ScreenMetrics, so both functions agree on the width.
int MeasureExportTextWidth(const QFont &font, const QString &text) {
  return HeldMeasure() ? HeldMeasure()(font, text).Width : ScreenWidth(QFontMetrics(font), text);
}

// The context is kept by reference and must outlive the exporter.
TNetExp_Text::TNetExp_Text(TNetExportContext &context) : TNetExpObj(context.IsXml), FContext(context) {
  Title = QStringLiteral("Text");
  Keyword = QStringLiteral("Text");
  TableTag = QStringLiteral("text");
}

// The names follow the order in which WriteTextLine appends its fields after the keyword, so a
// field added there needs its name at the same place here.
QString TNetExp_Text::GetTextFormat() const {
  return QStringLiteral(",Caption,FontName,FontSize,FontColour,Bold,Italic,Underline,Strikeout,Transparent,Rotation,"
                        "BgColour,X,Y");
}

void TNetExp_Text::WriteColumnCaptions(TExportFile &file, int level) {
  file.Add(XmlTextElement(level, QStringLiteral("col1"), QStringLiteral("Textual Caption")));
  file.Add(XmlTextElement(level, QStringLiteral("col2"), QStringLiteral("Formatted Caption")));
}

void TNetExp_Text::ExportRecord(TDataSet &row, int level) {
  // These members must be filled before either writer runs, as both take the style and colours
  // from them and not from the row.
  TextStyle = row.FieldByName("TEXTSTYLE").AsInteger();
  FontColour = row.FieldByName("TEXTCOLOUR").AsInteger();
  FormattedCaption = TText::ExpandText(row.FieldByName("TEXT").AsString());
  BgColour = row.FieldByName("BGCOLOUR").AsInteger();
  if (!FIsXml) {
    WriteTextSectionHead(*FContext.File);
    WriteTextLine(row);
    return;
  }
  FContext.File->Add(MarkupOpenTag(level, TableTag));
  WriteXmlFields(row, level + 1);
  FContext.File->Add(MarkupCloseTag(level, TableTag));
}

void TNetExp_Text::WriteTextLine(TDataSet &row) {
  const QChar sep = ListSeparator();
  const TFontStyles styles = IntToFontStyles(TextStyle);
  QString line = DoubleQuoteStr(Keyword) + sep + DoubleQuoteStr(FormattedCaption) + sep +
                 DoubleQuoteStr(row.FieldByName("TEXTFONT").AsString()) + sep +
                 QString::number(row.FieldByName("TEXTSIZE").AsInteger()) + sep + ColourToHtmlHex(FontColour);
  // The order of the styles is that of the Bold, Italic, Underline and Strikeout columns in
  // GetTextFormat.
  for (TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
    line += sep + ExportYesNo(styles & style);
  // The default background becomes an empty field between two separators, so X and Y keep their
  // places in the line.
  line += sep + ExportYesNo(IsTextStyleTransparent(TextStyle)) + sep + QString::number(row.FieldByName("ROTATION").AsInteger()) +
          sep + (BgColour == DefaultBackground ? QString() : ColourToHtmlHex(BgColour)) + sep +
          QString::number(row.FieldByName("XCOORD").AsInteger()) + sep +
          QString::number(row.FieldByName("YCOORD").AsInteger());
  FContext.File->Add(line);
}

void TNetExp_Text::WriteXmlFields(TDataSet &row, int level) {
  TExportFile &file = *FContext.File;
  // The XML gets the caption as stored, while the text line gets the expanded one.
  const QString text = row.FieldByName("TEXT").AsString();
  const QString fontName = row.FieldByName("TEXTFONT").AsString();
  const int size = row.FieldByName("TEXTSIZE").AsInteger();
  const int x = row.FieldByName("XCOORD").AsInteger();
  const int y = row.FieldByName("YCOORD").AsInteger();
  QFont font(fontName);
  // Qt takes only point sizes above zero, so a stored 0 is measured as 1; the fontsize element
  // still shows the stored 0.
  font.setPointSize(std::max(1, size));
  // The styles go on before measuring, since bold or italic can change the width.
  ApplyFontStyles(font, TextStyle);
  const TExportTextMetrics metrics = MeasureExportText(font, text);
  const TFontStyles styles = IntToFontStyles(TextStyle);
  const bool transparent = IsTextStyleTransparent(TextStyle);
  file.Add(XmlTextElement(level, QStringLiteral("caption"), text));
  file.Add(XmlTextElement(level, QStringLiteral("fontname"), fontName));
  file.Add(XmlIntegerElement(level, QStringLiteral("fontsize"), size));
  file.Add(XmlTextElement(level, QStringLiteral("fontcolour"), ColourToHtmlHex(FontColour)));
  const std::pair<const char *, bool> flags[] = {{"bold", styles & fsBold},
                                                 {"italic", styles & fsItalic},
                                                 {"underline", styles & fsUnderline},
                                                 {"strikeout", styles & fsStrikeOut},
                                                 {"transparent", transparent}};
  for (const auto &[name, value] : flags)
    file.Add(XmlTextElement(level, QString::fromLatin1(name), ExportYesNo(value)));
  file.Add(XmlIntegerElement(level, QStringLiteral("rotation"), row.FieldByName("ROTATION").AsInteger()));
  file.Add(XmlIntegerElement(level, QStringLiteral("xcoord"), x));
  // The stored y is the top of the text and the XML wants the baseline: y 100, height 15 and
  // descent 3 give 112.
  file.Add(XmlIntegerElement(level, QStringLiteral("ycoord"), y + metrics.Height - metrics.Descent));
  if (transparent) {
    file.Add(MarkupEmptyTag(level, QStringLiteral("text_background")));
  } else {
    // The default background is a marker and not a colour to write, so the window colour of the
    // settings takes its place.
    const int colour = BgColour == DefaultBackground ? int(ProgramSettings.WindowColour) : BgColour;
    file.Add(MarkupOpenTag(level, QStringLiteral("text_background")));
    file.Add(XmlTextElement(level + 1, QStringLiteral("bgcolour"), ColourToHtmlHex(colour)));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("x"), x));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("y"), y));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("width"), metrics.Width));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("height"), metrics.Height));
    file.Add(MarkupCloseTag(level, QStringLiteral("text_background")));
  }
  // Each text overwrites the extents, and the text line path leaves them alone. With x 50 and
  // width 80, Right is 130.
  Right = metrics.Width + x;
  Bottom = metrics.Height + y;
}
