#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <map>

// The bytes of every file in a folder, by file name.
inline std::map<QString, QByteArray> FolderFiles(const QString &folder) {
  std::map<QString, QByteArray> files;
  for (const QString &name : QDir(folder).entryList(QDir::Files)) {
    QFile f(folder + QLatin1Char('/') + name);
    if (f.open(QIODevice::ReadOnly))
      files[name] = f.readAll();
  }
  return files;
}

// Puts every file of the folder back as FolderFiles read it, removing any other (a journal a
// failed commit left). A file still there is written over in place, as a restore from a
// backup would write it, unless it holds those bytes already; false when a file could not be
// written whole.
inline bool PutFolderFilesBack(const QString &folder, const std::map<QString, QByteArray> &files) {
  QDir dir(folder);
  for (const QString &name : dir.entryList(QDir::Files))
    if (!files.count(name))
      dir.remove(name);
  for (const auto &[name, bytes] : files) {
    QFile f(folder + QLatin1Char('/') + name);
    if (f.open(QIODevice::ReadOnly) && f.size() == bytes.size() && f.readAll() == bytes)
      continue;
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
      return false;
  }
  return true;
}
