#include "library/shared/DocList.h"

#include "foundation/MessageBoxes.h"
#include "foundation/QelAppRegistry.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtEndian>

#include <algorithm>

namespace {

const QString DocPathListValue = QStringLiteral("DocPathList");
constexpr int DocBlobIntSize = 4;
// A stored name with its zero byte.
constexpr int MaxStoredDocNameBytes = TDoc::MaxNameLength + 1;

QString ProgramDocumentsFolder() { return QDir::cleanPath(Folders::ProgramFolder() + QStringLiteral("/Documents")) + '/'; }

QString FolderWithSlash(const QString &path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

QString FullPathOf(const QString &path) { return QDir::cleanPath(QFileInfo(path.trimmed()).absoluteFilePath()); }

// A name from another system's list: a drive letter or a network share.
bool IsWindowsAbsolute(const QString &name) {
  return (name.length() >= 2 && name.at(1) == QLatin1Char(':')) || name.startsWith(QLatin1String("\\\\"));
}

void SplitDocName(const QString &name, QString &folder, QString &fileName) {
  const int slash = int(name.lastIndexOf(QLatin1Char('/')));
  folder = name.left(slash + 1);
  fileName = name.mid(slash + 1);
}

qint32 TakeDocInt(const QByteArray &blob, int &position) {
  if (blob.size() - position < DocBlobIntSize)
    throw EDocList(QStringLiteral("The document list is damaged: it ends inside an entry."));
  const qint32 value = qFromLittleEndian<qint32>(blob.constData() + position);
  position += DocBlobIntSize;
  return value;
}

void PutDocInt(QByteArray &blob, int &position, qint32 value) {
  if (blob.size() < position + DocBlobIntSize)
    blob.resize(position + DocBlobIntSize);
  qToLittleEndian(value, blob.data() + position);
  position += DocBlobIntSize;
}

// MIME types of programs and scripts, which the desktop would run rather than show.
bool IsProgramMimeType(const QMimeType &mime) {
  static const char *const programTypes[] = {"application/x-executable", "application/x-pie-executable",
                                             "application/x-sharedlib", "application/x-shellscript",
                                             "application/x-ms-dos-executable", "application/x-msi",
                                             "application/x-desktop", "application/x-perl",
                                             "text/x-python", "application/javascript"};
  for (const char *type : programTypes)
    if (mime.inherits(QLatin1String(type)))
      return true;
  return mime.name().contains(QLatin1String("script")) || mime.name().contains(QLatin1String("executable"));
}

} // namespace

// ---- TDocPathList ---------------------------------------------------------------------

TDocPathList::TDocPathList() : TDocPathList(QStringList()) {
  TKavroRegistry reg;
  for (const QString &path : reg.ReadString(DocPathListValue, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    AddPath(path);
}

TDocPathList::TDocPathList(const QStringList &paths) {
  Clear();
  for (const QString &path : paths)
    AddPath(path);
}

const TDocPathList::TEntry &TDocPathList::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw EDocList(QStringLiteral("TDocPathList.GetItem: Invalid index (%1)").arg(index));
  return FEntries[size_t(index)];
}

bool TDocPathList::AddPath(const QString &path) {
  if (path.trimmed().isEmpty())
    return false;
  const QString full = FolderWithSlash(FullPathOf(path));
  if (full.length() > MaxPathLength) {
    ShowInfoMessage(QStringLiteral("Selected path is too long. Please select another."));
    return false;
  }
  // Folder names differ by letter case on this system, so a path is listed once exactly.
  for (const TEntry &e : FEntries)
    if (e.Path == full)
      return false;
  FEntries.push_back({full, QFileInfo(full).isDir()});
  return true;
}

void TDocPathList::Clear() {
  const QString documents = ProgramDocumentsFolder();
  FEntries = {{documents, QFileInfo(documents).isDir()}};
}

void TDocPathList::Delete(int index) {
  if (index >= 1 && index < Count())
    FEntries.erase(FEntries.begin() + index);
}

void TDocPathList::MoveUp(int index) {
  if (index >= 2 && index < Count())
    std::swap(FEntries[size_t(index - 1)], FEntries[size_t(index)]);
}

void TDocPathList::MoveDown(int index) {
  if (index >= 1 && index < Count() - 1)
    std::swap(FEntries[size_t(index)], FEntries[size_t(index + 1)]);
}

void TDocPathList::SaveToRegistry() const {
  QStringList paths;
  for (size_t i = 1; i < FEntries.size(); ++i)
    paths << FEntries[i].Path;
  TKavroRegistry reg;
  reg.WriteString(DocPathListValue, paths.join(QLatin1Char(';')));
}

// ---- TDoc -----------------------------------------------------------------------------

TDoc::TDoc(const TDocPathList &folders) : FFolders(folders) {}

void TDoc::SetFileName(const QString &fullName) {
  SplitDocName(fullName, FFolder, FFileName);
  FPathIndex = -1;
  FExists = QFileInfo(fullName).isFile();
  if (!FExists)
    return;
  for (int i = 0; i < FFolders.Count(); ++i) {
    const QString &docFolder = FFolders.GetItem(i).Path;
    if (FFolder.startsWith(docFolder)) {
      FPathIndex = i;
      FFolder = FFolder.mid(docFolder.length());
      return;
    }
  }
}

void TDoc::SetFromText(const QString &name) {
  if (name.length() > MaxNameLength)
    throw EDocList(QStringLiteral("Document name [%1] contains too many characters.").arg(name));
  SetFileName(name);
}

void TDoc::ResolveRelative(const QString &relativeName) {
  SplitDocName(relativeName, FFolder, FFileName);
  FPathIndex = -1;
  FExists = false;
  // A name from another party's list may climb out of the folder ("../"): only a file
  // that really lies inside a document folder is taken.
  for (int i = 0; i < FFolders.Count(); ++i) {
    const QString folder = QFileInfo(FFolders.GetItem(i).Path).canonicalFilePath();
    const QFileInfo file(FFolders.GetItem(i).Path + relativeName);
    const QString canonical = file.canonicalFilePath();
    if (!folder.isEmpty() && file.isFile() && canonical.startsWith(folder + QLatin1Char('/'))) {
      FPathIndex = i;
      FExists = true;
      return;
    }
  }
}

void TDoc::LoadFromBlob(const QByteArray &blob, int &position) {
  const qint32 length = TakeDocInt(blob, position);
  if (length < 1 || length > MaxStoredDocNameBytes || length > blob.size() - position)
    throw EDocList(QStringLiteral("The document list is damaged: a name of %1 bytes.").arg(length));
  const QString name = FromWindows1252(blob.constData() + position, length - 1);
  position += length;
  FImportance = quint8(TakeDocInt(blob, position) != 0);
  if (name.startsWith(QLatin1Char('/'))) {
    if (QFileInfo(name).isFile()) {
      SetFileName(name);
    } else {
      SplitDocName(name, FFolder, FFileName);
      FPathIndex = -1;
      FExists = false;
    }
  } else if (IsWindowsAbsolute(name)) {
    // A folder of another system: kept as written and shown as not found.
    const int cut = int(name.lastIndexOf(QLatin1Char('\\'))) + 1;
    FFolder = name.left(cut);
    FFileName = name.mid(cut);
    FPathIndex = -1;
    FExists = false;
  } else {
    ResolveRelative(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
  }
}

void TDoc::SaveToBlob(QByteArray &blob, int &position) const {
  const QByteArray name = ToWindows1252(StoredName());
  PutDocInt(blob, position, qint32(name.size() + 1));
  blob.resize(std::max<qsizetype>(blob.size(), position + name.size() + 1));
  std::copy(name.begin(), name.end(), blob.begin() + position);
  blob[position + name.size()] = '\0';
  position += int(name.size()) + 1;
  PutDocInt(blob, position, FImportance);
}

QString TDoc::GetFolder() const { return FPathIndex >= 0 ? FFolders.GetItem(FPathIndex).Path + FFolder : FFolder; }

QString TDoc::GetFullName() const { return GetFolder() + FFileName; }

// ---- TDocList -------------------------------------------------------------------------

TDocList::TDocList() : FFolders(std::make_unique<TDocPathList>()) {}
TDocList::TDocList(std::unique_ptr<TDocPathList> folders) : FFolders(std::move(folders)) {}
TDocList::~TDocList() = default;

TDoc &TDocList::GetItem(int index) const {
  if (index < 0 || index >= Count())
    throw EDocList(QStringLiteral("TDocList.GetItem: Invalid index (%1)").arg(index));
  return *FDocs[size_t(index)];
}

bool TDocList::IsExecutable(const QString &fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("exe") || suffix == QLatin1String("dll") || suffix == QLatin1String("bat"))
    return true;
  const QFileInfo info(fileName);
  if (info.isFile() && info.isExecutable())
    return true;
  return IsProgramMimeType(QMimeDatabase().mimeTypeForFile(fileName));
}

TDoc *TDocList::AddFile(const QString &fileName) {
  const QString full = FullPathOf(fileName);
  if (!QFileInfo(full).isFile() || IsExecutable(full))
    return nullptr;
  for (const auto &doc : FDocs)
    if (doc->GetFullName() == full)
      return nullptr;
  auto doc = std::make_unique<TDoc>(*FFolders);
  doc->SetFromText(full);
  FDocs.push_back(std::move(doc));
  return FDocs.back().get();
}

void TDocList::Remove(const TDoc *doc) {
  std::erase_if(FDocs, [doc](const std::unique_ptr<TDoc> &d) { return d.get() == doc; });
}

void TDocList::Clear() { FDocs.clear(); }

bool TDocList::Differs(const TDocList &other) const {
  if (Count() != other.Count())
    return true;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i).GetFullName().compare(other.GetItem(i).GetFullName(), Qt::CaseInsensitive) != 0 ||
        GetItem(i).Importance() != other.GetItem(i).Importance())
      return true;
  return false;
}

