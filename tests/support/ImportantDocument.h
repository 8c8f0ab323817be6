#pragma once

#include "library/core/LibraryTables.h"
#include "library/shared/DocList.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/InstalledProgram.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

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

// Gives key keyId of the library (its key table, named after the library) a document list, as a
// row keeps it.
inline void SetKeyDocList(const TDatabase &library, const QString &libraryName, int keyId, const QByteArray &docList) {
  TTable keys(library, libraryName + KeyTableSuffix);
  keys.Open();
  ASSERT_TRUE(keys.Locate("KEYID", {keyId})) << keyId;
  keys.Edit();
  keys.FieldByName("DocList").SetAsBytes(docList);
  keys.Post();
}
