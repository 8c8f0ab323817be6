#pragma once

#include "library/shared/DocList.h"
#include "tests/support/InstalledProgram.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The document list of one document (a file of that name made in the folder) of the importance
// given (1 high), as a row keeps it; the program counts as installed in the folder, as the
// lists need.
inline QByteArray DocumentListBlob(const QString &folder, quint8 importance, const QString &name = "manual.pdf") {
  MarkProgramInstalledIn(folder + "/kavro");
  const QString document = folder + "/" + name;
  QFile(document).open(QIODevice::WriteOnly);
  TDocList list;
  if (!list.AddFile(document))
    return {};
  list.GetItem(0).SetImportance(importance);
  return list.SaveToBlob();
}

// The list of one important document.
inline QByteArray ImportantDocumentListBlob(const QString &folder) { return DocumentListBlob(folder, 1); }
