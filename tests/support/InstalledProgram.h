#pragma once

#include "office/foundation/qvRegistry.h"
#include "tests/support/ProductKey.h"

#include <QString>

// Marks the program installed in the folder, as the units that read its folders from the
// machine hive (the application properties, the document folders) expect.
inline void MarkProgramInstalledIn(const QString &mainDirectory) {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  reg.WriteString("Main Directory", mainDirectory);
}

// An installed product whose users keep no document folders of their own, as the document
// lists of rows expect.
inline void MarkInstalledWithoutDocumentFolders() {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  reg.WriteString("DocPathList", "");
}
