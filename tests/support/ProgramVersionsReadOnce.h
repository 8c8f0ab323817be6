#pragma once

#include "foundation/KavroInfo.h"
#include "tests/support/TestEnvironment.h"

// The versions of the program and of its engines, which every main window reads alike from
// their files, read once for a batch of tests; a test that changes one of those files still
// sees its new version, since a file is read again once it is no longer the file it was.
inline const bool ProgramVersionsReadOnce = ReadForEveryTest([] { TKavroInfo::ReadVersionNumbers(TKavroInfo::MainProgramFile()); });
