/*
 * Sorts the item names of a zip archive into complete network databases, complete libraries and
 * the rest, and unpacks an archive below a folder. The recognition functions work on names alone
 * and need no open archive. Constructing a TUnzipper reads the entries into a list once; the later
 * methods work from that list and go back to the archive just for an entry's bytes. ExtractAll
 * first has the whole list judged by RefusalOfItem, then writes item by item, so a refusal comes
 * before the first write while a failed write costs a single item.
 */
#include "netdb/Unzipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <sys/stat.h>
#include <zip.h>

namespace {

QStringList EndingsOf(std::initializer_list<const char *> tables) {
  QStringList endings;
  for (const char *table : tables)
    endings << QStringLiteral("_%1.DB").arg(QLatin1String(table));
  return endings;
}

// A name relative to the folder the item lands in: neither a separator nor a drive first.
bool IsAbsoluteName(const QString &name) {
  // The pattern asks for no slash after the colon, so "C:nets" is caught as well as "C:/nets".
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch();
}

bool ClimbsOut(const QString &name) {
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  // Whole parts are compared: "a..b" passes, while "x/../y" is refused even though it would end
  // inside the folder. Both separators split, since ExtractItem turns backslashes into slashes.
  const QStringList parts = name.split(separators);
  return std::any_of(parts.begin(), parts.end(), [](const QString &part) { return part == QLatin1String(".."); });
}

// The database or library names of the items with the ending (case-insensitive), the
// ending removed.
QStringList NamesWithEnding(const QStringList &items, const QString &ending) {
  QStringList names;
  for (const QString &item : items)
    if (ItemEnding(item) == ending)
      names << item.left(item.size() - ending.size());
  return names;
}

// Keeps the candidates whose every ending is among the items, taking their items out of them.
QStringList CompleteSets(const QStringList &candidates, const QStringList &endings, QStringList &items) {
  QStringList complete;
  for (auto candidate = candidates.crbegin(); candidate != candidates.crend(); ++candidate) {
    int found = 0;
    for (const QString &ending : endings) {
      const auto at = std::find_if(items.begin(), items.end(), [&](const QString &item) {
        return item.compare(*candidate + ending, Qt::CaseInsensitive) == 0;
      });
      if (at != items.end()) {
        items.erase(at);
        ++found;
      }
    }
    if (found == endings.size())
      complete.prepend(*candidate);
  }
  return complete;
}

} // namespace

const QStringList &NetworkDatabaseEndings() {
  static const QStringList endings = EndingsOf({"ED", "ER", "GR", "NT", "SR", "SS", "TX", "VO"});
  return endings;
}

const QStringList &LibraryEndings() {
  static const QStringList endings = EndingsOf({"KT", "LD"});
  return endings;
}

QString ItemEnding(const QString &itemName) {
  // The extension counts with its dot.
  const QString suffix = QFileInfo(itemName).suffix();
  // For "nets/MyNets_nt.db" the suffix is "db", so 2 + 1 + 3 = 6 characters are taken, giving
  // "_NT.DB"; without an extension the last three remain.
  return itemName.right((suffix.isEmpty() ? 0 : suffix.size() + 1) + 3).toUpper();
}

TArchiveContents RecogniseArchiveContents(const QStringList &itemNames) {
  TArchiveContents contents;
  QStringList items = itemNames;
  items.sort(Qt::CaseInsensitive);
  contents.Databases = CompleteSets(NamesWithEnding(items, QStringLiteral("_NT.DB")), NetworkDatabaseEndings(), items);
  contents.Libraries = CompleteSets(NamesWithEnding(items, QStringLiteral("_KT.DB")), LibraryEndings(), items);
  contents.UnknownItems = items;
  // Worked out from the totals and not from the list: 12 items with one whole database and one
  // whole library give 12 - 8 - 2 = 2.
  contents.UnknownCount = int(itemNames.size() - NetworkDatabaseEndings().size() * contents.Databases.size() -
                              LibraryEndings().size() * contents.Libraries.size());
  return contents;
}

QString RefusalOfItem(const QString &itemName, bool isLink) {
  if (itemName.isEmpty())
    return QStringLiteral("The archive holds an item without a name.");
  if (isLink)
    return QStringLiteral("The archive holds a symbolic link: ") + itemName;
  if (IsAbsoluteName(itemName))
    return QStringLiteral("The archive holds an item with an absolute name: ") + itemName;
  if (ClimbsOut(itemName))
    return QStringLiteral("The archive holds an item that would be placed outside the target folder: ") + itemName;
  return QString();
}

struct TUnzipper::TZip {
  zip_t *Zip = nullptr;
  ~TZip() {
    // Discarding closes the archive without writing to it. Zip stays null when opening fails, and
    // this member is still destroyed when the constructor raises.
    if (Zip)
      zip_discard(Zip);
  }
};

