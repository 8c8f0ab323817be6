#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

// The cases of a tab-separated case file, a line each, its cells split; blank lines and lines
// starting with "#" are left out. None when the file cannot be read.
inline std::vector<QStringList> TabSeparatedCases(const QString &file) {
  std::vector<QStringList> cases;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
    return cases;
  QTextStream lines(&in);
  while (!lines.atEnd()) {
    const QString line = lines.readLine();
    if (!line.startsWith(QLatin1Char('#')) && !line.trimmed().isEmpty())
      cases.push_back(line.split(QLatin1Char('\t')));
  }
  return cases;
}
