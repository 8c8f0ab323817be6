#pragma once

#include "library/shared/DocList.h"
#include "tests/support/InstalledProgram.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The document list of one important document (a file made in the folder) as an element's
// graphics row keeps it; the program counts as installed in the folder, as the lists need.
inline QByteArray ImportantDocumentListBlob(const QString &folder) {
  MarkProgramInstalledIn(folder + "/kavro");
  const QString document = folder + "/manual.pdf";
  QFile(document).open(QIODevice::WriteOnly);
  TDocList list;
  if (!list.AddFile(document))
    return {};
  list.GetItem(0).SetImportance(1);
  return list.SaveToBlob();
}
