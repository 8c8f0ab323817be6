#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TTable;

KAVRO_EXCEPTION(EDocList, Exception)

// The document folders, in the order documents are looked for: entry 0 the program's own
// "Documents/" folder, then the user's folders kept in the registry value "DocPathList"
// (";" between them). Every folder is a full path ending in "/".
class TDocPathList {
public:
  struct TEntry {
    QString Path;
    bool Existed = false;
  };
  static constexpr int MaxPathLength = 200;

  // The program's folder and those of the registry.
  TDocPathList();
  // The program's folder and the given ones (a list not kept in the registry).
  explicit TDocPathList(const QStringList &paths);

  int Count() const { return int(FEntries.size()); }
  const TEntry &GetItem(int index) const;
  // Adds a folder made full; a path too long is refused with a message, an empty one or one
  // already listed adds nothing. True when added.
  bool AddPath(const QString &path);
  void Clear();
  // Removes a user's folder; entry 0 stays.
  void Delete(int index);
  // Entry 0 never moves: MoveUp swaps n-1 and n from n = 2, MoveDown n and n+1 below the last.
  void MoveUp(int index);
  void MoveDown(int index);
  void SaveToRegistry() const;

private:
  std::vector<TEntry> FEntries;
};

// One document: a file found through the document folders, kept relative to the first
// folder it lies in so a library and its documents can move to another installation.
class TDoc {
public:
  static constexpr int MaxNameLength = 274;
  explicit TDoc(const TDocPathList &folders);

  const QString &Folder() const { return FFolder; } // relative to the document folder, or full
  int PathIndex() const { return FPathIndex; }
  const QString &FileName() const { return FFileName; }
  bool Exists() const { return FExists; }
  quint8 Importance() const { return FImportance; } // 0 normal, 1 high
  void SetImportance(quint8 importance) { FImportance = importance; }

  void SetFileName(const QString &fullName);
  // A name longer than MaxNameLength raises EDocList.
  void SetFromText(const QString &name);
  // Both move position past the document; a damaged entry raises EDocList.
  void LoadFromBlob(const QByteArray &blob, int &position);
  void SaveToBlob(QByteArray &blob, int &position) const;
  QString GetFolder() const;
  QString GetFullName() const;
  // What the blob keeps: the folder field and the file name.
  QString StoredName() const { return FFolder + FFileName; }

private:
  void ResolveRelative(const QString &relativeName);

  const TDocPathList &FFolders;
  QString FFolder;
  int FPathIndex = -1;
  QString FFileName;
  bool FExists = false;
  quint8 FImportance = 0;
};

// The documents of a library key or of an element, kept in the DocList blob of its row.
class TDocList {
public:
  TDocList();
  explicit TDocList(std::unique_ptr<TDocPathList> folders);
  ~TDocList();
  TDocList(const TDocList &) = delete;
  TDocList &operator=(const TDocList &) = delete;

  int Count() const { return int(FDocs.size()); }
  TDoc &GetItem(int index) const;
  bool Loaded() const { return FLoaded; }
  const TDocPathList &Folders() const { return *FFolders; }

  // Programs, libraries, scripts and files with the executable bit are never listed, since
  // a listed document is opened by the desktop when asked.
  static bool IsExecutable(const QString &fileName);
  // The new document, or nullptr when the file is missing, executable or listed already.
  TDoc *AddFile(const QString &fileName);
  void Remove(const TDoc *doc);
  void Clear();
  bool Differs(const TDocList &other) const;
  QString GetFileNames() const;
  void SetFromText(const QString &text);
  // 0 for no documents, 2 when one is of high importance, else 1.
  int GetImportanceLevel() const;

  // A row without a DocList column leaves the list empty and not loaded; a damaged blob
  // raises EDocList and leaves the list empty.
  void LoadFromRecord(TDataSet &row);
  // Writes the list into the row's DocList blob (the row put in edit state); a row without
  // the column is left as it is. Nothing is posted.
  void SaveToRecord(TTable &row) const;
  QByteArray SaveToBlob() const;
  void LoadFromBlob(const QByteArray &blob);

private:
  std::unique_ptr<TDocPathList> FFolders;
  std::vector<std::unique_ptr<TDoc>> FDocs;
  bool FLoaded = false;
};

// The document state of an element: the highest importance level among its own document list
// and those of its library keys. 2 is the highest; once there, no further list is read.
class TDocumentState {
public:
  static constexpr int Highest = 2;
  int Level() const { return FLevel; }
  bool AtHighest() const { return FLevel >= Highest; }
  // Raises the state to a further list's level, read only while the state can still rise.
  void Raise(const std::function<int()> &listLevel);

private:
  int FLevel = 0;
};

// The importance level of the document list of library keys already looked up, by library
// number and packed key code, so the diagram reads each key's list once.
class TDocListKeyInfoColl {
public:
  void Add(int libraryNo, int32_t keyCode, int level);
  // True with the level when the key is held; false with level -1.
  bool Find(int libraryNo, int32_t keyCode, int &level) const;
  int Count() const { return int(FItems.size()); }

private:
  struct TItem {
    int LibraryNo;
    int32_t KeyCode;
    int Level;
  };
  size_t PlaceOf(int libraryNo, int32_t keyCode) const;
  bool Holds(size_t place, int libraryNo, int32_t keyCode) const;
  std::vector<TItem> FItems; // by library number, then key code
};
