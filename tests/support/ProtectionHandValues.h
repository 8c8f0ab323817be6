#pragma once

#include "tests/support/SourcePaths.h"

#include <QFile>
#include <QList>

#include <map>
#include <string>
#include <utility>

// The hand-worked quantities of the sample's fault at SUB-A LV as relay OC-A sees it
// (tests/data/protection/study/eastfield_oc_a.csv): value and relative tolerance by name.
inline std::map<std::string, std::pair<double, double>> ProtectionHandValues() {
  std::map<std::string, std::pair<double, double>> values;
  QFile file(QString::fromUtf8(sourcepaths::ProtectionData()) + "/study/eastfield_oc_a.csv");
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
