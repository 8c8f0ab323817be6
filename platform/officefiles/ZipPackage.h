#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

// The parts of a zip package (an Office file) held in memory by name. Reading a file from
// outside is bounded: a package with too many parts, or a part or a whole that unpacks
// beyond the limits, is refused as damaged instead of filling the memory.
class TZipPackage {
public:
  static constexpr int MaxParts = 4096;
  static constexpr qint64 MaxPartSize = 64ll * 1024 * 1024;
  static constexpr qint64 MaxTotalSize = 256ll * 1024 * 1024;

  // Raises EOfficeFile naming the file when it cannot be read as a zip package.
  static TZipPackage Read(const QString &path);

  bool HasPart(const QString &name) const { return FParts.count(name) > 0; }
  // Raises EOfficeFile when the package has no such part.
  const QByteArray &Part(const QString &name) const;
  void SetPart(const QString &name, const QByteArray &data) { FParts[name] = data; }
  void RemovePart(const QString &name) { FParts.erase(name); }
  QStringList PartNames() const;

  // Replaces the file as a whole: the archive is written beside it and renamed over it.
  void Write(const QString &path) const;

private:
  std::map<QString, QByteArray> FParts;
};