QString TDocList::GetFileNames() const {
  QStringList names;
  for (const auto &doc : FDocs)
    names << doc->GetFullName();
  return names.join(QLatin1Char(';'));
}

void TDocList::SetFromText(const QString &text) {
  Clear();
  for (const QString &name : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    auto doc = std::make_unique<TDoc>(*FFolders);
    doc->SetFromText(name);
    FDocs.push_back(std::move(doc));
  }
}

int TDocList::GetImportanceLevel() const {
  if (FDocs.empty())
    return 0;
  for (const auto &doc : FDocs)
    if (doc->Importance() != 0)
      return 2;
  return 1;
}

QByteArray TDocList::SaveToBlob() const {
  QByteArray blob;
  int position = 0;
  PutDocInt(blob, position, Count());
  for (const auto &doc : FDocs)
    doc->SaveToBlob(blob, position);
  return blob;
}

void TDocList::LoadFromBlob(const QByteArray &blob) {
  Clear();
  if (blob.isEmpty())
    return;
  int position = 0;
  const qint32 count = TakeDocInt(blob, position);
  // Each entry takes at least its length, one zero byte and its importance.
  constexpr int smallestEntry = 2 * DocBlobIntSize + 1;
  if (count < 0 || count > (blob.size() - position) / smallestEntry)
    throw EDocList(QStringLiteral("The document list is damaged: it claims %1 documents.").arg(count));
  std::vector<std::unique_ptr<TDoc>> docs;
  for (qint32 i = 0; i < count; ++i) {
    auto doc = std::make_unique<TDoc>(*FFolders);
    doc->LoadFromBlob(blob, position);
    docs.push_back(std::move(doc));
  }
  FDocs = std::move(docs);
}

