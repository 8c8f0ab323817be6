#pragma once

#include "platform/base/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

KAVRO_EXCEPTION(EUnzipper, Exception)

// What an archive holds, read from its item names: the network databases and libraries
// complete in it (names without their endings, keeping the archive's folders), and the items
// that belong to none of them.
struct TArchiveContents {
  QStringList Databases;
  QStringList Libraries;
  QStringList UnknownItems;
  // The archive's item count less the tables of the databases and libraries found.
  int UnknownCount = 0;
};

// The table-file endings of one network database and of one library.
const QStringList &NetworkDatabaseEndings();
const QStringList &LibraryEndings();
// An item's ending: its last (length of its extension + 3) characters in upper case.
QString ItemEnding(const QString &itemName);
TArchiveContents RecogniseArchiveContents(const QStringList &itemNames);

// Why an item may not be extracted (an absolute name, a drive letter, a ".." part, with the
// backslash as a separator too, or a symbolic link); empty when it may.
QString RefusalOfItem(const QString &itemName, bool isLink);

// Extracts an archive below a folder. Every item is checked before anything is written, so an
// archive holding one item that would land outside the folder, or a link, writes nothing.
// Each item is written to a temporary file beside its target and renamed into place: a table
// another program has open keeps the file it opened, and a failed item leaves its target as
// it was.
class TUnzipper {
public:
  using TProgress = std::function<void(int percent)>;
  using TItemFailure = std::function<void(const QString &itemName, const QString &error)>;

  // Raises EUnzipper when the file cannot be read as a zip archive.
  explicit TUnzipper(const QString &archive);
  ~TUnzipper();
  TUnzipper(const TUnzipper &) = delete;
  TUnzipper &operator=(const TUnzipper &) = delete;

  const QString &ArchiveName() const { return FArchive; }
  QStringList ItemNames() const;
  int ItemCount() const;
  // Raises EUnzipper naming the first item that may not be extracted.
  void CheckItems() const;
  // True when every item was extracted; each failed item is reported and the others go on.
  // Raises EUnzipper, with nothing written, for an archive CheckItems refuses.
  bool ExtractAll(const QString &targetFolder, const TProgress &progress, const TItemFailure &itemFailure);

private:
  struct TItem;
  bool ExtractItem(const QString &targetFolder, const TItem &item, QString &error);
  QString FArchive;
  struct TZip;
  std::unique_ptr<TZip> FZip;
  std::vector<TItem> FItems;
};
