#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>
#include <utility>
#include <vector>

// Writes a zip archive with the items given, names as they stand: what a hostile or damaged
// archive from outside may hold. A link item carries the Unix link mode in its attributes.
struct TArchiveItemSpec {
  QString Name;
  QByteArray Data;
  bool Link = false;
};

inline void WriteZipArchive(const QString &path, const std::vector<TArchiveItemSpec> &items) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip)
    throw std::runtime_error("cannot create the test archive");
  for (const TArchiveItemSpec &item : items) {
    // libzip frees the buffer source with the archive; the data lives in the items meanwhile.
    zip_source_t *source = zip_source_buffer(zip, item.Data.constData(), zip_uint64_t(item.Data.size()), 0);
    const zip_int64_t index = zip_file_add(zip, item.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
      throw std::runtime_error("cannot add a test archive item");
    if (item.Link)
      zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
  }
  if (zip_close(zip) != 0)
    throw std::runtime_error("cannot write the test archive");
}

// The item names of an archive, in their order.
inline std::vector<QString> ZipItemNames(const QString &path) {
  std::vector<QString> names;
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  if (!zip)
    return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
    names.push_back(QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0)));
  zip_discard(zip);
  return names;
}

// The bytes of an archive's item; empty when the archive or the item cannot be read.
inline QByteArray ZipItemData(const QString &path, const QString &name) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  if (!zip)
    return {};
  QByteArray data;
  zip_stat_t stat;
  if (zip_stat(zip, name.toUtf8().constData(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    if (zip_file_t *file = zip_fopen(zip, name.toUtf8().constData(), 0)) {
      data.resize(qsizetype(stat.size));
      if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size))
        data.clear();
      zip_fclose(file);
    }
  }
  zip_discard(zip);
  return data;
}
