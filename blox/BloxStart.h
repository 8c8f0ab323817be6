#pragma once

#include "blox/UserOptions.h"

#include <memory>

// What the start-up routine makes before any window: the user's details and options. Each
// lives for the whole run.
struct TBloxStart {
  std::unique_ptr<TUserRecord> UserRecord;
  std::unique_ptr<TUserOptions> Options;
  ~TBloxStart();
};

// The checks and set-up done before the main window: the block registry's codes, the user
// record, the user options (keys made when missing) and the block pictures. False after the
// error box when the program must end.
bool BloxStartUp(TBloxStart &AStart, bool ALoadBitmaps);

// Whether two rows of the block registry share a block code.
bool BlockRegistryHasDuplicates();
