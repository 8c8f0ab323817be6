#include "blox/model/BloxText.h"

#include <QLocale>

QString JoinBloxTextFields(const QStringList &AFields) {
  if (AFields.isEmpty())
    return {};
  TDelimitedString line;
  line.SetDelimiter(QLatin1Char(','));
  line.SetText(QString(AFields.size() - 1, QLatin1Char(',')));
  for (int i = 0; i < AFields.size(); ++i)
    line.SetStrField(i, AFields[i]);
  return line.Text();
}

TDelimitedString SplitBloxTextLine(const QString &ALine) {
  TDelimitedString line;
  line.SetDelimiter(QLatin1Char(','));
  line.SetText(ALine);
  return line;
}

QString BloxTextNumber(double AValue) { return QString::number(AValue, 'g', QLocale::FloatingPointShortest); }
