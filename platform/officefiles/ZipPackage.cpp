/*
 * Loads a zip archive whole into a map of part name to bytes, and writes such a map back as a new
 * archive, with libzip doing the packing. Read opens the archive, unpacks its entries one by one
 * under a shared size budget and closes it before returning, so a package keeps no tie to its
 * file. Write goes the other way and leaves the package unchanged. Failures in either direction
 * surface as EOfficeFile.
 */
#include "platform/officefiles/ZipPackage.h"

#include "platform/officefiles/OfficeFileError.h"

#include <zip.h>

namespace {

// zip_discard closes the archive without writing, so an exception in the middle of Write drops the
// half-built archive and leaves the target as it was.
struct TZipArchiveCloser {
  void operator()(zip_t *archive) const { zip_discard(archive); }
};
using TZipArchiveHandle = std::unique_ptr<zip_t, TZipArchiveCloser>;

struct TZipEntryCloser {
  void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};

[[noreturn]] void RaiseDamagedZip(const QString &path, const QString &why) {
  throw EOfficeFile(QStringLiteral("The file is damaged or is not an Office file: ") + path + QStringLiteral(" (") +
                    why + QLatin1Char(')'));
}

// The text belongs to the error object, so it is copied into a QString before zip_error_fini
// releases it.
QString ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// The part's bytes, read no further than the limit allows whatever its header claims.
QByteArray ReadZipEntry(zip_t *archive, zip_uint64_t index, const QString &path, const QString &name,
                        qint64 allowed) {
  std::unique_ptr<zip_file_t, TZipEntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry)
    RaiseDamagedZip(path, QStringLiteral("part ") + name + QStringLiteral(" cannot be opened"));
  QByteArray data;
  char buffer[65536];
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
    if (got < 0)
      RaiseDamagedZip(path, QStringLiteral("part ") + name + QStringLiteral(" cannot be unpacked"));
    if (got == 0)
      break;
    // Checked before appending, so data never grows past the limit; the excess is at most the one
    // buffer just unpacked.
    if (data.size() + got > allowed)
      RaiseDamagedZip(path, QStringLiteral("part ") + name + QStringLiteral(" is too large"));
    data.append(buffer, static_cast<qsizetype>(got));
  }
  return data;
}

} // namespace

TZipPackage TZipPackage::Read(const QString &path) {
  int code = 0;
  TZipArchiveHandle archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
  if (!archive) {
    // Failures to find, open or read the file are told apart from bad contents, which are reported
    // as damage.
    if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
      throw EOfficeFile(QStringLiteral("Cannot open the file: ") + path + QStringLiteral(" (") + ZipErrorText(code) +
                        QLatin1Char(')'));
    RaiseDamagedZip(path, ZipErrorText(code));
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || count > MaxParts)
    RaiseDamagedZip(path, QStringLiteral("too many parts"));
  TZipPackage package;
  qint64 total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char *rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!rawName)
      RaiseDamagedZip(path, QStringLiteral("a part has no name"));
    const QString name = QString::fromUtf8(rawName);
    // Names ending in a slash are folders and carry no data; they still count towards MaxParts.
    if (name.endsWith(QLatin1Char('/')))
      continue;
    // Each part may use the smaller of its own limit and what is left of the total: after 240 MiB,
    // the next part may unpack to 16 MiB, not 64.
    const QByteArray data = ReadZipEntry(archive.get(), static_cast<zip_uint64_t>(i), path, name,
                                         std::min(MaxPartSize, MaxTotalSize - total));
    total += data.size();
    package.FParts[name] = data;
  }
  return package;
}

const QByteArray &TZipPackage::Part(const QString &name) const {
  const auto found = FParts.find(name);
  if (found == FParts.end())
    throw EOfficeFile(QStringLiteral("The file has no part ") + name);
  return found->second;
}

QStringList TZipPackage::PartNames() const {
  QStringList names;
  for (const auto &[name, data] : FParts)
    names << name;
  return names;
}

void TZipPackage::Write(const QString &path) const {
  int code = 0;
  TZipArchiveHandle archive(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive)
    throw EOfficeFile(QStringLiteral("Cannot write the file: ") + path + QStringLiteral(" (") + ZipErrorText(code) +
                      QLatin1Char(')'));
  for (const auto &[name, data] : FParts) {
    // The last argument 0 leaves the bytes owned by FParts. libzip reads them only in zip_close,
    // so the map must stay unchanged until then.
    zip_source_t *source = zip_source_buffer(archive.get(), data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    if (!source || zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // A source that was added belongs to the archive; one that was refused is still ours to
      // free.
      zip_source_free(source);
      throw EOfficeFile(QStringLiteral("Cannot write the file: ") + path + QStringLiteral(" (") +
                        QString::fromUtf8(zip_strerror(archive.get())) + QLatin1Char(')'));
    }
  }
  // zip_close writes a temporary file beside the target and renames it over the target.
  if (zip_close(archive.get()) < 0)
    throw EOfficeFile(QStringLiteral("Cannot write the file: ") + path + QStringLiteral(" (") +
                      QString::fromUtf8(zip_strerror(archive.get())) + QLatin1Char(')'));
  (void)archive.release();
}
