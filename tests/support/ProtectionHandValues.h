#pragma once

#include "tests/support/HandValues.h"
#include "tests/support/SourcePaths.h"

// The hand-worked quantities of the sample's fault at SUB-A LV as relay OC-A sees it
// (tests/data/protection/study/eastfield_oc_a.csv): value and relative tolerance by name.
inline std::map<std::string, std::pair<double, double>> ProtectionHandValues() {
  return ReadHandValues(QString::fromUtf8(sourcepaths::ProtectionData()) + "/study/eastfield_oc_a.csv");
}
