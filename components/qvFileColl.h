#pragma once

#include "components/Collections.h"

#include <QString>

// Attribute bits of a listed entry, as the file search reports them.
enum TqvFileAttribute {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
};

// One entry of a folder listing.
class TqvFile {
public:
  qint32 Attributes = 0;
  QString Folder; // with its trailing separator
  QString Name;
  qint32 Size = 0;

  QString FullName() const { return Folder + Name; }
  // Mode 1 overwrites an existing target; any other mode fails when the target exists.
  bool CopyTo(const QString &ANewFileName, int AMode) const;
  // The extension of the name with its dot; empty when it has none.
  QString GetExtension() const;
};

// The entries of one folder that match a mask, of any attribute; "*.*" lists every entry,
// as it does on Windows, and the mask is matched without regard to case.
class TqvFileColl : public TqvBaseColl {
public:
  TqvFileColl();

  QString Mask = QStringLiteral("*.*");
  const QString &Folder() const { return FFolder; }
  // Clears the list and takes the folder, adding its trailing separator.
  void SetFolder(const QString &AFolder);
  // Lists the folder again; a folder that does not exist gives an empty list.
  void Refresh();
  TqvFile *GetFile(int AIndex) const;
  // Deletes every listed file from the disk, ignoring failures, and clears the list.
  void DeleteAllFiles();

private:
  QString FFolder;
};
