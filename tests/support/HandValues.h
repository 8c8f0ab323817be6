#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <map>
#include <string>
#include <utility>

// The hand-worked quantities of a reference case's CSV file (a heading line, then quantity,
// value and relative tolerance): value and tolerance by name; none when the file is missing.
inline std::map<std::string, std::pair<double, double>> ReadHandValues(const QString &path) {
  std::map<std::string, std::pair<double, double>> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return values;
  file.readLine();
  while (!file.atEnd()) {
    const QList<QByteArray> cells = file.readLine().trimmed().split(',');
    if (cells.size() == 3)
      values[cells[0].toStdString()] = {cells[1].toDouble(), cells[2].toDouble()};
  }
  return values;
}
