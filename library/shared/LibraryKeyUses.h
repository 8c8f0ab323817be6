#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// An element of a saved network that names a key of a library in one of its key slots.
struct TLibraryKeyUse {
  int NetworkId = 0;
  QString NetworkName;
  int StateId = 0;
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  QString ElementName;
  int KeyId = 0;
  QString KeyName; // as the element row stores it
};

// The elements of the network database (its name and folder) whose networks use the library
// (its folder and name, without the table suffixes) and whose key slots name one of its keys:
// keyId 0 every key, else only that key. Every data state's rows are read, deleted rows not;
// an element named in several states is given once, in order of network, then element.
// Raises on a table failure.
std::vector<TLibraryKeyUse> LibraryKeyUses(const QString &databaseName, const QString &databaseFolder,
                                           const QString &libraryPath, int keyId = 0);

// The element names of the uses as a person reads them: one line a network, its name and then
// its elements, at most maxLines lines (a last line tells how many more there are).
QString KeyUseLines(const std::vector<TLibraryKeyUse> &uses, int maxLines = 10);