void TDocList::LoadFromRecord(TDataSet &row) {
  Clear();
  FLoaded = false;
  TField *field = row.FindField(QStringLiteral("DocList"));
  if (!field)
    return;
  LoadFromBlob(field->AsBytes());
  FLoaded = true;
}

void TDocList::SaveToRecord(TTable &row) const {
  TField *field = row.FindField(QStringLiteral("DocList"));
  if (!field)
    return;
  if (row.State() == TDataSetState::dsBrowse)
    row.Edit();
  field->SetAsBytes(SaveToBlob());
}

void TDocumentState::Raise(const std::function<int()> &listLevel) {
  if (!AtHighest())
    FLevel = std::max(FLevel, std::min(listLevel(), Highest));
}

// ---- TDocListKeyInfoColl --------------------------------------------------------------

size_t TDocListKeyInfoColl::PlaceOf(int libraryNo, int32_t keyCode) const {
  const auto key = std::make_pair(libraryNo, keyCode);
  return size_t(std::lower_bound(FItems.begin(), FItems.end(), key,
                                 [](const TItem &item, const std::pair<int, int32_t> &k) {
                                   return std::make_pair(item.LibraryNo, item.KeyCode) < k;
                                 }) -
                FItems.begin());
}

bool TDocListKeyInfoColl::Holds(size_t place, int libraryNo, int32_t keyCode) const {
  return place < FItems.size() && FItems[place].LibraryNo == libraryNo && FItems[place].KeyCode == keyCode;
}

void TDocListKeyInfoColl::Add(int libraryNo, int32_t keyCode, int level) {
  const size_t place = PlaceOf(libraryNo, keyCode);
  if (Holds(place, libraryNo, keyCode))
    FItems[place].Level = level;
  else
    FItems.insert(FItems.begin() + std::ptrdiff_t(place), {libraryNo, keyCode, level});
}

bool TDocListKeyInfoColl::Find(int libraryNo, int32_t keyCode, int &level) const {
  const size_t place = PlaceOf(libraryNo, keyCode);
  const bool found = Holds(place, libraryNo, keyCode);
  level = found ? FItems[place].Level : -1;
  return found;
}
