#pragma once

#include "platform/base/Folders.h"

// The names Kavro gives its folders and the environment variables that move them. Every
// Kavro program (and each test and benchmark program) hands them to the folder layer first
// thing in main; header-only, so that programs of the lowest layers can use it too.
inline Folders::TNames KavroFolderNames() {
  return {"KAVRO_DATA_DIR", "KAVRO_CONFIG_DIR", "KAVRO_WORK_DIR", QStringLiteral("kavro")};
}