struct TUnzipper::TItem {
  zip_uint64_t Index = 0;
  QString Name;
  bool IsLink = false;
  qint64 Size = 0;
};

TUnzipper::TUnzipper(const QString &archive) : FArchive(archive), FZip(std::make_unique<TZip>()) {
  int error = 0;
  FZip->Zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!FZip->Zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    throw EUnzipper(QStringLiteral("Unable to read the zip archive ") + archive + QStringLiteral(": ") + text);
  }
  const zip_int64_t count = zip_get_num_entries(FZip->Zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    TItem item;
    item.Index = zip_uint64_t(i);
    // An entry whose name cannot be got ends up with an empty one, which RefusalOfItem turns away.
    item.Name = QString::fromUtf8(zip_get_name(FZip->Zip, item.Index, ZIP_FL_ENC_GUESS));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Unix keeps the file mode in the upper 16 bits of the attributes: 0xA1FF0000 gives 0xA1FF,
    // whose type bits 0xA000 mean a symbolic link. Entries from other systems are not read this
    // way, so their flag stays false.
    if (zip_file_get_external_attributes(FZip->Zip, item.Index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      item.IsLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    zip_stat_t stat;
    if (zip_stat_index(FZip->Zip, item.Index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
      item.Size = qint64(stat.size);
    FItems.push_back(item);
  }
}

TUnzipper::~TUnzipper() = default;

QStringList TUnzipper::ItemNames() const {
  QStringList names;
  for (const TItem &item : FItems)
    names << item.Name;
  return names;
}

int TUnzipper::ItemCount() const { return int(FItems.size()); }

void TUnzipper::CheckItems() const {
  for (const TItem &item : FItems) {
    const QString refusal = RefusalOfItem(item.Name, item.IsLink);
    if (!refusal.isEmpty())
      throw EUnzipper(refusal + QStringLiteral(". Nothing has been unzipped."));
  }
}

bool TUnzipper::ExtractAll(const QString &targetFolder, const TProgress &progress, const TItemFailure &itemFailure) {
  CheckItems();
  qint64 total = 0, done = 0;
  for (const TItem &item : FItems)
    total += item.Size;
  bool allExtracted = true;
  for (const TItem &item : FItems) {
    QString error;
    if (!ExtractItem(targetFolder, item, error)) {
      allExtracted = false;
      if (itemFailure)
        itemFailure(item.Name, error);
    }
    // A failed item counts as done too, so the percentage still ends at 100: sizes of 30 and 70
    // report 30 and then 100. With a total of 0 the division is avoided by reporting 100 each
    // time.
    done += item.Size;
    if (progress)
      progress(total > 0 ? int(done * 100 / total) : 100);
  }
  return allExtracted;
}

bool TUnzipper::ExtractItem(const QString &targetFolder, const TItem &item, QString &error) {
  const QString relative = QString(item.Name).replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QDir root(targetFolder);
  const QString target = QDir::cleanPath(root.absoluteFilePath(relative));
  // Read from the item's own name, as cleanPath has taken the trailing slash off the target.
  const bool isFolder = relative.endsWith(QLatin1Char('/'));
  const QString folder = isFolder ? target : QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("Unable to create the folder ") + folder;
    return false;
  }
  // A link already in the target folder must not lead an item elsewhere.
  const QString canonicalRoot = QFileInfo(root.absolutePath()).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so this has to follow mkpath. The
  // slash added in the test below keeps "/data/network" from passing as a folder inside
  // "/data/net".
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  if (canonicalFolder != canonicalRoot && !canonicalFolder.startsWith(canonicalRoot + QLatin1Char('/'))) {
    error = QStringLiteral("The item would be placed outside the target folder.");
    return false;
  }
  if (isFolder)
    return true;
  // The folder check covered links on the way to the target; this one covers the target's own
  // name.
  if (QFileInfo(target).isSymLink()) {
    error = QStringLiteral("The target is a symbolic link: ") + target;
    return false;
  }
  zip_file_t *file = zip_fopen_index(FZip->Zip, item.Index, 0);
  if (!file) {
    error = QString::fromUtf8(zip_strerror(FZip->Zip));
    return false;
  }
  QSaveFile out(target);
  // Unbuffered, so that a write cut short (a full disk) shows in what write returns.
  bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  char buffer[65536];
  // When the output cannot be opened the loop is skipped, yet the zip entry is still closed below.
  while (ok) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      error = QString::fromUtf8(zip_file_strerror(file));
      ok = false;
    } else if (n == 0) {
      break;
    } else if (out.write(buffer, n) != n) {
      ok = false;
    }
  }
  zip_fclose(file);
  if (ok && out.commit())
    return true;
  // A read error has set its text already; an open, write or commit that failed has not, and takes
  // the output file's.
  if (error.isEmpty())
    error = out.errorString();
  out.cancelWriting();
  return false;
}
