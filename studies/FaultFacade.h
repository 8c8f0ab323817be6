#pragma once
// The facades of the fault, IEC 60909 and protection engines' set-up records: the study's settings packed
// in one place. The network's and study's names, the user and the data change come from the
// study itself.

#include "engines/galdric/GaldricRecords.h"
#include "engines/quindar/QuindarRecords.h"
#include "engines/tessik/TessikRecords.h"
#include "studies/model/StudySettings.h"

void PackFaultSettings(const TFaultSettings &settings, TQfSetupData &setup);
void PackIec60909Settings(const TFaultSettings &settings, TTkSetupData &setup);
void PackProtectionSettings(const TFaultSettings &settings, galdric::TProtSetupRec &setup);
